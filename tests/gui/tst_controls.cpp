// The smaller controls: radio groups (item index, layout, tab stop, arrow keys), the edit
// field's key-up, the button that Enter presses, and the colour swatch.
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>
#include <memory>
#include <vector>

#include "forms/button.h"
#include "forms/edit.h"
#include "forms/radio_group.h"
#include "forms/shape.h"
#include "forms/standard_font.h"

// Drives the small form controls with simulated keys, clicks and events, and compares what they
// report and paint with exact values. QtTest calls init before and cleanup after each test
// function and each of its data rows, so every case starts with a new 240 by 300 window in the
// standard font. The controls are children of that window: those made with new are deleted with
// it, while those on the stack are destroyed first, at the end of their test. Tests that depend on
// keyboard focus call Show first, because a widget has focus only in an active window.
class TestControls : public QObject {
    Q_OBJECT
  private:
    std::unique_ptr<QWidget> window;

    // QVERIFY returns from the function it stands in, so a failure here marks the test as failed
    // but the calling test still runs on.
    void Show() {
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }

  private slots:
    void init() {
        window = std::make_unique<QWidget>();
        window->setFont(forms::StandardFont());
        window->resize(240, 300);
    }
    // Deleting the window deletes its children too, which is why the tests keep raw pointers and
    // free nothing.
    void cleanup() { window.reset(); }

    void radioGroup_itemIndex() {
        forms::TRadioGroup group("Plane", {"x-y", "z-y", "x-z"}, window.get());
        QCOMPARE(group.ItemIndex(), -1);
        group.SetItemIndex(2);
        QCOMPARE(group.ItemIndex(), 2);
        QVERIFY(group.Item(2)->isChecked());
        group.SetItemIndex(0);
        QCOMPARE(group.ItemIndex(), 0);
        QVERIFY(!group.Item(2)->isChecked());
        // -1 stands for no item checked. Radio buttons that exclude each other normally keep one
        // checked, so clearing the choice is a case of its own.
        group.SetItemIndex(-1);
        QCOMPARE(group.ItemIndex(), -1);
        // The click goes to the button itself and not through SetItemIndex, so the index has to
        // follow the button's state.
        group.Item(1)->click();
        QCOMPARE(group.ItemIndex(), 1);
    }

