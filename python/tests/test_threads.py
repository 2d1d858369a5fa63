"""The engine runs without the GIL, and Ctrl+C or the progress callback stops it."""
import os
import signal
import stat
import subprocess
import sys
import textwrap
import threading
import time
import warnings

import pytest

import quivvel

LONG = 2**31 - 1  # the largest Count: about half a minute of steps


def test_another_thread_runs_while_counts_runs():
    # With a switch interval this long the main thread never hands the GIL over by itself:
    # the other thread can only run once counts() lets go of it. It then interrupts the
    # render, which without a released GIL would run to its end instead.
    ran = []
    started = threading.Event()

    def other():
        started.wait()
        ran.append("inside counts")
        os.kill(os.getpid(), signal.SIGINT)

    thread = threading.Thread(target=other)
    thread.start()
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1000)
    try:
        started.set()
        with pytest.raises(KeyboardInterrupt):
            quivvel.counts(count=LONG, size="64x48")
    finally:
        sys.setswitchinterval(interval)
        thread.join()
    assert ran == ["inside counts"]


# A SIGINT sent to a Python process while it renders: KeyboardInterrupt from inside the
# render, short of its last step, also from a render of several trajectories on threads of
# its own. The progress is a dict's __setitem__, so that no Python code runs on the main
# thread during the render to take the signal in the engine's place; another thread says
# when the render has begun.
@pytest.mark.parametrize("call", [
    "quivvel.counts(count=COUNT, progress=seen.__setitem__)",
    "quivvel.counts(count=COUNT, trajectories=8, threads=2, progress=seen.__setitem__)",
    # as many trajectories as work: their starts are looked at first, a second or two
    "quivvel.counts(count=COUNT, trajectories=84701, progress=seen.__setitem__)",
    "quivvel.render(count=COUNT, type='line', progress=seen.__setitem__)",
])
def test_ctrl_c_interrupts_a_long_render(call):
    script = textwrap.dedent(f"""
        import threading, time
        import quivvel
        COUNT = {LONG}
        seen = {{}}
        def announce():
            while not seen:
                time.sleep(0.001)
            print("started", flush=True)
        threading.Thread(target=announce, daemon=True).start()
        try:
            {call}
        except KeyboardInterrupt:
            print("interrupted after", max(seen), "of", seen[max(seen)], flush=True)
    """)
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "started\n"
        child.send_signal(signal.SIGINT)
        words = child.stdout.read().split()
    finally:
        child.kill()
        child.wait()
    assert words[:2] == ["interrupted", "after"]
    assert int(words[2]) < LONG and int(words[4]) == LONG


def test_an_exception_from_progress_stops_the_render():
    seen = []

    def progress(done, total):
        seen.append((done, total))
        raise LookupError("enough")

    with pytest.raises(LookupError, match="enough"):
        quivvel.counts(count=LONG, progress=progress)
    assert len(seen) == 1 and seen[0][1] == LONG


def test_an_exception_from_progress_stops_the_set_up_of_many_trajectories():
    # A million trajectories need setting up before their first steps; the first call of the
    # progress ends the render, and its exception is all that comes of it.
    seen = []

    def progress(done, total):
        seen.append((done, total))
        raise LookupError("enough")

    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(LookupError, match="enough"):
            quivvel.counts(count=LONG, trajectories=10**6, progress=progress)
    assert len(seen) == 1 and seen[0][1] == LONG


def test_progress_reaches_the_end():
    seen = []
    quivvel.counts(count=3_000_000, progress=lambda done, total: seen.append((done, total)))
    assert seen[-1] == (3_000_000, 3_000_000)
    assert [done for done, _ in seen] == sorted(done for done, _ in seen)


def test_ctrl_c_ends_the_wait_for_a_reader_of_a_pipe(tmp_path):
    # The child announces nothing while it waits, so its main thread is watched instead: once
    # it sleeps between its tries to open the pipe, Ctrl+C must end the wait.
    os.mkfifo(tmp_path / "pipe.png")
    script = textwrap.dedent("""
        import quivvel
        picture = quivvel.render(count=1000, size=(8, 8))
        try:
            quivvel.save(picture, "pipe.png")
        except KeyboardInterrupt:
            print("interrupted", flush=True)
    """)
    child = subprocess.Popen([sys.executable, "-c", script], cwd=tmp_path,
                             stdout=subprocess.PIPE, text=True)
    try:
        deadline = time.monotonic() + 60
        sleeping = False
        while not sleeping and time.monotonic() < deadline and child.poll() is None:
            with open(f"/proc/{child.pid}/syscall") as call:
                sleeping = call.read().split(" ", 1)[0] in {"230", "35"}
            time.sleep(0.01)
        assert sleeping, "save() never waited for a reader of the pipe"
        child.send_signal(signal.SIGINT)
        assert child.communicate(timeout=60)[0] == "interrupted\n"
    finally:
        child.kill()
        child.wait()
    assert sorted(p.name for p in tmp_path.iterdir()) == ["pipe.png"]
    assert stat.S_ISFIFO((tmp_path / "pipe.png").stat().st_mode)
