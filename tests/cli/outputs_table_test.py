#!/usr/bin/python3
"""quivvel-render's outputs and inputs under hostile file systems, numbers and signals.

One row per case: the files before, the command, the signal sent while it runs (if any), the
exit code, a fragment of its message, and the files after (bytes, mode, link count). After every
row no temporary may be left anywhere: neither beside the outputs nor in TMPDIR.

Run as root, the rows about permissions run a copy of the program as the user nobody, since
root may write anywhere; the copy and the rows' folders lie where that user can reach them,
wherever the build folder is.
Usage: outputs_table_test.py path/to/quivvel-render
"""

import os
import pwd
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import zlib

RENDER = os.path.realpath(sys.argv[1])
# Small and quick, so that a row costs little; LONG runs for seconds, long enough for a signal.
SMALL = ["--size", "64x48", "--count", "20000"]
LONG = ["--size", "64x48", "--count", "400000000"]
DENSITY = ["--type", "density"] + SMALL
ROW_SECONDS = 30  # a row that takes longer hangs or is not linear in its input
OTHER_USER = "nobody"
# Sent once the run waits for a reader of its pipe, sleeping between tries, rather than after a
# delay: a run still rendering would pass without the wait ever being tried.
READER_WAIT = "the wait for a reader"
SLEEP_CALLS = {"230", "35"}  # clock_nanosleep and nanosleep on x86_64


class Same:
    """The bytes of a reference render of those arguments."""

    def __init__(self, *args, name="ref.png"):
        self.args, self.name = list(args), name


class Starts:
    """Bytes that begin with this signature (a file whose bytes vary, such as a video)."""

    def __init__(self, prefix):
        self.prefix = prefix


def row(name, args, code, message="", before=(), after=None, send=None, user=None, stdout=None):
    return dict(name=name, args=args, code=code, message=message, before=list(before),
                after=after or {}, send=send, user=user, stdout=stdout)


# A stand-in for ffmpeg that starts a child in its own process group, records both ids and then
# copies its input into the file it is given: the group must be gone once the run ends.
GROUP_FFMPEG = """#!/bin/sh
sleep 300 &
echo $! > "$(dirname "$0")/child"
for last; do :; done
exec cat > "${last#file:}"
"""

