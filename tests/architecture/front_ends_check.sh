#!/usr/bin/env bash
# The explorer and the Python module stand on the run library, not on the command line: neither
# holds any of quivvel-render's own code (its argument reading, --help, completions, progress
# bar), which quivvel-render itself does hold (but for the completions, which are a program of
# their own), so the names looked for are the ones nm prints.
# Usage: front_ends_check.sh path/to/quivvel-render path/to/front-end...
set -uo pipefail

# shellcheck source=../support/require_tools.sh
source "$(dirname "$0")/../support/require_tools.sh"
require_tools binutils nm || exit 1

command_line_code='cli::(ParseOptions|HelpText|CompletionScript|ProgressMeter|RunCli)'

symbols() { nm -C --defined-only "$1" 2>/dev/null || nm -C -D --defined-only "$1"; }

render=$(symbols "$1") || { echo "FAIL: nm cannot read $1" >&2; exit 1; }
for name in ParseOptions HelpText ProgressMeter RunCli; do
    grep -q "cli::$name" <<<"$render" || { echo "FAIL: quivvel-render has no cli::$name" >&2; exit 1; }
done
shift
status=0
for front_end in "$@"; do
    found=$(symbols "$front_end" | grep -E "$command_line_code") || true
    if [ -n "$found" ]; then
        echo "FAIL: $front_end holds the command line's code:" >&2
        head -5 <<<"$found" >&2
        status=1
    fi
done
[ $status -eq 0 ] && echo "the explorer and the Python module hold none of the command line's code"
exit $status
