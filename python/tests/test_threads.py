"""The engine runs without the GIL, and Ctrl+C or the progress callback stops it."""
import os
import signal
import subprocess
import sys
import textwrap
import threading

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
# render (the steps done short of the total), also from a render of several trajectories on
# threads of its own.
@pytest.mark.parametrize("call", [
    "quivvel.counts(count=COUNT, progress=progress)",
    "quivvel.counts(count=COUNT, trajectories=8, threads=2, progress=progress)",
    "quivvel.render(count=COUNT, type='line', progress=progress)",
])
def test_ctrl_c_interrupts_a_long_render(call):
    script = textwrap.dedent(f"""
        import quivvel
        COUNT = {LONG}
        seen = []
        def progress(done, total):
            if not seen:
                print("started", flush=True)
            seen.append(done)
        try:
            {call}
        except KeyboardInterrupt:
            print("interrupted after", seen[-1], flush=True)
    """)
    child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, text=True)
    try:
        assert child.stdout.readline() == "started\n"
        child.send_signal(signal.SIGINT)
        rest = child.stdout.read()
    finally:
        child.kill()
        child.wait()
    assert rest.startswith("interrupted after ")
    assert int(rest.split()[-1]) < LONG


def test_an_exception_from_progress_stops_the_render():
    seen = []

    def progress(done, total):
        seen.append((done, total))
        raise LookupError("enough")

    with pytest.raises(LookupError, match="enough"):
        quivvel.counts(count=LONG, progress=progress)
    assert len(seen) == 1 and seen[0][1] == LONG


def test_progress_reaches_the_end():
    seen = []
    quivvel.counts(count=3_000_000, progress=lambda done, total: seen.append((done, total)))
    assert seen[-1] == (3_000_000, 3_000_000)
    assert [done for done, _ in seen] == sorted(done for done, _ in seen)
