// The window rules and the application object: creation, show/hide/close, the main form
// ending the program, disabled windows, exact client sizes, key events and error reports.
#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "forms/application.h"
#include "forms/fatal_error.h"
#include "forms/form.h"
#include "forms/testing/scripted_dialogs.h"
#include "forms/timer.h"
#include "rtl/conversions.h"
#include "rtl/exceptions.h"

// Throws one kind of exception, as a handler might.
using Thrower = void (*)();
// Lets QTest keep a Thrower in a data column, which stores its values as QVariant. The macro
// specialises a Qt template, so it has to stand at global scope, before the unnamed namespace
// opens.
Q_DECLARE_METATYPE(Thrower)

namespace {

// Shared by every Probe and by the tests themselves. Windows destroyed in cleanup() still write
// here after their test has ended, so init() empties it before the next one.
std::vector<std::string> events;

// A window that writes down what happens to it.
class Probe : public forms::Form {
  public:
    explicit Probe(std::string name = "probe") : name_(std::move(name)) {
        OnCreate = [this] { events.push_back(name_ + ".create"); };
        // The suffix records the order of steps: a handler run before the window appears logs
        // ".show", one run afterwards logs ".show(visible)". Comparing the log therefore also
        // checks that OnShow comes first.
        OnShow = [this] { events.push_back(name_ + (isVisible() ? ".show(visible)" : ".show")); };
        // The odd case is the other way round here: OnHide is expected while the window can still
        // be seen, so "(hidden)" marks a handler that ran too late.
        OnHide = [this] { events.push_back(name_ + (isVisible() ? ".hide" : ".hide(hidden)")); };
        OnClose = [this](forms::CloseAction& action) {
            events.push_back(name_ + ".close");
            // Read at each close rather than when the handler is set, so a test can change
            // closeAction on a window that already exists.
            action = closeAction;
        };
    }
    ~Probe() override { events.push_back(name_ + ".destroy"); }
    forms::CloseAction closeAction = forms::CloseAction::Hide;

  private:
    std::string name_;
};

// CreateForm is handed a typed pointer and no constructor arguments, so each named window needs a
// class of its own with a default constructor.
class First : public Probe {
  public:
    First() : Probe("first") {}
};
class Second : public Probe {
  public:
    Second() : Probe("second") {}
};
class Failing : public Probe {
  public:
    Failing() : Probe("failing") {
        // Replaces the logging handler that Probe's constructor has just set, so no
        // "failing.create" is ever logged. The throw happens when OnCreate runs, not while the
        // object is being constructed.
        OnCreate = [] { throw rtl::EFOpenError(rtl::CannotOpenFileMessage("gnushort.txt")); };
    }
};

// A window with a field, a button, a menu and an F9 shortcut, to see input reach it or not.
class Busy : public forms::Form {
  public:
    Busy() {
        SetClientSize(200, 100);
        // Parented to the client area, so the coordinates below count from under the menu bar, and
        // Qt deletes the field and the button together with the window.
        edit = new QLineEdit(Client());
        edit->setGeometry(8, 8, 100, 21);
        button = new QPushButton(QStringLiteral("Go"), Client());
        button->setGeometry(8, 40, 75, 25);
        QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
        action = new QAction(QStringLiteral("Render &Now"), this);
        // With Qt's default shortcut context F9 works anywhere in the window, but only while that
        // window is active. The tests that press it therefore wait for activation first.
        action->setShortcut(Qt::Key_F9);
        file->addAction(action);
        QObject::connect(action, &QAction::triggered, this, [this] { ++triggered; });
        QObject::connect(button, &QPushButton::clicked, this, [this] { ++clicked; });
    }
    QLineEdit* edit;
    QPushButton* button;
    QAction* action;
    int triggered = 0;
    int clicked = 0;
};

// Counts the window-state changes a widget is told of.
class StateChanges : public QObject {
  public:
    int count = 0;

  protected:
    // Returning false passes every event on, so the watched window still reacts to the state
    // change that is being counted.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange) {
            ++count;
        }
        return false;
    }
};

}  // namespace

class TestForm : public QObject {
    Q_OBJECT
  private:
    // Held jointly with the application, so a test can read here which reports the application
    // made instead of showing real message boxes.
    std::shared_ptr<forms::ScriptedDialogs> dialogs;
    std::unique_ptr<forms::Application> app;
    // The application clears these when it destroys the windows, after each test function
    // has returned, so they live as long as the test object, like the program's globals.
    First* first = nullptr;
    Second* second = nullptr;
    Failing* failing = nullptr;
    Busy* busy = nullptr;

