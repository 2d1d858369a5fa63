// quivvel-explorer: the window, and the picture named on the command line if any.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "explorer/explorer_window.h"
#include "explorer/worker_thread.h"
#include "forms/display_check.h"
#include "rtl/conversions.h"

namespace {

int RunWindow(int argc, char* argv[]) {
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

}  // namespace

int main(int argc, char* argv[]) {
    if (const auto message =
            forms::NoDisplayMessage(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"),
                                    std::getenv("WAYLAND_DISPLAY"))) {
        std::fprintf(stderr, "%s\n", message->c_str());
        return 1;
    }
    rtl::SetDecimalSeparator(rtl::LocaleDecimalSeparator());
    const int status = RunWindow(argc, argv);
    if (explorer::WorkerThread::LeftRunning() > 0) {
        // A thread still winding down must not see the program's statics destroyed under it.
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
