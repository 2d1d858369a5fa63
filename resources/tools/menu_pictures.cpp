/*
 * Paints the 16 x 16 menu images from two shared shapes, a floppy disk and a tick. Each function
 * starts from a transparent canvas and paints over it in order, so later shapes cover earlier
 * ones.
 */
#include <QPainter>
#include <QPainterPath>

#include "pictures.h"

namespace pictures {
namespace {

const QColor kTickRed(214, 0, 0);

QImage Blank() {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// A floppy disk filling `r` (pixel-aligned, at least 8 x 8): body, metal shutter at the top,
// white label at the bottom.
void PaintFloppy(QPainter& p, const QRect& r) {
    const int w = r.width();
    const int h = r.height();
    p.fillRect(r, QColor(27, 43, 80));
    p.fillRect(r.adjusted(1, 1, -1, -1), QColor(58, 91, 160));
    // The proportions use integer division: a 14 x 14 disk gets a shutter 7 wide and 5 high,
    // starting 3 pixels in.
    const QRect shutter(r.left() + w / 4, r.top(), w / 2, h * 3 / 8);
    p.fillRect(shutter, QColor(27, 43, 80));
    p.fillRect(shutter.adjusted(1, 0, -1, -1), QColor(205, 209, 216));
    p.fillRect(QRect(shutter.right() - w / 8, shutter.top() + 1, 1, shutter.height() - 2),
               QColor(60, 64, 72));
    // QRect::bottom() is the last row inside the rectangle. For the 14 x 14 disk at (1, 1) that is
    // 14, so the label covers rows 10 to 13 and leaves row 14 as the dark rim.
    const QRect label(r.left() + 2, r.bottom() - h * 3 / 8 + 1, w - 4, h * 3 / 8 - 1);
    p.fillRect(label, QColor(250, 250, 250));
    // The 9 x 7 disk has a label one pixel high, with no room for a line of writing.
    if (label.height() >= 4) {
        p.fillRect(QRect(label.left() + 1, label.top() + 1, label.width() - 2, 1),
                   QColor(160, 170, 190));
    }
}

void PaintTick(QPainter& p, const QPointF& start, const QPointF& corner, const QPointF& end,
               double width) {
    // The hint stays set on the painter, so an arrow drawn after the tick is smoothed too.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kTickRed, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({start, corner, end}));
}

}  // namespace

QImage MenuSavePicture() {
    QImage image = Blank();
    QPainter p(&image);
    PaintFloppy(p, QRect(1, 1, 14, 14));
    return image;
}

QImage MenuRenderPicture() {
    QImage image = Blank();
    QPainter p(&image);
    PaintTick(p, {2.5, 8.5}, {6.0, 12.0}, {13.5, 3.5}, 2.4);
    return image;
}

QImage MenuRenderToFilePicture() {
    QImage image = Blank();
    QPainter p(&image);
    PaintFloppy(p, QRect(7, 9, 9, 7));
    PaintTick(p, {1.0, 5.0}, {3.0, 7.0}, {6.5, 2.0}, 1.7);
    // The arrow bends from beside the tick down into the disk.
    QPainterPath arrow;
    arrow.moveTo(8.0, 2.0);
    arrow.quadTo(12.0, 1.5, 12.0, 6.0);
    // The flat end of the curve at y = 6 lies under the arrowhead, which starts at 5.5 and ends at
    // 8.5, just above the disk's top row at 9.
    p.setPen(QPen(kTickRed, 1.5, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
    p.setPen(Qt::NoPen);
    p.setBrush(kTickRed);
    p.drawPolygon(QPolygonF({QPointF(9.5, 5.5), QPointF(14.5, 5.5), QPointF(12.0, 8.5)}));
    return image;
}

}  // namespace pictures