  private slots:
    // QTest calls this before each test function and again before each data row, so no window,
    // report or log entry carries over. The title set here is the caption the exception tests
    // expect.
    void init() {
        events.clear();
        dialogs = std::make_shared<forms::ScriptedDialogs>();
        app = std::make_unique<forms::Application>(dialogs);
        app->SetTitle("Quivvel");
    }
    // Also called when a test has failed half way. Resetting the application destroys its windows,
    // which clears the pointers above; tests that have already reset it leave nothing to do here.
    void cleanup() { app.reset(); }

    void createForm_firstBecomesMainFormAndAllStartHidden() {
        app->CreateForm(first);
        app->CreateForm(second);
        QVERIFY(first && second);
        QCOMPARE(app->MainForm(), first);
        QVERIFY(!first->isVisible());
        QVERIFY(!second->isVisible());
        QCOMPARE(events, (std::vector<std::string>{"first.create", "second.create"}));
    }

    void createForm_failingCreateIsReportedAndWindowKept() {
        app->CreateForm(failing);
        // The exception from OnCreate ends inside CreateForm as a report, so the caller still gets
        // its window.
        QVERIFY(failing != nullptr);
        QCOMPARE(dialogs->exceptions.size(), size_t{1});
        QCOMPARE(dialogs->exceptions[0].caption, std::string("Quivvel"));
        QCOMPARE(dialogs->exceptions[0].message, std::string("Cannot open file gnushort.txt."));
    }

    void destruction_lastCreatedFirstAndReferencesCleared() {
        app->CreateForm(first);
        app->CreateForm(second);
        // Drops the two creation entries so that the comparison below sees the destruction order
        // alone.
        events.clear();
        app.reset();
        QCOMPARE(events, (std::vector<std::string>{"second.destroy", "first.destroy"}));
        QVERIFY(first == nullptr);
        QVERIFY(second == nullptr);
    }

    void showAndHide_runTheirEventsFirst() {
        app->CreateForm(first);
        first->Show();
        QVERIFY(first->isVisible());
        first->Hide();
        QVERIFY(!first->isVisible());
        // The entries carry no suffix, which proves that OnShow ran while the window was still
        // hidden and OnHide while it was still visible.
        QCOMPARE(events, (std::vector<std::string>{"first.create", "first.show", "first.hide"}));
    }

    void close_data() {
        QTest::addColumn<bool>("main");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<bool>("terminated");
        QTest::addColumn<bool>("visibleAfter");
        // The handler leaves the action at Hide here, yet the window is expected to stay visible:
        // closing the main form sets Terminated and does not hide it.
        QTest::newRow("main form ends the program") << true << false << true << true;
        QTest::newRow("other window hides") << false << false << false << false;
        QTest::newRow("main form, handler says none") << true << true << false << true;
        QTest::newRow("other window, handler says none") << false << true << false << true;
    }
    void close() {
        QFETCH(bool, main);
        QFETCH(bool, refuse);
        QFETCH(bool, terminated);
        QFETCH(bool, visibleAfter);
        app->CreateForm(first);
        app->CreateForm(second);
        // First* and Second* have no common type for the conditional operator, so one side is cast
        // to Probe* and the other converts to it.
        Probe* target = main ? static_cast<Probe*>(first) : second;
        target->closeAction = refuse ? forms::CloseAction::None : forms::CloseAction::Hide;
        target->Show();
        target->Close();
        QCOMPARE(app->Terminated(), terminated);
        QCOMPARE(target->isVisible(), visibleAfter);
    }

    void closeRequest_goesThroughCloseAndIsIgnoredWhileDisabled() {
        app->CreateForm(first);
        app->CreateForm(second);
        second->Show();
        second->SetEnabled(false);
        // QWidget::close() returns false when the close event is ignored, which is how the refusal
        // shows here.
        QVERIFY(!second->close());  // the window manager's request, as Qt delivers it
        QVERIFY(second->isVisible());
        second->SetEnabled(true);
        second->close();
        QVERIFY(!second->isVisible());
        QCOMPARE(events.back(), std::string("second.hide"));
        // Two requests but one entry: the request made while the window was disabled never got as
        // far as OnClose.
        QVERIFY(std::count(events.begin(), events.end(), "second.close") == 1);
        QVERIFY(second->isHidden());  // hidden, not destroyed
    }

