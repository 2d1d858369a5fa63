// Start-up with all four windows, the About window created fourth: the splash picture, the
// licence error reported by a real message box while the splash timer keeps counting in that
// box's own event loop, and the About command from the main window.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "forms/application.h"
#include "forms/fatal_error.h"
#include "forms/testing/scripted_dialogs.h"
#include "modal_driver.h"
#include "resources/splash_picture.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"

namespace {

// The start-up order of the program.
void CreateWindows(forms::Application& app) {
    // Two of the tests pass this function to forms::Execute, so it runs as part of start-up. The
    // splash is created first, which sets its timer counting before the other three windows exist.
    app.SetTitle("Quivvel");
    app.CreateForm(frmSplash);
    app.CreateForm(frmMain);
    app.CreateForm(frmPaint);
    app.CreateForm(frmAbout);
}

// Runs the test in a fresh working directory, holding gnushort.txt when asked.
class WorkingFolder {
  public:
    // The switch of directory decides whether the relative name gnushort.txt is found. The old
    // directory is read in the initialiser, before the switch, so the destructor can go back to
    // it.
    explicit WorkingFolder(bool withLicence) : previous_(QDir::currentPath()) {
        QDir::setCurrent(folder_.path());
        if (withLicence) {
            QFile file(folder_.filePath("gnushort.txt"));
            // The eight bytes are the seven letters and the newline. A failed or short write
            // returns another number and aborts the run.
            if (!file.open(QIODevice::WriteOnly) || file.write("licence\n") != 8) {
                qFatal("cannot write gnushort.txt");
            }
        }
    }
    // The body runs before the members are destroyed, so the process has left the folder by the
    // time QTemporaryDir deletes it. Some platforms refuse to delete a directory that is still the
    // current one.
    ~WorkingFolder() { QDir::setCurrent(previous_); }

  private:
    QTemporaryDir folder_;
    QString previous_;
};

// Ends a run that went wrong instead of leaving the test hanging in a loop.
void ArmWatchdog(int ms) {
    // Nothing cancels this timer when a test finishes early, so the callback captures no locals
    // and checks that an application exists before terminating it. An open modal box is closed
    // first because its nested loop would otherwise keep the run from unwinding.
    QTimer::singleShot(ms, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modal->close();
        }
        if (forms::Application::Current() != nullptr) {
            forms::App().Terminate();
        }
    });
}

}  // namespace

class TestStartUpAbout : public QObject {
    Q_OBJECT

  private slots:
    void splashPicture_paintedUnscaledAtTheOrigin();
    void licenceError_timerHandsOverInsideTheBox();
    void aboutCommand_disablesTheMainWindowUntilClosed();
};

void TestStartUpAbout::splashPicture_paintedUnscaledAtTheOrigin() {
    WorkingFolder folder(true);
    forms::Application app(std::make_shared<forms::ScriptedDialogs>());
    CreateWindows(app);
    frmSplash->Show();
    const QImage expected = resources::DecodeSplashPicture();
    QCOMPARE(expected.size(), QSize(300, 200));
    // Converting to RGB888 drops any alpha channel, so pixel() returns opaque colours whatever
    // format the grab came in.
    const QImage shown = frmSplash->grab().toImage().convertToFormat(QImage::Format_RGB888);
    QCOMPARE(shown.size(), QSize(300, 200));
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 300; ++x) {
            if (shown.pixel(x, y) != expected.pixel(x, y)) {
                QFAIL(qPrintable(QString("pixel %1,%2 differs").arg(x).arg(y)));
            }
        }
    }
}

