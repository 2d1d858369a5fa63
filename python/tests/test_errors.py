"""Errors as Python expects them, with quivvel-render's messages."""
import numpy as np
import pytest

import quivvel
from conftest import arguments

FUNCTIONS = {"counts": quivvel.counts, "points": quivvel.points, "render": quivvel.render}
# What each function's settings amount to on the command line.
FUNCTION_ARGS = {"counts": ["--type", "density", "--counts", "x.npy"], "points": ["--points",
                 "x.npy"], "render": []}


# Values the command line refuses with exit 2: ValueError with its message.
@pytest.mark.parametrize("function, settings", [
    ("counts", {"count": "abc"}),
    ("counts", {"a": "1e5000"}),
    ("counts", {"scale": "1,5"}),
    ("counts", {"view": "35"}),
    ("counts", {"gamma": 0}),
    ("counts", {"aa": 9}),
    ("counts", {"trajectories": 0}),
    ("counts", {"size": "0x10"}),
    ("counts", {"threads": 0}),
    ("counts", {"max_memory": "lots"}),
    # numbers, refused in the words of their text
    ("counts", {"gamma": -0.5}),
    ("counts", {"max_memory": -1}),
    ("counts", {"trajectories": 2**31}),
    ("counts", {"depth": 12}),
    # starts whose steps fail, found before any work
    ("counts", {"trajectories": 200000, "count": 100000000}),
    ("render", {"plane": "diagonal"}),
    ("render", {"fg": "red"}),
    ("render", {"gradient": "#000000:0,#FFFFFF"}),
    ("render", {"type": "curve"}),
    ("render", {"type": "dots", "trajectories": 3}),
    ("render", {"type": "line", "depth": 16}),
    ("render", {"plane": "z-y", "view": "10,20"}),
    ("points", {"trajectories": 2, "type": "density"}),
])
def test_refused_values_raise_value_error_with_the_message(cli, function, settings):
    texts = {k: str(v) for k, v in settings.items()}
    message = cli.refusal(*arguments(texts), *FUNCTION_ARGS[function], "-o", "x.png")
    with pytest.raises(ValueError) as raised:
        FUNCTIONS[function](**settings)
    assert str(raised.value) == message


@pytest.mark.parametrize("call", [
    lambda: quivvel.counts(type="dots"),
    lambda: quivvel.counts(colour="#FFFFFF"),
    lambda: quivvel.render(frames=3),
    lambda: quivvel.points(counts="x.npy"),
    lambda: quivvel.tone(np.zeros((4, 4), np.uint32), size="4x4"),
    lambda: quivvel.counts(count=True),
    lambda: quivvel.counts(view={35: -65}),
])
def test_unknown_keywords_and_values_of_no_setting_raise_type_error(call):
    with pytest.raises(TypeError):
        call()


def test_a_pixel_scale_too_large_is_an_overflow(cli):
    message = cli.refusal("--scale", "1e308", "-o", "x.png", status=1)
    with pytest.raises(OverflowError, match=message):
        quivvel.render(scale="1e308")


def test_counters_past_the_limit_raise_memory_error_before_any_work(cli):
    args = ["--size", "100000x100000", "--jobs", "2"]
    message = cli.refusal(*args, "--type", "density", "-o", "x.png")
    with pytest.raises(MemoryError) as raised:
        quivvel.counts(size="100000x100000", threads=2,
                       progress=lambda done, total: pytest.fail("the render started"))
    assert str(raised.value) == message


# Every buffer weighed before any work, the trajectories' states too, as the command line
# weighs them: never a bad_alloc, nor a run past the limit.
@pytest.mark.parametrize("settings", [
    {"trajectories": 10**7, "count": 2**31 - 1, "max_memory": "64M"},
    {"trajectories": 10**9, "count": 2**31 - 1},
])
def test_trajectories_past_the_limit_raise_memory_error_before_any_work(tmp_path, settings):
    # The numbers differ from the command line's, which also weighs its PNG's compression.
    start = "--max-memory: a 640x480 picture needs "
    with pytest.raises(MemoryError, match=start):
        quivvel.counts(**settings, progress=lambda done, total: pytest.fail("the render started"))
    with pytest.raises(MemoryError, match=start):
        quivvel.save({**settings, "type": "density"}, tmp_path / "x.png")
    assert not any(tmp_path.iterdir())


