"""The arrays own their memory: they outlive the module's objects that made them."""
import gc

import numpy as np

import quivvel


def churn():
    """Frees what was freed and fills memory again, so that a dangling array would show it."""
    gc.collect()
    for _ in range(3):
        quivvel.counts(count=50000, bg="#FFFFFF")
        np.asarray(quivvel.render(count=50000, bg="#00FF00"))


def test_arrays_survive_the_objects_that_made_them():
    counts = quivvel.counts(count=200000)
    points = quivvel.points(count=20000, pixels=True)
    picture = quivvel.render(count=200000, type="density", gradient="fire")
    pixels = np.asarray(picture)
    deep = np.asarray(quivvel.render(count=50000, type="density", depth=16, size="80x60"))
    kept = [a.copy() for a in (counts, points, pixels, deep)]
    del picture
    churn()
    for array, copy in zip((counts, points, pixels, deep), kept):
        assert np.array_equal(array, copy)


def test_pictures_are_read_only_views_and_counts_are_writable():
    pixels = np.asarray(quivvel.render(count=1000))
    assert not pixels.flags.writeable
    counts = quivvel.counts(count=1000)
    counts[0, 0] = 7  # the caller's own array
    assert counts[0, 0] == 7
