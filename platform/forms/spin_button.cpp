/*
 * Turns mouse presses on two stacked halves of the widget into step callbacks. A press records the
 * arrow and starts the repeat timer, moves track whether the pointer is still on that arrow, and a
 * release stops the timer and forgets the arrow. Timer and release both step through Click, and
 * painting reads the same two state fields, so each change to them is followed by update().
 */
#include "forms/spin_button.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "forms/handlers.h"

namespace forms {

SpinButton::SpinButton(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    connect(&repeat_, &QTimer::timeout, this, [this] { TimerExpired(); });
}

QRect SpinButton::ArrowRect(Arrow arrow) const {
    // The lower arrow takes the odd pixel: a height of 21 gives 10 rows above and 11 below.
    const int upHeight = height() / 2;
    if (arrow == Arrow::Up) {
        return {0, 0, width(), upHeight};
    }
    if (arrow == Arrow::Down) {
        return {0, upHeight, width(), height() - upHeight};
    }
    return {};
}

SpinButton::Arrow SpinButton::ArrowAt(const QPoint& position) const {
    if (ArrowRect(Arrow::Up).contains(position)) {
        return Arrow::Up;
    }
    if (ArrowRect(Arrow::Down).contains(position)) {
        return Arrow::Down;
    }
    return Arrow::None;
}

void SpinButton::Click(Arrow arrow) {
    const auto& handler = arrow == Arrow::Up ? OnUpClick : OnDownClick;
    if (handler) {
        Invoke(handler);
    }
}

void SpinButton::TimerExpired() {
    // The first timeout comes after the long pause and shortens the interval here, so a held arrow
    // steps at about 400, 500 and 600 ms. The timer keeps running while the pointer is off the
    // arrow, so stepping resumes when it returns.
    repeat_.setInterval(kRepeatPause);
    if (pressed_ != Arrow::None && pointerOnPressed_) {
        Click(pressed_);
    }
}

void SpinButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const Arrow arrow = ArrowAt(event->position().toPoint());
    if (arrow == Arrow::None) {
        return;
    }
    if (OnPress) {
        Invoke(OnPress);
    }
    pressed_ = arrow;
    pointerOnPressed_ = true;
    repeat_.start(kInitialRepeatPause);
    update();
}

void SpinButton::mouseMoveEvent(QMouseEvent* event) {
    if (pressed_ == Arrow::None) {
        return;
    }
    const bool on = ArrowRect(pressed_).contains(event->position().toPoint());
    if (on != pointerOnPressed_) {
        pointerOnPressed_ = on;
        update();
    }
}

void SpinButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || pressed_ == Arrow::None) {
        return;
    }
    // Copied because the state is cleared before the step: the handler then finds no arrow pressed
    // and the timer stopped. This step adds to the repeated ones, so a release at 450 ms makes two
    // in all.
    const Arrow arrow = pressed_;
    const bool over = ArrowRect(arrow).contains(event->position().toPoint());
    repeat_.stop();
    pressed_ = Arrow::None;
    pointerOnPressed_ = false;
    update();
    if (over) {
        Click(arrow);
    }
}

void SpinButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintArrow(painter, Arrow::Up);
    PaintArrow(painter, Arrow::Down);
}

void SpinButton::PaintArrow(QPainter& painter, Arrow arrow) {
    QStyleOptionButton bevel;
    bevel.initFrom(this);
    bevel.rect = ArrowRect(arrow);
    // Down() is None when nothing is held or the pointer has left, which matches neither arrow, so
    // both are drawn raised.
    bevel.state |= Down() == arrow ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &bevel, &painter, this);

    QStyleOption mark;
    mark.initFrom(this);
    mark.rect = bevel.rect.adjusted(3, 2, -3, -2);
    const auto primitive =
        arrow == Arrow::Up ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown;
    style()->drawPrimitive(primitive, &mark, &painter, this);
}

}  // namespace forms