ROWS = [
    # --- the one output rule -----------------------------------------------------------------
    row("a hard-linked target is written in place and stays linked", ["-o", "a.png"] + SMALL, 0,
        before=[("file", "a.png", b"old", 0o644), ("link", "a.png", "b.png")],
        after={"a.png": dict(bytes=Same(*SMALL), links=2), "b.png": dict(bytes=Same(*SMALL))}),
    row("Ctrl+C while a hard-linked target waits leaves it whole", ["-o", "a.png"] + LONG, 130,
        "interrupted; nothing written", send=(signal.SIGINT, 0.5),
        before=[("file", "a.png", b"old", 0o644), ("link", "a.png", "b.png")],
        after={"a.png": dict(bytes=b"old", links=2)}),
    row("a symbolic link is followed and the mode kept", ["-o", "s.png"] + SMALL, 0,
        before=[("file", "real.png", b"old", 0o640), ("symlink", "real.png", "s.png")],
        after={"real.png": dict(bytes=Same(*SMALL), mode=0o640), "s.png": dict(symlink="real.png")}),
    row("a writable file in a folder that takes no new file is written in place",
        ["-o", "ro/w.png"] + SMALL, 0, user=OTHER_USER,
        before=[("folder", "ro", 0o755), ("file", "ro/w.png", b"old", 0o644), ("own", "ro/w.png"),
                ("seal", "ro")],
        after={"ro/w.png": dict(bytes=Same(*SMALL), mode=0o644)}),
    row("a new file in a folder that takes none", ["-o", "ro/n.png"] + SMALL, 1,
        "Cannot create file ro/n.png", user=OTHER_USER,
        before=[("folder", "ro", 0o755), ("seal", "ro")], after={"ro/n.png": None}),
    row("a second output that cannot be created costs the picture nothing",
        ["-o", "x.png", "--counts", "missing/c.npy"] + DENSITY, 1,
        "Cannot create file missing/c.npy", before=[("file", "x.png", b"old", 0o644)],
        after={"x.png": dict(bytes=b"old")}),
    row("a second output that fails to write costs the picture nothing",
        ["-o", "x.png", "--points", "full.csv"] + SMALL, 1, "full.csv: Stream write error",
        before=[("file", "x.png", b"old", 0o644), ("symlink", "/dev/full", "full.csv")],
        after={"x.png": dict(bytes=b"old")}),
    row("standard output gets nothing when a second output fails",
        ["-o", "-", "--counts", "missing/c.npy"] + DENSITY, 1, "Cannot create file missing/c.npy",
        stdout=b""),
    row("the picture and its counts are committed together",
        ["-o", "d.png", "--counts", "d.npy"] + DENSITY, 0,
        after={"d.png": dict(bytes=Same("--counts", "c.npy", *DENSITY)),
               "d.npy": dict(bytes=Same("--counts", "c.npy", *DENSITY, name="c.npy"))}),
    row("Ctrl+C during a density render with counts writes neither",
        ["-o", "d.png", "--counts", "d.npy", "--type", "density"] + LONG, 130,
        "interrupted; nothing written", send=(signal.SIGINT, 0.5),
        after={"d.png": None, "d.npy": None}),
    # --- outputs that are one file -----------------------------------------------------------
    row("two outputs of one name", ["-o", "x.png", "--points", "c.npy", "--counts", "c.npy"] +
        DENSITY, 2, "--points: 'c.npy' is the same file as --counts 'c.npy'",
        after={"x.png": None, "c.npy": None}),
    row("--counts through a link to the picture", ["-o", "p.png", "--counts", "l.npy"] + DENSITY,
        2, "--counts: 'l.npy' is the same file as -o 'p.png'",
        before=[("file", "p.png", b"old", 0o644), ("symlink", "p.png", "l.npy")],
        after={"p.png": dict(bytes=b"old")}),
    row("--points a hard link of --counts", ["-o", "x.png", "--counts", "c.npy", "--points",
                                             "h.npy", "--type", "density"] + SMALL, 2,
        "--points: 'h.npy' is the same file as --counts 'c.npy'",
        before=[("file", "c.npy", b"old", 0o644), ("link", "c.npy", "h.npy")],
        after={"c.npy": dict(bytes=b"old", links=2)}),
    # --- videos keep the picture's rules -----------------------------------------------------
    row("a video through a link keeps the target's mode",
        ["--frames", "2", "-o", "v.gif"] + SMALL, 0,
        before=[("file", "real.gif", b"old", 0o640), ("symlink", "real.gif", "v.gif")],
        after={"real.gif": dict(bytes=Starts(b"GIF8"), mode=0o640), "v.gif": dict(symlink="real.gif")}),
    row("a hard-linked video stays linked", ["--frames", "2", "-o", "v.gif"] + SMALL, 0,
        before=[("file", "v.gif", b"old", 0o644), ("link", "v.gif", "w.gif")],
        after={"v.gif": dict(bytes=Starts(b"GIF8"), links=2), "w.gif": dict(bytes=Starts(b"GIF8"))}),
    # --- signals -------------------------------------------------------------------------------
    row("SIGTERM", ["-o", "x.png"] + LONG, 143, "interrupted; nothing written",
        send=(signal.SIGTERM, 0.5), before=[("file", "x.png", b"old", 0o644)],
        after={"x.png": dict(bytes=b"old")}),
    row("SIGHUP", ["-o", "x.bmp"] + LONG, 129, "interrupted; nothing written",
        send=(signal.SIGHUP, 0.5), after={"x.bmp": None}),
    row("SIGKILL leaves no temporary in view", ["-o", "x.png"] + LONG, -9,
        send=(signal.SIGKILL, 0.5), after={"x.png": None}),
] + [
    row(f"{sig.name} ends the wait for a reader of a pipe", ["-o", "pipe.png"] + SMALL, code,
        "interrupted; nothing written", before=[("fifo", "pipe.png")], send=(sig, READER_WAIT))
    for sig, code in ((signal.SIGINT, 130), (signal.SIGTERM, 143), (signal.SIGHUP, 129))
] + [
    row("SIGTERM during a video ends ffmpeg's whole group",
        ["--frames", "400", "-o", "v.mp4"] + LONG, 143, "interrupted; nothing written",
        send=(signal.SIGTERM, 1.0), before=[("ffmpeg", GROUP_FFMPEG)], after={"v.mp4": None}),
    # --- inputs ----------------------------------------------------------------------------------
    row("--from a device", ["--from", "/dev/zero", "-o", "x.png"], 2,
        "--from: '/dev/zero' is not a regular file", after={"x.png": None}),
    row("--from a pipe nobody writes", ["--from", "pipe", "-o", "x.png"], 2,
        "--from: 'pipe' is not a regular file", before=[("fifo", "pipe")]),
    row("--from a folder", ["--from", "sub", "-o", "x.png"], 2, "--from: Cannot open file sub",
        before=[("folder", "sub", 0o755)]),
    row("--from a file past the size limit", ["--from", "huge.png", "-o", "x.png"], 2,
        "--from: 'huge.png' is larger than 64 MiB", before=[("sparse", "huge.png", 65 << 20)]),
    row("--from an SVG of 400000 attributes is read in linear time",
        ["--from", "many.svg", "-o", "x.png"], 2, "expected each attribute once",
        before=[("bytes", "many.svg", b"<svg" +
                 b"".join(b' a%d=""' % i for i in range(400000)) + b' a0=""/>')]),
    row("--from a picture whose recorded decimal separator does not read its fields",
        ["--from", "sep.png", "-o", "x.png"], 2,
        "--from sep.png: the recorded decimal separator ',' does not read -c: '2.5'",
        before=[("recorded", "sep.png", ["-c", "2.5"] + SMALL, b"decimal-separator\0.",
                 b"decimal-separator\0,")], after={"x.png": None}),
    row("--from a picture whose recorded decimal separator is no separator",
        ["--from", "sep.png", "-o", "x.png"], 2,
        "--from sep.png: decimal-separator: 'x' is neither '.' nor ','",
        before=[("recorded", "sep.png", ["-c", "2.5"] + SMALL, b"decimal-separator\0.",
                 b"decimal-separator\0x")], after={"x.png": None}),
    # --- numbers and memory ----------------------------------------------------------------------
    row("the most trajectories", ["-o", "t.png", "--trajectories", "2147483647"] + DENSITY, 0,
        after={"t.png": dict(bytes=Starts(b"\x89PNG"))}),
    row("trajectories past the count take no memory",
        ["-o", "t.png", "--trajectories", "100000000", "--max-memory", "100M", "--type", "density",
         "--size", "64x48", "--count", "100"], 0, after={"t.png": dict(bytes=Starts(b"\x89PNG"))}),
    row("the trajectories' states are counted",
        ["-o", "t.png", "--trajectories", "1000000000", "--count", "2000000000", "--type",
         "density"], 2, "--max-memory: a 640x480 picture needs", after={"t.png": None}),
    row("a dots image is counted", ["-o", "x.png", "--size", "40000x40000", "--max-memory", "1G"],
        2, "--max-memory: a 40000x40000 picture needs"),
    row("a lines image is counted", ["-o", "x.png", "--type", "line", "--size", "40000x40000",
                                     "--max-memory", "1G"], 2,
        "--max-memory: a 40000x40000 picture needs"),
    row("a glow's planes are counted",
        ["-o", "g.png", "--type", "density", "--size", "2000x2000", "--count", "1000",
         "--max-memory", "40M", "--glow", "8"], 2,
        "--max-memory: a 2000x2000 picture needs 57.5 MiB", after={"g.png": None}),
    row("the same picture without a glow fits",
        ["-o", "g.png", "--type", "density", "--size", "2000x2000", "--count", "1000",
         "--max-memory", "40M"], 0, after={"g.png": dict(bytes=Starts(b"\x89PNG"))}),
    row("a 16-bit image is counted", ["-o", "x.png", "--type", "density", "--depth", "16",
                                      "--size", "4000x4000", "--max-memory", "100M"], 2,
        "--max-memory: a 4000x4000 picture needs"),
    row("the frames of an animation are counted", ["--frames", "4", "-j", "2", "-o", "f.png",
                                                   "--size", "4000x4000", "--max-memory", "100M"],
        2, "--max-memory: the frames of a 4000x4000 picture need", after={"f-00001.png": None}),
    row("--fps beyond any video", ["--frames", "2", "--fps", "1e308", "-o", "v.mp4"] + SMALL, 2,
        "--fps: '1e308' is not a number of frames per second from 0.001 to 1000",
        after={"v.mp4": None}),
    row("limits that one decimal shows alike", ["-o", "x.png", "--type", "density",
                                                "--max-memory", "1228799"], 2,
        "need 1228800 bytes, more than the limit of 1228799 bytes;"),
    row("one byte", ["-o", "x.png", "--type", "density", "--max-memory", "1"], 2,
        "more than the limit of 1 byte;"),
]


