#include "forms/radio_group.h"

#include <QFontMetrics>
#include <QRadioButton>

namespace forms {

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent) {
    for (const QString& text : items) {
        auto* button = new QRadioButton(text, this);
        button->setAutoExclusive(true);
        connect(button, &QRadioButton::toggled, this, [this] { UpdateTabStops(); });
        buttons_.push_back(button);
    }
    UpdateTabStops();
}

int TRadioGroup::ItemIndex() const {
    for (int i = 0; i < Count(); ++i) {
        if (Item(i)->isChecked()) {
            return i;
        }
    }
    return -1;
}

void TRadioGroup::SetItemIndex(int index) {
    if (index >= 0 && index < Count()) {
        Item(index)->setChecked(true);
        return;
    }
    const int checked = ItemIndex();
    if (checked >= 0) {
        // An exclusive button cannot be unchecked on its own.
        Item(checked)->setAutoExclusive(false);
        Item(checked)->setChecked(false);
        Item(checked)->setAutoExclusive(true);
    }
}

QRadioButton* TRadioGroup::Item(int index) const {
    return buttons_.at(static_cast<std::size_t>(index));
}

void TRadioGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    ArrangeItems();
}

void TRadioGroup::ArrangeItems() {
    // The items share the height below the caption evenly, any spare pixels split above and
    // below, each as wide as the frame allows.
    if (buttons_.empty()) {
        return;
    }
    const int textHeight = QFontMetrics(font()).height();
    const int count = Count();
    const int room = height() - textHeight - 5;
    const int itemHeight = room / count;
    const int topMargin = textHeight + 1 + (room % count) / 2;
    for (int i = 0; i < count; ++i) {
        Item(i)->setGeometry(8, topMargin + i * itemHeight, width() - 10, itemHeight);
    }
}

void TRadioGroup::UpdateTabStops() {
    // Tab reaches the group at its checked item (the first when none is checked).
    const int checked = ItemIndex();
    for (int i = 0; i < Count(); ++i) {
        const bool stop = i == checked || (checked < 0 && i == 0);
        Item(i)->setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

}  // namespace forms
