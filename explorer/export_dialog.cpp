/*
 * Builds the form that asks for an export's file name, width and height and, for a turntable, its
 * frame count. The constructor makes the fields in their order on screen and wires the buttons.
 * Browse only fills in the name field, so a name typed by hand and one picked from the file dialog
 * end up in the same place. The getters read the fields as they stand when called.
 */
#include "explorer/export_dialog.h"

#include <algorithm>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace explorer {

namespace {

// Frames of a turntable unless asked otherwise: four seconds at 30 frames a second.
constexpr int kDefaultFrames = 120;
constexpr int kMostFrames = 100000;

// The range is set before the value, so a starting value outside it is pulled in: 0 becomes 1.
QSpinBox* Side(int value, QWidget* parent) {
    auto* spin = new QSpinBox(parent);
    spin->setRange(1, run::kMaxImageSide);
    spin->setValue(value);
    return spin;
}

// The window's size as a turntable's default: an MP4 video needs even sides.
run::ImageSize EvenSize(run::ImageSize size) {
    // An odd side loses one pixel: 801 x 601 gives 800 x 600. A side of 1 would drop to 0 and is
    // raised to 2.
    return {std::max(2, size.width - size.width % 2), std::max(2, size.height - size.height % 2)};
}

}  // namespace

ExportDialog::ExportDialog(Kind kind, run::ImageSize size, QWidget* parent)
    : QDialog(parent), kind_(kind) {
    // Has to come before the calls of Side, which copy the size into the spin boxes.
    if (kind == Kind::Turntable) {
        size = EvenSize(size);
    }
    setWindowTitle(kind == Kind::Picture ? "Export Picture" : "Export Turntable");
    auto* form = new QFormLayout(this);
    auto* nameRow = new QHBoxLayout;
    name_ = new QLineEdit(kind == Kind::Picture ? "quivvel.png" : "turntable.mp4", this);
    name_->setObjectName("file");
    auto* browse = new QPushButton("&Browse...", this);
    nameRow->addWidget(name_);
    nameRow->addWidget(browse);
    auto* nameLabel = new QLabel("&File", this);
    nameLabel->setBuddy(name_);
    form->addRow(nameLabel, nameRow);
    width_ = Side(size.width, this);
    width_->setObjectName("width");
    height_ = Side(size.height, this);
    height_->setObjectName("height");
    form->addRow("&Width", width_);
    form->addRow("&Height", height_);
    // For a picture frames_ stays null, which Frames relies on.
    if (kind == Kind::Turntable) {
        frames_ = new QSpinBox(this);
        frames_->setObjectName("frames");
        frames_->setRange(1, kMostFrames);
        frames_->setValue(kDefaultFrames);
        form->addRow("F&rames", frames_);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, &ExportDialog::Browse);
}

void ExportDialog::Browse() {
    const QString filter = kind_ == Kind::Picture
                               ? "Pictures (*.png *.bmp)"
                               : "Videos and frames (*.mp4 *.webm *.gif *.png *.bmp)";
    const QString name = QFileDialog::getSaveFileName(this, windowTitle(), name_->text(), filter);
    // Cancelling the file dialog gives an empty name, and the name already in the field then
    // stays.
    if (!name.isEmpty()) {
        name_->setText(name);
    }
}

QString ExportDialog::FileName() const {
    return name_->text();
}

run::ImageSize ExportDialog::Size() const {
    return {width_->value(), height_->value()};
}

int ExportDialog::Frames() const {
    return frames_ != nullptr ? frames_->value() : 1;
}

}  // namespace explorer
