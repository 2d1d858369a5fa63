#include "explorer/view_moves.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "render/engine/read_inputs.h"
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

Origin OriginOf(const run::RenderSettings& s) {
    const bool turned = s.view.has_value();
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

void Turn(run::RenderSettings& settings, double yawDegrees, double pitchDegrees) {
    render::ViewAngles view = settings.view.value_or(render::ViewAngles{});
    view.yaw = NormalAngle(view.yaw + yawDegrees);
    view.pitch = NormalAngle(view.pitch + pitchDegrees);
    settings.view = view;
}

void Move(run::RenderSettings& settings, int dx, int dy) {
    const render::RenderRequest request = run::ReadSettings(settings);
    settings.fields.OffsetLeft = std::to_string(std::int64_t{request.offsetLeft} + dx);
    settings.fields.OffsetTop = std::to_string(std::int64_t{request.offsetTop} + dy);
}

void ZoomAbout(run::RenderSettings& settings, double factor, int x, int y) {
    const render::RenderRequest request = run::ReadSettings(settings);
    const double scaling = ThreeDigits(request.pixelScale / render::ScaleBase * factor);
    if (!(scaling > 0) || !std::isfinite(scaling)) {
        return;
    }
    const double newScale = render::RenderPixelScale(scaling);
    const Origin origin = OriginOf(settings);
    // The placed coordinates under the pointer, kept under it at the new scale.
    const double across = (x - origin.left - request.offsetLeft) / request.pixelScale;
    const double down = (y - origin.top - request.offsetTop) / request.pixelScale;
    const double left = std::round(x - origin.left - across * newScale);
    const double top = std::round(y - origin.top - down * newScale);
    if (!(std::fabs(left) < kMostOffset && std::fabs(top) < kMostOffset)) {
        return;  // zoomed so far that the offsets would not fit their fields
    }
    settings.fields.Scaling = FieldNumberText(settings, scaling);
    settings.fields.OffsetLeft = std::to_string(static_cast<std::int64_t>(left));
    settings.fields.OffsetTop = std::to_string(static_cast<std::int64_t>(top));
}

void ApplyFraming(run::RenderSettings& settings, const render::Framing& framing) {
    settings.fields.Scaling = FieldNumberText(settings, framing.scaling);
    settings.fields.OffsetLeft = std::to_string(framing.offsetLeft);
    settings.fields.OffsetTop = std::to_string(framing.offsetTop);
}

}  // namespace explorer
