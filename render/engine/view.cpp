/*
 * Turns three angles in degrees into the top two rows of a rotation matrix, worked in long double.
 * ViewRows takes a sine and cosine for each angle, builds one matrix per axis and multiplies them;
 * the third row, the depth, is dropped because only the turned x and y are wanted.
 */
#include "render/engine/view.h"

#include <cmath>
#include <numbers>

namespace render {

namespace {

using Extended = long double;

struct SineCosine {
    Extended sine;
    Extended cosine;
};

// Whole quarter turns are exact; a library sine of pi/2 in extended precision is not.
SineCosine SineCosineOfDegrees(double degrees) noexcept {
    const Extended turned = std::fmod(Extended{degrees}, Extended{360});
    const Extended quarters = turned / 90;
    if (quarters == std::trunc(quarters)) {
        // `%` keeps the sign, so 4 is added before the second one: −90 degrees is quarter −1,
        // which becomes 3, sine −1 and cosine 0. A NaN fails the test above and goes on to the
        // library functions.
        switch ((static_cast<int>(quarters) % 4 + 4) % 4) {
            case 0:
                return {0, 1};
            case 1:
                return {1, 0};
            case 2:
                return {0, -1};
            default:
                return {-1, 0};
        }
    }
    const Extended radians = turned * (std::numbers::pi_v<Extended> / 180);
    return {std::sin(radians), std::cos(radians)};
}

using Matrix = std::array<std::array<Extended, 3>, 3>;

Matrix Multiply(const Matrix& a, const Matrix& b) noexcept {
    Matrix product{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            product[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
        }
    }
    return product;
}

}  // namespace

std::array<long double, 6> ViewRows(const ViewAngles& view) noexcept {
    const SineCosine yaw = SineCosineOfDegrees(view.yaw);
    const SineCosine pitch = SineCosineOfDegrees(view.pitch);
    const SineCosine roll = SineCosineOfDegrees(view.roll);
    const Matrix aboutY{{{yaw.cosine, 0, yaw.sine}, {0, 1, 0}, {-yaw.sine, 0, yaw.cosine}}};
    const Matrix aboutX{{{1, 0, 0}, {0, pitch.cosine, -pitch.sine}, {0, pitch.sine, pitch.cosine}}};
    const Matrix aboutZ{{{roll.cosine, -roll.sine, 0}, {roll.sine, roll.cosine, 0}, {0, 0, 1}}};
    // The rightmost matrix acts first, so changing the order of the factors would change the view.
    const Matrix turn = Multiply(aboutZ, Multiply(aboutX, aboutY));
    return {turn[0][0], turn[0][1], turn[0][2], turn[1][0], turn[1][1], turn[1][2]};
}

}  // namespace render
