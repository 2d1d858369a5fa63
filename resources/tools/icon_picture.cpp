#include <QPainter>

#include "attractor_trace.h"
#include "pictures.h"
#include "qtgfx/qimage_bitmap.h"

namespace pictures {
namespace {

constexpr int kOversample = 8;

// The two fixed points the wings turn around with the default equations: x = +-sqrt(c (b - 1)),
// about +-8.49, at z = b - 1 = 27.
constexpr double kEyeX = 8.485;
constexpr double kEyeZ = 27.0;

// At small sizes the loops run together into one patch; clearing a disc around each fixed
// point gives the wings back their eyes.
void ClearEyes(QImage& big, const Trace& trace, double radius) {
    QPainter p(&big);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const double y = trace.height - 1 - (kEyeZ * trace.pixelScale + trace.offsetTop);
    for (const double x : {-kEyeX, kEyeX}) {
        p.drawEllipse(QPointF(trace.width / 2 + x * trace.pixelScale, y), radius, radius);
    }
}

// The butterfly in white on black at `oversample` times `size`, with strokes `stroke` icon
// pixels wide and eyes of `eyeRadius` icon pixels, scaled down to a grey coverage mask.
QImage ButterflyMask(int size, double stroke, double eyeRadius, std::int32_t steps) {
    Trace trace;
    trace.width = size * kOversample;
    trace.height = size * kOversample;
    trace.plane = render::Plane::XZ;
    // The wings span about 40 units across and 48 high; leave room for the strokes.
    trace.pixelScale = (size - stroke) * kOversample / 50.0;
    trace.offsetTop = static_cast<std::int32_t>(trace.height / 2 - 24.5 * trace.pixelScale);
    trace.penWidth = static_cast<std::int32_t>(stroke * kOversample + 0.5);
    trace.steps = steps;
    const auto white = [](double) { return gfx::kWhite; };
    QImage big = qtgfx::ToQImage(TraceAttractor(trace, white, 1)).mirrored(false, true);
    if (eyeRadius > 0) {
        ClearEyes(big, trace, eyeRadius * kOversample);
    }
    return big.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_Grayscale8);
}

// `colour` everywhere, its opacity taken from the mask.
QImage Coloured(const QImage& mask, const QColor& colour) {
    QImage out(mask.size(), QImage::Format_ARGB32);
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* in = mask.constScanLine(y);
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < mask.width(); ++x) {
            row[x] = qRgba(colour.red(), colour.green(), colour.blue(), in[x]);
        }
    }
    return out;
}

}  // namespace

QImage IconPicture(int size) {
    // Small icons need relatively thicker strokes and fewer turns to stay a butterfly.
    const double stroke = size <= 16 ? 0.9 : size <= 48 ? 1.3 : size / 80.0;
    const std::int32_t steps = size <= 48 ? 1800 : 3000;
    const double eye = 0.0;
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    // A darker rim keeps the wings apart from a light background.
    p.drawImage(0, 0,
                Coloured(ButterflyMask(size, stroke + (size <= 16 ? 0.6 : 1.2), eye - 0.6, steps),
                         QColor(150, 60, 0)));
    p.drawImage(0, 0, Coloured(ButterflyMask(size, stroke, eye, steps), QColor(255, 140, 0)));
    p.end();
    return icon;
}

}  // namespace pictures
