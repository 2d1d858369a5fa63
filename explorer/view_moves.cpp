#include "explorer/view_moves.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "render/engine/read_inputs.h"
#include "rtl/exceptions.h"
#include "run/settings/field_reading.h"
#include "run/settings/field_text.h"
#include "run/settings/look_text.h"

namespace explorer {

namespace {

// An offset field holds a 32-bit integer.
constexpr double kMostOffset = 2147483647.0;

// Three significant digits, as a decimal reads back.
double ThreeDigits(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3g", value);
    return std::strtod(text, nullptr);
}

// The pixel a placed coordinate of 0 lands on before the offsets: the centre, but the edge
// for the axis a plane places z on.
struct Origin {
    int left;
    int top;
};

Origin OriginOf(const run::RenderSettings& s, bool turned) {
    return {!turned && s.plane == render::Plane::ZY ? 0 : s.size.width / 2,
            !turned && s.plane == render::Plane::XZ ? 0 : s.size.height / 2};
}

}  // namespace

double NormalAngle(double degrees) {
    double angle = std::fmod(degrees, 360.0);
    if (angle <= -180) {
        angle += 360;
    } else if (angle > 180) {
        angle -= 360;
    }
    return angle == 0 ? 0.0 : angle;  // no "-0"
}

std::string FieldNumberText(const run::RenderSettings& settings, double value) {
    if (const std::optional<std::string> text =
            run::FieldDecimalText(value, settings.decimalSeparator)) {
        return *text;
    }
    // An infinity, which the field then refuses as the window's own field would.
    std::string text = run::DecimalText(value);
    std::replace(text.begin(), text.end(), '.', settings.decimalSeparator);
    return text;
}

ViewNumbers NumbersOf(const run::RenderSettings& settings) {
    render::WorkingValues values{render::DefaultParams, 1.0, 0, 0};
    render::ReadRenderInputs(settings.fields, settings.decimalSeparator, values);
    return {settings.view, {values.PixelScale, values.OffsetLeft, values.OffsetTop}};
}

void WriteNumbers(run::RenderSettings& settings, const ViewNumbers& numbers) {
    settings.view = numbers.view;
    const render::Framing written = NumbersOf(settings).frame;
    if (written.scaling != numbers.frame.scaling) {
        settings.fields.Scaling = FieldNumberText(settings, numbers.frame.scaling);
    }
    if (written.offsetLeft != numbers.frame.offsetLeft) {
        settings.fields.OffsetLeft = std::to_string(numbers.frame.offsetLeft);
    }
    if (written.offsetTop != numbers.frame.offsetTop) {
        settings.fields.OffsetTop = std::to_string(numbers.frame.offsetTop);
    }
}

void Turn(std::optional<render::ViewAngles>& view, double yawDegrees, double pitchDegrees) {
    render::ViewAngles turned = view.value_or(render::ViewAngles{});
    turned.yaw = NormalAngle(turned.yaw + yawDegrees);
    turned.pitch = NormalAngle(turned.pitch + pitchDegrees);
    view = turned;
}

bool Move(render::Framing& frame, int dx, int dy) {
    const double left = static_cast<double>(frame.offsetLeft) + dx;
    const double top = static_cast<double>(frame.offsetTop) + dy;
    if (!(std::fabs(left) <= kMostOffset && std::fabs(top) <= kMostOffset)) {
        return false;
    }
    frame.offsetLeft = static_cast<std::int32_t>(left);
    frame.offsetTop = static_cast<std::int32_t>(top);
    return true;
}

bool ZoomAbout(ViewNumbers& numbers, const run::RenderSettings& settings, double factor, int x,
               int y) {
    render::Framing& frame = numbers.frame;
    const double scaling = ThreeDigits(frame.scaling * factor);
    if (!(scaling > 0) || !std::isfinite(scaling)) {
        return false;
    }
    double oldScale = 0;
    double newScale = 0;
    try {
        oldScale = render::RenderPixelScale(frame.scaling);
        newScale = render::RenderPixelScale(scaling);
    } catch (const rtl::Exception&) {
        return false;  // beyond a double: the field would not read
    }
    const Origin origin = OriginOf(settings, numbers.view.has_value());
    // The placed coordinates under the pointer, kept under it at the new scale.
    const double across = (x - origin.left - frame.offsetLeft) / oldScale;
    const double down = (y - origin.top - frame.offsetTop) / oldScale;
    const double left = std::round(x - origin.left - across * newScale);
    const double top = std::round(y - origin.top - down * newScale);
    if (!(std::fabs(left) < kMostOffset && std::fabs(top) < kMostOffset)) {
        return false;  // zoomed so far that the offsets would not fit their fields
    }
    frame = {scaling, static_cast<std::int32_t>(left), static_cast<std::int32_t>(top)};
    return true;
}

}  // namespace explorer
