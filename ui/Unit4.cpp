#include "ui/Unit4.h"

#include <QPainter>

#include "resources/splash_picture.h"
#include "ui/Unit1.h"

TfrmSplash* frmSplash = nullptr;

TfrmSplash::TfrmSplash() {
    SetCaption(QStringLiteral("frmSplash"));
    SetBorderless();
    SetClientSize(300, 200);
    SetPosition(365, 192);
    OnShow = [this] { FormShow(); };
    OnKeyDown = [this](int key, Qt::KeyboardModifiers shift) { FormKeyDown(key, shift); };
    OnPaint = [this](QPainter& canvas) { PaintPicture(canvas); };
    // The count starts now, before the other windows exist and before this one shows.
    Timer1 = new forms::TTimer(this);
    Timer1->SetInterval(1500);
    Timer1->OnTimer = [this] { Timer1Timer(); };
    Timer1->SetEnabled(true);
}

void TfrmSplash::FormShow() {
    frmMain->SetEnabled(false);
}

void TfrmSplash::Timer1Timer() {
    HandOver();
}

void TfrmSplash::FormKeyDown(int key, Qt::KeyboardModifiers) {
    // Only the key counts, not Shift, Ctrl or Alt.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        HandOver();
    }
}

void TfrmSplash::HandOver() {
    Hide();
    frmMain->SetEnabled(true);
    frmMain->Show();  // the focus goes to its first field
    Timer1->SetEnabled(false);
}

// Decoded once, on the first paint. A damaged picture is reported that once, and the window
// stays blank.
void TfrmSplash::PaintPicture(QPainter& canvas) {
    if (!pictureDecoded_) {
        pictureDecoded_ = true;
        picture_ = resources::DecodeSplashPicture();
    }
    canvas.drawImage(0, 0, picture_);
}
