#include <cmath>

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QRadialGradient>

#include "attractor_trace.h"
#include "pictures.h"
#include "qtgfx/qimage_bitmap.h"

namespace pictures {
namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 200;
// Drawn at three times the size and scaled down, so the one-pixel lines come out smooth.
constexpr int kOversample = 3;

gfx::Colour RampColour(double progress) {
    // Blue through violet and magenta to orange along the trajectory.
    const QColor c = QColor::fromHsvF(std::fmod(0.58 + 0.52 * progress, 1.0), 0.85, 1.0);
    return gfx::RGB(static_cast<std::uint8_t>(c.red()), static_cast<std::uint8_t>(c.green()),
                    static_cast<std::uint8_t>(c.blue()));
}

QImage AttractorLayer() {
    Trace trace;
    trace.width = kWidth * kOversample;
    trace.height = kHeight * kOversample;
    trace.plane = render::Plane::XZ;
    trace.pixelScale = 3.4 * kOversample;
    trace.offsetTop = 10 * kOversample;
    trace.penWidth = kOversample;
    trace.steps = 6000;
    // The x-z plane has z growing downwards; the butterfly stands on its tail when flipped.
    const QImage big = qtgfx::ToQImage(TraceAttractor(trace, RampColour, 48)).mirrored(false, true);
    return big.scaled(kWidth, kHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void PaintBackground(QPainter& p) {
    QRadialGradient glow(kWidth / 2.0, kHeight / 2.0, kWidth * 0.7);
    glow.setColorAt(0, QColor(24, 34, 72));
    glow.setColorAt(1, QColor(2, 3, 12));
    p.fillRect(0, 0, kWidth, kHeight, glow);
}

// Text with a soft dark edge, so that it reads over the bright lines.
void PaintShadowedText(QPainter& p, const QRect& box, const QFont& font, const QString& text,
                       const QColor& colour) {
    p.setFont(font);
    p.setPen(QColor(0, 0, 0, 150));
    for (const QPoint d :
         {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1), QPoint(1, 1)}) {
        p.drawText(box.translated(d), Qt::AlignHCenter | Qt::AlignVCenter, text);
    }
    p.setPen(colour);
    p.drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, text);
}

}  // namespace

QImage SplashPicture() {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    PaintBackground(p);
    p.setCompositionMode(QPainter::CompositionMode_Screen);
    p.drawImage(0, 0, AttractorLayer());
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);

    QFont title("Liberation Serif");
    title.setPixelSize(46);
    title.setBold(true);
    title.setItalic(true);
    PaintShadowedText(p, QRect(0, 4, kWidth, 56), title, "Quivvel", QColor(255, 246, 220));

    QFont small("Liberation Sans");
    small.setPixelSize(10);
    PaintShadowedText(p, QRect(0, kHeight - 15, kWidth, 14), small,
                      "Copyright (c) 2026 The Quivvel developers", QColor(210, 214, 230));
    return image;
}

}  // namespace pictures
