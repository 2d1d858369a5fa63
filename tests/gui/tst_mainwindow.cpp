// The main window: its layout, creation values and Defaults, how renders start (menu, F9,
// Enter at its release) and end (errors, failures, Save), saving, the colour buttons, and the
// ways it closes.
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>
#include <string>
#include <vector>

#include "bitmap_checks.h"
#include "forms/spin_edit.h"
#include "program_fixture.h"
#include "render/engine/read_inputs.h"
#include "render/engine/render.h"
#include "render/pictures/bmp_writer.h"
#include "windows_render.h"

namespace {

using test_support::OnlyColour;

// The image the render core makes from the default fields as a render reads them, as a file;
// empty when the reading or the render fails, which no window image matches.
std::vector<std::uint8_t> DefaultImageFile() {
    // Goes from the field texts straight to a finished file without the window, so a match with
    // the window's bitmap or a saved file checks the whole path from controls to image.
    return test_support::CompletedRenderFile(test_support::InitialFieldTexts());
}

// The qualified call picks the test_support function. This overload only turns the Qt path into
// the file system's own encoding first.
std::vector<std::uint8_t> FileBytes(const QString& path) {
    return test_support::FileBytes(QFile::encodeName(path).toStdString());
}

// The name of the control that has the focus; a radio item answers for its group.
QString FocusName() {
    // Qt returns null when no widget of the application has the focus. The empty name then
    // returned matches no entry of a tab order, so a lost focus shows up as a failed comparison
    // and not as a crash.
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) {
        return {};
    }
    // The focus sits on a single item inside the group, so the parent supplies the name: focus on
    // any of the three items of planeradio reads as "planeradio".
    if (qobject_cast<QRadioButton*>(focus) != nullptr) {
        return focus->parentWidget()->objectName();
    }
    return focus->objectName();
}

// What the unreadable Offset left reports. Comparing with it shows that a counted error came from
// that field and not from some other failure.
const QString kLeftError = QStringLiteral("'x' is not a valid integer value");

}  // namespace

// QtTest runs init and cleanup around each test function and again around each data row, so every
// case starts from a newly started program. The cases act on the global windows through actions,
// keys and clicks, then read the outcome from the controls, from RenderBitmap and Working, and
// from what the scripted dialogs recorded.
class TestMainWindow : public QObject {
    Q_OBJECT
  private:
    // Holds the running application, the scripted dialogs that answer and record in place of real
    // ones, and the count of beeps. The global windows are usable between its start and Stop.
    ProgramFixture program;

    // With Offset left unreadable every render reports exactly one error: a render counter.
    void CountRendersByErrors() { frmMain->Editleft->setText(QStringLiteral("x")); }
    // Means something only after CountRendersByErrors, because a render that succeeds adds no
    // error and is not counted.
    int Renders() const { return static_cast<int>(program.dialogs->errors.size()); }
    // The name must be the exact object name of a TEdit. findChild gives null for anything else,
    // and the callers use the result without a check.
    forms::TEdit* Field(const QString& name) const {
        return frmMain->findChild<forms::TEdit*>(name);
    }

  private slots:
    // Leaves the main window created with its default values and the focus in Edita, which is
    // where the tab order and the key tests begin.
    void init() { program.StartAtMainWindow(); }
    void cleanup() { program.Stop(); }