def fail(row_, text):
    print(f"FAIL: {row_['name']}: {text}", file=sys.stderr)
    return 1


def prepare(folder, steps, bin_folder, account):
    for step in steps:
        kind, rest = step[0], step[1:]
        if kind == "file":
            path, data, mode = rest
            with open(os.path.join(folder, path), "wb") as out:
                out.write(data)
            os.chmod(os.path.join(folder, path), mode)
        elif kind == "bytes":
            with open(os.path.join(folder, rest[0]), "wb") as out:
                out.write(rest[1])
        elif kind == "link":
            os.link(os.path.join(folder, rest[0]), os.path.join(folder, rest[1]))
        elif kind == "symlink":
            os.symlink(rest[0], os.path.join(folder, rest[1]))
        elif kind == "folder":
            os.mkdir(os.path.join(folder, rest[0]), rest[1])
        elif kind == "own":  # the runner's own file, whoever the runner is
            if account is not None:
                os.chown(os.path.join(folder, rest[0]), account.pw_uid, account.pw_gid)
        elif kind == "seal":  # a folder the runner may read but not write
            os.chmod(os.path.join(folder, rest[0]), 0o555)
        elif kind == "fifo":
            os.mkfifo(os.path.join(folder, rest[0]))
        elif kind == "sparse":
            with open(os.path.join(folder, rest[0]), "wb") as out:
                out.truncate(rest[1])
        elif kind == "recorded":  # a picture of these settings, one recorded text changed
            path, args, old, new = rest
            subprocess.run([RENDER, "-o", path] + args, cwd=folder, check=True)
            with open(os.path.join(folder, path), "rb") as picture:
                data = picture.read()
            with open(os.path.join(folder, path), "wb") as picture:
                picture.write(with_text_changed(data, old, new))
        elif kind == "ffmpeg":
            path = os.path.join(bin_folder, "ffmpeg")
            with open(path, "w") as out:
                out.write(rest[0])
            os.chmod(path, 0o755)


