"""A picture that shows no drawn step is made, with a UserWarning that says why."""
import warnings

import pytest

import quivvel

OUTSIDE = "no drawn step falls inside the picture"


NEVER = ", which are never drawn"


@pytest.mark.parametrize("call, text", [
    (lambda: quivvel.counts(trajectories=200, count=10000),
     "no step was drawn: every trajectory is inside its first 101 steps" + NEVER),
    (lambda: quivvel.render(count=50),
     "no step was drawn: all 50 steps are inside the first 101" + NEVER),
    (lambda: quivvel.render(count=1), "no step was drawn: the one step is inside the first 101" + NEVER),
    (lambda: quivvel.render(count=0), "no step was drawn: the count is 0"),
    (lambda: quivvel.counts(count=100000, offset_left=100000), OUTSIDE),
    (lambda: quivvel.render(count=100000, offset_top=-100000), OUTSIDE),
    (lambda: quivvel.render(count=100000, type="density", offset_top=-100000), OUTSIDE),
    (lambda: quivvel.render(count=100000, type="line", scale=0.01, offset_left=5000), OUTSIDE),
])
def test_an_empty_picture_is_made_with_a_warning(call, text):
    with pytest.warns(UserWarning) as caught:
        made = call()
    assert [str(w.message) for w in caught] == [text]
    assert made is not None


@pytest.mark.parametrize("call", [
    lambda: quivvel.render(count=100000),
    lambda: quivvel.counts(count=100000, trajectories=8),
    lambda: quivvel.render(count=1000, type="line", scale=0.1, size=(8, 6)),
    # the steps are drawn, in the background's colour
    lambda: quivvel.render(count=100000, fg=(0, 0, 0)),
    lambda: quivvel.render(count=100000, type="density", gradient="#000000:0,#000000:1"),
    # points are no picture: every step is stored
    lambda: quivvel.points(count=50),
])
def test_a_picture_with_steps_in_it_warns_of_nothing(call):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        call()
