/*
 * Paints the last picture given over black and turns mouse events into signals. A press decides
 * whether the drag turns or moves, each mouse move then sends the distance since the one before,
 * and a release ends the drag. The widget changes no settings itself.
 */
#include "explorer/picture_area.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

namespace explorer {

namespace {

// A wheel notch as Qt counts it.
constexpr double kNotch = 120.0;

}  // namespace

PictureArea::PictureArea(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A window of its own on the display, so that a screenshot can find the picture by it.
    setAttribute(Qt::WA_NativeWindow);
    setMinimumSize(160, 120);
    setCursor(Qt::OpenHandCursor);
}

void PictureArea::SetPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void PictureArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // WA_OpaquePaintEvent stops Qt from clearing the widget first, so each pixel the picture does
    // not cover must be filled here.
    painter.fillRect(rect(), Qt::black);
    painter.drawImage(QPoint(0, 0), picture_);
}

void PictureArea::resizeEvent(QResizeEvent* event) {
    emit resized(event->size());
}

void PictureArea::mousePressEvent(QMouseEvent* event) {
    last_ = event->position().toPoint();
    dragging_ = event->button() == Qt::LeftButton || event->button() == Qt::RightButton;
    // Read at the press only: pressing or releasing Shift during a drag does not change its kind.
    moving_ = event->button() == Qt::RightButton || (event->modifiers() & Qt::ShiftModifier);
    if (dragging_) {
        setCursor(Qt::ClosedHandCursor);
    }
}

void PictureArea::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        return;
    }
    const QPoint now = event->position().toPoint();
    const QPoint delta = now - last_;
    // Each signal carries one step, not the whole drag: from (10, 10) to (13, 8) sends (3, -2),
    // and the next step counts from (13, 8).
    last_ = now;
    if (delta.isNull()) {
        return;
    }
    if (moving_) {
        emit moved(delta.x(), delta.y());
    } else {
        emit turned(delta.x(), delta.y());
    }
}

void PictureArea::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
    setCursor(Qt::OpenHandCursor);
}

// Qt sends this in place of a second press, so it starts no drag.
void PictureArea::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit fitAsked();
    }
}

void PictureArea::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta != 0) {
        // A delta of 120 is one notch, 60 from a finer wheel is 0.5, and -240 is -2.
        emit zoomed(delta / kNotch, event->position().toPoint());
    }
    event->accept();
}

}  // namespace explorer