def with_text_changed(png, old, new):
    """The PNG with `old` replaced by `new` of the same length in its chunk, CRC made anew."""
    at = png.index(old)
    start = png.rindex(b"tEXt", 0, at) - 4
    length = int.from_bytes(png[start:start + 4], "big")
    chunk = bytearray(png[start + 4:start + 8 + length])
    chunk[at - start - 4:at - start - 4 + len(new)] = new
    crc = zlib.crc32(bytes(chunk)).to_bytes(4, "big")
    return png[:start + 4] + bytes(chunk) + crc + png[start + 12 + length:]


def waits_for_reader(process):
    """True once the run's main thread sleeps between its tries to open the pipe (it renders
    on other threads, and sleeps nowhere else); False if it ends or never does."""
    deadline = time.monotonic() + ROW_SECONDS
    while time.monotonic() < deadline and process.poll() is None:
        try:
            with open(f"/proc/{process.pid}/syscall") as call:
                if call.read().split(" ", 1)[0] in SLEEP_CALLS:
                    return True
        except OSError:
            pass
        time.sleep(0.01)
    return False


def run(row_, program, folder, env, account):
    user = dict(user=account.pw_uid, group=account.pw_gid, extra_groups=[]) if account else {}
    try:
        process = subprocess.Popen([program] + row_["args"], cwd=folder, env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, **user)
    except (OSError, subprocess.SubprocessError) as error:
        return None, b"", f"cannot start {program}: {error}".encode()
    if row_["send"]:
        sig, delay = row_["send"]
        if delay == READER_WAIT:
            if not waits_for_reader(process):
                process.kill()
                process.communicate()
                return None, b"", b"the run never waited for a reader"
        else:
            time.sleep(delay)
        if process.poll() is not None:
            return None, b"", b"the run ended before the signal"
        process.send_signal(sig)
    try:
        out, err = process.communicate(timeout=ROW_SECONDS)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        return None, b"", b"no end within %d s" % ROW_SECONDS
    return process.returncode, out, err


