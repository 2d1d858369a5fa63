// The parameter model of a render: the equations' parameters, the fixed constants of the
// integration and the working values that each render's reading step overwrites.
#pragma once

#include <cstdint>

namespace render {

struct ParamBlock {
    double a = 0;
    double b = 0;
    double c = 0;
    std::int32_t Count = 0;
};

// c is the double nearest to 8/3 (0x4005555555555555); the fields show it to 15 digits, and
// renders integrate with what the field reads back, 0x400555555555555D.
inline constexpr ParamBlock DefaultParams{10.0, 28.0, 8.0 / 3.0, 10000};

struct Point3 {
    double x = 0;
    double y = 0;
    double z = 0;
    friend bool operator==(const Point3&, const Point3&) = default;
};

inline constexpr double TimeStep = 0.008;
inline constexpr std::int32_t ScaleBase = 10;
inline constexpr Point3 StartPoint{0.1, 0.0, 0.0};
// Steps 0 to 100 are computed but not drawn.
inline constexpr std::int32_t TransientSteps = 101;

// The renderer's working values. The main window holds the one instance the windows use.
struct WorkingValues {
    ParamBlock WorkingParams{};
    double PixelScale = 1.0;
    std::int32_t OffsetLeft = 0;
    std::int32_t OffsetTop = 0;
};

}  // namespace render
