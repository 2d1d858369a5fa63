// The pair of small arrow buttons, up over down, inside a spin box's right edge. A click
// steps once when the mouse button is released over the pressed arrow; held, the arrow also
// steps after kInitialRepeatPause and then every kRepeatPause while the pointer stays on it.
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>

namespace forms {

class SpinButton : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kInitialRepeatPause = 400;  // ms
    static constexpr int kRepeatPause = 100;         // ms
    static constexpr int kWidth = 15;

    enum class Arrow { None, Up, Down };

    explicit SpinButton(QWidget* parent = nullptr);

    std::function<void()> OnUpClick;
    std::function<void()> OnDownClick;
    // A mouse press on either arrow, before anything else happens.
    std::function<void()> OnPress;

    // The repeat timer, exposed so tests can look at it and fire it without waiting.
    const QTimer& RepeatTimer() const noexcept { return repeat_; }
    void TimerExpired();

    Arrow Pressed() const noexcept { return pressed_; }
    // The arrow drawn pushed in: the pressed one while the pointer is on it.
    Arrow Down() const noexcept { return pointerOnPressed_ ? pressed_ : Arrow::None; }
    QRect ArrowRect(Arrow arrow) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    Arrow ArrowAt(const QPoint& position) const;
    void Click(Arrow arrow);
    void PaintArrow(QPainter& painter, Arrow arrow);

    QTimer repeat_;
    Arrow pressed_ = Arrow::None;
    bool pointerOnPressed_ = false;
};

}  // namespace forms
