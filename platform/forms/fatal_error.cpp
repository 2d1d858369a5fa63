/*
 * Puts words to exceptions and runs the whole program inside one try block. Execute builds the
 * application, lets the caller set it up and runs its loop; an exception escaping any of these
 * steps becomes a message box and exit code 1.
 */
#include "forms/fatal_error.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <new>

#include "forms/application.h"
#include "forms/qt_dialogs.h"
#include "rtl/exceptions.h"

namespace forms {

std::string ExceptionMessage(const std::exception& e) {
    // The standard leaves the text of bad_alloc's what() to the library, so a fixed message is
    // used instead.
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) {
        return "Out of memory";
    }
    return e.what();
}

std::string ExceptionClassName(const std::exception& e) {
    if (const auto* own = dynamic_cast<const rtl::Exception*>(&e)) {
        return std::string(own->ClassName());
    }
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) {
        return "EOutOfMemory";
    }
    return "Exception";
}

std::string FatalErrorText(const std::exception& e, std::string_view module) {
    return "Exception " + ExceptionClassName(e) + " in module " + std::string(module) + ": " +
           rtl::WithClosingFullStop(ExceptionMessage(e));
}

namespace {

std::string ModuleName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
}

}  // namespace

int Execute(const std::function<void(Application&)>& startUp, std::shared_ptr<Dialogs> dialogs) {
    // The dialogs are created outside the try block and shared with the application, because
    // unwinding has already destroyed the application when the catch block needs them. A later
    // SetDialogs on the application does not change which object shows this box.
    if (!dialogs) {
        dialogs = std::make_shared<QtDialogs>();
    }
    try {
        Application app(dialogs);
        startUp(app);
        app.Run();
        return 0;
    } catch (const std::exception& e) {
        dialogs->ShowException(std::string(kFatalErrorCaption), FatalErrorText(e, ModuleName()));
        return 1;
    }
}

}  // namespace forms