REFERENCES = {}


def reference(same, scratch):
    key = (tuple(same.args), same.name)
    if key not in REFERENCES:
        folder = tempfile.mkdtemp(dir=scratch)
        subprocess.run([RENDER, "-o", "ref.png"] + same.args, cwd=folder, check=True)
        with open(os.path.join(folder, same.name), "rb") as data:
            REFERENCES[key] = data.read()
    return REFERENCES[key]


def check_after(row_, folder, scratch):
    failures = 0
    for path, want in row_["after"].items():
        full = os.path.join(folder, path)
        if want is None:
            if os.path.lexists(full):
                failures += fail(row_, f"{path} exists")
            continue
        if "symlink" in want:
            if not os.path.islink(full) or os.readlink(full) != want["symlink"]:
                failures += fail(row_, f"{path} is no longer a link to {want['symlink']}")
            continue
        if not os.path.exists(full):
            failures += fail(row_, f"{path} is missing")
            continue
        info = os.stat(full)
        with open(full, "rb") as data:
            got = data.read()
        expected = want.get("bytes")
        if isinstance(expected, Same):
            expected = reference(expected, scratch)
        if isinstance(expected, Starts):
            if not got.startswith(expected.prefix):
                failures += fail(row_, f"{path} does not start with {expected.prefix!r}")
        elif expected is not None and got != expected:
            failures += fail(row_, f"{path} holds {len(got)} other bytes")
        if "mode" in want and stat.S_IMODE(info.st_mode) != want["mode"]:
            failures += fail(row_, f"{path} has mode {stat.S_IMODE(info.st_mode):o}")
        if "links" in want and info.st_nlink != want["links"]:
            failures += fail(row_, f"{path} has {info.st_nlink} links")
    return failures


def leftovers(*folders):
    found = []
    for top in folders:
        for root, dirs, files in os.walk(top):
            found += [os.path.join(root, n) for n in dirs + files if n.startswith(".quivvel-")]
    return found


def group_gone(bin_folder):
    child = os.path.join(bin_folder, "child")
    if not os.path.exists(child):
        return "ffmpeg never started"
    pid = int(open(child).read())
    for _ in range(50):  # killed before the run ends, it may take a moment to die
        try:
            with open(f"/proc/{pid}/stat") as status:
                # A zombie is dead: only its orphaned entry waits for a reaper.
                if status.read().rsplit(")", 1)[1].split()[0] == "Z":
                    return ""
        except FileNotFoundError:
            return ""
        time.sleep(0.02)
    return f"ffmpeg's child {pid} still runs"


