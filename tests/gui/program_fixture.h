// The program's windows made as start-up makes them (splash, main, view), with scripted
// dialogs and a beep counter, and everything put back afterwards.
#pragma once

#include <QApplication>
#include <QtTest>
#include <memory>

#include "forms/application.h"
#include "forms/beep.h"
#include "forms/testing/scripted_dialogs.h"
#include "rtl/conversions.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit4.h"

class ProgramFixture {
  public:
    std::shared_ptr<forms::ScriptedDialogs> dialogs;
    std::unique_ptr<forms::Application> app;
    int beeps = 0;

    void Start() {
        beeps = 0;
        forms::SetBeepHook([this] { ++beeps; });
        dialogs = std::make_shared<forms::ScriptedDialogs>();
        app = std::make_unique<forms::Application>(dialogs);
        app->SetTitle("Quivvel");
        app->CreateForm(frmSplash);
        app->CreateForm(frmMain);
        app->CreateForm(frmPaint);
    }

    // The main window as the hand-over leaves it: shown, enabled, active, focus in Edita.
    void StartAtMainWindow() {
        Start();
        frmSplash->Timer1Timer();
        QVERIFY(QTest::qWaitForWindowActive(frmMain));
    }

    void Stop() {
        app.reset();
        forms::SetBeepHook({});
        RenderBitmap.reset();
        RenderRect = {};
        Working = {};
        rtl::SetDecimalSeparator('.');
    }
};
