// The view window: shows the current image at its natural size in a client area exactly as
// large, copying it afresh from RenderBitmap on every repaint. It also holds that image: the
// render replaces it, the window and the Save command only read it.
#pragma once

#include <memory>

#include "forms/form.h"
#include "gfx/bitmap.h"
#include "gfx/canvas.h"

class TfrmPaint : public forms::Form {
    Q_OBJECT
  public:
    TfrmPaint();

    void FormPaint(QPainter& canvas);
    // Copies the image onto whatever part of the window is visible now, without waiting for
    // a paint event.
    void CopyImage();
};

extern TfrmPaint* frmPaint;

// The current image (none before the first render) and its bounds (0, 0, width, height).
extern std::unique_ptr<gfx::Bitmap> RenderBitmap;
extern gfx::Rect RenderRect;
