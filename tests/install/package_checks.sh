# shellcheck shell=bash
# What the package checks share. Sourced by the install tests.

# require_tools PACKAGES TOOL...: fails the check, naming the tools and the Debian packages that
# bring them, when any tool is missing.
require_tools() {
    local packages=$1 tool
    shift
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "missing $tool (packages $packages)" >&2
            exit 1
        fi
    done
}

# fail TEXT: counts a failure and says what failed; the check goes on to find the others.
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
