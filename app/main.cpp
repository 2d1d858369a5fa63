// The program's entry: the application, its title and the windows in their start-up order.
#include <QApplication>

#include "forms/application.h"
#include "forms/fatal_error.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"

int main(int argc, char* argv[]) {
    QApplication qtApplication(argc, argv);
    return forms::Execute([](forms::Application& Application) {
        Application.SetTitle("Quivvel");
        Application.CreateForm(frmSplash);  // first: the main form, its timer counting now
        Application.CreateForm(frmMain);
        Application.CreateForm(frmPaint);
        Application.CreateForm(frmAbout);  // reads gnushort.txt; a failure is reported
    });
}
