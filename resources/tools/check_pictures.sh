#!/usr/bin/env bash
# Draws the pictures afresh into a temporary folder and compares them byte for byte with the
# committed ones: the committed files must be what the tool makes.
#   check_pictures.sh MAKE-PICTURES IMAGES-FOLDER
set -euo pipefail
tool=$1
committed=$2
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT

"$tool" "$fresh"
status=0
for file in "$committed"/*; do
    name=$(basename "$file")
    if ! cmp -s "$file" "$fresh/$name"; then
        echo "differs from a fresh drawing: $name (run the quivvel_regenerate_pictures target)"
        status=1
    fi
done
for file in "$fresh"/*; do
    [ -e "$committed/$(basename "$file")" ] || { echo "not committed: $(basename "$file")"; status=1; }
done
[ "$status" -eq 0 ] && echo "all pictures match a fresh drawing"
exit "$status"
