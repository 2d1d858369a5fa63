"""maxima(), crossings() and the map and section pictures hand back what quivvel-render writes
for --maxima, --crossings, --counts and -o, bit for bit."""
import numpy as np
import pytest

import quivvel
from conftest import arguments, png_pixels

CASES = [
    {"count": "60000"},
    {"count": "90000", "trajectories": "3", "threads": "2", "section": "x=0,both"},
    {"count": "50000", "section": "y=-3.25,down", "a": "11"},
]


def same_doubles(a, b):
    return a.shape == b.shape and np.array_equal(a.view(np.uint64), b.view(np.uint64))


@pytest.mark.parametrize("settings", CASES)
def test_maxima_and_crossings_equal_their_files(cli, settings):
    kind = "section" if "section" in settings else "density"
    cli.write(*arguments(settings), "--type", kind, "--maxima", "m.npy", "--crossings", "c.npy",
              "-o", "x.png")
    maxima = quivvel.maxima(type=kind, **settings)
    crossings = quivvel.crossings(type=kind, **settings)
    assert maxima.dtype == np.float64 and len(maxima) > 100
    assert same_doubles(maxima, np.load(cli.path("m.npy")))
    assert same_doubles(crossings, np.load(cli.path("c.npy")))
    columns = 5 if "trajectories" in settings else 4
    assert maxima.shape[1] == columns and crossings.shape[1] == columns


@pytest.mark.parametrize("kind", ["map", "section"])
def test_counts_and_pictures_of_maps_equal_the_files(cli, kind):
    settings = {"count": "300000", "trajectories": "4", "offset_left": "-400",
                "offset_top": "380", "gradient": "magma", "aa": "2"}
    if kind == "section":
        settings.update(offset_left="0", offset_top="0")
    cli.write(*arguments(settings), "--type", kind, "--counts", "n.npy", "-o", "p.png")
    counts = quivvel.counts(type=kind, **settings)
    assert counts.sum() > 0
    assert np.array_equal(counts, np.load(cli.path("n.npy")))
    picture = quivvel.render(type=kind, **settings)
    assert np.array_equal(np.asarray(picture), png_pixels(cli.path("p.png")))


def test_counts_of_a_picture_of_steps_are_refused():
    with pytest.raises(TypeError, match="counts a density, map or section picture, not 'line'"):
        quivvel.counts(type="line")


def test_a_bad_plane_is_refused_with_the_command_lines_message(cli):
    message = cli.refusal("--type", "section", "--section", "q=1", "-o", "x.png")
    with pytest.raises(ValueError) as raised:
        quivvel.crossings(type="section", section="q=1")
    assert str(raised.value) == message
