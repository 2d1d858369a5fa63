// What the maps of the Lorenz system are made of: the maxima of z along a trajectory and its
// crossings of a plane, each with the step it happened at. Below the entry point, which asks
// for them (--type map and section, --maxima, --crossings).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "render/engine/params.h"

namespace render {

enum class Axis { X, Y, Z };
enum class CrossingWay { Up, Down, Both };

// The plane AXIS = value, and the way a crossing of it counts.
struct SectionPlane {
    Axis axis = Axis::Z;
    double value = 0;
    CrossingWay way = CrossingWay::Up;
};

// A maximum of z (the stored point of that step) or a crossing (the interpolated point; the
// step is the later of the two stored points it lies between).
struct MapEvent {
    std::int32_t step = 0;
    Point3 point;
};

// One trajectory's maxima and crossings, in the order of their steps.
struct TrajectoryEvents {
    std::vector<MapEvent> maxima;
    std::vector<MapEvent> crossings;
};

// Stored step n, between n - 1 and n + 1, is a maximum of z when z(n-1) < z(n) >= z(n+1).
constexpr bool IsMaximum(double before, double z, double after) noexcept {
    return before < z && z >= after;
}

// The crossing of the plane between two successive stored points, if they cross it the
// plane's way: upward when a(from) < value <= a(to), downward when a(from) > value >= a(to).
// The point is interpolated linearly in extended precision and rounded to doubles; its
// coordinate on the axis is the plane's value.
std::optional<Point3> CrossingBetween(const SectionPlane& plane, const Point3& from,
                                      const Point3& to) noexcept;

// The events in the drawn stored points of one trajectory, handed over in order.
class EventFinder {
  public:
    explicit EventFinder(const SectionPlane& plane) noexcept : plane_(plane) {}

    struct Found {
        std::optional<MapEvent> maximum;
        std::optional<MapEvent> crossing;
    };
    // Takes the point of `step`: the maximum it completes (at the step before) and the
    // crossing that ends at it.
    Found Add(std::int32_t step, const Point3& point) noexcept;

  private:
    SectionPlane plane_;
    std::int32_t seen_ = 0;  // up to two points before this one
    Point3 before_;          // the point two steps back
    Point3 last_;            // the point one step back
};

}  // namespace render
