# shellcheck shell=bash
# The tools a test script runs. Sourced by the test scripts.

# require_tools PACKAGES TOOL...: fails by name when a tool is missing, naming the Debian
# packages that bring it.
require_tools() {
    local packages=$1 tool
    shift
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "FAIL: missing $tool (packages $packages; scripts/install-deps.sh test)" >&2
            return 1
        fi
    done
}
