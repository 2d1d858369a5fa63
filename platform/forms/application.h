// The application object: title, the windows it created (the first is the main form), the
// event loop and the default report of an exception. One exists while the program runs; the
// windows reach it through Application::Current().
#pragma once

#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "forms/dialogs.h"
#include "forms/form.h"
#include "forms/handlers.h"

class QEventLoop;

namespace forms {

class InputGuard;

class Application : public QObject {
    Q_OBJECT
  public:
    // Needs a QApplication. Without dialogs, Qt's own are used.
    explicit Application(std::shared_ptr<forms::Dialogs> dialogs = nullptr);
    // Destroys the windows, the last created first, and clears their references.
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* Current() noexcept;

    const std::string& Title() const noexcept { return title_; }
    void SetTitle(std::string title) { title_ = std::move(title); }

    // Builds a window of class T, hidden, stores it in `reference`, then runs its OnCreate;
    // an exception from OnCreate is reported and the window stays. The first window created
    // becomes the main form.
    template <class T>
    void CreateForm(T*& reference);

    Form* MainForm() const noexcept { return mainForm_; }

    // Shows the main form and runs the event loop until Terminate.
    void Run();
    // Ends the event loop once control returns to it; closing windows never does.
    void Terminate();
    bool Terminated() const noexcept { return terminated_; }

    // The stop-icon message box with the title as caption and the exception's message, a
    // full stop added when its last character sorts after ".".
    void HandleException(const std::exception& e);

    forms::Dialogs& Dialogs() const noexcept { return *dialogs_; }
    std::shared_ptr<forms::Dialogs> SharedDialogs() const noexcept { return dialogs_; }
    void SetDialogs(std::shared_ptr<forms::Dialogs> dialogs);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Created {
        std::unique_ptr<Form> form;
        std::function<void()> clearReference;
    };
    void Adopt(std::unique_ptr<Form> form, std::function<void()> clearReference);

    std::shared_ptr<forms::Dialogs> dialogs_;
    std::unique_ptr<InputGuard> guard_;
    std::string title_;
    std::vector<Created> forms_;
    Form* mainForm_ = nullptr;
    QEventLoop* loop_ = nullptr;
    bool terminated_ = false;
};

// The one application object; only valid while it exists.
inline Application& App() {
    return *Application::Current();
}

template <class T>
void Application::CreateForm(T*& reference) {
    auto form = std::make_unique<T>();
    reference = form.get();
    Form* created = form.get();
    Adopt(std::move(form), [&reference] { reference = nullptr; });
    if (created->OnCreate) {
        Invoke(created->OnCreate);
    }
}

}  // namespace forms
