#include "ui/Unit2.h"

#include <QImage>
#include <QPainter>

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
    setWindowTitle(QStringLiteral("Quivvel"));
    setWindowIcon(resources::ProgramIcon());
    SetPosition(331, 146);
    SetClientSize(640, 480);
    OnPaint = [this](QPainter& canvas) { FormPaint(canvas); };
}

void TfrmPaint::FormPaint(QPainter& canvas) {
    if (!RenderBitmap || RenderBitmap->Empty()) {
        return;
    }
    // The bitmap's 0x00RRGGBB words are QImage's RGB32 layout: no conversion, one block copy.
    const QImage image(reinterpret_cast<const uchar*>(RenderBitmap->Data()), RenderBitmap->Width(),
                       RenderBitmap->Height(),
                       static_cast<qsizetype>(RenderBitmap->Stride() * sizeof(std::uint32_t)),
                       QImage::Format_RGB32);
    const QRect rect = ToQRect(RenderRect);
    canvas.drawImage(rect, image, rect);
}

void TfrmPaint::CopyImage() {
    Client()->repaint(ToQRect(RenderRect));
}
