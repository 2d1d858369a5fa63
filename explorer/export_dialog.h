// Asks where an export goes and how large it is: a picture, or a turntable animation and its
// number of frames.
#pragma once

#include <QDialog>

#include "run/settings/value_text.h"

class QLineEdit;
class QSpinBox;

namespace explorer {

class ExportDialog : public QDialog {
    Q_OBJECT

  public:
    enum class Kind { Picture, Turntable };

    // The size starts at `size`, the picture area's.
    ExportDialog(Kind kind, run::ImageSize size, QWidget* parent = nullptr);

    QString FileName() const;
    run::ImageSize Size() const;
    int Frames() const;

  private:
    void Browse();

    Kind kind_;
    QLineEdit* name_ = nullptr;
    QSpinBox* width_ = nullptr;
    QSpinBox* height_ = nullptr;
    QSpinBox* frames_ = nullptr;
};

}  // namespace explorer