    void disabledWindow_takesNoInputButKeepsItsLook() {
        app->CreateForm(busy);
        busy->Show();
        QVERIFY(QTest::qWaitForWindowActive(busy));
        // The focus is put in the field before the window is disabled, so the keys below have a
        // real target and are not lost merely for want of focus.
        busy->edit->setFocus();
        busy->SetEnabled(false);
        QTest::keyClicks(busy->edit, QStringLiteral("12"));
        QTest::keyClick(busy->edit, Qt::Key_F9);
        QTest::mouseClick(busy->button, Qt::LeftButton);
        QVERIFY(busy->edit->text().isEmpty());
        QCOMPARE(busy->triggered, 0);
        QCOMPARE(busy->clicked, 0);
        // QWidget::setEnabled(false) on the window would disable its children too and grey them.
        // The field still reporting enabled shows that input is blocked in another way.
        QVERIFY(busy->edit->isEnabled());  // drawn as usual

        // The same three inputs are repeated as a control: they work now, so their failure above
        // came from the disabled state. The text is "12" and not "1212", and each counter is 1, so
        // nothing was held back and delivered late.
        busy->SetEnabled(true);
        QTest::keyClicks(busy->edit, QStringLiteral("12"));
        QTest::keyClick(busy->edit, Qt::Key_F9);
        QTest::mouseClick(busy->button, Qt::LeftButton);
        QCOMPARE(busy->edit->text(), QStringLiteral("12"));
        QCOMPARE(busy->triggered, 1);
        QCOMPARE(busy->clicked, 1);
    }

    // Text can reach a field without keys: dropped on it, or committed by an input method.
    void disabledWindow_takesNoDropAndNoInputMethodText() {
        app->CreateForm(busy);
        busy->Show();
        QVERIFY(QTest::qWaitForWindowActive(busy));
        busy->edit->setFocus();
        // Sends the enter and drop events straight to the field, without a platform drag. The drop
        // is sent even if the enter was refused, so a window that only turned down the enter event
        // would still fail the test. The result tells whether the enter was accepted.
        const auto drop = [this](const QString& text) {
            QMimeData data;
            data.setText(text);
            const QPoint at = busy->edit->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(busy->edit, &enter);
            QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(busy->edit, &dropped);
            return enter.isAccepted();
        };
        const auto commit = [this](const QString& text) {
            QInputMethodEvent event;
            event.setCommitString(text);
            QCoreApplication::sendEvent(busy->edit, &event);
        };

        busy->SetEnabled(false);
        QVERIFY(!drop(QStringLiteral("dropped")));  // refused, so no drop is promised
        commit(QStringLiteral("typed"));
        QVERIFY(busy->edit->text().isEmpty());

        busy->SetEnabled(true);
        QVERIFY(drop(QStringLiteral("dropped")));
        commit(QStringLiteral("typed"));
        // One copy of each text, in the order sent, shows that the attempts made while disabled
        // left nothing behind.
        QCOMPARE(busy->edit->text(), QStringLiteral("droppedtyped"));
    }

    void hiddenWindow_disabledStaysDisabledWhenShown() {
        app->CreateForm(busy);
        // Disabled before its first showing, so the state has to survive the creation and
        // activation of the native window.
        busy->SetEnabled(false);
        busy->Show();
        QVERIFY(QTest::qWaitForWindowActive(busy));
        QVERIFY(!busy->Enabled());
        QTest::keyClick(busy->edit, Qt::Key_F9);
        QCOMPARE(busy->triggered, 0);
    }

