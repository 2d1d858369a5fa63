#!/usr/bin/env bash
# Animations from quivvel-render as a process: videos read back by ffprobe, an animation split
# over several runs, Ctrl+C during a video and during numbered frames, and no ffmpeg.
# Usage: animation_test.sh path/to/quivvel-render
set -uo pipefail
# shellcheck source=../support/require_tools.sh
source "$(dirname "$0")/../support/require_tools.sh"
require_tools ffmpeg ffmpeg ffprobe || exit 1
# shellcheck source=cli_lib.sh
source "$(dirname "$0")/cli_lib.sh"

# frames_of FILE: "width,height,frames" as ffprobe counts them by decoding every frame.
frames_of() {
    ffprobe -v error -count_frames -select_streams v:0 \
        -show_entries stream=nb_read_frames,width,height -of csv=p=0 "$1"
}

# --- videos: the frames and the size asked for --------------------------------------------------

short=(--frames 12 --size 160x120 --scale 0.4 --count 20000 --sweep yaw=0:330 --sweep c=2:3)
for video in turn.mp4 turn.webm turn.gif; do
    rm -rf run && mkdir run
    (cd run && "$render" "${short[@]}" -o "$video" 2>../stderr) || fail "$video: $(cat stderr)"
    [ "$(frames_of "run/$video")" = "160,120,12" ] ||
        fail "$video holds '$(frames_of "run/$video")', not 160,120,12"
    [ "$(ls -A run)" = "$video" ] || fail "$video left: $(ls -A run)"
done

# --- one animation split over runs gives the files of a single run -------------------------------

rm -rf whole parts && mkdir whole parts
"$render" "${short[@]}" --type density -o whole/f.png || fail "the whole animation failed"
for range in 1:5 6:11 12:12; do
    "$render" "${short[@]}" --type density --frame-range "$range" -o parts/f.png &
done
wait
[ "$(ls parts)" = "$(ls whole)" ] || fail "the parts wrote $(ls parts | tr '\n' ' ')"
for file in whole/*.png; do
    cmp -s "$file" "parts/${file#whole/}" || fail "parts/${file#whole/} differs from $file"
done

# --- Ctrl+C --------------------------------------------------------------------------------------

# A long animation, stopped after a moment; env gives back the default SIGINT that a shell
# takes from its background jobs.
long=(--frames 100000 --count 3000000 --size 320x240 --sweep yaw=0:360)

rm -rf run && mkdir run
(cd run && exec env --default-signal=INT "$render" "${long[@]}" -o long.mp4 2>../stderr) &
pid=$!
sleep 1.5
kill -0 "$pid" 2>/dev/null || fail "the long video ended by itself: $(cat stderr)"
ffmpeg_pid=$(ps -o pid= --ppid "$pid" | tr -d ' ')
[ -n "$ffmpeg_pid" ] || fail "no ffmpeg under the video run"
# ffmpeg writes the video's temporary, which is in the target's folder and has no name there.
video=$(readlink "/proc/$ffmpeg_pid/fd/3")
[ "${video%/*}" = "$(realpath run)" ] || fail "the video is written in $video, not beside its target"
[ -z "$(ls -A run)" ] || fail "the video's temporary has a name while it is written: $(ls -A run)"
interrupt "$pid" "during a video"
[ "$(cat stderr)" = "quivvel-render: interrupted; nothing written" ] ||
    fail "Ctrl+C during a video printed: $(cat stderr)"
[ -z "$(ls -A run)" ] || fail "Ctrl+C during a video left: $(ls -A run)"
[ -n "$ffmpeg_pid" ] && kill -0 "$ffmpeg_pid" 2>/dev/null && fail "ffmpeg outlived the run"

rm -rf run && mkdir run
(cd run && exec env --default-signal=INT "$render" "${long[@]}" -o f.png 2>../stderr) &
pid=$!
sleep 1.5
interrupt "$pid" "during frames"
grep -qx 'quivvel-render: interrupted; \(nothing written\|[0-9]* complete frames\? written\)' stderr ||
    fail "Ctrl+C during frames printed: $(cat stderr)"
kept=$(ls -A run | wc -l)
[ "$kept" -ge 1 ] || fail "no frame was finished in 1.5 seconds"
grep -q "^quivvel-render: interrupted; $kept complete frames\? written$" stderr ||
    fail "$kept frames are left but the message says: $(cat stderr)"
for file in run/* run/.[!.]*; do
    [ -e "$file" ] || continue
    case "$file" in
        run/f-[0-9][0-9][0-9][0-9][0-9][0-9].png) ;;
        *) fail "Ctrl+C during frames left $file" ;;
    esac
    # Every frame left is whole: its last chunk is IEND.
    [ "$(tail -c 8 "$file" | od -An -tx1 | tr -d ' \n')" = 49454e44ae426082 ] ||
        fail "$file is cut short"
done

# --- without ffmpeg, or with one that fails --------------------------------------------------------

rm -rf run && mkdir run
(cd run && PATH=/nonexistent "$render" --frames 3 -o v.mp4 >../stdout 2>../stderr)
code=$?
[ "$code" -eq 2 ] || fail "a video without ffmpeg gave exit code $code, not 2"
[ "$(cat stderr)" = "quivvel-render: -o: ffmpeg was not found on the PATH; install Debian's ffmpeg package to write videos, or write NAME.png frames" ] ||
    fail "a video without ffmpeg printed: $(cat stderr)"
[ -z "$(ls -A run)" ] || fail "a video without ffmpeg left: $(ls -A run)"

# An ffmpeg that ends at once: the frames meet a closed pipe, whose SIGPIPE must not end the run.
mkdir -p bin && printf '#!/bin/sh\nexit 7\n' >bin/ffmpeg && chmod +x bin/ffmpeg
rm -rf run && mkdir run
(cd run && PATH="$work/bin" "$render" --frames 4 --size 1000x1000 --count 500 -o v.gif 2>../stderr)
code=$?
[ "$code" -eq 1 ] || fail "a failing ffmpeg gave exit code $code, not 1"
[ "$(cat stderr)" = "quivvel-render: ffmpeg failed (exit status 7); v.gif was not written" ] ||
    fail "a failing ffmpeg printed: $(cat stderr)"
[ -z "$(ls -A run)" ] || fail "a failing ffmpeg left: $(ls -A run)"

expect_refusal "--sweep: only an animation has settings that change; give --frames N" \
    --sweep a=1:2 -o x.png
expect_refusal "-o: 'x.mp4' is a video, which needs --frames N" -o x.mp4

finish "animation checks passed"
