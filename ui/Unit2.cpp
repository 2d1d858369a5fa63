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

// The bitmap's 0x00RRGGBB words are QImage's RGB32 layout except for the unused byte, which
// Qt wants to be 0xFF; a 0 there would make the window see-through wherever alpha counts.
QImage OpaqueCopy(const gfx::Bitmap& bitmap, const QRect& rect) {
    QImage image(rect.size(), QImage::Format_RGB32);
    for (int y = 0; y < rect.height(); ++y) {
        const std::uint32_t* source = bitmap.Row(rect.top() + y) + rect.left();
        auto* target = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        for (int x = 0; x < rect.width(); ++x) {
            target[x] = source[x] | 0xFF000000u;
        }
    }
    return image;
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
    if (!RenderBitmap) {
        return;
    }
    const QRect rect =
        ToQRect(RenderRect) & QRect(0, 0, RenderBitmap->Width(), RenderBitmap->Height());
    if (!rect.isEmpty()) {
        canvas.drawImage(rect.topLeft(), OpaqueCopy(*RenderBitmap, rect));
    }
}

void TfrmPaint::CopyImage() {
    Client()->repaint(ToQRect(RenderRect));
}
