// The picture area: shows the pictures the drawing threads make, pixel for pixel from its
// top-left corner, and turns mouse gestures into requests. It draws nothing
// of its own: its size is the size of the pictures asked for.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

namespace explorer {

class PictureArea : public QWidget {
    Q_OBJECT

  public:
    explicit PictureArea(QWidget* parent = nullptr);

    void SetPicture(const QImage& picture);
    const QImage& Picture() const noexcept { return picture_; }

  signals:
    void turned(int dx, int dy);  // pixels dragged with the left button
    void moved(int dx, int dy);   // with Shift or the right button
    void zoomed(double notches, QPoint at);
    void fitAsked();
    void resized(QSize size);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    QImage picture_;
    QPoint last_;
    bool dragging_ = false;
    bool moving_ = false;
};

}  // namespace explorer
