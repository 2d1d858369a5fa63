/*
 * Implements the dialog interface with Qt's own widgets. Each call builds its dialog on the stack
 * and blocks until the user closes it, except OpenUrl, which passes the address to the desktop.
 * Results are copied to the caller's variables only after acceptance, so a cancelled dialog leaves
 * them untouched.
 */
#include "forms/qt_dialogs.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>
#include <QUrl>
#include <array>

namespace forms {

namespace {

QString ToQt(const std::string& text) {
    return QString::fromStdString(text);
}

QStringList QtNameFilters(std::string_view filter) {
    QStringList list;
    for (const std::string& entry : NameFilters(filter)) {
        list << ToQt(entry);
    }
    return list;
}

// Splits a remembered path into folder and name: "/tmp/pic.bmp" opens /tmp with "pic.bmp" filled
// in. A relative name is resolved against the current directory, and an empty one leaves the
// dialog's own starting point.
void StartFrom(QFileDialog& dialog, const std::string& fileName) {
    if (fileName.empty()) {
        return;
    }
    const QFileInfo remembered(ToQt(fileName));
    dialog.setDirectory(remembered.absolutePath());
    dialog.selectFile(remembered.fileName());
}

void ShowStopBox(const std::string& caption, const std::string& message) {
    // Without a parent the box is modal to every window and centred on the screen.
    QMessageBox box(QMessageBox::Critical, ToQt(caption), ToQt(message), QMessageBox::Ok);
    // By default Qt guesses the format and would render a message that looks like markup as rich
    // text; plain text shows it literally.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    // Escape and the close box both count as OK, the only button.
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

using CustomColours = std::array<QColor, 16>;

// The array's 16 places match the number of custom colours Qt keeps, which bounds both this loop
// and the one that restores them.
CustomColours SavedCustomColours() {
    CustomColours colours;
    for (int i = 0; i < QColorDialog::customCount(); ++i) {
        colours[static_cast<std::size_t>(i)] = QColorDialog::customColor(i);
    }
    return colours;
}

void RestoreCustomColours(const CustomColours& colours) {
    for (int i = 0; i < QColorDialog::customCount(); ++i) {
        QColorDialog::setCustomColor(i, colours[static_cast<std::size_t>(i)]);
    }
}

}  // namespace

bool QtDialogs::ExecuteSave(std::string& fileName, int& filterIndex, std::string_view filter) {
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    const QStringList filters = QtNameFilters(filter);
    dialog.setNameFilters(filters);
    // The index is 1-based: with two filters, 1 and 2 pick entries 0 and 1, while 0 or 3 picks
    // nothing and leaves the dialog on its first type.
    if (filterIndex >= 1 && filterIndex <= filters.size()) {
        dialog.selectNameFilter(filters[filterIndex - 1]);
    }
    StartFrom(dialog, fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    fileName = dialog.selectedFiles().constFirst().toStdString();
    // Converts back to 1-based: the second filter is found at 1 and stored as 2. A filter that is
    // not in the list gives -1 and so is stored as 0.
    filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}

bool QtDialogs::ExecuteColour(gfx::Colour& colour) {
    // Qt keeps the custom colours in one store for every colour dialog; a cancelled dialog
    // must leave them as they were.
    const CustomColours before = SavedCustomColours();
    QColorDialog dialog(QColor(gfx::RedOf(colour), gfx::GreenOf(colour), gfx::BlueOf(colour)));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted) {
        // Acceptance skips this step, so custom colours edited in an accepted dialog remain for
        // the next one.
        RestoreCustomColours(before);
        return false;
    }
    const QColor chosen = dialog.selectedColor();
    colour =
        gfx::RGB(static_cast<std::uint8_t>(chosen.red()), static_cast<std::uint8_t>(chosen.green()),
                 static_cast<std::uint8_t>(chosen.blue()));
    return true;
}

void QtDialogs::MessageDlgError(const std::string& message) {
    ShowStopBox("Error", message);
}

void QtDialogs::ShowException(const std::string& caption, const std::string& message) {
    ShowStopBox(caption, message);
}

void QtDialogs::OpenUrl(const std::string& url) {
    QDesktopServices::openUrl(QUrl(ToQt(url)));
}

}  // namespace forms
