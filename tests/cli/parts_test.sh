#!/usr/bin/env bash
# A density picture split over machines: --part writes each part's counts as an .npz that NumPy
# and unzip accept, --join adds them up into the very file a whole run writes, and every bad
# part or option is refused, named, with nothing written.
# Usage: parts_test.sh path/to/quivvel-render
set -uo pipefail

# shellcheck source=cli_lib.sh
source "$(dirname "$0")/cli_lib.sh"
require_numpy
command -v unzip >/dev/null || { echo "FAIL: unzip is missing" >&2; exit 1; }

picture=(--type density --trajectories 7 --count 120000 --size 160x120 --scale 3 --gradient magma)

# --- the join is the whole picture, byte for byte ---------------------------------------------

"$render" "${picture[@]}" -j2 --counts whole.npy -o whole.png || fail "the whole picture"
"$render" "${picture[@]}" -j1 -o whole.bmp || fail "the whole BMP"
"$render" "${picture[@]}" --gamma 1.5 --tone eq --depth 16 -o looked.png || fail "the looked one"
for n in 1 3 7; do
    mkdir -p "n$n"
    for ((i = 1; i <= n; i++)); do
        # Parts on one thread and on two count alike.
        "$render" "${picture[@]}" -j$((1 + i % 2)) --part "$i/$n" -o "n$n/p$i.npz" ||
            fail "part $i/$n"
    done
    # In any order, on any number of threads.
    parts=$(ls -r "n$n"/p*.npz)
    # shellcheck disable=SC2086
    "$render" --join $parts -j2 --counts "n$n/joined.npy" -o "n$n/joined.png" ||
        fail "join of $n"
    cmp -s whole.png "n$n/joined.png" || fail "$n parts joined differ from the whole PNG"
    cmp -s whole.npy "n$n/joined.npy" || fail "$n parts' counts differ from the whole's"
    # shellcheck disable=SC2086
    "$render" -j1 --join $parts -o "n$n/joined.bmp" || fail "BMP join of $n"
    cmp -s whole.bmp "n$n/joined.bmp" || fail "$n parts joined differ from the whole BMP"
done
# The look given to the join colours the counts, and the picture records it.
"$render" --join n3/p1.npz n3/p2.npz n3/p3.npz --gamma 1.5 --tone eq --depth 16 -o looked-join.png ||
    fail "join with a look"
cmp -s looked.png looked-join.png || fail "a join with a look differs from a whole run with it"
# Standard output, as a whole run writes it.
"$render" --join n3/p1.npz n3/p2.npz n3/p3.npz -o - >stdout.bmp || fail "join to -"
cmp -s whole.bmp stdout.bmp || fail "a join to standard output differs from the whole BMP"

unzip -tq n3/p2.npz >/dev/null || fail "unzip finds n3/p2.npz damaged"
"$python3" - n3 whole.npy <<'PY' || fail "NumPy reads the parts otherwise"
import sys
import numpy as np
folder, whole = sys.argv[1], np.load(sys.argv[2])
parts = [np.load(f"{folder}/p{i}.npz") for i in (1, 2, 3)]
for i, part in enumerate(parts, 1):
    assert sorted(part.files) == ["counts", "part", "program", "settings"], part.files
    assert part["counts"].dtype == np.uint32 and part["counts"].shape == (120, 160)
    assert list(part["part"][:3]) == [i, 3, 7], part["part"]
    settings = dict(part["settings"])
    assert settings[b"Quivvel:trajectories"] == b"7", settings
    assert part["counts"].any()
assert (sum(p["counts"] for p in parts) == whole).all()
PY

