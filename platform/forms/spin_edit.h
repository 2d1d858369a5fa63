// The spin box: a one-line field with a pair of arrow buttons inside its right edge. Its value
// is whatever integer its text reads as, unclamped; only stepping and leaving the box bring it
// back into MinValue..MaxValue. Typing accepts digits, signs, the decimal separator and
// control characters; anything else (Enter included) is refused with a beep.
#pragma once

#include <QLineEdit>
#include <cstdint>

namespace forms {

class SpinButton;

class TSpinEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    std::int32_t MinValue() const noexcept { return minValue_; }
    std::int32_t MaxValue() const noexcept { return maxValue_; }
    void SetRange(std::int32_t minValue, std::int32_t maxValue);

    // The text read as an integer; MinValue when it does not convert.
    std::int32_t Value() const;
    // Writes the value, held to the range, as the text.
    void SetValue(std::int32_t value);
    // The value held to the range (a range of one value holds nothing).
    std::int32_t CheckValue(std::int32_t value) const noexcept;

    void UpClick();
    void DownClick();

    // Whether typing this character is allowed.
    static bool IsValidChar(QChar c);

    SpinButton* Button() const noexcept { return button_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    bool RefusesText(const QString& text) const;
    void FocusFromButton();

    SpinButton* button_;
    std::int32_t minValue_ = 0;
    std::int32_t maxValue_ = 0;
};

}  // namespace forms
