/*
 * Draws the view window's content: FormPaint copies the overlap of RenderRect and RenderBitmap at
 * natural size, and CopyImage forces such a paint at once.
 */
#include "ui/Unit2.h"

#include <QImage>
#include <QPainter>

#include "qtgfx/qimage_bitmap.h"
#include "resources/program_resources.h"

TfrmPaint* frmPaint = nullptr;
std::unique_ptr<gfx::Bitmap> RenderBitmap;
gfx::Rect RenderRect;

namespace {

QRect ToQRect(const gfx::Rect& r) {
    return {r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top};
}

}  // namespace

TfrmPaint::TfrmPaint() {
    SetCaption(QStringLiteral("Quivvel"));
    setWindowIcon(resources::ProgramIcon());
    SetPosition(331, 146);
    SetClientSize(640, 480);
    OnPaint = [this](QPainter& canvas) { FormPaint(canvas); };
}

void TfrmPaint::FormPaint(QPainter& canvas) {
    if (!RenderBitmap) {
        return;
    }
    // Clipping to the bitmap keeps the copied part inside the image; a RenderRect of 0, 0, 700,
    // 480 over a 640 by 480 bitmap gives 640 by 480.
    const QRect rect =
        ToQRect(RenderRect) & QRect(0, 0, RenderBitmap->Width(), RenderBitmap->Height());
    if (!rect.isEmpty()) {
        canvas.drawImage(rect.topLeft(), qtgfx::ToQImage(*RenderBitmap, rect));
    }
}

void TfrmPaint::CopyImage() {
    Client()->repaint(ToQRect(RenderRect));
}
