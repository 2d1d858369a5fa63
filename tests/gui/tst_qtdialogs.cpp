// Qt's own dialogs behind the dialogs interface, driven for real: the Save As dialog, the
// colour dialog with its custom colours, and the stop-icon message boxes.
#include <QColorDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <string>
#include <vector>

#include "forms/dialogs.h"
#include "forms/no_settings.h"
#include "forms/qt_dialogs.h"
#include "modal_driver.h"

using gui_test::WhenOpen;

// Each dialog call blocks until its dialog closes, so a test first hands WhenOpen a callback and
// then makes the call; the callback looks at or changes the open dialog and closes it as a user
// would. What it sees goes into locals that are compared after the call returns, together with the
// result and the reference arguments. The filter test opens no dialog and compares converted
// strings only. Qt's custom colours are shared by the whole process, so they outlive the test that
// sets them.
class TestQtDialogs : public QObject {
    Q_OBJECT
  private:
    forms::QtDialogs dialogs;

  private slots:
    void initTestCase() { forms::KeepSettingsAway(); }

    void nameFilters_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("one type") << "Windows Bitmap|*.bmp"
                                  << QStringList{"Windows Bitmap (*.bmp)"};
        // Descriptions and patterns alternate between the bars, so four fields make two entries,
        // each pattern in the brackets Qt expects.
        QTest::newRow("two types")
            << "Bitmap|*.bmp|All|*" << QStringList{"Bitmap (*.bmp)", "All (*)"};
        QTest::newRow("empty") << "" << QStringList{};
        // A description with no pattern after it gives no entry at all, rather than one with empty
        // brackets.
        QTest::newRow("description without pattern") << "Bitmap" << QStringList{};
    }
    void nameFilters() {
        QFETCH(QString, filter);
        QFETCH(QStringList, entries);
        QStringList actual;
        for (const std::string& entry : forms::NameFilters(filter.toStdString())) {
            actual << QString::fromStdString(entry);
        }
        QCOMPARE(actual, entries);
    }

    void save_confirmedStoresFullPathAndFilterIndex() {
        QTemporaryDir folder;
        const QString chosen = folder.filePath(QStringLiteral("picture"));
        QStringList seenFilters;
        QFileDialog::Options seenOptions;
        // Starts as the opposite of the expected value, so the comparison below fails if the
        // callback never ran.
        QFileDialog::AcceptMode seenMode = QFileDialog::AcceptOpen;
        WhenOpen<QFileDialog>([&](QFileDialog* dialog) {
            seenFilters = dialog->nameFilters();
            seenOptions = dialog->options();
            seenMode = dialog->acceptMode();
            dialog->selectFile(chosen);
            // accept() is protected in QFileDialog but public in QDialog, hence the cast; the
            // function is virtual, so QFileDialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();  // as the Save button does
        });
        std::string fileName;
        int filterIndex = 0;
        QVERIFY(dialogs.ExecuteSave(fileName, filterIndex, "Windows Bitmap|*.bmp"));
        QCOMPARE(QString::fromStdString(fileName), chosen);
        // The index counts from 1: it went in as 0, and the only filter comes back as 1.
        QCOMPARE(filterIndex, 1);
        QCOMPARE(seenFilters, QStringList{"Windows Bitmap (*.bmp)"});
        QCOMPARE(seenMode, QFileDialog::AcceptSave);
        QVERIFY(seenOptions.testFlag(QFileDialog::DontConfirmOverwrite));
        QVERIFY(seenOptions.testFlag(QFileDialog::DontUseNativeDialog));
    }

    void save_startsFromTheRememberedNameAndCancelKeepsIt() {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("shots")));
        // The dialog must split this path at its last slash, with shots as its folder and picture
        // as the name.
        const std::string remembered =
            folder.filePath(QStringLiteral("shots/picture")).toStdString();
        QString seenFolder;
        QString seenName;
        WhenOpen<QFileDialog>([&](QFileDialog* dialog) {
            seenFolder = dialog->directory().absolutePath();
            // fileNameEdit is the object name inside Qt's own file dialog, so this lookup relies
            // on the dialog being drawn by Qt, as DontUseNativeDialog asks.
            seenName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            dialog->reject();
        });
        std::string fileName = remembered;
        int filterIndex = 1;
        QVERIFY(!dialogs.ExecuteSave(fileName, filterIndex, "Windows Bitmap|*.bmp"));
        QCOMPARE(seenFolder, folder.filePath(QStringLiteral("shots")));
        QCOMPARE(seenName, QStringLiteral("picture"));
        QCOMPARE(fileName, remembered);
        QCOMPARE(filterIndex, 1);
    }

    void colour_opensWithTheColourAndReturnsTheChoice() {
        QColor seen;
        WhenOpen<QColorDialog>([&](QColorDialog* dialog) {
            seen = dialog->currentColor();
            dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
            dialog->accept();
        });
        gfx::Colour colour = gfx::RGB(0xFF, 0x80, 0x00);
        QVERIFY(dialogs.ExecuteColour(colour));
        QCOMPARE(seen, QColor(0xFF, 0x80, 0x00));
        QCOMPARE(colour, gfx::RGB(0x12, 0x34, 0x56));
    }

    void colour_cancelChangesNothing() {
        WhenOpen<QColorDialog>([](QColorDialog* dialog) {
            // Changed before the cancel, so that a choice copied out regardless would turn black
            // into red and fail the comparison below.
            dialog->setCurrentColor(Qt::red);
            dialog->reject();
        });
        gfx::Colour colour = gfx::kBlack;
        QVERIFY(!dialogs.ExecuteColour(colour));
        QCOMPARE(colour, gfx::kBlack);
    }

    void colour_customColoursKeptOnAcceptDroppedOnCancel() {
        const QColor untouched = QColorDialog::customColor(1);
        WhenOpen<QColorDialog>([](QColorDialog* dialog) {
            QColorDialog::setCustomColor(0, QColor(0x11, 0x22, 0x33));
            dialog->accept();
        });
        gfx::Colour colour = gfx::kWhite;
        QVERIFY(dialogs.ExecuteColour(colour));
        QCOMPARE(QColorDialog::customColor(0), QColor(0x11, 0x22, 0x33));

        WhenOpen<QColorDialog>([](QColorDialog* dialog) {
            QColorDialog::setCustomColor(0, QColor(0x44, 0x55, 0x66));
            QColorDialog::setCustomColor(1, QColor(0x77, 0x88, 0x99));
            dialog->reject();
        });
        QVERIFY(!dialogs.ExecuteColour(colour));
        // Cancel goes back to the state when this second dialog opened, not to the start of the
        // test: slot 0 returns from 445566 to the accepted 112233, and slot 1 to what it first
        // held.
        QCOMPARE(QColorDialog::customColor(0), QColor(0x11, 0x22, 0x33));
        QCOMPARE(QColorDialog::customColor(1), untouched);
    }

    // The error column picks the call. MessageDlgError is given the message alone, so the caption
    // "Error" has to come from the implementation, while ShowException is given both strings.
    void messageBoxes_data() {
        QTest::addColumn<bool>("error");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("message");
        QTest::newRow("error dialog") << true << "Error"
                                      << "'1,5' is not a valid integer value";
        QTest::newRow("exception") << false << "Quivvel"
                                   << "Floating point overflow.";
        QTest::newRow("markup shown as typed") << true << "Error"
                                               << "'<b>x</b>' is not a valid floating point value";
    }
    void messageBoxes() {
        QFETCH(bool, error);
        QFETCH(QString, caption);
        QFETCH(QString, message);
        QString seenCaption;
        QString seenText;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        std::vector<QAbstractButton*> buttons;
        bool okIsDefaultAndEscape = false;
        bool centred = false;
        WhenOpen<QMessageBox>([&](QMessageBox* box) {
            seenCaption = box->windowTitle();
            seenText = box->text();
            seenIcon = box->icon();
            const auto list = box->buttons();
            buttons.assign(list.begin(), list.end());
            QAbstractButton* ok = box->button(QMessageBox::Ok);
            // ok is tested for null first; without that, a box with no OK, default or escape
            // button would compare null with null and pass.
            okIsDefaultAndEscape = ok && box->defaultButton() == ok && box->escapeButton() == ok;
            const QPoint screenCentre = box->screen()->availableGeometry().center();
            // Centres are whole pixels, so two pixels of slack, horizontal and vertical added
            // together, allow for rounding.
            centred = (box->frameGeometry().center() - screenCentre).manhattanLength() <= 2;
            QTest::keyClick(box, Qt::Key_Escape);
        });
        if (error) {
            dialogs.MessageDlgError(message.toStdString());
        } else {
            dialogs.ShowException(caption.toStdString(), message.toStdString());
        }
        QCOMPARE(seenCaption, caption);
        QCOMPARE(seenText, message);
        QCOMPARE(seenIcon, QMessageBox::Critical);
        QCOMPARE(buttons.size(), size_t{1});
        QVERIFY(okIsDefaultAndEscape);
        QVERIFY(centred);
    }
};

// Supplies main(), which creates the QApplication before the test object, so the dialogs member is
// built with an application in place.
QTEST_MAIN(TestQtDialogs)
#include "tst_qtdialogs.moc"
