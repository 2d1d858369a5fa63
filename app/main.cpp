// The program's entry: the application, its title and the windows in their start-up order.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "forms/application.h"
#include "forms/display_check.h"
#include "forms/fatal_error.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"

int main(int, char* argv[]) {
    if (const auto message =
            forms::NoDisplayMessage(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                                    std::getenv("WAYLAND_DISPLAY"))) {
        std::fprintf(stderr, "%s\n", message->c_str());
        return 1;
    }
    // The program reads no command line: Qt is given the program's name alone, so that its
    // own options (-style, -reverse, -platform, -qwindowgeometry) change nothing.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    // The menu bar stays in the main window, also on desktops with a global menu.
    QApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    QApplication qtApplication(qtArgc, qtArgv);
    return forms::Execute([](forms::Application& Application) {
        Application.SetTitle("Quivvel");
        Application.CreateForm(frmSplash);  // first: the main form, its timer counting now
        Application.CreateForm(frmMain);
        Application.CreateForm(frmPaint);
        Application.CreateForm(frmAbout);  // reads gnushort.txt; a failure is reported
    });
}