    void clientArea_exactSizeBelowTheMenuBar_data() {
        QTest::addColumn<bool>("menu");
        QTest::newRow("with menu bar") << true;
        QTest::newRow("without") << false;
    }
    void clientArea_exactSizeBelowTheMenuBar() {
        QFETCH(bool, menu);
        app->CreateForm(first);
        if (menu) {
            first->menuBar()->addMenu(QStringLiteral("&File"));
        }
        // Sets the client area, not the whole window. With a menu bar of height h the window
        // becomes 218 by 288 + h, and without one exactly 218 by 288.
        first->SetClientSize(218, 288);
        first->SetPosition(245, 118);
        first->Show();
        QVERIFY(QTest::qWaitForWindowExposed(first));
        // Read only once the window is exposed, when the menu bar has its final height. The next
        // check rules out a height of 0, which would make the menu row test the same thing as the
        // other.
        const int menuHeight = menu ? first->menuBar()->height() : 0;
        QVERIFY(!menu || menuHeight > 0);
        QCOMPARE(first->ClientWidth(), 218);
        QCOMPARE(first->ClientHeight(), 288);
        QCOMPARE(first->Client()->geometry(), QRect(0, menuHeight, 218, 288));
        QCOMPARE(first->size(), QSize(218, 288 + menuHeight));
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(first->minimumSize(), first->maximumSize());
        QCOMPARE(first->pos(), QPoint(245, 118));
        QVERIFY(first->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(first->windowFlags() & Qt::WindowMaximizeButtonHint));
    }

    // A borderless window shows its caption nowhere, so the desktop (taskbar, window switcher)
    // names it by the application's title, even one given after the window was made; with a
    // title bar, or with no application title, the window is named by its caption.
    void desktopTitle_data() {
        QTest::addColumn<bool>("borderless");
        QTest::addColumn<QString>("applicationTitle");
        QTest::addColumn<bool>("titledAfterCreation");
        QTest::addColumn<QString>("expected");
        QTest::newRow("title bar") << false << "Quivvel" << false << "frmThing";
        QTest::newRow("borderless") << true << "Quivvel" << false << "Quivvel";
        QTest::newRow("borderless, titled later") << true << "Quivvel" << true << "Quivvel";
        QTest::newRow("borderless, no title") << true << "" << false << "frmThing";
    }
    void desktopTitle() {
        QFETCH(bool, borderless);
        QFETCH(QString, applicationTitle);
        QFETCH(bool, titledAfterCreation);
        QFETCH(QString, expected);
        // In the "titled later" row the window is created while the title is empty, and the real
        // title arrives with the second SetTitle below. For the other rows that second call
        // repeats the same value.
        app->SetTitle(titledAfterCreation ? "" : applicationTitle.toStdString());
        app->CreateForm(first);
        first->SetCaption(QStringLiteral("frmThing"));
        if (borderless) {
            first->SetBorderless();
        }
        app->SetTitle(applicationTitle.toStdString());
        first->Show();
        QCOMPARE(first->Caption(), QStringLiteral("frmThing"));
        // The title of the QWindow is what the platform receives, whereas Caption() must stay
        // "frmThing" in every row. The native window is there to ask because Show() has already
        // run.
        QCOMPARE(first->windowHandle()->title(), expected);
    }

    // The platform takes the request as a window manager would (the offscreen one resizes the
    // window to the screen) and reports the new state; the window turns it down and keeps its
    // size, whatever asked: the maximise button, a double click on the title bar, a pager.
    void fixedSize_maximisedOrFullScreenTurnedDown_data() {
        // The states are kept as a plain int and turned back into Qt::WindowStates in the test.
        // The third row holds 2 | 4 = 6, both flags at once.
        QTest::addColumn<int>("state");
        QTest::newRow("maximised") << int(Qt::WindowMaximized);
        QTest::newRow("full screen") << int(Qt::WindowFullScreen);
        QTest::newRow("maximised and full screen")
            << int(Qt::WindowMaximized | Qt::WindowFullScreen);
    }
    void fixedSize_maximisedOrFullScreenTurnedDown() {
        QFETCH(int, state);
        app->CreateForm(first);
        first->SetClientSize(218, 288);
        first->SetPosition(245, 118);
        first->Show();
        QVERIFY(QTest::qWaitForWindowExposed(first));
        // Taken before the request, as the geometry the window has to return to.
        const QRect normal = first->geometry();
        StateChanges changes;
        first->installEventFilter(&changes);
        // Asks the QWindow and not the widget, so the new state reaches the form as a report from
        // the platform, as it would after a user's action on the desktop.
        first->windowHandle()->setWindowStates(Qt::WindowStates(state));
        // Without this wait the checks below could pass at once, on a window the change had not
        // reached yet.
        QTRY_VERIFY(changes.count > 0);  // the reported state has reached the window
        QTRY_COMPARE(first->geometry(), normal);
        QTRY_COMPARE(first->windowHandle()->windowStates(), Qt::WindowStates(Qt::WindowNoState));
        QCOMPARE(first->windowState(), Qt::WindowStates(Qt::WindowNoState));
        first->removeEventFilter(&changes);
    }

