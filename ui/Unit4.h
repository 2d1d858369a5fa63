// The splash window: a borderless picture shown first. It keeps the main window disabled and
// hands over to it 1.5 seconds after its own creation, or at once when Enter is pressed.
#pragma once

#include <QImage>

#include "forms/form.h"
#include "forms/timer.h"

class TfrmSplash : public forms::Form {
    Q_OBJECT
  public:
    TfrmSplash();

    forms::TTimer* Timer1;

    void Timer1Timer();
    void FormKeyDown(int key, Qt::KeyboardModifiers shift);
    void FormShow();

  private:
    void HandOver();
    // The splash picture is painted here, unscaled at (0, 0).
    void PaintPicture(QPainter& canvas);

    QImage picture_;
    bool pictureDecoded_ = false;
};

extern TfrmSplash* frmSplash;