    void radioGroup_itemsShareTheHeightBelowTheCaption_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("height");
        QTest::newRow("three in 97") << QStringList{"x-y", "z-y", "x-z"} << 97;
        QTest::newRow("two in 65") << QStringList{"Dots", "Line"} << 65;
    }
    // Recomputes the layout from the font's real height, as that differs between machines. With a
    // text height of 13, three items in 97 have 97 - 13 - 5 = 79 pixels, so 26 each with 1 left
    // over, and lie at 14, 40 and 66.
    void radioGroup_itemsShareTheHeightBelowTheCaption() {
        QFETCH(QStringList, items);
        QFETCH(int, height);
        forms::TRadioGroup group("Group", items, window.get());
        group.setGeometry(144, 8, 57, height);
        Show();
        const int text = QFontMetrics(group.font()).height();
        const int room = height - text - 5;
        const int each = room / int(items.size());
        // Pixels that do not divide evenly are not given to an item: half of them, rounded down,
        // go above the first one.
        int top = text + 1 + (room % int(items.size())) / 2;
        for (int i = 0; i < items.size(); ++i, top += each) {
            // 8 pixels on the left and 2 on the right of a group 57 wide leave 47 for an item.
            QCOMPARE(group.Item(i)->geometry(), QRect(8, top, 47, each));
        }
        QVERIFY(group.Item(int(items.size()) - 1)->geometry().bottom() < height - 2);
    }

    void radioGroup_onlyTheCheckedItemIsATabStop() {
        // Qt's tab order follows the order in which widgets are created, so the group must be made
        // between the two edits.
        auto* before = new QLineEdit(window.get());
        auto* group = new forms::TRadioGroup("Type", {"Dots", "Line", "Both"}, window.get());
        auto* after = new QLineEdit(window.get());
        group->setGeometry(8, 40, 80, 90);
        after->move(8, 140);
        group->SetItemIndex(1);
        Show();
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        QVERIFY(group->Item(1)->hasFocus());
        QTest::keyClick(group->Item(1), Qt::Key_Tab);
        QVERIFY(after->hasFocus());
        // Going backwards, the nearest item is the last one; focus must still land on the checked
        // one in the middle.
        QTest::keyClick(after, Qt::Key_Backtab);
        QVERIFY(group->Item(1)->hasFocus());
    }

    void radioGroup_arrowKeysMoveTheCheck() {
        auto* group = new forms::TRadioGroup("Plane", {"x-y", "z-y", "x-z"}, window.get());
        group->setGeometry(8, 8, 80, 97);
        group->SetItemIndex(0);
        Show();
        group->Item(0)->setFocus();
        QTest::keyClick(group->Item(0), Qt::Key_Down);
        QCOMPARE(group->ItemIndex(), 1);
        QVERIFY(group->Item(1)->hasFocus());
        QTest::keyClick(group->Item(1), Qt::Key_Down);
        QCOMPARE(group->ItemIndex(), 2);
        QTest::keyClick(group->Item(2), Qt::Key_Up);
        QCOMPARE(group->ItemIndex(), 1);
        QTest::keyClick(group->Item(1), Qt::Key_Return);  // Enter does nothing here
        QCOMPARE(group->ItemIndex(), 1);
    }

    void edit_keyUpOnTheRealReleaseOnly() {
        auto* edit = new forms::TEdit(window.get());
        std::vector<int> released;
        edit->OnKeyUp = [&](int key, Qt::KeyboardModifiers) { released.push_back(key); };
        Show();
        edit->setFocus();
        QTest::keyPress(edit, Qt::Key_Return);
        QVERIFY(released.empty());
        // The final true marks the release as auto-repeat, as a key held down can send; it must
        // not reach OnKeyUp.
        QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r", true);
        QApplication::sendEvent(edit, &repeat);
        QVERIFY(released.empty());
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::ShiftModifier, "\r");
        QApplication::sendEvent(edit, &release);
        QVERIFY(release.isAccepted());  // the window does not see it again
        QCOMPARE(released, std::vector<int>{Qt::Key_Return});
    }

    void edit_enteredFromTheKeyboardSelectsAll() {
        auto* first = new forms::TEdit(window.get());
        auto* second = new forms::TEdit(window.get());
        second->setText(QStringLiteral("10000"));
        Show();
        first->setFocus();
        QTest::keyClick(first, Qt::Key_Tab);
        QVERIFY(second->hasFocus());
        QCOMPARE(second->selectedText(), QStringLiteral("10000"));
    }

    void button_enterPressesOnlyWithoutModifiers_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("clicks");
        QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
        QTest::newRow("Shift+Return") << int(Qt::Key_Return) << int(Qt::ShiftModifier) << 0;
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
        QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << 1;
    }
    // Press and release are sent apart so that the clicks can be counted between them. The
    // keypad's Enter carries KeypadModifier by nature, so that one modifier must not stop it.
    void button_enterPressesOnlyWithoutModifiers() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, clicks);
        auto* button = new forms::TButton(QStringLiteral("Foreground"), window.get());
        int clicked = 0;
        int clickedAtPress = -1;
        QObject::connect(button, &QPushButton::clicked, [&] { ++clicked; });
        Show();
        button->setFocus();
        QTest::keyPress(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        clickedAtPress = clicked;
        QTest::keyRelease(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(clicked, clicks);
        // Space is left out because a Qt button clicks on its release.
        if (key != Qt::Key_Space) {
            QCOMPARE(clickedAtPress, clicks);  // Enter acts on the press
        }
    }

    void shape_paintsItsColourWithoutOutline() {
        auto* shape = new forms::TShape(window.get());
        shape->setGeometry(136, 216, 75, 17);
        QCOMPARE(shape->BrushColour(), gfx::kWhite);
        shape->SetBrushColour(gfx::RGB(0x12, 0x34, 0x56));
        const QImage image = shape->grab().toImage();
        QCOMPARE(image.size(), QSize(75, 17));
        // Two opposite corners and the middle: an outline would show at the corners. In 75 by 17
        // pixels the last one is (74, 16).
        for (const QPoint p : {QPoint(0, 0), QPoint(74, 16), QPoint(37, 8)}) {
            QCOMPARE(image.pixelColor(p), QColor(0x12, 0x34, 0x56));
        }
        QVERIFY(shape->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(shape->focusPolicy(), Qt::NoFocus);
    }
};

QTEST_MAIN(TestControls)
#include "tst_controls.moc"
