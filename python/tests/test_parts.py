"""counts(part=(I, N)): the parts, numbered as quivvel-render --part numbers them, add up to
the whole counts to the bit, and tone() makes the whole picture's file of their sum."""
import numpy as np
import pytest

import quivvel
from conftest import arguments

PICTURE = {"count": "150000", "trajectories": "7", "size": "96x72", "scale": "2",
           "gradient": "fire"}


@pytest.mark.parametrize("parts, threads", [(1, 1), (2, 2), (3, 1), (7, 2)])
def test_the_parts_add_up_to_the_whole(parts, threads):
    whole = quivvel.counts(**PICTURE)
    assert whole.any()
    counted = [quivvel.counts(part=(i, parts), threads=threads, **PICTURE)
               for i in range(1, parts + 1)]
    assert all(c.dtype == np.uint32 and c.shape == whole.shape for c in counted)
    assert np.array_equal(sum(counted), whole)
    if parts > 1:
        assert all(not np.array_equal(c, whole) for c in counted)


def test_a_part_is_the_command_lines_part(cli):
    cli.write(*arguments(PICTURE), "--type", "density", "--part", "2/3", "-o", "p.npz")
    expected = np.load(cli.path("p.npz"))["counts"]
    for part in [(2, 3), [2, 3], np.array([2, 3]), "2/3"]:
        assert np.array_equal(quivvel.counts(part=part, **PICTURE), expected)


def test_tone_of_the_sum_is_the_whole_picture_file(cli, tmp_path):
    cli.write(*arguments(PICTURE), "--type", "density", "-o", "whole.png")
    counts = sum(quivvel.counts(part=(i, 4), **PICTURE) for i in range(1, 5))
    look = {k: v for k, v in PICTURE.items() if k != "size"}
    quivvel.save(quivvel.tone(counts, **look), tmp_path / "joined.png")
    assert (tmp_path / "joined.png").read_bytes() == cli.path("whole.png").read_bytes()


@pytest.mark.parametrize("part", [(0, 3), (4, 3), (1, 8), "2", (1, 2, 3)])
def test_refused_parts_raise_value_error_with_the_message(cli, part):
    text = part if isinstance(part, str) else "/".join(map(str, part))
    message = cli.refusal(*arguments(PICTURE), "--type", "density", "--part", text,
                          "-o", "p.npz")
    with pytest.raises(ValueError) as raised:
        quivvel.counts(part=part, **PICTURE)
    assert str(raised.value) == message


@pytest.mark.parametrize("part, error, message", [
    ({1: 2}, TypeError, "part: expected a number, a text or a sequence of them, not dict"),
    (True, TypeError, "part: expected a number or a text, not a bool"),
    ((1.5, 2), ValueError, "part: 1.5 is not a whole number"),
])
def test_a_part_of_other_values_is_refused_by_its_keyword(part, error, message):
    with pytest.raises(error) as raised:
        quivvel.counts(part=part, **PICTURE)
    assert str(raised.value) == message


def test_only_counts_takes_a_part():
    with pytest.raises(TypeError):
        quivvel.render(part=(1, 2), type="density", **PICTURE)
