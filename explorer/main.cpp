// quivvel-explorer: the window, and the picture named on the command line if any.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "explorer/explorer_window.h"
#include "forms/display_check.h"
#include "rtl/conversions.h"

int main(int argc, char* argv[]) {
    if (const auto message =
            forms::NoDisplayMessage(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                                    std::getenv("WAYLAND_DISPLAY"))) {
        std::fprintf(stderr, "%s\n", message->c_str());
        return 1;
    }
    rtl::SetDecimalSeparator(rtl::LocaleDecimalSeparator());
    QApplication application(argc, argv);
    QApplication::setApplicationName("Quivvel Explorer");
    QApplication::setDesktopFileName("quivvel-explorer");
    explorer::ExplorerWindow window;
    window.show();
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() > 1) {
        window.OpenPicture(arguments.at(1));
    }
    return QApplication::exec();
}
