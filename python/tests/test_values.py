"""The Python values the functions are given: NumPy's numbers as the numbers they hold, paths as
open() takes them, and every value no setting takes refused before any work, with a message
that says which keyword and shows the value short."""
import os
import pathlib
from types import SimpleNamespace

import numpy as np
import pytest
from PIL import Image
from PIL.PngImagePlugin import PngInfo

import quivvel

LONG = 2**31 - 1  # the largest Count: half a minute of steps
HUGE = "9" * 10_000_000
# A file name whose bytes are not UTF-8, as Python spells it.
NOT_UTF8 = os.fsdecode(b"plain-\xe9.png")


def must_not_render(done, total):
    pytest.fail("the render started")


def recording(path, key, text):
    """A PNG whose one recorded setting is `text`, which PIL writes as Latin-1."""
    info = PngInfo()
    info.add_text("Quivvel:version", "1")
    info.add_text(key, text)
    Image.new("RGB", (4, 4)).save(path, pnginfo=info)


@pytest.fixture
def given(tmp_path):
    """A small picture, and a folder holding the files the calls are given."""
    recording(tmp_path / "type.png", "Quivvel:type", "d\xe9ts")
    recording(tmp_path / "a.png", "Quivvel:a", "1\xe9")
    Image.new("RGB", (4, 4)).save(tmp_path / NOT_UTF8)
    (tmp_path / "plain").write_text("a file, not a folder")
    return SimpleNamespace(folder=tmp_path, picture=quivvel.render(count=1000, size="8x6"))


@pytest.mark.parametrize("call, error, fragment", [
    # NumPy's values and Python's numbers: no integer cut from a float, no bytes, nothing but
    # a bool for a flag.
    (lambda g: quivvel.render(thickness=2.5), ValueError, "thickness"),
    (lambda g: quivvel.render(offset_top=np.float64(1.5)), ValueError, "offset_top"),
    (lambda g: quivvel.render(scale=np.array([0.8, 0.9])), TypeError, "scale"),
    (lambda g: quivvel.render(a=np.complex128(1)), TypeError, "a: "),
    (lambda g: quivvel.render(size=b"64x48"), TypeError, "size"),
    (lambda g: quivvel.render(keep_partial="no"), TypeError, "keep_partial"),
    (lambda g: quivvel.points(pixels="yes"), TypeError, "pixels"),
    (lambda g: quivvel.points(pixels=1), TypeError, "pixels"),
    # colour channels
    (lambda g: quivvel.render(fg=(1.5, 0, 0)), ValueError, "fg"),
    (lambda g: quivvel.render(bg=(10**30, 0, 0)), ValueError, "bg"),
    # the decimal separator
    (lambda g: quivvel.render(decimal_separator="0"), ValueError, "decimal_separator"),
    # counts to tone
    (lambda g: quivvel.tone(np.array([[-1, 0]])), ValueError, "-1"),
    (lambda g: quivvel.tone(np.array([[0.5, 0]])), ValueError, "0.5"),
    (lambda g: quivvel.tone(np.array([[np.inf, 0]])), ValueError, "inf"),
    (lambda g: quivvel.tone(np.array([[2**32, 0]])), ValueError, "4294967296"),
    # files whose texts are not UTF-8, and a name that is not
    (lambda g: quivvel.settings(g.folder / "type.png"), ValueError, "type.png"),
    (lambda g: quivvel.settings(g.folder / "a.png"), ValueError, "a.png"),
    (lambda g: quivvel.settings(g.folder / NOT_UTF8), ValueError, "records no Quivvel settings"),
    # a NUL, which would end the name the system sees
    (lambda g: quivvel.save(g.picture, g.folder / "evil.bmp\x00.png"), ValueError, "NUL"),
    (lambda g: quivvel.settings(str(g.folder / "type.png\x00.bmp")), ValueError, "NUL"),
    # a target that cannot be written, found before the render
    (lambda g: quivvel.save({"count": LONG, "progress": must_not_render},
                            g.folder / "plain" / "x.png"), OSError, "Cannot create file"),
    # huge values, shown short
    (lambda g: quivvel.counts(count=HUGE), ValueError, "…"),
    (lambda g: quivvel.render(decimal_separator=HUGE), ValueError, "…"),
    (lambda g: quivvel.render(**{HUGE: 1}), TypeError, "…"),
    (lambda g: g.picture.save(g.folder / (HUGE + ".png")), OSError, "…"),
    # pictures come from render() and tone() only
    (lambda g: quivvel.Picture.__new__(quivvel.Picture), TypeError, "render()"),
    (lambda g: quivvel.Picture.__base__.__new__(quivvel.Picture), TypeError, "Picture"),
    # what pybind11 cannot cast
    (lambda g: quivvel.counts(count="\udce9"), ValueError, "count"),
    (lambda g: quivvel.render(**{"\udce9": 1}), TypeError, "unexpected keyword"),
    (lambda g: quivvel.save({1: 2}, g.folder / "x.png"), TypeError, "keywords must be strings"),
    (lambda g: quivvel.counts(progress=5), TypeError, "progress"),
])
def test_hostile_values_are_refused_with_a_short_message(given, call, error, fragment):
    before = sorted(given.folder.iterdir())
    with pytest.raises(error) as raised:
        call(given)
    message = str(raised.value)
    assert fragment in message
    assert len(message) < 200
    assert "Unable to cast" not in message
    assert sorted(given.folder.iterdir()) == before, "a refused call left a file"


