# shellcheck shell=bash
# Commands printed in a guide page (docs/clusters.md), taken as printed. Sourced by the cluster
# tests.

# guide_block PAGE PATTERN: the indented code block holding a line that matches PATTERN (an
# extended regular expression), without its indentation; blank lines inside it (a Python
# script's) are kept. Fails when no block matches.
guide_block() {
    awk -v pattern="$2" '
        /^$/ { if (block != "") blanks = blanks "\n"; next }
        /^    / { block = block blanks substr($0, 5) "\n"; blanks = ""; if ($0 ~ pattern) found = 1; next }
        found { exit }
        { block = ""; blanks = "" }
        END {
            if (!found) print "FAIL: no code block of " FILENAME " matches " pattern >"/dev/stderr"
            printf "%s", found ? block : ""
            exit !found
        }
    ' "$1"
}

# shrink TEXT OLD NEW: TEXT with OLD, which must appear exactly once, replaced by NEW. The
# tests change only sizes and counts, so a page that moves on fails here by name.
shrink() {
    local text=$1 old=$2 new=$3 rest
    rest=${text#*"$old"}
    if [ "$rest" = "$text" ] || [[ $rest == *"$old"* ]]; then
        echo "FAIL: the guide's example has no single '$old'" >&2
        return 1
    fi
    printf '%s' "${text%%"$old"*}$new$rest"
}

# same_frames FOLDER REFERENCE: both hold the same files, byte for byte.
same_frames() {
    local name status=0
    if [ -z "$(ls "$2")" ]; then
        echo "FAIL: no frames in $2" >&2
        return 1
    fi
    if ! diff <(cd "$1" && ls) <(cd "$2" && ls) >&2; then
        echo "FAIL: $1 and $2 hold different files (< parts, > one run)" >&2
        return 1
    fi
    for name in "$2"/*; do
        cmp "$1/$(basename "$name")" "$name" >&2 || status=1
    done
    return $status
}

# shellcheck source=../support/require_tools.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/require_tools.sh"
