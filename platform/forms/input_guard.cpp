/*
 * Filters events for the whole application and swallows input meant for a disabled window. An
 * event is first sorted by type, then OwningForm finds the window behind its receiver, and that
 * window's Enabled flag decides.
 */
#include "forms/input_guard.h"

#include <QCoreApplication>
#include <QEvent>

#include "forms/form.h"

namespace forms {

namespace {

// Paint, focus and close events are not listed and still reach a disabled window; Form::closeEvent
// checks the enabled flag for itself.
bool IsInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
        case QEvent::HoverMove:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::InputMethod:
            return true;
        default:
            return false;
    }
}

bool IsDrag(QEvent::Type type) {
    return type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
}

}  // namespace

InputGuard::InputGuard() {
    QCoreApplication::instance()->installEventFilter(this);
}

InputGuard::~InputGuard() {
    // The Qt application object may already be gone when the guard is destroyed, and then there is
    // no filter left to remove.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->removeEventFilter(this);
    }
}

bool InputGuard::eventFilter(QObject* watched, QEvent* event) {
    const bool drag = IsDrag(event->type());
    if (!drag && !IsInput(event->type())) {
        return false;
    }
    const Form* form = OwningForm(watched);
    // A receiver outside any Form, such as a message box, has no owning form and keeps its input
    // even while the windows are disabled.
    if (form == nullptr || form->Enabled()) {
        return false;
    }
    if (drag) {
        event->ignore();  // refused: the drag shows no drop here and nothing is dropped
    } else {
        // An accepted override tells Qt the key is taken, so no shortcut fires for it.
        event->accept();
    }
    // Returning true ends delivery here, before the receiver sees the event.
    return true;
}

}  // namespace forms