@pytest.mark.parametrize("value, keyword, text", [
    ({"scale": np.array(0.8)}, "scale", "0.8"),
    ({"a": np.array(12.5)}, "a", "12.5"),
    ({"a": np.array([12.5])}, "a", "12.5"),
    ({"gamma": np.array(0.5)}, "gamma", "0.5"),
    ({"gamma": np.float32(0.5)}, "gamma", "0.5"),
    ({"trajectories": np.array([[3]], np.uint8), "type": "density"}, "trajectories", "3"),
    ({"offset_top": np.float64(-3.0)}, "offset_top", "-3"),
    ({"fg": np.array([255, 128, 0])}, "fg", "#FF8000"),
    ({"bg": (np.uint8(16), np.int64(32), 48.0)}, "bg", "#102030"),
    ({"size": np.array([64, 48])}, "size", "64x48"),
    ({"view": np.array([35.5, -65])}, "view", "35.5,-65,0"),
    ({"a": np.array(12.5), "decimal_separator": np.str_(",")}, "a", "12,5"),
    ({"a": 12.5, "decimal_separator": None}, "a", "12.5"),
    # whole floats where whole numbers go, texts among the numbers of a size or a view
    ({"depth": 16.0, "type": "density"}, "depth", "16"),
    ({"size": (64.0, np.int16(48))}, "size", "64x48"),
    ({"view": ("35", -65.5)}, "view", "35,-65.5,0"),
    ({"a": 0.1, "decimal_separator": ","}, "a", "0,1"),
    ({"offset_left": -3.0}, "offset_left", "-3"),
])
def test_numpy_values_are_the_numbers_they_hold(value, keyword, text):
    picture = quivvel.render(count=1000, **{"size": "8x6", **value})
    assert picture.settings[keyword] == text


# A number, colour, size or view that no setting takes is refused in the words its text is.
@pytest.mark.parametrize("keyword, value, text", [
    ("size", (0, 5), "0x5"),
    ("size", (64,), "64"),
    ("size", (10**30, 5), "1" + "0" * 30 + "x5"),
    ("view", (35,), "35"),
    ("view", (1, 2, 3, 4), "1,2,3,4"),
    ("gamma", 0, "0"),
    ("exposure", -2.5, "-2.5"),
    ("aa", 9.0, "9"),
    ("threads", 5000, "5000"),
    ("trajectories", -(2**63), str(-(2**63))),
])
def test_values_are_refused_as_their_texts_are(keyword, value, text):
    messages = []
    for given in (value, text):
        with pytest.raises(ValueError) as raised:
            quivvel.counts(**{keyword: given}, progress=must_not_render)
        messages.append(str(raised.value))
    assert messages[0] == messages[1]


def test_a_numpy_bool_is_a_flag():
    assert quivvel.points(count=10, pixels=np.bool_(True)).shape == (10, 5)
    assert quivvel.points(count=10, pixels=np.array(False)).shape == (10, 3)


def test_paths_are_taken_as_open_takes_them(tmp_path):
    picture = quivvel.render(count=1000, size="8x6")
    for name in (tmp_path / "path.png", os.fsencode(tmp_path / "bytes.png"),
                 os.fsdecode(os.fsencode(tmp_path) + b"/\xe9.bmp")):
        quivvel.save(picture, name)
        assert os.path.exists(name)
    picture.save(tmp_path / "method.png")
    assert quivvel.settings(tmp_path / "method.png") == picture.settings
    assert quivvel.settings(os.fsencode(tmp_path / "bytes.png")) == picture.settings
    quivvel.save({"count": 1000, "size": "8x6"}, tmp_path / "settings.png")
    assert (tmp_path / "settings.png").read_bytes() == (tmp_path / "path.png").read_bytes()


def test_save_finds_a_missing_folder_as_the_command_line_does(cli):
    target = cli.path("missing") / "x.png"
    message = cli.refusal("--count", LONG, "-o", target, status=1)
    with pytest.raises(OSError) as raised:
        quivvel.save({"count": LONG, "progress": must_not_render}, target)
    assert str(raised.value) == message
