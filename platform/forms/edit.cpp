#include "forms/edit.h"

#include <QKeyEvent>
#include <limits>

#include "forms/handlers.h"

namespace forms {

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
    // The fields take text of any length; QLineEdit would cut it at 32767 characters.
    setMaxLength(std::numeric_limits<int>::max());
}

void TEdit::keyReleaseEvent(QKeyEvent* event) {
    // Taken here, so the window does not see the same release again.
    event->accept();
    if (OnKeyUp && !event->isAutoRepeat()) {
        Invoke([&] { OnKeyUp(event->key(), event->modifiers()); });
    }
}

}  // namespace forms
