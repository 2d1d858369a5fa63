// The spin box: what typing accepts, stepping and its range, the unclamped value, clamping on
// leaving the box, and the arrow buttons with their repeat.
#include <QClipboard>
#include <QLineEdit>
#include <QtTest>
#include <memory>

#include "forms/beep.h"
#include "forms/spin_button.h"
#include "forms/spin_edit.h"
#include "rtl/conversions.h"

using forms::SpinButton;
using forms::TSpinEdit;

// Every test and data row gets a fresh window, holding a spin box with the range 1 to 6 and a line
// edit that gives the focus somewhere else to go. Tests send keys and mouse events, or set the
// text directly to get past the typing filter, then compare the text, the value or the number of
// beeps. Beeps reach the test through a hook that counts them in a member. Tests that depend on
// focus call Show first, because a widget really has the focus only in an active window.
class TestSpinEdit : public QObject {
    Q_OBJECT
  private:
    std::unique_ptr<QWidget> window;
    TSpinEdit* spin = nullptr;
    QLineEdit* other = nullptr;
    int beeps = 0;

    void Show() {
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    QPoint Centre(SpinButton::Arrow arrow) const {
        return spin->Button()->ArrowRect(arrow).center();
    }

  private slots:
    void init() {
        // This setting lies outside the test object and typing() changes it, so it is put back for
        // each test.
        rtl::SetDecimalSeparator('.');
        beeps = 0;
        forms::SetBeepHook([this] { ++beeps; });
        window = std::make_unique<QWidget>();
        window->resize(200, 100);
        spin = new TSpinEdit(window.get());
        spin->setGeometry(64, 56, 41, 22);
        spin->SetRange(1, 6);
        spin->SetValue(1);
        other = new QLineEdit(window.get());
        other->setGeometry(8, 8, 73, 21);
        // Tab leads from the line edit to the spin box, and from there round to the line edit
        // again; the tests use both ways.
        QWidget::setTabOrder(other, spin);
    }
    // Deleting the window deletes spin and other too, as its children, so both pointers are stale
    // until the next init. The hook goes last, so a beep during the teardown would still find it
    // in place.
    void cleanup() {
        window.reset();
        forms::SetBeepHook({});
    }

    // typed is sent key by key; text is what must remain, and refused counts the dropped keys, one
    // beep each. The filter judges single characters, not the number they form: plus and minus may
    // stand side by side, and 2.5 passes although it is no integer.
    void typing_data() {
        QTest::addColumn<char>("separator");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("refused");
        QTest::newRow("digits and signs") << '.' << "+-0123456789"
                                          << "+-0123456789" << 0;
        QTest::newRow("letters refused") << '.' << "1a2Z"
                                         << "12" << 2;
        QTest::newRow("the separator") << '.' << "2.5"
                                       << "2.5" << 0;
        QTest::newRow("another separator refused") << ',' << "2.5"
                                                   << "25" << 1;
        QTest::newRow("comma as the separator") << ',' << "2,5"
                                                << "2,5" << 0;
        QTest::newRow("blank and symbols refused") << '.' << " 3$e"
                                                   << "3" << 3;
    }
    void typing() {
        QFETCH(char, separator);
        QFETCH(QString, typed);
        QFETCH(QString, text);
        QFETCH(int, refused);
        rtl::SetDecimalSeparator(separator);
        Show();
        spin->setFocus();
        spin->clear();
        QTest::keyClicks(spin, typed);
        QCOMPARE(spin->text(), text);
        QCOMPARE(beeps, refused);
    }

    void typing_controlCharactersAndEditingKeys() {
        Show();
        spin->setFocus();
        spin->setText(QStringLiteral("123"));
        // From the end of 123, Backspace leaves 12; Home and Delete then remove the 1, leaving 2.
        spin->end(false);
        QTest::keyClick(spin, Qt::Key_Backspace);
        QTest::keyClick(spin, Qt::Key_Home);
        QTest::keyClick(spin, Qt::Key_Delete);
        QCOMPARE(spin->text(), QStringLiteral("2"));
        QCOMPARE(beeps, 0);
    }

    void enter_isRefusedWithABeep_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }
    void enter_isRefusedWithABeep() {
        QFETCH(int, key);
        Show();
        spin->setFocus();
        // Built by hand rather than with keyClick, so that the event is still here afterwards to
        // show whether it was accepted.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(spin, &press);
        QVERIFY(press.isAccepted());  // the window does not get it
        QCOMPARE(beeps, 1);
        QCOMPARE(spin->text(), QStringLiteral("1"));
    }

