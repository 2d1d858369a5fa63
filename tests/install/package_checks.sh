# shellcheck shell=bash
# What the package checks share. Sourced by the install tests.

# shellcheck source=../support/require_tools.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/require_tools.sh"

# fail TEXT: counts a failure and says what failed; the check goes on to find the others.
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
