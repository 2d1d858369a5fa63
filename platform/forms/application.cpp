/*
 * Ties the windows, the dialogs and the event loop into one object that registers itself as the
 * current application while it lives. Windows enter through Adopt, which owns them from then on.
 * Run shows the first of them and blocks in a local event loop until Terminate quits it.
 * Exceptions that leave handlers come back through HandleException, which hands them to the
 * dialogs object.
 */
#include "forms/application.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>

#include "forms/fatal_error.h"
#include "forms/input_guard.h"
#include "forms/no_settings.h"
#include "forms/qt_dialogs.h"
#include "rtl/conversions.h"
#include "rtl/exceptions.h"

namespace forms {

namespace {
Application* current = nullptr;

void TakeLocaleSeparator() {
    rtl::SetDecimalSeparator(rtl::LocaleDecimalSeparator());
}
}  // namespace

Application::Application(std::shared_ptr<forms::Dialogs> dialogs)
    : dialogs_(dialogs ? std::move(dialogs) : std::make_shared<QtDialogs>()),
      guard_(std::make_unique<InputGuard>()) {
    KeepSettingsAway();
    TakeLocaleSeparator();
    // Windows only hide when closed; the program ends by Terminate alone.
    QApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::instance()->installEventFilter(this);
    current = this;
}

Application::~Application() {
    QCoreApplication::instance()->removeEventFilter(this);
    // Each entry leaves the list before its window is destroyed, so the list never holds a
    // half-destroyed window. The caller's reference is cleared last and still points at the window
    // while its destructor runs.
    while (!forms_.empty()) {
        Created last = std::move(forms_.back());
        forms_.pop_back();
        last.form.reset();
        last.clearReference();
    }
    if (current == this) {
        current = nullptr;
    }
}

Application* Application::Current() noexcept {
    return current;
}

void Application::Adopt(std::unique_ptr<Form> form, std::function<void()> clearReference) {
    if (mainForm_ == nullptr) {
        mainForm_ = form.get();
    }
    forms_.push_back({std::move(form), std::move(clearReference)});
}

void Application::Run() {
    if (mainForm_ != nullptr) {
        Invoke([this] { mainForm_->Show(); });
    }
    // A Terminate called while the main form is being shown finds no loop to quit and can only set
    // the flag. Without this check the loop would start after the request to end had already
    // passed.
    if (terminated_) {
        return;
    }
    QEventLoop loop;
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
}

void Application::Terminate() {
    terminated_ = true;
    if (loop_ != nullptr) {
        loop_->quit();
    }
}

void Application::HandleException(const std::exception& e) {
    dialogs_->ShowException(title_, rtl::WithClosingFullStop(ExceptionMessage(e)));
}

void Application::SetDialogs(std::shared_ptr<forms::Dialogs> dialogs) {
    dialogs_ = std::move(dialogs);
}

bool Application::eventFilter(QObject* watched, QEvent* event) {
    // The filter sits on the Qt application object, so it sees this event whichever object
    // receives it, and the separator follows a locale changed in mid-run.
    if (event->type() == QEvent::LocaleChange) {
        TakeLocaleSeparator();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace forms
