// A message-loop timer: its event runs on the user-interface thread between other events
// (also inside a modal dialog's loop) and reports its exceptions like any handler.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

namespace forms {

class TTimer : public QObject {
    Q_OBJECT
  public:
    explicit TTimer(QObject* parent = nullptr);

    int Interval() const { return timer_.interval(); }
    // Milliseconds until the next event is due: 0 when it is overdue, -1 when not enabled.
    int RemainingTime() const { return timer_.remainingTime(); }
    void SetInterval(int milliseconds);
    bool Enabled() const { return timer_.isActive(); }
    // Starts counting from now; throws EOutOfResources "Not enough timers available" when the
    // system gives no timer.
    void SetEnabled(bool enabled);

    std::function<void()> OnTimer;

  private:
    QTimer timer_;
};

}  // namespace forms
