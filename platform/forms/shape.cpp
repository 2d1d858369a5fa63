/*
 * Fills the whole widget with one colour and lets mouse events pass to what lies beneath.
 */
#include "forms/shape.h"

#include <QPainter>

namespace forms {

TShape::TShape(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void TShape::SetBrushColour(gfx::Colour colour) {
    brushColour_ = colour;
    // Only queues a paint: several changes before the event loop runs show just the last colour.
    update();
}

void TShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(gfx::RedOf(brushColour_), gfx::GreenOf(brushColour_),
                                    gfx::BlueOf(brushColour_)));
}

}  // namespace forms
