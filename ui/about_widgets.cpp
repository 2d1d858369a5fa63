/*
 * Turns a left press and release within one label into a call of OnClick, and paints a picture
 * through a mask built once, at construction.
 */
#include "ui/about_widgets.h"

#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>

#include "forms/handlers.h"

namespace about {

void ClickLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    // Reset only after click has been worked out from it, and before OnClick runs.
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click && OnClick) {
        forms::Invoke(OnClick);
    }
}

TransparentPicture::TransparentPicture(const QImage& picture, QWidget* parent)
    : QWidget(parent), pixmap_(QPixmap::fromImage(picture)) {
    // A null picture has no corner pixel to sample; it gets no mask and paints nothing.
    if (!picture.isNull()) {
        const QColor transparent = picture.pixelColor(0, picture.height() - 1);
        pixmap_.setMask(pixmap_.createMaskFromColor(transparent, Qt::MaskInColor));
    }
}

void TransparentPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, pixmap_);
}

}  // namespace about