def test_points_past_the_limit_raise_memory_error():
    with pytest.raises(MemoryError, match="max_memory: the points of 100000 steps need"):
        quivvel.points(count=100000, max_memory="1M")
    assert quivvel.points(count=100000, max_memory="3M").shape == (100000, 3)


# A failing step: its number and text, and with keep_partial what came before it, as
# quivvel-render --keep-partial writes it.
FAILING = {"a": "1000", "count": "100000"}


def test_a_failing_step_raises_step_failure(cli):
    message = cli.refusal(*arguments(FAILING), "-o", "x.png", status=1)
    for function in FUNCTIONS.values():
        with pytest.raises(quivvel.StepFailure) as raised:
            function(**FAILING)
        failure = raised.value
        assert str(failure) == message == "step 9: Invalid floating point operation"
        assert (failure.step, failure.trajectory) == (9, 0)
        assert failure.text == "Invalid floating point operation"
        assert failure.partial is None


def test_keep_partial_hands_over_what_the_command_line_keeps(cli):
    cli.run(*arguments(FAILING), "--keep-partial", "--type", "density", "--counts", "c.npy",
            "-o", "c.png")
    with pytest.raises(quivvel.StepFailure) as raised:
        quivvel.counts(**FAILING, keep_partial=True)
    assert np.array_equal(raised.value.partial, np.load(cli.path("c.npy")))

    failing_points = {"a": "0.5", "b": "1e5", "count": "100000"}
    cli.run(*arguments(failing_points), "--keep-partial", "--points", "p.npy", "-o", "p.png")
    with pytest.raises(quivvel.StepFailure) as raised:
        quivvel.points(**failing_points, keep_partial=True)
    assert raised.value.partial.shape == (14, 3)
    assert np.array_equal(raised.value.partial, np.load(cli.path("p.npy")))

    cli.run(*arguments(FAILING), "--keep-partial", "-o", "r.png")
    with pytest.raises(quivvel.StepFailure) as raised:
        quivvel.render(**FAILING, keep_partial=True)
    partial = raised.value.partial
    assert partial.stopped == "step 9: Invalid floating point operation"
    partial.save(str(cli.path("saved.png")))
    assert cli.path("saved.png").read_bytes() == cli.path("r.png").read_bytes()


def test_one_of_several_trajectories_failing_is_named(cli):
    settings = {"a": "1000", "count": "100000", "trajectories": "4"}
    message = cli.refusal(*arguments(settings), "--type", "density", "-o", "x.png", status=1)
    with pytest.raises(quivvel.StepFailure) as raised:
        quivvel.counts(**settings)
    assert str(raised.value) == message
    assert raised.value.trajectory == int(message.split()[1].rstrip(":"))


@pytest.mark.parametrize("call, error", [
    (lambda tmp: quivvel.settings(str(tmp / "missing.png")), OSError),
    (lambda tmp: quivvel.save(quivvel.render(count=10), str(tmp / "x.svg")), ValueError),
    (lambda tmp: quivvel.save({"count": "abc"}, str(tmp / "x.png")), ValueError),
    (lambda tmp: quivvel.save(quivvel.render(count=10), str(tmp / "no" / "x.png")), OSError),
    (lambda tmp: quivvel.tone(np.zeros(4, np.uint32)), ValueError),
])
def test_files_and_arrays_that_cannot_be_used(tmp_path, call, error):
    with pytest.raises(error):
        call(tmp_path)


def test_settings_of_a_picture_without_them(tmp_path):
    from PIL import Image
    Image.new("RGB", (4, 4)).save(tmp_path / "plain.png")
    with pytest.raises(ValueError, match="records no Quivvel settings"):
        quivvel.settings(str(tmp_path / "plain.png"))
