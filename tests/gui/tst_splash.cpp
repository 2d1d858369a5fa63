// The splash window and the hand-over: shown first with the main window disabled, handing
// over 1.5 s after its creation or at once on Enter (whose release then renders), ignoring
// other keys, and ending the program when closed. The timing is read from the splash timer's
// own remaining time, so a loaded machine, which only makes time pass faster than the test
// expects, cannot fail it.
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include "program_fixture.h"

// The time on `clock` when the watched window was first shown.
class FirstShowWatch : public QObject {
  public:
    explicit FirstShowWatch(const QElapsedTimer& clock) : clock_(clock) {}
    qint64 shownAt = -1;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show && shownAt < 0) {
            shownAt = clock_.elapsed();
        }
        return false;
    }

  private:
    const QElapsedTimer& clock_;
};

class TestSplash : public QObject {
    Q_OBJECT
  private:
    ProgramFixture program;

    void ShowSplash() {
        frmSplash->Show();  // as Run does
        QVERIFY(QTest::qWaitForWindowActive(frmSplash));
    }
    void VerifyHandedOver() {
        QVERIFY(!frmSplash->isVisible());
        QVERIFY(frmMain->isVisible());
        QVERIFY(frmMain->Enabled());
        QVERIFY(!frmSplash->Timer1->Enabled());
        QVERIFY(QTest::qWaitForWindowActive(frmMain));
        QCOMPARE(QApplication::focusWidget(), frmMain->Edita);
        QCOMPARE(frmMain->Edita->selectedText(), frmMain->Edita->text());
    }

  private slots:
    void init() { program.Start(); }
    void cleanup() { program.Stop(); }