    // Pasting does not pass through the per-character filter, so letters get in without a beep;
    // Value() cannot read them and gives 1.
    void pastedText_isNotFiltered() {
        Show();
        spin->setFocus();
        QApplication::clipboard()->setText(QStringLiteral("ab"));
        spin->selectAll();
        QTest::keyClick(spin, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(spin->text(), QStringLiteral("ab"));
        QCOMPARE(beeps, 0);
        QCOMPARE(spin->Value(), 1);
    }

    // A step reads the text as an integer, with unreadable text counting as 1, moves by one, and
    // only then holds the result to the range. So 9 and Down gives 8, held to 6, not 5; 2.5 and
    // Down gives 0, held to 1.
    void arrowKeys_stepAndHoldToTheRange_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("after");
        const int up = Qt::Key_Up;
        const int down = Qt::Key_Down;
        QTest::newRow("up") << "1" << up << "2";
        QTest::newRow("down") << "3" << down << "2";
        QTest::newRow("up from 6 stays") << "6" << up << "6";
        QTest::newRow("down from 1 stays") << "1" << down << "1";
        QTest::newRow("up from 9 held to 6") << "9" << up << "6";
        QTest::newRow("down from 9 held to 6") << "9" << down << "6";
        QTest::newRow("down from -5 held to 1") << "-5" << down << "1";
        QTest::newRow("empty reads as 1") << "" << up << "2";
        QTest::newRow("not an integer reads as 1") << "2.5" << down << "1";
        // 2147483647 plus 1 wraps to -2147483648, which is below the range and so becomes 1; the
        // next row wraps the other way and ends at 6.
        QTest::newRow("largest integer wraps, then held") << "2147483647" << up << "1";
        QTest::newRow("smallest integer wraps, then held") << "-2147483648" << down << "6";
    }
    void arrowKeys_stepAndHoldToTheRange() {
        QFETCH(QString, before);
        QFETCH(int, key);
        QFETCH(QString, after);
        Show();
        spin->setFocus();
        spin->setText(before);
        QTest::keyClick(spin, Qt::Key(key));
        QCOMPARE(spin->text(), after);
        QCOMPARE(beeps, 0);
    }

