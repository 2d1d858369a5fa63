// A one-line edit field with no length limit whose key releases reach a handler. The whole
// text is selected when the field is entered from the keyboard.
#pragma once

#include <QLineEdit>
#include <functional>

namespace forms {

class TEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit TEdit(QWidget* parent = nullptr);

    // Runs on the real release of a key, never on the releases of its auto-repeat.
    std::function<void(int key, Qt::KeyboardModifiers shift)> OnKeyUp;

  protected:
    void keyReleaseEvent(QKeyEvent* event) override;
};

}  // namespace forms
