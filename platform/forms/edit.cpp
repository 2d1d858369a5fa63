#include "forms/edit.h"

#include <QKeyEvent>

#include "forms/handlers.h"

namespace forms {

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {}

void TEdit::keyReleaseEvent(QKeyEvent* event) {
    // Taken here, so the window does not see the same release again.
    event->accept();
    if (OnKeyUp && !event->isAutoRepeat()) {
        Invoke([&] { OnKeyUp(event->key(), event->modifiers()); });
    }
}

}  // namespace forms
