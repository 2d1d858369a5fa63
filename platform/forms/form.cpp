#include "forms/form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>

#include "forms/application.h"
#include "forms/handlers.h"
#include "forms/standard_font.h"

namespace forms {

// The central widget: the client area the window's controls are placed in.
class ClientArea : public QWidget {
  public:
    explicit ClientArea(Form* form) : QWidget(form), form_(form) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        if (form_->OnPaint) {
            QPainter painter(this);
            Invoke([&] { form_->OnPaint(painter); });
        }
    }

  private:
    Form* form_;
};

Form::Form(QWidget* parent) : QMainWindow(parent), client_(new ClientArea(this)) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(StandardFont());
    setCentralWidget(client_);
    // The window takes the size of its menu bar plus the fixed client area, and keeps it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

Form::~Form() = default;

void Form::SetCaption(const QString& caption) {
    caption_ = caption;
    UpdateWindowTitle();
}

void Form::UpdateWindowTitle() {
    const Application* app = Application::Current();
    const bool borderless = windowFlags().testFlag(Qt::FramelessWindowHint);
    if (borderless && app != nullptr && !app->Title().empty()) {
        setWindowTitle(QString::fromStdString(app->Title()));
    } else {
        setWindowTitle(caption_);
    }
}

void Form::Show() {
    if (OnShow) {
        OnShow();
    }
    UpdateWindowTitle();  // the application's title may have come after the window
    show();
    // Raising or activating a minimised window would restore it on most desktops.
    if (!isMinimized()) {
        raise();
        activateWindow();
    }
    if (!focusWidget()) {
        FocusFirstControl();
    }
}

void Form::Hide() {
    if (OnHide) {
        OnHide();
    }
    hide();
}

void Form::Close() {
    CloseAction action = CloseAction::Hide;
    if (OnClose) {
        OnClose(action);
    }
    if (action == CloseAction::None) {
        return;
    }
    Application* app = Application::Current();
    if (app != nullptr && app->MainForm() == this) {
        app->Terminate();
    } else {
        Hide();
    }
}

QWidget* Form::Client() const noexcept {
    return client_;
}

int Form::ClientWidth() const {
    return client_->width();
}

int Form::ClientHeight() const {
    return client_->height();
}

void Form::SetClientSize(int width, int height) {
    client_->setFixedSize(width, height);
    adjustSize();
}

void Form::SetPosition(int left, int top) {
    move(left, top);
}

void Form::SetBorderless() {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    UpdateWindowTitle();
}

void Form::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The size hints already tell the window manager that the size is fixed, but not every
    // manager heeds them for these states, and some offer full screen to any window.
    constexpr Qt::WindowStates kRefused = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (event->type() == QEvent::WindowStateChange && (windowState() & kRefused)) {
        setWindowState(windowState() & ~kRefused);
    }
}

void Form::closeEvent(QCloseEvent* event) {
    // Closing is ours to decide: Close either hides the window or ends the program.
    event->ignore();
    if (enabled_) {
        Invoke([this] { Close(); });
    }
}

void Form::keyPressEvent(QKeyEvent* event) {
    if (OnKeyDown && !ControlHasFocus()) {
        Invoke([&] { OnKeyDown(event->key(), event->modifiers()); });
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void Form::keyReleaseEvent(QKeyEvent* event) {
    // A held key repeats as press-release pairs; only the real release counts.
    if (OnKeyUp && !event->isAutoRepeat() && !ControlHasFocus()) {
        Invoke([&] { OnKeyUp(event->key(), event->modifiers()); });
        return;
    }
    QMainWindow::keyReleaseEvent(event);
}

bool Form::ControlHasFocus() const {
    // Keys a focused control leaves unhandled travel up to the window; the window's own key
    // events are only those sent to it while no control has the focus.
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && focus != this && isAncestorOf(focus);
}

void Form::FocusFirstControl() {
    focusNextPrevChild(true);
    // Given the focus by the window, a field selects its text as if tabbed into.
    if (auto* field = qobject_cast<QLineEdit*>(focusWidget())) {
        field->selectAll();
    }
}

Form* OwningForm(QObject* receiver) {
    QObject* object = receiver;
    while (object != nullptr && !object->isWidgetType()) {
        object = object->parent();  // an action or shortcut belongs to a widget
    }
    auto* widget = static_cast<QWidget*>(object);
    while (widget != nullptr) {
        QWidget* top = widget->window();
        if (auto* form = qobject_cast<Form*>(top)) {
            return form;
        }
        if (qobject_cast<QMenu*>(top) == nullptr) {
            return nullptr;
        }
        widget = top->parentWidget();
    }
    return nullptr;
}

}  // namespace forms