    void window_settings() {
        QVERIFY(frmSplash->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(frmSplash->Caption(), QStringLiteral("frmSplash"));
        QCOMPARE(frmSplash->pos(), QPoint(365, 192));
        QCOMPARE(frmSplash->size(), QSize(300, 200));
        QCOMPARE(frmSplash->ClientWidth(), 300);
        QCOMPARE(frmSplash->ClientHeight(), 200);
    }

    // Borderless, the window never shows its caption, yet the desktop names it in the taskbar
    // and the window switcher: there it is the program's title.
    void desktopTitle_theProgramsTitle() {
        ShowSplash();
        QCOMPARE(frmSplash->windowHandle()->title(), QStringLiteral("Quivvel"));
    }

    void creation_splashFirstAndCountingAllHidden() {
        QCOMPARE(program.app->MainForm(), frmSplash);
        QVERIFY(frmSplash->Timer1->Enabled());
        QCOMPARE(frmSplash->Timer1->Interval(), 1500);
        // Armed by the creation itself, not later.
        const int remaining = frmSplash->Timer1->RemainingTime();
        QVERIFY2(remaining > 0 && remaining <= 1500, qPrintable(QString::number(remaining)));
        QVERIFY(!frmSplash->isVisible() && !frmMain->isVisible() && !frmPaint->isVisible());
        QVERIFY(frmMain->Enabled());  // until the splash shows
    }

    void run_showsTheSplashWithTheMainWindowDisabled() {
        bool splashShown = false;
        bool mainHiddenAndDisabled = false;
        QTimer::singleShot(0, [&] {
            splashShown = frmSplash->isVisible();
            mainHiddenAndDisabled = !frmMain->isVisible() && !frmMain->Enabled();
            program.app->Terminate();
        });
        program.app->Run();
        QVERIFY(splashShown);
        QVERIFY(mainHiddenAndDisabled);
    }

    void showing_leavesTheCountRunning() {
        const int beforeShowing = frmSplash->Timer1->RemainingTime();
        frmSplash->Show();
        const int afterShowing = frmSplash->Timer1->RemainingTime();
        QVERIFY2(afterShowing > 0 && afterShowing <= beforeShowing,
                 qPrintable(QStringLiteral("%1 then %2").arg(beforeShowing).arg(afterShowing)));
        QVERIFY(frmSplash->Timer1->Enabled());
    }

    // The event of the splash timer itself hands over, and never before the timer is due.
    void handOver_byTheTimerWhenItIsDue() {
        QElapsedTimer clock;
        const int due = frmSplash->Timer1->RemainingTime();
        clock.start();
        QVERIFY(due > 0);
        FirstShowWatch watch(clock);
        frmMain->installEventFilter(&watch);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (frmMain->isVisible() || clock.elapsed() > 60000) {
                program.app->Terminate();
            }
        });
        poll.start(5);
        program.app->Run();
        frmMain->removeEventFilter(&watch);
        VerifyHandedOver();
        // Each millisecond may be rounded either way.
        QVERIFY2(watch.shownAt >= due - 1,
                 qPrintable(QStringLiteral("handed over after %1 ms, due after %2 ms")
                                .arg(watch.shownAt)
                                .arg(due)));
        QVERIFY(RenderBitmap == nullptr);  // the timer hands over without rendering
    }

    void handOver_firingTheTimer() {
        ShowSplash();
        QVERIFY(!frmMain->Enabled());
        QVERIFY(frmSplash->Timer1->OnTimer);
        frmSplash->Timer1->OnTimer();
        VerifyHandedOver();
        QVERIFY(RenderBitmap == nullptr);
    }

    // Time spent making the windows counts: neither the wait nor the loop's start, which
    // shows the splash, starts the count again.
    void handOver_countStartsAtCreationNotAtShowing() {
        constexpr int kSlowStartUp = 300;
        const int atStart = frmSplash->Timer1->RemainingTime();
        QElapsedTimer slept;
        slept.start();
        QThread::msleep(kSlowStartUp);
        const qint64 spent = slept.elapsed();
        const int beforeRun = frmSplash->Timer1->RemainingTime();
        // Each millisecond may be rounded either way.
        QVERIFY2(beforeRun <= atStart - spent + 1,
                 qPrintable(QStringLiteral("%1 ms left, %2 before %3 ms of start-up")
                                .arg(beforeRun)
                                .arg(atStart)
                                .arg(spent)));
        bool splashShown = false;
        int inLoop = -2;
        QTimer::singleShot(0, [&] {
            splashShown = frmSplash->isVisible();
            inLoop = frmSplash->Timer1->RemainingTime();
            program.app->Terminate();
        });
        program.app->Run();
        QVERIFY(splashShown);
        // -1 only if the timer has already handed over, which is no restart either.
        QVERIFY2(
            inLoop <= beforeRun && inLoop != -2,
            qPrintable(
                QStringLiteral("%1 ms left in the loop, %2 before it").arg(inLoop).arg(beforeRun)));
    }

    void handOver_byEnterWhoseReleaseRenders_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Shift+Enter") << int(Qt::Key_Return) << int(Qt::ShiftModifier);
        QTest::newRow("Ctrl+Enter") << int(Qt::Key_Return) << int(Qt::ControlModifier);
        QTest::newRow("Alt+Enter") << int(Qt::Key_Return) << int(Qt::AltModifier);
    }
    void handOver_byEnterWhoseReleaseRenders() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        ShowSplash();
        QVERIFY(!frmMain->Enabled());
        const auto shift = Qt::KeyboardModifiers(modifiers);
        QTest::keyPress(frmSplash, Qt::Key(key), shift);
        VerifyHandedOver();
        QVERIFY(RenderBitmap == nullptr);
        // The release of the same key reaches the field that now has the focus.
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key(key), shift);
        QVERIFY(RenderBitmap != nullptr);
        QVERIFY(frmPaint->isVisible());
        QVERIFY(program.dialogs->errors.empty() && program.dialogs->exceptions.empty());
    }

    void otherKeysAndClicks_doNothing_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("letter") << int(Qt::Key_A);
        QTest::newRow("F9") << int(Qt::Key_F9);
    }
    void otherKeysAndClicks_doNothing() {
        QFETCH(int, key);
        ShowSplash();
        QTest::keyClick(frmSplash, Qt::Key(key));
        QTest::mouseClick(frmSplash->Client(), Qt::LeftButton);
        QVERIFY(frmSplash->isVisible());
        QVERIFY(!frmMain->isVisible());
        QVERIFY(!frmMain->Enabled());
        QVERIFY(frmSplash->Timer1->Enabled());
    }

    void closingTheSplash_endsTheProgramWithoutTheMainWindow() {
        ShowSplash();
        frmSplash->close();  // Alt+F4 on the splash
        QVERIFY(program.app->Terminated());
        QVERIFY(!frmMain->isVisible());
    }
};

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
