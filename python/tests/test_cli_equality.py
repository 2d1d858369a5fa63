"""Each function hands back what quivvel-render writes, bit for bit."""
import numpy as np
import pytest
from PIL import Image

import quivvel
from conftest import arguments, png_pixels

# Settings as the command line's texts; each also tried as the module's keywords.
DENSITY_CASES = [
    {"count": "200000"},
    {"count": "300000", "plane": "z-y", "aa": "3", "size": "320x240", "offset_top": "-20"},
    {"count": "400000", "view": "35,-65", "trajectories": "5", "threads": "2"},
    {"count": "250000", "a": "12.5", "scale": "0.8", "plane": "x-z", "aa": "2"},
    {"count": "-5"},  # a negative Count draws nothing, as the field does
]


def same_doubles(a, b):
    """Equal to the bit: -0.0 and 0.0 differ, as they would in the file."""
    return a.shape == b.shape and np.array_equal(a.view(np.uint64), b.view(np.uint64))


@pytest.mark.parametrize("settings", DENSITY_CASES)
def test_counts_equal_the_counts_file(cli, settings):
    cli.write(*arguments(settings), "--type", "density", "--counts", "c.npy", "-o", "c.png")
    counts = quivvel.counts(**settings)
    expected = np.load(cli.path("c.npy"))
    assert counts.dtype == np.uint32
    assert np.array_equal(counts, expected)


@pytest.mark.parametrize("settings, flags", [
    ({"count": "5000"}, {}),
    ({"count": "5000", "plane": "z-y", "scale": "1.3"}, {"pixels": True}),
    ({"count": "3000", "view": "10,20,30"}, {"pixels": True, "from_transient_end": True}),
    ({"count": "50"}, {"from_transient_end": True}),  # fewer steps than the transient
])
def test_points_equal_the_points_file(cli, settings, flags):
    options = {"pixels": "--points-pixels", "from_transient_end": "--points-from-transient-end"}
    cli.write(*arguments(settings), *[options[f] for f in flags], "--points", "p.npy",
              "-o", "p.png")
    points = quivvel.points(**settings, **flags)
    assert points.dtype == np.float64
    assert same_doubles(points, np.load(cli.path("p.npy")))


PICTURE_CASES = [
    {"count": "20000"},
    {"count": "20000", "type": "line", "thickness": "3", "fg": "#FF8000", "bg": "#102030"},
    {"count": "300000", "type": "density", "gradient": "viridis", "gamma": "0.45"},
    {"count": "300000", "type": "density", "view": "35,-65", "tone": "linear", "aa": "2",
     "exposure": "1.5", "trajectories": "3"},
    {"count": "300000", "type": "density", "gradient": "inferno", "glow": "6,2.5",
     "trajectories": "3"},
]


@pytest.mark.parametrize("settings", PICTURE_CASES)
def test_pictures_equal_the_png(cli, settings):
    cli.write(*arguments(settings), "-o", "r.png")
    picture = quivvel.render(**settings)
    pixels = np.asarray(picture)
    assert pixels.dtype == np.uint8
    assert np.array_equal(pixels, np.asarray(Image.open(cli.path("r.png")).convert("RGB")))
    picture.save(str(cli.path("saved.png")))
    assert cli.path("saved.png").read_bytes() == cli.path("r.png").read_bytes()


def test_a_16_bit_picture_equals_the_png(cli):
    settings = {"count": "100000", "type": "density", "depth": "16", "size": "160x120",
                "gradient": "magma"}
    cli.write(*arguments(settings), "-o", "deep.png")
    picture = quivvel.render(**settings)
    pixels = np.asarray(picture)
    assert pixels.dtype == np.uint16 and picture.depth == 16
    assert np.array_equal(pixels, png_pixels(cli.path("deep.png")))
    quivvel.save(picture, str(cli.path("saved.png")))
    assert cli.path("saved.png").read_bytes() == cli.path("deep.png").read_bytes()


