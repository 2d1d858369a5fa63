// The window base class. The rules every window follows: Show runs OnShow and brings the
// window to the front, Hide runs OnHide, Close runs OnClose and then ends the program when the
// window is the main form and hides it otherwise; a close request from the window manager
// takes the same road. A disabled window takes no input at all (its controls, menu, shortcuts
// and close box) yet keeps its look. The client area, below any menu bar, has an exact size.
// The caption is the window's title, except on a borderless window (see Caption).
#pragma once

#include <QMainWindow>
#include <functional>

class QPainter;

namespace forms {

enum class CloseAction { None, Hide };

class ClientArea;

class Form : public QMainWindow {
    Q_OBJECT
  public:
    // A fixed-size window with a thin frame, close box and minimise box, but no maximise box;
    // it turns down a maximised or full-screen state, whoever asks for it.
    explicit Form(QWidget* parent = nullptr);
    ~Form() override;

    // The events the window's own code binds, as its layout would.
    std::function<void()> OnCreate;
    std::function<void()> OnShow;
    std::function<void()> OnHide;
    std::function<void(CloseAction&)> OnClose;
    // Keys sent to the window itself while none of its controls has the focus.
    std::function<void(int key, Qt::KeyboardModifiers shift)> OnKeyDown;
    std::function<void(int key, Qt::KeyboardModifiers shift)> OnKeyUp;
    // Paints the client area.
    std::function<void(QPainter&)> OnPaint;

    // The caption: the title bar's text and the window's name on the desktop (taskbar, window
    // switcher). A borderless window shows it nowhere, so the desktop names it by the
    // application's title instead, as long as there is one.
    const QString& Caption() const noexcept { return caption_; }
    void SetCaption(const QString& caption);

    void Show();
    void Hide();
    void Close();

    bool Enabled() const noexcept { return enabled_; }
    void SetEnabled(bool enabled) noexcept { enabled_ = enabled; }

    // The area below the menu bar that the window's controls live in.
    QWidget* Client() const noexcept;
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientSize(int width, int height);
    // The outer top-left corner, frame included, in screen coordinates.
    void SetPosition(int left, int top);
    // No title bar, frame or buttons.
    void SetBorderless();

  protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

  private:
    bool ControlHasFocus() const;
    void FocusFirstControl();
    void UpdateWindowTitle();

    ClientArea* client_;
    QString caption_;
    bool enabled_ = true;
};

// The window (a Form) that an input event for `receiver` would reach: the receiver's own
// window, or for a menu popped up from a window's menu bar, that window. Null for any other
// window, such as a dialog.
Form* OwningForm(QObject* receiver);

}  // namespace forms