    void value_isTheTextUnclamped_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("in range") << "3" << 3;
        QTest::newRow("above") << "9" << 9;
        QTest::newRow("below") << "-3" << -3;
        // The dollar sign marks hexadecimal, so $A is 10. Typing would refuse both characters, but
        // setText bypasses that filter.
        QTest::newRow("hexadecimal") << "$A" << 10;
        QTest::newRow("leading blank") << " 4" << 4;
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("lone sign") << "-" << 1;
        QTest::newRow("trailing blank") << "4 " << 1;
        QTest::newRow("decimal") << "2.5" << 1;
        // One more than the largest signed 32-bit integer, so it counts as unreadable instead of
        // being cut down to fit.
        QTest::newRow("too large for 32 bits") << "2147483648" << 1;
        QTest::newRow("letters") << "ab" << 1;
    }
    void value_isTheTextUnclamped() {
        QFETCH(QString, text);
        QFETCH(int, value);
        spin->setText(text);
        QCOMPARE(spin->Value(), value);
    }

    // Leaving corrects only text that reads as an integer: 9 becomes 6, while 0 and -7 become 1.
    // Other text stays, so the box can go on showing 2.5 while Value() gives 1.
    void leavingTheBox_clampsIntegersOnly_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("left");
        QTest::newRow("above the range") << "9"
                                         << "6";
        QTest::newRow("zero") << "0"
                              << "1";
        QTest::newRow("negative") << "-7"
                                  << "1";
        QTest::newRow("in range") << "4"
                                  << "4";
        QTest::newRow("empty stays empty") << ""
                                           << "";
        QTest::newRow("decimal stays") << "2.5"
                                       << "2.5";
        QTest::newRow("lone sign stays") << "+"
                                         << "+";
    }
    void leavingTheBox_clampsIntegersOnly() {
        QFETCH(QString, typed);
        QFETCH(QString, left);
        Show();
        spin->setFocus();
        spin->setText(typed);
        QTest::keyClick(spin, Qt::Key_Tab);
        QVERIFY(other->hasFocus());
        QCOMPARE(spin->text(), left);
    }

    // The focus also goes when another window becomes active, but that must not clamp: the 9,
    // which Tab would turn into 6, has to survive.
    void switchingWindows_isNotLeavingTheBox() {
        Show();
        spin->setFocus();
        spin->setText(QStringLiteral("9"));
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        QCOMPARE(spin->text(), QStringLiteral("9"));
        QCOMPARE(spin->Value(), 9);
    }

    void enteringFromTheKeyboard_selectsAll() {
        Show();
        other->setFocus();
        spin->setText(QStringLiteral("5"));
        QTest::keyClick(other, Qt::Key_Tab);
        QVERIFY(spin->hasFocus());
        QCOMPARE(spin->selectedText(), QStringLiteral("5"));
    }

    // The step belongs to the release, and needs the pointer still over the arrow; moving off
    // before letting go cancels it.
    void arrowButtons_stepOnReleaseOverTheArrow_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("releaseOver");
        QTest::addColumn<QString>("after");
        QTest::newRow("up") << "3" << true << true << "4";
        QTest::newRow("down") << "3" << false << true << "2";
        QTest::newRow("up at 6") << "6" << true << true << "6";
        QTest::newRow("released elsewhere") << "3" << true << false << "3";
    }
    void arrowButtons_stepOnReleaseOverTheArrow() {
        QFETCH(QString, before);
        QFETCH(bool, up);
        QFETCH(bool, releaseOver);
        QFETCH(QString, after);
        Show();
        spin->setText(before);
        SpinButton* button = spin->Button();
        const QPoint at = Centre(up ? SpinButton::Arrow::Up : SpinButton::Arrow::Down);
        QTest::mousePress(button, Qt::LeftButton, {}, at);
        QCOMPARE(spin->text(), before);  // nothing yet at the press
        const QPoint release = releaseOver ? at : QPoint(-20, -20);
        QTest::mouseRelease(button, Qt::LeftButton, {}, release);
        QCOMPARE(spin->text(), after);
    }

    void arrowButton_pressFocusesTheBox() {
        Show();
        other->setFocus();
        QTest::mousePress(spin->Button(), Qt::LeftButton, {}, Centre(SpinButton::Arrow::Down));
        QVERIFY(spin->hasFocus());
        QTest::mouseRelease(spin->Button(), Qt::LeftButton, {}, Centre(SpinButton::Arrow::Down));
    }

    // TimerExpired is called directly, so the steps need no waiting. The text runs 1, 2, 3, stays
    // at 3 with the pointer off the arrow, then goes to 4, and to 5 on release. That is below the
    // limit of 6, so clamping cannot hide an extra step.
    void arrowButton_heldRepeatsWhileThePointerStaysOnIt() {
        Show();
        spin->setText(QStringLiteral("1"));
        SpinButton* button = spin->Button();
        const QPoint on = Centre(SpinButton::Arrow::Up);
        QTest::mousePress(button, Qt::LeftButton, {}, on);
        QVERIFY(button->RepeatTimer().isActive());
        QCOMPARE(button->RepeatTimer().interval(), SpinButton::kInitialRepeatPause);

        button->TimerExpired();  // 400 ms after the press
        QCOMPARE(spin->text(), QStringLiteral("2"));
        QCOMPARE(button->RepeatTimer().interval(), SpinButton::kRepeatPause);
        button->TimerExpired();
        QCOMPARE(spin->text(), QStringLiteral("3"));

        QTest::mouseMove(button, QPoint(on.x(), button->height() + 10));
        button->TimerExpired();  // pointer off the arrow: no step
        QCOMPARE(spin->text(), QStringLiteral("3"));
        QTest::mouseMove(button, on);
        button->TimerExpired();
        QCOMPARE(spin->text(), QStringLiteral("4"));

        QTest::mouseRelease(button, Qt::LeftButton, {}, on);  // the release steps too
        QCOMPARE(spin->text(), QStringLiteral("5"));
        QVERIFY(!button->RepeatTimer().isActive());
    }

    void arrowButton_repeatsInRealTime() {
        Show();
        spin->setText(QStringLiteral("1"));
        SpinButton* button = spin->Button();
        QTest::mousePress(button, Qt::LeftButton, {}, Centre(SpinButton::Arrow::Up));
        // Runs the event loop while it polls, so the real timer can fire; going from 1 to 3 takes
        // two expiries.
        QTRY_COMPARE_WITH_TIMEOUT(spin->text(), QStringLiteral("3"), 2000);
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(-20, -20));
    }

    void arrowButtons_lieInsideTheRightEdge() {
        Show();
        const QRect buttons = spin->Button()->geometry();
        QVERIFY(spin->rect().contains(buttons));
        // QRect::right() is the last column inside the rectangle. In a box 41 wide the columns are
        // 0 to 40 and the buttons end at 38, leaving two columns free.
        QCOMPARE(buttons.right(), spin->width() - 3);
        QVERIFY(spin->textMargins().right() >= buttons.width());
        QVERIFY(spin->Button()->ArrowRect(SpinButton::Arrow::Up).bottom() <
                spin->Button()->ArrowRect(SpinButton::Arrow::Down).top());
    }
};

QTEST_MAIN(TestSpinEdit)
#include "tst_spinedit.moc"
