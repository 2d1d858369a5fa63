"""Pictures without a background (bg="none"): RGBA arrays equal to quivvel-render's PNG."""
import numpy as np
import pytest
from PIL import Image

import quivvel
from conftest import arguments, png_pixels

CASES = [
    {"count": "20000", "bg": "none", "fg": "#FF8000"},
    {"count": "300000", "type": "density", "bg": "none", "gradient": "viridis",
     "glow": "4", "trajectories": "3"},
    {"count": "100000", "type": "density", "bg": "none", "depth": "16", "size": "160x120"},
]


@pytest.mark.parametrize("settings", CASES)
def test_a_picture_without_background_equals_the_png(cli, settings):
    cli.write(*arguments(settings), "-o", "r.png")
    picture = quivvel.render(**settings)
    pixels = np.asarray(picture)
    width, height = map(int, settings.get("size", "640x480").split("x"))
    assert pixels.shape == (height, width, 4)
    assert np.array_equal(pixels, png_pixels(cli.path("r.png")))
    if settings.get("depth") != "16":
        assert np.array_equal(pixels, np.asarray(Image.open(cli.path("r.png"))))
    picture.save(str(cli.path("saved.png")))
    assert cli.path("saved.png").read_bytes() == cli.path("r.png").read_bytes()


def test_tone_without_background_is_the_render():
    counts = quivvel.counts(count=200000, size="200x150")
    for depth in (8, 16):
        toned = np.asarray(quivvel.tone(counts, bg="none", depth=depth))
        rendered = np.asarray(
            quivvel.render(count=200000, size="200x150", type="density", bg="none", depth=depth))
        assert toned.shape == (150, 200, 4)
        assert np.array_equal(toned, rendered)


def test_a_picture_without_background_is_no_bmp(cli):
    picture = quivvel.render(count=2000, bg="none")
    with pytest.raises(ValueError, match="without a background is written only as a PNG"):
        picture.save(str(cli.path("r.bmp")))
    assert not cli.path("r.bmp").exists()