def test_save_writes_the_bmp_and_the_picture_of_settings(cli):
    settings = {"count": "20000", "plane": "z-y"}
    cli.write(*arguments(settings), "-o", "r.bmp")
    quivvel.save(settings, str(cli.path("saved.bmp")))
    assert cli.path("saved.bmp").read_bytes() == cli.path("r.bmp").read_bytes()


@pytest.mark.parametrize("look", [
    {},
    {"tone": "linear", "gradient": "fire"},
    {"gamma": 1.7, "exposure": 2, "fg": "#00FF00", "bg": (0, 0, 64)},
])
def test_tone_colours_counts_as_a_render_does(look):
    settings = {"count": 300000, "view": (20, -40), "aa": 2}
    picture = quivvel.tone(quivvel.counts(**settings), **look)
    rendered = quivvel.render(type="density", **settings, **look)
    assert np.array_equal(np.asarray(picture), np.asarray(rendered))


def test_tone_at_16_bits():
    counts = quivvel.counts(count=100000, size="160x120")
    picture = quivvel.tone(counts, depth=16)
    rendered = quivvel.render(count=100000, size="160x120", type="density", depth=16)
    assert np.array_equal(np.asarray(picture), np.asarray(rendered))


@pytest.mark.parametrize("settings", [PICTURE_CASES[1], PICTURE_CASES[3], PICTURE_CASES[4]])
def test_settings_of_a_picture_render_it_again(cli, settings):
    cli.write(*arguments(settings), "-o", "r.png")
    recorded = quivvel.settings(str(cli.path("r.png")))
    assert set(settings) <= set(recorded) and recorded["count"] == settings["count"]
    again = quivvel.render(**recorded)
    assert np.array_equal(np.asarray(again),
                          np.asarray(Image.open(cli.path("r.png")).convert("RGB")))
    assert again.settings == recorded


# A Python value and the text it stands for give the same result.
@pytest.mark.parametrize("value, text", [
    ({"view": (35, -65)}, {"view": "35,-65"}),
    ({"view": [35.5, -65, 10]}, {"view": "35.5,-65,10"}),
    ({"scale": 0.8}, {"scale": "0.8"}),
    ({"count": 200000.0}, {"count": "200000"}),
    ({"size": (320, 200)}, {"size": "320x200"}),
    ({"fg": (255, 128, 0)}, {"fg": "#FF8000"}),
    ({"gamma": 0.45, "aa": 2, "threads": 1}, {"gamma": "0.45", "aa": "2", "threads": "1"}),
    ({"view": None, "gradient": None}, {}),
    ({"a": np.float64(12.5), "trajectories": np.int64(2)}, {"a": "12.5", "trajectories": "2"}),
    ({"a": 12.5, "decimal_separator": ","}, {"a": "12.5"}),
    ({"a": "12,5", "decimal_separator": ","}, {"a": "12.5"}),
])
def test_values_stand_for_their_texts(value, text):
    base = {"count": 100000}
    assert np.array_equal(quivvel.counts(**{**base, **value}), quivvel.counts(**{**base, **text}))


def test_a_float_is_used_as_the_double_it_is(cli):
    a = 10.000000000000002  # the double after 10
    picture = quivvel.render(a=a, count=20000)
    recorded = picture.settings["a"]
    assert float(recorded) == a
    cli.write("-a", recorded, "--count", "20000", "-o", "r.png")
    assert np.array_equal(np.asarray(picture),
                          np.asarray(Image.open(cli.path("r.png")).convert("RGB")))


def test_repr_png_is_the_picture_with_its_settings(tmp_path):
    picture = quivvel.render(count=20000, type="line")
    (tmp_path / "shown.png").write_bytes(picture._repr_png_())
    assert quivvel.settings(str(tmp_path / "shown.png")) == picture.settings
    assert np.array_equal(np.asarray(Image.open(tmp_path / "shown.png").convert("RGB")),
                          np.asarray(picture))