def other_account(name):
    try:
        return pwd.getpwnam(name)
    except KeyError:
        return None


def can_search_down(account, path):
    """Whether the account may search every folder from / down to path (its own bits, its
    group's, else the others'; the runs leave it no other group)."""
    path = os.path.realpath(path)
    while True:
        info = os.stat(path)
        if info.st_uid == account.pw_uid:
            bit = stat.S_IXUSR
        elif info.st_gid == account.pw_gid:
            bit = stat.S_IXGRP
        else:
            bit = stat.S_IXOTH
        if not info.st_mode & bit:
            return False
        if path == "/":
            return True
        path = os.path.dirname(path)


def scratch_base():
    """The system's temporary folder, or /tmp when that is closed to the other user."""
    account = other_account(OTHER_USER) if os.geteuid() == 0 else None
    if account is not None:
        for base in (tempfile.gettempdir(), "/tmp"):
            if can_search_down(account, base):
                return base
    return tempfile.gettempdir()


def check_row(row_, scratch):
    account = None
    if row_["user"] is not None and os.geteuid() == 0:
        account = other_account(row_["user"])
        if account is None:
            return fail(row_, f"no user {row_['user']} to run as (root may write anywhere)")
        if not can_search_down(account, scratch):
            return fail(row_, f"the user {row_['user']} cannot reach {scratch}")
    folder = tempfile.mkdtemp(dir=scratch)
    os.chmod(folder, 0o777)
    temporaries = tempfile.mkdtemp(dir=scratch)
    os.chmod(temporaries, 0o1777)
    bin_folder = tempfile.mkdtemp(dir=scratch)
    os.chmod(bin_folder, 0o755)
    env = dict(os.environ, TMPDIR=temporaries, LC_ALL="C")
    if any(step[0] == "ffmpeg" for step in row_["before"]):
        env["PATH"] = bin_folder + ":/usr/bin:/bin"
    prepare(folder, row_["before"], bin_folder, account)
    program = RENDER
    if account is not None:
        # The build folder may lie below one that only its owner enters.
        program = os.path.join(bin_folder, os.path.basename(RENDER))
        shutil.copy(RENDER, program)
        os.chmod(program, 0o755)
    code, out, err = run(row_, program, folder, env, account)
    if program != RENDER:
        os.remove(program)
    failures = 0
    if code != row_["code"]:
        failures += fail(row_, f"exit {code}, not {row_['code']}; stderr {err!r}")
    if row_["message"].encode() not in err:
        failures += fail(row_, f"stderr {err!r} lacks {row_['message']!r}")
    if row_["stdout"] is not None and out != row_["stdout"]:
        failures += fail(row_, f"{len(out)} bytes on standard output")
    failures += check_after(row_, folder, scratch)
    for name in leftovers(folder, temporaries):
        failures += fail(row_, f"temporary left: {name}")
    if os.listdir(temporaries):
        failures += fail(row_, f"left in TMPDIR: {os.listdir(temporaries)}")
    if any(step[0] == "ffmpeg" for step in row_["before"]):
        gone = group_gone(bin_folder)
        if gone:
            failures += fail(row_, gone)
    return failures


def main():
    if shutil.which("ffmpeg", path="/usr/bin:/bin") is None:
        print("FAIL: ffmpeg (Debian's ffmpeg package) is missing", file=sys.stderr)
        return 1
    scratch = tempfile.mkdtemp(dir=scratch_base())
    os.chmod(scratch, 0o755)
    failures = 0
    try:
        for row_ in ROWS:
            failures += check_row(row_, scratch)
    finally:
        for root, dirs, _ in os.walk(scratch):
            for name in dirs:
                os.chmod(os.path.join(root, name), 0o755)
        shutil.rmtree(scratch)
    if failures:
        return 1
    print(f"quivvel-render's outputs: {len(ROWS)} cases as expected")
    return 0


if __name__ == "__main__":
    sys.exit(main())
