// The two kinds of control the About window needs beyond Qt's own: a label that acts on a
// click, and a picture drawn with one colour transparent.
#pragma once

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QWidget>
#include <functional>

namespace about {

// A label that runs OnClick when the left button is pressed and released within it.
class ClickLabel : public QLabel {
    Q_OBJECT
  public:
    using QLabel::QLabel;
    std::function<void()> OnClick;

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    bool pressed_ = false;
};

// Draws a picture unscaled at the top left; pixels of the colour of its bottom-left pixel are
// left out, so what lies behind shows through.
class TransparentPicture : public QWidget {
    Q_OBJECT
  public:
    TransparentPicture(const QImage& picture, QWidget* parent);
    const QPixmap& Pixmap() const noexcept { return pixmap_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QPixmap pixmap_;
};

}  // namespace about