    void keyEvents_onlyThoseSentToTheWindowItself() {
        app->CreateForm(busy);
        std::vector<std::string> keys;
        busy->OnKeyDown = [&](int key, Qt::KeyboardModifiers) {
            keys.push_back("down " + std::to_string(key));
        };
        busy->OnKeyUp = [&](int key, Qt::KeyboardModifiers) {
            keys.push_back("up " + std::to_string(key));
        };
        busy->Show();
        QVERIFY(QTest::qWaitForWindowActive(busy));
        // With no focus widget the keys below belong to the window itself, the one case in which
        // OnKeyDown and OnKeyUp are expected to run.
        busy->edit->clearFocus();
        QVERIFY(QApplication::focusWidget() == nullptr);
        QTest::keyPress(busy, Qt::Key_Return);
        QTest::keyRelease(busy, Qt::Key_Return);
        // The last argument marks this release as an auto-repeat, as sent while a key is held
        // down. It must add no entry, so the list stays at "down 16777220", "up 16777220".
        QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r", true);
        QApplication::sendEvent(busy, &repeatRelease);
        const std::string enter = std::to_string(Qt::Key_Return);
        QCOMPARE(keys, (std::vector<std::string>{"down " + enter, "up " + enter}));

        // Keys the focused field leaves unhandled climb to the window but are not its own.
        keys.clear();
        busy->edit->setFocus();
        QTest::keyClick(busy->edit, Qt::Key_Return);
        QVERIFY(keys.empty());
    }

    void run_showsMainFormAndEndsOnlyOnTerminate() {
        app->CreateForm(first);
        app->CreateForm(second);
        // A zero timer fires only once the event loop runs, so this sees the state after Run() has
        // shown the main form.
        QTimer::singleShot(0, [&] {
            events.push_back(first->isVisible() ? "running, main visible" : "running");
            first->Hide();  // no window left visible: still running
        });
        // Leaves the loop 20 ms with no visible window. Had hiding the last one ended it,
        // "returned" would be logged without "terminate" before it.
        QTimer::singleShot(20, [&] {
            events.push_back("terminate");
            app->Terminate();
        });
        app->Run();
        events.push_back("returned");
        QCOMPARE(events, (std::vector<std::string>{"first.create", "second.create", "first.show",
                                                   "running, main visible", "first.hide",
                                                   "terminate", "returned"}));
    }

    void handleException_data() {
        QTest::addColumn<Thrower>("thrower");
        QTest::addColumn<QString>("shown");
        // The captureless lambda is converted to the function pointer explicitly, because the type
        // streamed into a row has to match its column.
        QTest::newRow("message ending in a letter gets a full stop") << Thrower([] {
            throw rtl::EInvalidOp(std::string(rtl::kInvalidFloatingPointOperation));
        }) << "Invalid floating point operation.";
        QTest::newRow("full stop not doubled")
            << Thrower([] { throw rtl::Exception("Done."); }) << "Done.";
        // '!' has code 33 and '.' has 46. A last character up to and including '.' is expected to
        // stay as it is, while a higher one such as 'n', 110, gets the stop added.
        QTest::newRow("ends in a character sorting before the stop")
            << Thrower([] { throw rtl::Exception("Odd!"); }) << "Odd!";
        QTest::newRow("standard exception")
            << Thrower([] { throw std::runtime_error("Plain failure"); }) << "Plain failure.";
        // The expected text is fixed and does not come from what(), whose wording for bad_alloc
        // depends on the standard library.
        QTest::newRow("out of memory")
            << Thrower([] { throw std::bad_alloc(); }) << "Out of memory.";
    }
    void handleException() {
        QFETCH(Thrower, thrower);
        QFETCH(QString, shown);
        // The exception must not leave Invoke: it is caught there and ends as a single report in
        // this test's dialogs.
        forms::Invoke(thrower);
        QCOMPARE(dialogs->exceptions.size(), size_t{1});
        QCOMPARE(dialogs->exceptions[0].caption, std::string("Quivvel"));
        QCOMPARE(QString::fromStdString(dialogs->exceptions[0].message), shown);
    }

