/*
 * Finds, in stored points fed in one at a time, where z peaks and where the path crosses a plane.
 * EventFinder keeps the last two points, enough for both tests, and so reports a maximum one step
 * late.
 */
#include "render/engine/map_events.h"

namespace render {

namespace {

double On(Axis axis, const Point3& p) noexcept {
    switch (axis) {
        case Axis::X:
            return p.x;
        case Axis::Y:
            return p.y;
        case Axis::Z:
            break;
    }
    return p.z;
}

double Between(double from, double to, long double t) noexcept {
    const long double a = from;
    return static_cast<double>(a + t * (static_cast<long double>(to) - a));
}

}  // namespace

std::optional<Point3> CrossingBetween(const SectionPlane& plane, const Point3& from,
                                      const Point3& to) noexcept {
    const double a = On(plane.axis, from);
    const double b = On(plane.axis, to);
    const double v = plane.value;
    // Strict at the start only: for the value 27, going from 26 to 27 counts and from 27 to 28
    // does not, so a point on the plane is not counted twice.
    const bool up = a < v && v <= b;
    const bool down = a > v && v >= b;
    const bool counted = plane.way == CrossingWay::Both ? up || down
                         : plane.way == CrossingWay::Up ? up
                                                        : down;
    if (!counted) {
        return std::nullopt;
    }
    // A counted crossing has a != b, so the division is defined: 26 to 28 at 27 gives t = 0.5.
    const long double t = (static_cast<long double>(v) - a) / (static_cast<long double>(b) - a);
    Point3 p{Between(from.x, to.x, t), Between(from.y, to.y, t), Between(from.z, to.z, t)};
    switch (plane.axis) {
        case Axis::X:
            p.x = v;
            break;
        case Axis::Y:
            p.y = v;
            break;
        case Axis::Z:
            p.z = v;
            break;
    }
    return p;
}

EventFinder::Found EventFinder::Add(std::int32_t step, const Point3& point) noexcept {
    Found found;
    // On a plateau such as 1, 3, 3, 2 just the first 3 counts.
    if (seen_ >= 2 && IsMaximum(before_.z, last_.z, point.z)) {
        found.maximum = MapEvent{step - 1, last_};
    }
    if (seen_ >= 1) {
        if (const std::optional<Point3> crossing = CrossingBetween(plane_, last_, point)) {
            found.crossing = MapEvent{step, *crossing};
        }
    }
    before_ = last_;
    last_ = point;
    seen_ = seen_ < 2 ? seen_ + 1 : 2;
    return found;
}

}  // namespace render
