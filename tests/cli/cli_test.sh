#!/usr/bin/env bash
# quivvel-render as a real process: exit codes, standard streams, files, Ctrl+C and the
# progress bar on a terminal.
# Usage: cli_test.sh path/to/quivvel-render
set -uo pipefail

# shellcheck source=cli_lib.sh
source "$(dirname "$0")/cli_lib.sh"

# expect_run CODE STDERR-TEXT ARGS...: runs in a fresh folder "run", checks the exit code and
# the whole of standard error.
expect_run() {
    local code=$1 message=$2
    shift 2
    rm -rf run && mkdir run
    (cd run && "$render" "$@" >../stdout 2>../stderr)
    local got=$?
    [ "$got" -eq "$code" ] || fail "$* exited $got, not $code"
    [ "$(cat stderr)" = "$message" ] || fail "$*: stderr was '$(cat stderr)', not '$message'"
}

# --- output ----------------------------------------------------------------------------------

expect_run 0 "" -o out.bmp
[ "$(stat -c %s run/out.bmp)" -eq 1228854 ] || fail "the default BMP is not 1,228,854 bytes"
cp run/out.bmp default.bmp
expect_run 0 "" -o -
cmp -s stdout default.bmp || fail "-o - did not write the same BMP as -o out.bmp"
[ -z "$(ls run)" ] || fail "-o - left files: $(ls run)"

expect_run 0 "" --type line --fg '#FF8000' --size 333x222 -o first.png
mv run/first.png .
expect_run 0 "" --from ../first.png -o again.png
cmp -s run/again.png first.png || fail "--from did not reproduce the picture"

# --- help, version, errors -------------------------------------------------------------------

expect_run 0 "" --help
head -n 1 stdout | grep -qx 'Usage: quivvel-render \[OPTION\]\.\.\. -o FILE' ||
    fail "--help printed: $(head -n 1 stdout)"
expect_run 0 "" --version
head -n 1 stdout | grep -q '^quivvel-render (Quivvel) [0-9]' || fail "--version printed: $(head -n 1 stdout)"

hint="Try 'quivvel-render --help' for more information."
expect_run 2 "quivvel-render: -a: 'abc' is not a valid floating point value" -a abc -o x.bmp
[ -z "$(ls run)" ] && [ ! -s stdout ] || fail "a bad value wrote something"
expect_run 2 "quivvel-render: --count: '1.5' is not a valid integer value" --count 1.5 -o x.bmp
expect_run 2 "quivvel-render: unknown option '--colour'"$'\n'"$hint" --colour red -o x.bmp
expect_run 2 "quivvel-render: option '--fg' needs a value"$'\n'"$hint" -o x.bmp --fg
expect_run 2 "quivvel-render: no output file given (-o FILE)"$'\n'"$hint"
expect_run 2 "quivvel-render: -o: 'x.jpg' is not a .bmp, .png, .svg, .obj or .ply file nor - for standard output" -o x.jpg

expect_run 1 "quivvel-render: step 9: Invalid floating point operation" -a 1000 -o x.bmp
[ -z "$(ls run)" ] || fail "a failing step left files: $(ls run)"
expect_run 1 "quivvel-render: step 9: Invalid floating point operation" -a 1000 --keep-partial -o x.bmp
[ "$(stat -c %s run/x.bmp)" -eq 1228854 ] || fail "--keep-partial wrote no image"

# --- write failures --------------------------------------------------------------------------

expect_run 1 "quivvel-render: Cannot create file nowhere/x.bmp" -o nowhere/x.bmp
"$render" -o - >/dev/full 2>stderr
[ $? -eq 1 ] && [ "$(cat stderr)" = "quivvel-render: Stream write error" ] ||
    fail "a full standard output gave: $(cat stderr)"
rm -rf run && mkdir run && ln -s /dev/full run/full.png
(cd run && "$render" -o full.png 2>../stderr)
[ $? -eq 1 ] && [ "$(cat stderr)" = "quivvel-render: Stream write error" ] ||
    fail "a full device gave: $(cat stderr)"

# --- Ctrl+C ----------------------------------------------------------------------------------

# A render long enough to be stopped; env gives back the default SIGINT that a shell takes
# from its background jobs.
long=(--count 2000000000 --type line -o long.png)

rm -rf run && mkdir run && echo earlier >run/long.png
(cd run && exec env --default-signal=INT "$render" "${long[@]}" 2>../stderr) &
pid=$!
sleep 1.5
kill -0 "$pid" 2>/dev/null || fail "the long render ended by itself"
# Standard error is no terminal: no progress bar, however long the render.
[ ! -s stderr ] || fail "a render with stderr not a terminal wrote: $(cat stderr)"
interrupt "$pid"
[ "$(cat stderr)" = "quivvel-render: interrupted; nothing written" ] ||
    fail "Ctrl+C printed: $(cat stderr)"
[ "$(ls -A run)" = long.png ] && [ "$(cat run/long.png)" = earlier ] ||
    fail "Ctrl+C left the folder as: $(ls -A run)"

# On a terminal the bar shows after a second and is cleared before the message.
rm -rf run && mkdir run
script -qefc "cd run && echo \$\$ >../pid && exec env --default-signal=INT '$render' ${long[*]}" \
    typescript >/dev/null 2>&1 &
script_pid=$!
for _ in $(seq 100); do
    grep -q 'steps/s' typescript 2>/dev/null && break
    sleep 0.2
done
grep -q 'steps/s' typescript || fail "no progress bar on a terminal"
grep -q ' left' typescript || fail "the bar shows no time left"
kill -INT "$(cat pid)"
wait "$script_pid"
code=$?
[ "$code" -eq 130 ] || fail "Ctrl+C on a terminal gave exit code $code"
grep -qa $'\r\e\\[Kquivvel-render: interrupted; nothing written' typescript ||
    fail "the bar was not cleared before the message"
[ -z "$(ls -A run)" ] || fail "Ctrl+C on a terminal left: $(ls -A run)"

# A short render on a terminal shows nothing.
script -qefc "'$render' -o run/short.bmp" typescript >/dev/null 2>&1 || fail "short render failed"
# The typescript holds script's own first and last lines besides what the render printed.
printed=$(sed '/^Script \(started\|done\) on /d' typescript)
[ -z "$printed" ] || fail "a short render printed: $(printf '%s' "$printed" | cat -v)"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
