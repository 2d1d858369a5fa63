// Keeps every input event (keys, pointer, touch, drag and drop, input-method text) from a
// disabled window and its menus, while leaving the window's look alone (Qt's own disabling
// would grey out every control).
#pragma once

#include <QObject>

namespace forms {

class InputGuard : public QObject {
  public:
    // Watches all events of the application while it exists.
    InputGuard();
    ~InputGuard() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace forms