    void window_settings() {
        QCOMPARE(frmMain->windowTitle(), QStringLiteral("Quivvel"));
        QCOMPARE(frmMain->pos(), QPoint(245, 118));
        QCOMPARE(frmMain->ClientWidth(), 218);
        QCOMPARE(frmMain->ClientHeight(), 288);
        // The client area starts right under the menu bar, so the 288 pixels of client height do
        // not include the menu.
        QCOMPARE(frmMain->Client()->y(), frmMain->menuBar()->height());
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(frmMain->minimumSize(), frmMain->maximumSize());
        QVERIFY(frmMain->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(frmMain->windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(frmMain->font().pixelSize(), 11);
        QVERIFY(!frmMain->windowIcon().isNull());
    }

    // Rectangles are relative to the client area of the window, for the fields inside the
    // Parameters box as well. Edita at (48, 24) therefore lies inside GroupBox1, which spans x 8
    // to 128 and y 8 to 124.
    void controls_layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("GroupBox1") << "GroupBox1"
                                   << "" << QRect(8, 8, 121, 117) << "Parameters";
        QTest::newRow("Edita") << "Edita"
                               << "" << QRect(48, 24, 73, 21) << "";
        QTest::newRow("Editb") << "Editb"
                               << "" << QRect(48, 48, 73, 21) << "";
        QTest::newRow("Editc") << "Editc"
                               << "" << QRect(48, 72, 73, 21) << "";
        QTest::newRow("EditN") << "EditN"
                               << "" << QRect(48, 96, 73, 21) << "";
        QTest::newRow("Editleft") << "Editleft"
                                  << "" << QRect(64, 136, 65, 21) << "";
        QTest::newRow("Edittop") << "Edittop"
                                 << "" << QRect(64, 176, 65, 21) << "";
        QTest::newRow("EditScale") << "EditScale"
                                   << "" << QRect(64, 216, 65, 21) << "";
        QTest::newRow("SpinEdit1") << "SpinEdit1"
                                   << "" << QRect(64, 256, 41, 22) << "";
        QTest::newRow("planeradio") << "planeradio"
                                    << "" << QRect(144, 8, 57, 97) << "Plane";
        QTest::newRow("typeradio") << "typeradio"
                                   << "" << QRect(144, 112, 57, 65) << "Type";
        QTest::newRow("Button5") << "Button5"
                                 << "" << QRect(136, 192, 75, 25) << "Background";
        QTest::newRow("ShapeBG") << "ShapeBG"
                                 << "" << QRect(136, 216, 75, 17) << "";
        QTest::newRow("Button4") << "Button4"
                                 << "" << QRect(136, 240, 75, 25) << "Foreground";
        QTest::newRow("ShapeFG") << "ShapeFG"
                                 << "" << QRect(136, 264, 75, 17) << "";
    }
    void controls_layout() {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        auto* control = frmMain->findChild<QWidget*>(name);
        QVERIFY(control != nullptr);
        // The fields drawn inside GroupBox1 are its siblings and not its children. Making them
        // children would shift them by the position of the box, as child coordinates count from
        // the parent.
        QCOMPARE(control->parentWidget(), frmMain->Client());
        QCOMPARE(control->geometry(), geometry);
        // Captions are compared for group boxes and push buttons. Edits, the spin box and the
        // colour swatches have none, and their rows leave the column empty.
        if (auto* group = qobject_cast<QGroupBox*>(control)) {
            QCOMPARE(group->title(), caption);
        } else if (auto* button = qobject_cast<QPushButton*>(control)) {
            QCOMPARE(button->text(), caption);
        }
        Q_UNUSED(parent);
    }

    // Positions are relative to the label's own parent, unlike those in controls_layout_data.
    // Label8 at (24, 20) in GroupBox1, itself at (8, 8), is at (32, 28) in the client area; with a
    // width of 9 it ends at 41, short of Edita at 48.
    void labels_layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("beside");
        QTest::newRow("Label8") << "Label8"
                                << "GroupBox1"
                                << "a:" << QPoint(24, 20) << 9 << "Edita";
        QTest::newRow("Label9") << "Label9"
                                << "GroupBox1"
                                << "b:" << QPoint(24, 44) << 9 << "Editb";
        QTest::newRow("Label10") << "Label10"
                                 << "GroupBox1"
                                 << "c:" << QPoint(24, 68) << 9 << "Editc";
        QTest::newRow("Label11") << "Label11"
                                 << "GroupBox1"
                                 << "Count:" << QPoint(4, 92) << 31 << "EditN";
        QTest::newRow("Label6") << "Label6"
                                << ""
                                << "Offset left:" << QPoint(8, 140) << 48 << "Editleft";
        QTest::newRow("Label7") << "Label7"
                                << ""
                                << "Offset top:" << QPoint(8, 180) << 49 << "Edittop";
        QTest::newRow("Label5") << "Label5"
                                << ""
                                << "Scaling:" << QPoint(20, 218) << 38 << "EditScale";
        QTest::newRow("Label1") << "Label1"
                                << ""
                                << "Thickness:" << QPoint(8, 260) << 52 << "SpinEdit1";
    }
    void labels_layout() {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QString, caption);
        QFETCH(QPoint, at);
        QFETCH(int, width);
        QFETCH(QString, beside);
        auto* label = frmMain->findChild<QLabel*>(name);
        QVERIFY(label != nullptr);
        QCOMPARE(label->text(), caption);
        // An empty parent in the table stands for the client area, whose object name is empty; the
        // labels of the Parameters box name GroupBox1.
        QCOMPARE(label->parentWidget()->objectName(), parent);
        QCOMPARE(label->pos(), at);
        QCOMPARE(label->height(), 13);
        // Labels size themselves to their text; in our font within a few pixels of the layout,
        // and never reaching into the field beside them.
        QVERIFY2(std::abs(label->width() - width) <= 3,
                 qPrintable(QString::number(label->width())));
        // Maps the right edge into client coordinates, because a label in GroupBox1 and the field
        // beside it have different parents and their x values cannot be compared directly.
        const QPoint right = label->mapTo(frmMain->Client(), QPoint(label->width(), 0));
        QVERIFY(right.x() <= frmMain->findChild<QWidget*>(beside)->x());
        // With plain text a caption is shown letter for letter; Qt's automatic format could take
        // some texts for markup.
        QVERIFY(label->textFormat() == Qt::PlainText);
    }

    // The order matters beyond the captions, since other code selects by index: 2 in planeradio is
    // "x-z" and 1 in typeradio is "Line".
    void radioGroups_items() {
        QCOMPARE(frmMain->planeradio->Count(), 3);
        QCOMPARE(frmMain->planeradio->Item(0)->text(), QStringLiteral("x-y"));
        QCOMPARE(frmMain->planeradio->Item(1)->text(), QStringLiteral("z-y"));
        QCOMPARE(frmMain->planeradio->Item(2)->text(), QStringLiteral("x-z"));
        QCOMPARE(frmMain->typeradio->Count(), 2);
        QCOMPARE(frmMain->typeradio->Item(0)->text(), QStringLiteral("Dots"));
        QCOMPARE(frmMain->typeradio->Item(1)->text(), QStringLiteral("Line"));
    }

    void menu_itemsShortcutsAndImages() {
        const QList<QAction*> bar = frmMain->MainMenu1->actions();
        QCOMPARE(bar.size(), 3);
        QCOMPARE(bar[0]->text(), QStringLiteral("&File"));
        QCOMPARE(bar[1]->text(), QStringLiteral("&Render"));
        QCOMPARE(bar[2], frmMain->About1);
        // In the window itself, also where a desktop offers a global menu.
        QVERIFY(!frmMain->MainMenu1->isNativeMenuBar());
        QCOMPARE(frmMain->About1->text(), QStringLiteral("&About..."));
        // About has no submenu: the entry in the bar is itself the action, while File and Render
        // open lists.
        QVERIFY(frmMain->About1->menu() == nullptr);

        // The parentheses around the list keep its commas from being read as separators between
        // the macro's arguments.
        QCOMPARE(frmMain->File1->actions(),
                 (QList<QAction*>{frmMain->Save1, frmMain->N1, frmMain->Exit1}));
        QCOMPARE(frmMain->Render1->actions(),
                 (QList<QAction*>{frmMain->RenderNow1, frmMain->RendertoFile1, frmMain->N2,
                                  frmMain->Defaults1}));
        QCOMPARE(frmMain->Save1->text(), QStringLiteral("&Save"));
        QCOMPARE(frmMain->Exit1->text(), QStringLiteral("E&xit"));
        QCOMPARE(frmMain->RenderNow1->text(), QStringLiteral("Render &Now"));
        QCOMPARE(frmMain->RendertoFile1->text(), QStringLiteral("Render &to File"));
        QCOMPARE(frmMain->Defaults1->text(), QStringLiteral("&Defaults"));
        QVERIFY(frmMain->N1->isSeparator() && frmMain->N2->isSeparator());
        QCOMPARE(frmMain->Save1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(frmMain->RenderNow1->shortcut(), QKeySequence(Qt::Key_F9));
        for (QAction* pictured : {frmMain->Save1, frmMain->RenderNow1, frmMain->RendertoFile1}) {
            QVERIFY(!pictured->icon().isNull());
        }
        for (QAction* plain : {frmMain->Exit1, frmMain->Defaults1, frmMain->About1}) {
            QVERIFY(plain->icon().isNull());
        }
    }

    // Walks the full circle once in each direction, so both a wrong neighbour and a missing wrap
    // at the ends are found.
    void tabOrder_forwardAndBack() {
        // The order is not the one on the screen: the plane group comes before the lower fields,
        // and Scaling before the two offsets above it.
        const QStringList order{"Edita",      "Editb",     "Editc",     "EditN",
                                "planeradio", "EditScale", "Editleft",  "Edittop",
                                "Button4",    "Button5",   "typeradio", "SpinEdit1"};
        QCOMPARE(FocusName(), QStringLiteral("Edita"));
        // Runs one step past the last entry. With 12 names, i = 12 gives index 0, so Tab from
        // SpinEdit1 must return to Edita.
        for (int i = 1; i <= order.size(); ++i) {
            // The focused widget is looked up anew at each step, as the previous Tab has moved the
            // focus and the next key must go where a user's key would.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(FocusName(), order[i % order.size()]);
        }
        // Starts with the focus on Edita, where the forward walk ended, so the first Backtab must
        // wrap to SpinEdit1 at index 11.
        for (int i = int(order.size()) - 1; i >= 0; --i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            QCOMPARE(FocusName(), order[i]);
        }
    }

    // A radio group counts as one stop: Tab enters at the checked item, here the third, and the
    // next Tab leaves the group without visiting the other two.
    void tabOrder_radioGroupIsEnteredAtItsCheckedItem() {
        frmMain->planeradio->SetItemIndex(2);
        frmMain->EditN->setFocus();
        QTest::keyClick(frmMain->EditN, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), frmMain->planeradio->Item(2));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(FocusName(), QStringLiteral("EditScale"));
    }

    // The value of c is 8/3 written with 15 significant digits. The two rows differ only in the
    // decimal separator, which the text in the field has to follow.
    void creation_values_data() {
        QTest::addColumn<char>("separator");
        QTest::addColumn<QString>("c");
        QTest::newRow("point") << '.' << "2.66666666666667";
        QTest::newRow("comma") << ',' << "2,66666666666667";
    }
    void creation_values() {
        QFETCH(char, separator);
        QFETCH(QString, c);
        // The window from init has already filled its fields, so the program is started again and
        // FormCreate is called by hand once the separator is set. Setting it afterwards would
        // leave the old text in Editc.
        program.Stop();
        program.Start();
        rtl::SetDecimalSeparator(separator);  // as the locale would have it at start-up
        frmMain->FormCreate();
        QCOMPARE(frmMain->Edita->text(), QStringLiteral("10"));
        QCOMPARE(frmMain->Editb->text(), QStringLiteral("28"));
        QCOMPARE(frmMain->Editc->text(), c);
        QCOMPARE(frmMain->EditN->text(), QStringLiteral("10000"));
        QCOMPARE(frmMain->EditScale->text(), QStringLiteral("1"));
        QCOMPARE(frmMain->Editleft->text(), QStringLiteral("0"));
        QCOMPARE(frmMain->Edittop->text(), QStringLiteral("0"));
        QCOMPARE(frmMain->SpinEdit1->text(), QStringLiteral("1"));
        QCOMPARE(frmMain->ShapeFG->BrushColour(), gfx::kWhite);
        QCOMPARE(frmMain->ShapeBG->BrushColour(), gfx::kBlack);
        QCOMPARE(frmMain->planeradio->ItemIndex(), 0);
        QCOMPARE(frmMain->typeradio->ItemIndex(), 0);
        QVERIFY(!frmMain->Save1->isEnabled());
        // The working count is in place from creation on, before any render has read the fields.
        QCOMPARE(Working.WorkingParams.Count, 10000);
    }

    // The Count field goes back to the working count, the one last rendered, and not to 10000.
    // Here 500 is rendered, 9 is then typed but not rendered, and Defaults brings back 500.
    void defaults_resetEverythingButKeepTheWorkingCount() {
        frmMain->EditN->setText(QStringLiteral("500"));
        frmMain->Edita->setText(QStringLiteral("12"));
        // The render is what moves the typed values into Working; without it the working count
        // would still be 10000 and the case would show nothing special about Count.
        frmMain->RenderNow1->trigger();
        QCOMPARE(Working.WorkingParams.a, 12.0);
        // Each control gets a value other than its default, so a control that Defaults leaves out
        // is noticed.
        for (forms::TEdit* field : {frmMain->Edita, frmMain->Editb, frmMain->Editc,
                                    frmMain->EditScale, frmMain->Editleft, frmMain->Edittop}) {
            field->setText(QStringLiteral("7"));
        }
        frmMain->EditN->setText(QStringLiteral("9"));
        frmMain->SpinEdit1->setText(QStringLiteral("4"));
        frmMain->ShapeFG->SetBrushColour(gfx::RGB(1, 2, 3));
        frmMain->ShapeBG->SetBrushColour(gfx::RGB(4, 5, 6));
        frmMain->planeradio->SetItemIndex(2);
        frmMain->typeradio->SetItemIndex(1);

        frmMain->Defaults1->trigger();
        QCOMPARE(frmMain->Edita->text(), QStringLiteral("10"));
        QCOMPARE(frmMain->Editb->text(), QStringLiteral("28"));
        QCOMPARE(frmMain->Editc->text(), QStringLiteral("2.66666666666667"));
        QCOMPARE(frmMain->EditN->text(), QStringLiteral("500"));
        QCOMPARE(frmMain->EditScale->text(), QStringLiteral("1"));
        QCOMPARE(frmMain->Editleft->text(), QStringLiteral("0"));
        QCOMPARE(frmMain->Edittop->text(), QStringLiteral("0"));
        QCOMPARE(frmMain->SpinEdit1->text(), QStringLiteral("1"));
        QCOMPARE(frmMain->ShapeFG->BrushColour(), gfx::kWhite);
        QCOMPARE(frmMain->ShapeBG->BrushColour(), gfx::kBlack);
        QCOMPARE(frmMain->planeradio->ItemIndex(), 0);
        QCOMPARE(frmMain->typeradio->ItemIndex(), 0);
        QCOMPARE(Working.WorkingParams.a, 12.0);  // no working value changes
    }

    void renderNow_showsTheViewWindowWithTheImage() {
        QVERIFY(!frmPaint->isVisible());
        frmMain->RenderNow1->trigger();
        QVERIFY(frmPaint->isVisible());
        QVERIFY(frmMain->Save1->isEnabled());
        QVERIFY(frmMain->cursor().shape() == Qt::ArrowCursor);
        // Compares complete files, so size, header and each pixel have to agree with the image
        // made without the window.
        QCOMPARE(render::EncodeBmp(*RenderBitmap), DefaultImageFile());
        QVERIFY(QTest::qWaitForWindowExposed(frmPaint));
        const QImage shown = frmPaint->Client()->grab().toImage();
        QCOMPARE(shown.size(), QSize(640, 480));
        // Two opposite corners, the centre, and (245, 114), the place of the dot at step 101 in
        // the default plane.
        for (const QPoint p :
             {QPoint(0, 0), QPoint(320, 240), QPoint(639, 479), QPoint(245, 114)}) {
            // The colour from Qt carries an opaque alpha in its top byte. The mask removes it, so
            // white, 0xFFFFFFFF, becomes the 0xFFFFFF held in the bitmap row. Rows are picked by
            // y, then indexed by x.
            QCOMPARE(shown.pixelColor(p).rgb() & 0xFFFFFF, RenderBitmap->Row(p.y())[p.x()]);
        }
    }

    void renderNow_usesTheControlsAsTheyAre() {
        frmMain->EditN->setText(QStringLiteral("102"));
        frmMain->ShapeFG->SetBrushColour(gfx::RGB(0xFF, 0, 0));
        frmMain->ShapeBG->SetBrushColour(gfx::RGB(0, 0, 0xFF));
        frmMain->RenderNow1->trigger();
        // Count 102 draws one dot, the point of step 101 at (245, 114) in "x-y".
        QCOMPARE(RenderBitmap->Pixel(245, 114), gfx::RGB(0xFF, 0, 0));
        QCOMPARE(RenderBitmap->Pixel(0, 0), gfx::RGB(0, 0, 0xFF));
        // Only the plane changes. The same dot keeps its row, 114, because y is vertical in both
        // "x-y" and "z-y", and moves from column 245 to 327 as z replaces x.
        frmMain->planeradio->SetItemIndex(1);
        frmMain->RenderNow1->trigger();
        QCOMPARE(RenderBitmap->Pixel(327, 114), gfx::RGB(0xFF, 0, 0));
    }

    // The message quotes the text exactly as typed, the trailing blank of "4 " and the empty text
    // included. Neither is trimmed or read as zero, and "1.5" is refused for Count rather than
    // rounded.
    void conversionError_reportedOnceAndBlankImageKept_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("a") << "Edita"
                           << "x"
                           << "'x' is not a valid floating point value";
        QTest::newRow("Count") << "EditN"
                               << "1.5"
                               << "'1.5' is not a valid integer value";
        QTest::newRow("Offset top, blank after") << "Edittop"
                                                 << "4 "
                                                 << "'4 ' is not a valid integer value";
        QTest::newRow("Scaling empty") << "EditScale"
                                       << ""
                                       << "'' is not a valid floating point value";
    }
    void conversionError_reportedOnceAndBlankImageKept() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Qt::CursorShape duringError = Qt::ArrowCursor;
        // The callback runs while the error box is open, the one moment at which the cursor of a
        // render in progress can be seen from here.
        program.dialogs->whileOpen = [&] { duringError = frmMain->cursor().shape(); };
        // An unusual colour, so the blank image can be told from one filled with the default
        // black.
        frmMain->ShapeBG->SetBrushColour(gfx::RGB(9, 8, 7));
        Field(field)->setText(text);
        frmMain->RenderNow1->trigger();
        QCOMPARE(program.dialogs->errors, std::vector<std::string>{message.toStdString()});
        // Conversion errors are reported by the render itself as plain errors. The exceptions list
        // is for failures that travel up to the application.
        QVERIFY(program.dialogs->exceptions.empty());
        QCOMPARE(duringError, Qt::WaitCursor);
        QVERIFY(frmMain->cursor().shape() == Qt::ArrowCursor);
        QVERIFY(RenderBitmap != nullptr);
        QVERIFY(OnlyColour(*RenderBitmap, gfx::RGB(9, 8, 7)));
        QVERIFY(!frmPaint->isVisible());
        // A render stopped by a conversion error still leaves an image, the blank one, so there is
        // something to save.
        QVERIFY(frmMain->Save1->isEnabled());
    }

    void failedStep_reportedByTheApplicationWithSaveEnabled() {
        // 1000 is a valid number and is read without complaint; it is the calculation that fails.
        // The report therefore comes as an exception under the application's title, and not as a
        // conversion error.
        frmMain->Edita->setText(QStringLiteral("1000"));
        frmMain->RenderNow1->trigger();
        QCOMPARE(program.dialogs->exceptions.size(), size_t{1});
        QCOMPARE(program.dialogs->exceptions[0].caption, std::string("Quivvel"));
        QCOMPARE(program.dialogs->exceptions[0].message,
                 std::string("Invalid floating point operation."));
        QVERIFY(program.dialogs->errors.empty());
        QVERIFY(frmMain->Save1->isEnabled());
        QVERIFY(!frmPaint->isVisible());
        QVERIFY(frmMain->cursor().shape() == Qt::ArrowCursor);
        QVERIFY(OnlyColour(*RenderBitmap, gfx::kBlack));
    }

    void overflowWhileReading_leavesSaveAsItWas() {
        // 1e400 is well formed but beyond the range of a double, which ends near 1.8e308. The
        // exception leaves the reading before a bitmap exists, so unlike after 'x' there is no
        // blank image and Save stays disabled.
        frmMain->Edita->setText(QStringLiteral("1e400"));
        frmMain->RenderNow1->trigger();
        QCOMPARE(program.dialogs->exceptions.at(0).message,
                 std::string("Floating point overflow."));
        QVERIFY(!frmMain->Save1->isEnabled());
        QVERIFY(RenderBitmap == nullptr);
        QVERIFY(frmMain->cursor().shape() == Qt::ArrowCursor);
    }

    // Any Enter counts, with or without Shift or Ctrl, from the main keys or the keypad. An empty
    // field name sends the key to the window itself.
    void enterRelease_rendersOnce_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        const int plain = Qt::NoModifier;
        for (const char* name :
             {"Edita", "Editb", "Editc", "EditN", "EditScale", "Editleft", "Edittop"}) {
            QTest::addRow("%s", name) << name << int(Qt::Key_Return) << plain;
        }
        QTest::newRow("keypad Enter") << "Edita" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Shift+Enter") << "Editb" << int(Qt::Key_Return) << int(Qt::ShiftModifier);
        QTest::newRow("Ctrl+Enter") << "Editc" << int(Qt::Key_Return) << int(Qt::ControlModifier);
        QTest::newRow("window itself") << "" << int(Qt::Key_Return) << plain;
    }
    void enterRelease_rendersOnce() {
        QFETCH(QString, field);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        CountRendersByErrors();
        QWidget* target = frmMain;
        if (field.isEmpty()) {
            // Takes the focus out of the field it starts in, so the window receives the key with
            // no control in between.
            QApplication::focusWidget()->clearFocus();
        } else {
            target = Field(field);
            target->setFocus();
        }
        const auto shift = Qt::KeyboardModifiers(modifiers);
        QTest::keyPress(target, Qt::Key(key), shift);
        // A held key arrives as pairs of release and press marked as automatic repeats, which is
        // what the last argument says. Rendering at such a release would start one render after
        // another for as long as Enter is down.
        QKeyEvent repeat(QEvent::KeyRelease, key, shift, QStringLiteral("\r"), true);
        QApplication::sendEvent(target, &repeat);
        QKeyEvent again(QEvent::KeyPress, key, shift, QStringLiteral("\r"), true);
        QApplication::sendEvent(target, &again);
        QCOMPARE(Renders(), 0);  // held down: nothing yet
        // The release without the repeat mark is the one that renders, and it does so once,
        // however many repeats came before.
        QTest::keyRelease(target, Qt::Key(key), shift);
        QCOMPARE(Renders(), 1);
        QCOMPARE(QString::fromStdString(program.dialogs->errors[0]), kLeftError);
    }

    // The fields are left readable here, so the key has to lead to a complete render and not
    // merely to an attempt that stops at an error.
    void enterRelease_startsAShownRender() {
        QTest::keyClick(frmMain->Edita, Qt::Key_Return);
        QVERIFY(frmPaint->isVisible());
        QVERIFY(RenderBitmap != nullptr);
    }

    // The spin box keeps Enter to itself, so the release that renders from the other fields has no
    // such effect here. F9 does work from it.
    void enter_inTheSpinBoxBeepsAndRendersNothing() {
        CountRendersByErrors();
        frmMain->SpinEdit1->setFocus();
        QTest::keyClick(frmMain->SpinEdit1, Qt::Key_Return);
        QCOMPARE(program.beeps, 1);
        QCOMPARE(Renders(), 0);
    }

    void enter_onAColourButtonOpensTheDialogAndRendersNothing() {
        CountRendersByErrors();
        frmMain->Button5->setFocus();
        // Press and release are sent apart because the dialog opens at the press. The release then
        // arrives at the button, and must not be taken for the Enter release that starts a render.
        QTest::keyPress(frmMain->Button5, Qt::Key_Return);
        QCOMPARE(program.dialogs->colourRequests, std::vector<gfx::Colour>{gfx::kBlack});
        QTest::keyRelease(frmMain->Button5, Qt::Key_Return);
        QCOMPARE(Renders(), 0);
    }

    void enter_inARadioGroupDoesNothing() {
        CountRendersByErrors();
        frmMain->planeradio->Item(0)->setFocus();
        QTest::keyClick(frmMain->planeradio->Item(0), Qt::Key_Return);
        QCOMPARE(Renders(), 0);
        QCOMPARE(frmMain->planeradio->ItemIndex(), 0);
    }

    void f9_rendersWhileTheMainWindowIsActive() {
        CountRendersByErrors();
        QTest::keyClick(frmMain->Edita, Qt::Key_F9);
        QCOMPARE(Renders(), 1);
        QTest::keyClick(frmMain->Edita, Qt::Key_F9, Qt::ShiftModifier);  // exact match only
        QCOMPARE(Renders(), 1);
    }

    // F9 and Enter belong to the main window. With the view active, neither may reach it.
    void f9_doesNothingInTheViewWindow() {
        frmMain->RenderNow1->trigger();
        QVERIFY(QTest::qWaitForWindowActive(frmPaint));
        // Offset left is made unreadable only after the first render, since a conversion error
        // would have kept the view window from appearing.
        CountRendersByErrors();
        QTest::keyClick(frmPaint, Qt::Key_F9);
        QTest::keyClick(frmPaint, Qt::Key_Return);
        QCOMPARE(Renders(), 0);
    }

    // A typed value is used at once but is brought into range only when the focus leaves the box
    // by Tab: 9 is what Settings returns and what F9 renders with, and it becomes 6 on leaving.
    void spinBoxValue_typedAndRenderedBeforeLeaving() {
        frmMain->typeradio->SetItemIndex(1);
        frmMain->SpinEdit1->setFocus();
        // Selecting the text first lets the typed 9 replace the initial 1 instead of being added
        // to it.
        frmMain->SpinEdit1->selectAll();
        QTest::keyClicks(frmMain->SpinEdit1, QStringLiteral("9"));
        QCOMPARE(frmMain->Settings().thickness, 9);
        QTest::keyClick(frmMain->SpinEdit1, Qt::Key_F9);
        QVERIFY(frmPaint->isVisible());
        QCOMPARE(frmMain->SpinEdit1->text(), QStringLiteral("9"));  // the view took the focus
        // The view has become the active window, so the main window is brought back before Tab is
        // sent; leaving the spin box has to happen inside its own window.
        frmMain->Show();
        QVERIFY(QTest::qWaitForWindowActive(frmMain));
        QTest::keyClick(frmMain->SpinEdit1, Qt::Key_Tab);
        QCOMPARE(frmMain->SpinEdit1->text(), QStringLiteral("6"));
    }

    // The first Ctrl+S must not even open the dialog. One stopped at a conversion error is enough
    // of a render to enable Save, so the second does open it.
    void save_disabledUntilTheFirstRender() {
        QTest::keyClick(frmMain->Edita, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(program.dialogs->saveRequests.empty());
        frmMain->Edita->setText(QStringLiteral("x"));
        frmMain->RenderNow1->trigger();  // stops at the conversion error
        QTest::keyClick(frmMain->Edita, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(program.dialogs->saveRequests.size(), size_t{1});
    }

    void renderToFile_writesTheImageAndRemembersTheName() {
        QTemporaryDir folder;
        const QString name = folder.filePath(QStringLiteral("picture"));
        // The scripted answer has no extension. The file is written with .bmp added, while the
        // dialog goes on remembering the name as it was given.
        program.dialogs->saveAnswers = {name.toStdString()};
        frmMain->RendertoFile1->trigger();
        QCOMPARE(program.dialogs->saveRequests.size(), size_t{1});
        QCOMPARE(program.dialogs->saveRequests[0].fileName, std::string());
        // The filter index is 0 until a dialog has been confirmed and 1 from then on, which the
        // second request below passes along.
        QCOMPARE(program.dialogs->saveRequests[0].filterIndex, 0);
        QCOMPARE(program.dialogs->saveRequests[0].filter, std::string("Windows Bitmap|*.bmp"));
        QCOMPARE(FileBytes(name + QStringLiteral(".bmp")), DefaultImageFile());
        QVERIFY(!frmPaint->isVisible());
        QVERIFY(frmMain->Save1->isEnabled());
        QCOMPARE(QString::fromStdString(frmMain->SaveDialog.FileName), name);
        QCOMPARE(frmMain->SaveDialog.FilterIndex, 1);

        // Save offers the remembered name again and replaces the file without a question.
        QVERIFY(QFile::remove(name + QStringLiteral(".bmp")));
        program.dialogs->saveAnswers = {name.toStdString()};
        QTest::keyClick(frmMain->Edita, Qt::Key_S, Qt::ControlModifier);
        // at() is used because the number of requests is not checked first: a missing second
        // request throws instead of reading past the end.
        QCOMPARE(program.dialogs->saveRequests.at(1).fileName, name.toStdString());
        QCOMPARE(program.dialogs->saveRequests.at(1).filterIndex, 1);
        QCOMPARE(FileBytes(name + QStringLiteral(".bmp")), DefaultImageFile());
    }

    // A cancelled Save after a confirmed one: the file keeps the image saved first, and the
    // dialog keeps the name and type it had.
    void save_cancelKeepsTheFileAndTheConfirmedName() {
        QTemporaryDir folder;
        const QString name = folder.filePath(QStringLiteral("picture"));
        program.dialogs->saveAnswers = {name.toStdString()};
        frmMain->RendertoFile1->trigger();
        QCOMPARE(FileBytes(name + QStringLiteral(".bmp")), DefaultImageFile());

        // With the same picture, a file wrongly overwritten after the cancel would be identical to
        // the old one and go unnoticed.
        frmMain->EditN->setText(QStringLiteral("500"));  // a different picture to write
        frmMain->RenderNow1->trigger();
        QVERIFY(render::EncodeBmp(*RenderBitmap) != DefaultImageFile());
        // An empty optional is the script's way of cancelling the dialog.
        program.dialogs->saveAnswers = {std::nullopt};
        frmMain->Save1->trigger();
        QCOMPARE(program.dialogs->saveRequests.size(), size_t{2});
        QCOMPARE(program.dialogs->saveRequests[1].fileName, name.toStdString());
        QCOMPARE(program.dialogs->saveRequests[1].filterIndex, 1);
        QCOMPARE(QString::fromStdString(frmMain->SaveDialog.FileName), name);
        QCOMPARE(frmMain->SaveDialog.FilterIndex, 1);
        // Rules out a file written under another name, which comparing the old file alone would
        // not show.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"picture.bmp"});
        QCOMPARE(FileBytes(name + QStringLiteral(".bmp")), DefaultImageFile());
    }

    // Cancelling drops the file but not the image. Save later writes that same image without
    // another render.
    void renderToFile_cancelWritesNothingAndSaveWritesLater() {
        QTemporaryDir folder;
        frmMain->RendertoFile1->trigger();  // no answer: cancelled
        QVERIFY(QDir(folder.path()).isEmpty());
        QVERIFY(frmMain->Save1->isEnabled());
        QVERIFY(frmMain->SaveDialog.FileName.empty());
        const QString name = folder.filePath(QStringLiteral("later.bmp"));
        program.dialogs->saveAnswers = {name.toStdString()};
        frmMain->Save1->trigger();
        QCOMPARE(FileBytes(name), DefaultImageFile());
        // A name that already ends in .bmp is used as it is, with no second extension.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{"later.bmp"});
    }

    void renderToFile_saveFailureReportedAfterTheRenderEnds() {
        QTemporaryDir folder;
        // The folder "missing" does not exist, so creating the file fails after the dialog has
        // been confirmed.
        const std::string name = folder.filePath(QStringLiteral("missing/picture")).toStdString();
        program.dialogs->saveAnswers = {name};
        bool cursorBackAtReport = false;
        bool saveEnabledAtReport = false;
        program.dialogs->whileOpen = [&] {
            // Samples are taken only once an exception is on record. A call of the callback before
            // that leaves both flags false, so they describe the moment of the failure report.
            if (!program.dialogs->exceptions.empty()) {
                cursorBackAtReport = frmMain->cursor().shape() == Qt::ArrowCursor;
                saveEnabledAtReport = frmMain->Save1->isEnabled();
            }
        };
        frmMain->RendertoFile1->trigger();
        QCOMPARE(program.dialogs->exceptions.size(), size_t{1});
        QCOMPARE(program.dialogs->exceptions[0].message, "Cannot create file " + name + ".bmp.");
        QVERIFY(cursorBackAtReport);
        QVERIFY(saveEnabledAtReport);
        // The dialog keeps the name as confirmed, not the one the write tried.
        QCOMPARE(frmMain->SaveDialog.FileName, name);
        QCOMPARE(frmMain->SaveDialog.FilterIndex, 1);
    }

    void colourButtons_openWithTheSwatchColourAndKeepItOnCancel() {
        // Answers are used in order: the first click gets a colour, the second is cancelled. The
        // foreground swatch must change and the background swatch must stay black.
        program.dialogs->colourAnswers = {gfx::RGB(0x12, 0x34, 0x56), std::nullopt};
        QTest::mouseClick(frmMain->Button4, Qt::LeftButton);
        QCOMPARE(frmMain->ShapeFG->BrushColour(), gfx::RGB(0x12, 0x34, 0x56));
        QTest::mouseClick(frmMain->Button5, Qt::LeftButton);
        QCOMPARE(frmMain->ShapeBG->BrushColour(), gfx::kBlack);
        // The recorded colours are those the dialogs opened with, so the first is the white from
        // before the change.
        QCOMPARE(program.dialogs->colourRequests,
                 (std::vector<gfx::Colour>{gfx::kWhite, gfx::kBlack}));
    }

    void disabled_takesNoKeysMenuOrClose() {
        CountRendersByErrors();
        // One render beforehand enables Save, although it stops at the error. Otherwise Ctrl+S
        // would be ignored below for that reason, and not because the window is disabled.
        frmMain->RenderNow1->trigger();
        QCOMPARE(Renders(), 1);
        frmMain->Show();
        QVERIFY(QTest::qWaitForWindowActive(frmMain));
        frmMain->SetEnabled(false);
        QTest::keyClick(frmMain->Edita, Qt::Key_F9);
        QTest::keyClick(frmMain->Edita, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(frmMain->Edita, Qt::Key_Return);
        // Alt+R would open the Render menu, which is why that menu is checked to be hidden
        // afterwards.
        QTest::keyClick(frmMain->Edita, Qt::Key_R, Qt::AltModifier);
        QTest::mouseClick(frmMain->Button4, Qt::LeftButton);
        // A disabled window also refuses to close: it stays visible and the application keeps
        // running.
        frmMain->close();
        QCOMPARE(Renders(), 1);
        QVERIFY(program.dialogs->saveRequests.empty());
        QVERIFY(program.dialogs->colourRequests.empty());
        QVERIFY(frmMain->Render1->isHidden());
        QVERIFY(frmMain->isVisible());
        QVERIFY(!program.app->Terminated());
    }

    void closing_data() {
        QTest::addColumn<bool>("exit");
        QTest::newRow("close box") << false;
        QTest::newRow("Exit") << true;
    }
    // The view is opened first to show that closing the main window, by either way, also hides the
    // view and ends the application.
    void closing() {
        QFETCH(bool, exit);
        frmMain->RenderNow1->trigger();
        QVERIFY(frmPaint->isVisible());
        if (exit) {
            frmMain->Exit1->trigger();
        } else {
            frmMain->close();
        }
        QVERIFY(program.app->Terminated());
        QVERIFY(!frmPaint->isVisible());
        QVERIFY(!frmMain->isVisible());
        QVERIFY(frmSplash != nullptr);  // nothing destroyed before the loop ends
    }
};

// Supplies main with a QApplication, which widgets need. The moc output is included after it
// because a class with Q_OBJECT defined in a .cpp file needs its generated code in the same
// translation unit.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
