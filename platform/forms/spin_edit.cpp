#include "forms/spin_edit.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include "forms/beep.h"
#include "forms/spin_button.h"
#include "rtl/conversions.h"

namespace forms {

namespace {

// Steps wrap around the 32-bit range like the old integer arithmetic, then get clamped.
std::int32_t WrappingAdd(std::int32_t value, std::int32_t step) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) +
                                     static_cast<std::uint32_t>(step));
}

}  // namespace

TSpinEdit::TSpinEdit(QWidget* parent) : QLineEdit(parent), button_(new SpinButton(this)) {
    setTextMargins(0, 0, SpinButton::kWidth, 0);
    button_->OnUpClick = [this] { UpClick(); };
    button_->OnDownClick = [this] { DownClick(); };
    button_->OnPress = [this] { FocusFromButton(); };
    setText(QStringLiteral("0"));
}

void TSpinEdit::SetRange(std::int32_t minValue, std::int32_t maxValue) {
    minValue_ = minValue;
    maxValue_ = maxValue;
}

std::int32_t TSpinEdit::Value() const {
    std::int32_t value = 0;
    return rtl::TryStrToInt(text().toStdString(), value) ? value : minValue_;
}

void TSpinEdit::SetValue(std::int32_t value) {
    setText(QString::fromStdString(rtl::IntToStr(CheckValue(value))));
}

std::int32_t TSpinEdit::CheckValue(std::int32_t value) const noexcept {
    if (maxValue_ != minValue_) {
        if (value < minValue_) {
            return minValue_;
        }
        if (value > maxValue_) {
            return maxValue_;
        }
    }
    return value;
}

void TSpinEdit::UpClick() {
    SetValue(WrappingAdd(Value(), 1));
}

void TSpinEdit::DownClick() {
    SetValue(WrappingAdd(Value(), -1));
}

bool TSpinEdit::IsValidChar(QChar c) {
    const char16_t code = c.unicode();
    if (code < 32) {
        return code != u'\r';
    }
    return (code >= u'0' && code <= u'9') || code == u'+' || code == u'-' ||
           code == static_cast<unsigned char>(rtl::DecimalSeparator());
}

bool TSpinEdit::RefusesText(const QString& text) const {
    for (const QChar c : text) {
        if (!IsValidChar(c)) {
            return true;
        }
    }
    return false;
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        event->key() == Qt::Key_Up ? UpClick() : DownClick();
        event->accept();
        return;
    }
    // Only typed characters are checked: with Ctrl held a key types a control character or
    // nothing, and the Delete key edits although Qt gives it a character.
    const bool typed =
        !(event->modifiers() & Qt::ControlModifier) && event->key() != Qt::Key_Delete;
    if (typed && RefusesText(event->text())) {
        event->accept();
        Beep();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TSpinEdit::keyReleaseEvent(QKeyEvent* event) {
    // The box handles no key release; the window must not take one for its own either.
    event->accept();
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Switching windows or opening a menu leaves the focus where it is: the box is not left.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) {
        return;
    }
    std::int32_t value = 0;
    if (rtl::TryStrToInt(text().toStdString(), value) && CheckValue(value) != value) {
        SetValue(value);
    }
}

void TSpinEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    // Inside the frame, at the right edge.
    button_->setGeometry(width() - 2 - SpinButton::kWidth, 2, SpinButton::kWidth, height() - 4);
}

void TSpinEdit::FocusFromButton() {
    if (!hasFocus()) {
        setFocus(Qt::OtherFocusReason);
        selectAll();
    }
}

}  // namespace forms