void TestStartUpAbout::licenceError_timerHandsOverInsideTheBox() {
    WorkingFolder folder(false);
    // Each default is the opposite of what the checks at the end expect, so a callback that never
    // ran cannot pass for a good result. The same holds for AfterBox.
    struct InBox {
        bool seen = false;
        QString caption, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        bool splashVisible = true, mainEnabled = false, timerOn = true;
    } inBox;
    struct AfterBox {
        bool seen = false;
        bool splashVisible = false, mainVisible = false, mainEnabled = true;
        QString licencePage;
        bool handedOverOnEnter = false;
    } afterBox;
    // Copies the state first, because the Enter key then changes it by handing over again.
    // Exit1Click comes last and ends the run, after which the window pointers are null and could
    // not be read.
    const auto lookAfterTheBox = [&] {
        afterBox.seen = true;
        afterBox.splashVisible = frmSplash->isVisible();
        afterBox.mainVisible = frmMain->isVisible();
        afterBox.mainEnabled = frmMain->Enabled();
        afterBox.licencePage = frmAbout->Memo2->toPlainText();
        QTest::keyClick(frmSplash, Qt::Key_Return);
        afterBox.handedOverOnEnter = !frmSplash->isVisible() && frmMain->Enabled();
        frmMain->Exit1Click();
    };
    // The box is still open when the hand-over falls due, 1.5 s after the splash was created.
    const auto openBox = [] {
        return qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    };
    // A visible main window while the box is open shows that the timer fired in the box's own
    // loop. The null test on frmMain has to precede isVisible.
    gui_test::WhenReady(
        [&] { return openBox() != nullptr && frmMain != nullptr && frmMain->isVisible(); },
        [&] {
            QMessageBox* box = openBox();
            inBox = {true,
                     box->windowTitle(),
                     box->text(),
                     box->icon(),
                     frmSplash->isVisible(),
                     frmMain->Enabled(),
                     frmSplash->Timer1->Enabled()};
            // Scheduled before the click, because the click ends the box. The 100 ms leave time
            // for start-up to go on and show the splash.
            QTimer::singleShot(100, lookAfterTheBox);
            box->buttons().front()->click();
        },
        std::chrono::milliseconds(10000));
    ArmWatchdog(15000);

    const int code = forms::Execute(CreateWindows);  // Qt's own message box

    QVERIFY(inBox.seen);
    QCOMPARE(inBox.caption, QString("Quivvel"));
    QCOMPARE(inBox.text, QString("Cannot open file gnushort.txt."));
    QCOMPARE(inBox.icon, QMessageBox::Critical);
    QVERIFY(!inBox.splashVisible);
    QVERIFY(inBox.mainEnabled);
    QVERIFY(!inBox.timerOn);
    // Start-up went on: the splash window shows and disables the main window again.
    QVERIFY(afterBox.seen);
    QVERIFY(afterBox.splashVisible);
    QVERIFY(afterBox.mainVisible);
    QVERIFY(!afterBox.mainEnabled);
    QCOMPARE(afterBox.licencePage, QString("[gnu]"));
    QVERIFY(afterBox.handedOverOnEnter);
    QCOMPARE(code, 0);
    QVERIFY(frmAbout == nullptr && frmMain == nullptr && frmSplash == nullptr);
}

void TestStartUpAbout::aboutCommand_disablesTheMainWindowUntilClosed() {
    WorkingFolder folder(true);
    auto dialogs = std::make_shared<forms::ScriptedDialogs>();
    struct Seen {
        bool aboutShown = false, mainDisabled = false, mainCloseIgnored = false;
        bool mainEnabledAfter = false, aboutHiddenAfter = false;
    } seen;
    QTimer::singleShot(0, [&] {
        // Calling the handler directly hands over without the 1.5 s wait. The main window is
        // disabled while the splash shows, so this comes before the About command.
        frmSplash->Timer1Timer();
        frmMain->About1->trigger();
        // trigger() returns while the About window is still open, so the lines below can look at
        // both windows and close them in turn.
        seen.aboutShown = frmAbout->isVisible();
        seen.mainDisabled = !frmMain->Enabled();
        frmMain->close();  // the close box of a disabled window does nothing
        seen.mainCloseIgnored = frmMain->isVisible() && !forms::App().Terminated();
        frmAbout->close();
        seen.aboutHiddenAfter = frmAbout->isHidden();
        seen.mainEnabledAfter = frmMain->Enabled();
        frmMain->close();
    });
    ArmWatchdog(15000);

    const int code = forms::Execute(CreateWindows, dialogs);

    QVERIFY(dialogs->exceptions.empty());
    QVERIFY(seen.aboutShown);
    QVERIFY(seen.mainDisabled);
    QVERIFY(seen.mainCloseIgnored);
    QVERIFY(seen.aboutHiddenAfter);
    QVERIFY(seen.mainEnabledAfter);
    QCOMPARE(code, 0);
}

QTEST_MAIN(TestStartUpAbout)
#include "tst_startup_about.moc"
