// The splash window and the hand-over: shown first with the main window disabled, handing
// over 1.5 s after its creation or at once on Enter (whose release then renders), ignoring
// other keys, and ending the program when closed.
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include "program_fixture.h"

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
        QCOMPARE(frmSplash->windowTitle(), QStringLiteral("frmSplash"));
        QCOMPARE(frmSplash->pos(), QPoint(365, 192));
        QCOMPARE(frmSplash->size(), QSize(300, 200));
        QCOMPARE(frmSplash->ClientWidth(), 300);
        QCOMPARE(frmSplash->ClientHeight(), 200);
    }

    void creation_splashFirstAndCountingAllHidden() {
        QCOMPARE(program.app->MainForm(), frmSplash);
        QVERIFY(frmSplash->Timer1->Enabled());
        QCOMPARE(frmSplash->Timer1->Interval(), 1500);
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

    void handOver_byTheTimerOneAndAHalfSecondsAfterCreation() {
        QElapsedTimer sinceCreation;
        sinceCreation.start();
        qint64 handedOverAt = -1;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (frmMain->isVisible() || sinceCreation.elapsed() > 5000) {
                handedOverAt = sinceCreation.elapsed();
                program.app->Terminate();
            }
        });
        poll.start(5);
        program.app->Run();
        QVERIFY2(handedOverAt >= 1450 && handedOverAt < 3000,
                 qPrintable(QString::number(handedOverAt)));
        VerifyHandedOver();
    }

    void handOver_countStartsAtCreationNotAtShowing() {
        QThread::msleep(1600);  // slow start-up: the windows took long to make
        QElapsedTimer sinceRun;
        sinceRun.start();
        qint64 handedOverAt = -1;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (frmMain->isVisible() || sinceRun.elapsed() > 5000) {
                handedOverAt = sinceRun.elapsed();
                program.app->Terminate();
            }
        });
        poll.start(5);
        program.app->Run();
        QVERIFY2(handedOverAt >= 0 && handedOverAt < 1000,
                 qPrintable(QString::number(handedOverAt)));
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