    void execute_fatalErrorAtStartUpGivesExitCodeOne() {
        // Execute makes an application of its own, so the one from init() is taken down first.
        app.reset();
        auto fatal = std::make_shared<forms::ScriptedDialogs>();
        const int code = forms::Execute(
            [](forms::Application& started) {
                started.SetTitle("Quivvel");
                throw rtl::EOutOfResources(std::string(rtl::kNotEnoughTimers));
            },
            fatal);
        QCOMPARE(code, 1);
        QCOMPARE(fatal->exceptions.size(), size_t{1});
        // A fatal error is captioned "Application Error" although the title was already set to
        // "Quivvel" before the throw.
        QCOMPARE(fatal->exceptions[0].caption, std::string("Application Error"));
        // Taken from Qt at run time, because the module name in the message follows the name of
        // the running program.
        const std::string module = QCoreApplication::applicationName().toStdString();
        QCOMPARE(fatal->exceptions[0].message, "Exception EOutOfResources in module " + module +
                                                   ": Not enough timers available.");
    }

    void execute_normalEndGivesExitCodeZero() {
        app.reset();
        auto quiet = std::make_shared<forms::ScriptedDialogs>();
        // The application clears the reference when it destroys the window, so the reference
        // must outlive the application, as the program's global window references do.
        First* main = nullptr;
        const int code = forms::Execute(
            [&main](forms::Application& started) {
                started.CreateForm(main);
                // Replaces Probe's logging handler. OnShow runs as the main form is being shown,
                // so Terminate is put off by a zero timer until the event loop is running.
                main->OnShow = [] { QTimer::singleShot(0, [] { forms::App().Terminate(); }); };
            },
            quiet);
        QCOMPARE(code, 0);
        QVERIFY(quiet->exceptions.empty());
        // By the time Execute returns, its application is gone and no longer registered as the
        // current one.
        QVERIFY(forms::Application::Current() == nullptr);
    }

    void timer_eventRunsInTheLoopAndReportsItsFailure() {
        forms::TTimer timer;
        timer.SetInterval(1);
        int fired = 0;
        timer.OnTimer = [&] {
            // Counted before the throw, so the wait below sees the firing even though the handler
            // never finishes.
            ++fired;
            throw rtl::Exception("Timer failed");
        };
        timer.SetEnabled(true);
        QVERIFY(timer.Enabled());
        // Spins the event loop until the timer fires. The exception has to be caught before it
        // reaches Qt's loop, which does not support exceptions passing through it.
        QTRY_VERIFY(fired >= 1);
        timer.SetEnabled(false);
        QVERIFY(!timer.Enabled());
        // Only the first report is checked, since a timer of 1 ms may fire more than once before
        // it is switched off.
        QCOMPARE(dialogs->exceptions.at(0).message, std::string("Timer failed."));
    }

    void localeChange_readsTheDecimalSeparatorAgain() {
        // A character that locales do not use as their separator, so the comparison at the end can
        // only hold if the event made the program read the locale again.
        rtl::SetDecimalSeparator('#');
        // A plain widget, not a form: the change has to be noticed for the application as a whole,
        // not by one window's own event handler.
        QWidget widget;
        QEvent change(QEvent::LocaleChange);
        QApplication::sendEvent(&widget, &change);
        QCOMPARE(rtl::DecimalSeparator(), rtl::LocaleDecimalSeparator());
    }

    void owningForm_menusBelongToTheirWindowDialogsDoNot() {
        app->CreateForm(busy);
        // A QMenu is a top-level popup in Qt, so QWidget::window() would stop at the menu itself;
        // finding the form means going on to its parents.
        QMenu* menu = busy->menuBar()->actions().at(0)->menu();
        QCOMPARE(forms::OwningForm(menu), busy);
        QCOMPARE(forms::OwningForm(busy->action), busy);
        QCOMPARE(forms::OwningForm(busy->edit), busy);
        // The dialog has the form as its parent and is also a window of its own, yet it is
        // expected to have no owning form. This is what sets it apart from the menu above.
        QDialog dialog(busy);
        QVERIFY(forms::OwningForm(&dialog) == nullptr);
    }
};

// Creates one QApplication for the whole run, so every forms::Application made in these tests
// comes and goes inside it.
QTEST_MAIN(TestForm)
#include "tst_form.moc"
