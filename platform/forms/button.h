// A push button that Enter presses too, at the key's press and only without modifiers, as
// Space does.
#pragma once

#include <QPushButton>

namespace forms {

class TButton : public QPushButton {
    Q_OBJECT
  public:
    explicit TButton(const QString& caption, QWidget* parent = nullptr);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace forms
