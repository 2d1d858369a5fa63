# Sourced by the tests of quivvel-render as a process: the program from $1, a fresh working
# folder that is removed at the end, and the ways the tests report.
# shellcheck shell=bash

render=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# interrupt PID [WHEN]: Ctrl+C to a render running in the background, which must then end as an
# interrupted render does, with exit code 130; WHEN ("during a video") names it in a failure.
interrupt() {
    local code=0
    kill -INT "$1"
    wait "$1" || code=$?
    [ "$code" -eq 130 ] || fail "Ctrl+C${2:+ $2} gave exit code $code, not 130"
}

# expect_refusal MESSAGE ARGS...: exit 2, that message first on standard error, and nothing
# written: no file in the folder it ran in, nothing on standard output.
expect_refusal() {
    local message=$1
    shift
    rm -rf run && mkdir run
    (cd run && "$render" "$@" >../stdout 2>../stderr)
    local got=$?
    [ "$got" -eq 2 ] || fail "$* exited $got, not 2"
    [ "$(head -n 1 stderr)" = "quivvel-render: $message" ] ||
        fail "$*: stderr was '$(cat stderr)', not '$message'"
    [ -z "$(ls run)" ] && [ ! -s stdout ] || fail "$*: wrote something"
}

# Debian's own Python, which python3-numpy serves, whatever else comes first on the PATH.
python3=/usr/bin/python3
require_numpy() {
    "$python3" -c 'import numpy' || { echo "FAIL: NumPy (python3-numpy) is missing" >&2; exit 1; }
}

# Ends the test with its verdict.
finish() {
    [ "$failures" -eq 0 ] || exit 1
    echo "$1"
}