# One trajectory is one part; --fit frames every part alike; an empty picture is warned of by
# the join as by the whole run, in the same words.
for case in "--count 50000 --size 80x60:1" \
    "--count 300000 --trajectories 5 --size 90x70 --fit:2" \
    "--count 5000 --trajectories 3 --size 80x60 --offset-left 100000:3"; do
    settings=${case%:*} n=${case##*:}
    rm -rf case && mkdir case
    # shellcheck disable=SC2086
    "$render" --type density $settings -o case/whole.png 2>case/whole.err || fail "$settings"
    for ((i = 1; i <= n; i++)); do
        # shellcheck disable=SC2086
        "$render" --type density $settings --part "$i/$n" -o "case/p$i.npz" 2>/dev/null ||
            fail "$settings: part $i/$n"
    done
    "$render" --join case/p*.npz -o case/joined.png 2>case/joined.err || fail "$settings: join"
    cmp -s case/whole.png case/joined.png || fail "$settings: the join differs from the whole"
    cmp -s case/whole.err case/joined.err ||
        fail "$settings: the join says '$(cat case/joined.err)', the whole '$(cat case/whole.err)'"
done
grep -q "^quivvel-render: warning: " case/joined.err || fail "the empty join was not warned of"

# --- a failing trajectory fails the join as it fails a whole run -------------------------------

failing=(--type density --trajectories 4 --count 40000 -a 1e30 --size 40x30)
whole_code=0
"$render" "${failing[@]}" --keep-partial -o failed.png 2>failed.err || whole_code=$?
[ "$whole_code" -eq 1 ] || fail "the failing whole run exited $whole_code, not 1"
for i in 1 2; do
    code=0
    "$render" "${failing[@]}" --keep-partial --part "$i/2" -o "f$i.npz" 2>/dev/null || code=$?
    [ "$code" -eq 1 ] || fail "a failing part exited $code, not 1"
done
code=0
"$render" --join f2.npz f1.npz --keep-partial -o failed-join.png 2>failed-join.err || code=$?
[ "$code" -eq 1 ] || fail "the failing join exited $code, not 1"
cmp -s failed.err failed-join.err || fail "the join says '$(cat failed-join.err)', not '$(cat failed.err)'"
cmp -s failed.png failed-join.png || fail "the partial join differs from the partial whole"
rm -f nokeep.png
"$render" --join f1.npz f2.npz -o nokeep.png 2>/dev/null
[ ! -e nokeep.png ] || fail "a failed join without --keep-partial wrote its picture"

# --- bad input: named, exit 2, nothing written -------------------------------------------------

expect_refusal "--part: '0/3' is not a part I/N (whole numbers, 1 <= I <= N)" \
    "${picture[@]}" --part 0/3 -o p.npz
expect_refusal "--part: '4/3' is not a part I/N (whole numbers, 1 <= I <= N)" \
    "${picture[@]}" --part 4/3 -o p.npz
expect_refusal "--part: '2' is not a part I/N (whole numbers, 1 <= I <= N)" \
    "${picture[@]}" --part 2 -o p.npz
expect_refusal "--part: 1/8 asks for more parts than trajectories; at most 7 parts: the picture has 7 trajectories" \
    "${picture[@]}" --part 1/8 -o p.npz
expect_refusal "--part: 1/2 asks for more parts than trajectories; at most 1 part: the picture has 1 trajectory (raise --trajectories)" \
    --type density --part 1/2 -o p.npz
expect_refusal "-o: 'p.png' is not a .npz file; --part writes its counts to -o NAME.npz for --join" \
    "${picture[@]}" --part 1/3 -o p.png
expect_refusal "--part: an animation is split by its frames; use --frame-range A:B" \
    "${picture[@]}" --frames 3 --part 1/3 -o p.npz
only_density="--part: only a density picture (--type density) is split; dots, a line, a map and a section are drawn whole"
expect_refusal "$only_density" --type line --part 1/1 -o p.npz
expect_refusal "$only_density" --part 1/1 -o p.npz
expect_refusal "$only_density" --type map --trajectories 4 --part 1/2 -o p.npz
expect_refusal "--maxima: a part counts trajectories; the maxima and crossings are written by a whole run" \
    "${picture[@]}" --part 1/3 --maxima m.csv -o p.npz
expect_refusal "--counts: a part writes its counts into its .npz; give --counts to --join" \
    "${picture[@]}" --part 1/3 --counts c.npy -o p.npz
expect_refusal "--points: a part counts trajectories; the points are those of one whole trajectory" \
    --type density --part 1/1 --points c.npy -o p.npz
expect_refusal "--size: the counts of a 40000x30000 picture do not fit an .npz file of at most 4 GiB" \
    "${picture[@]}" --size 40000x30000 --max-memory 100G --part 1/3 -o p.npz

# Newer than the prefixes scripts give (--jo for --jobs, --p...), they are taken only in full.
expect_refusal "unknown option '--par'; did you mean '--part'?" "${picture[@]}" --par 1/3 -o p.npz
expect_refusal "option '--p' is ambiguous; possibilities: '--plane' '--points' '--points-pixels' '--points-from-transient-end'" \
    "${picture[@]}" --p 1/3 -o p.npz

n3=(../n3/p1.npz ../n3/p2.npz ../n3/p3.npz)
expect_refusal "--join: part 2/3 is missing; give every part of the picture" \
    --join ../n3/p1.npz ../n3/p3.npz -o j.png
expect_refusal "--join: parts 2/7, 3/7, 4/7 and 3 more are missing; give every part of the picture" \
    --join ../n7/p1.npz -o j.png
expect_refusal "--join: '../n3/p2.npz' is part 2/3 given twice; give every part once" \
    --join "${n3[@]}" ../n3/p2.npz -o j.png
expect_refusal "--join: '../n1/p1.npz' is a part of another picture than '../n3/p1.npz' (its settings or its number of parts differ)" \
    --join "${n3[@]}" ../n1/p1.npz -o j.png
expect_refusal "--join: no part given; name every part's .npz file" --join= -o j.png
expect_refusal "--count: the parts' counts are made; --join takes only the options that colour them (--tone, --gamma, --exposure, --gradient, --fg, --bg, --glow, --depth)" \
    --join "${n3[@]}" --count 5 -o j.png
expect_refusal "--aa: the parts' counts are made; --join takes only the options that colour them (--tone, --gamma, --exposure, --gradient, --fg, --bg, --glow, --depth)" \
    --aa 2 --join "${n3[@]}" -o j.png
expect_refusal "--part: a join writes the whole picture; give --part or --join, not both" \
    --join "${n3[@]}" --part 1/3 -o j.png
expect_refusal "-o: 'j.svg' is made of the steps, which a join has not; --join writes a .png, .bmp or -" \
    --join "${n3[@]}" -o j.svg
expect_refusal "-o: 'j.mp4' is a video; --join writes one picture (.png, .bmp or -)" \
    --join "${n3[@]}" -o j.mp4
expect_refusal "--join: Cannot open file ../nothere.npz" --join ../nothere.npz -o j.png
expect_refusal "--join: '../whole.png' is not a part written by quivvel-render --part: not an .npz file" \
    --join ../whole.png -o j.png
head -c 20000 n3/p2.npz >cut.npz
expect_refusal "--join: '../cut.npz' is not a part written by quivvel-render --part: its end is missing (a truncated .npz file)" \
    --join ../n3/p1.npz ../cut.npz ../n3/p3.npz -o j.png
cp n3/p3.npz flipped.npz
printf '\377' | dd of=flipped.npz bs=1 seek=3000 conv=notrunc status=none
expect_refusal "--join: '../flipped.npz' is not a part written by quivvel-render --part: member counts.npy fails its CRC-32 check" \
    --join ../n3/p1.npz ../n3/p2.npz ../flipped.npz -o j.png
# A part counted by another version: the version is part of what the file says.
"$python3" - n3/p1.npz other.npz <<'PY' || fail "could not make a part of another version"
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as given, zipfile.ZipFile(sys.argv[2], "w") as made:
    for name in given.namelist():
        data = given.read(name)
        if name == "program.npy":
            data = data.replace(b"1.", b"0.", 1)
        made.writestr(name, data)
PY
expect_refusal "--join: '../other.npz' was counted by quivvel-render $("$python3" -c 'import numpy as np; print(np.load("n3/p1.npz")["program"].item().decode().replace("1.", "0.", 1))'), not by this version ($("$render" --version | head -n 1 | sed 's/.* //')); count every part with one version" \
    --join ../other.npz ../n3/p2.npz ../n3/p3.npz -o j.png
expect_refusal "--max-memory: joining the parts of a 160x120 picture needs 3.1 MiB for its counts, image and one part read at a time, more than the limit of 1.0 MiB; raise --max-memory" \
    --join "${n3[@]}" --max-memory 1M -o j.bmp

finish "parts: every join equals its whole picture; bad parts and options refused"
