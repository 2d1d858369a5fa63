/*
 * Builds a form in which fields stand for named settings and carries texts both ways. An edit by
 * the user leaves as settingEdited with the setting's name and text. Show writes a whole set of
 * settings back into the fields with their signals blocked, so that this is not taken for another
 * edit. Mark colours a refused field, and Show leaves a marked field's text alone; the mark must
 * be cleared before Show can write there again. The fields_ map links a name to its widget for
 * Show, Mark and Field.
 */
#include "explorer/settings_panel.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "render/look/gradient.h"
#include "rtl/quoted.h"
#include "run/settings/look_text.h"
#include "run/settings/value_text.h"

namespace explorer {

namespace {

// Also serves as the flag for a marked field: Show compares a widget's style sheet with this text,
// so fields must not be given it for another purpose.
const char* const kMarked = "background: #ffd0d0;";
// The role that marks a choice's item holding a value it does not offer.
constexpr int kOwnRole = Qt::UserRole + 1;
const char* const kOwnValue = "own";

// The items of a choice that the settings take: so the panel offers no value the command
// line refuses (a tone curve it does not have yet, for one).
QStringList Accepted(const std::string& name, const QStringList& items) {
    QStringList accepted;
    for (const QString& item : items) {
        // A fresh set for each item, so that one item tried has no effect on the next.
        run::RenderSettings probe = run::InitialSettings();
        try {
            run::ApplySetting(probe, name, item.toStdString());
            accepted << item;
        } catch (const run::SettingError&) {
        }
    }
    return accepted;
}

QString Text(const run::RenderSettings& s, const std::string& name) {
    return QString::fromStdString(run::SettingText(s, name));
}

// A value the choice does not offer (a gradient's own stops) is shown as an item of its own,
// cut short for the eye, which is replaced by the next such value.
void ShowChoice(QComboBox* choice, const QString& text) {
    // Looks among the items' data, which hold the full setting texts, and not among their labels,
    // which may be shortened or reworded.
    const int found = choice->findData(text);
    if (found >= 0) {
        choice->setCurrentIndex(found);
        return;
    }
    // The item is found by its tag under kOwnRole, since its data changes with each value. At most
    // one such item is added; later values reuse it.
    const int own = choice->findData(kOwnValue, kOwnRole);
    const int index = own >= 0 ? own : choice->count();
    if (own < 0) {
        choice->addItem(QString());
        choice->setItemData(index, kOwnValue, kOwnRole);
    }
    choice->setItemText(index, QString::fromStdString(rtl::Clipped(text.toStdString())));
    // The data keeps the whole text although the label is cut, so choosing this item again sends
    // the complete value.
    choice->setItemData(index, text);
    choice->setCurrentIndex(index);
}

// A field's tool tip when it is not marked, kept to come back once the mark is cleared.
const char* const kHint = "hint";

void SetHint(QWidget* field, const QString& hint) {
    field->setProperty(kHint, hint);
    field->setToolTip(hint);
}

}  // namespace

SettingsPanel::SettingsPanel(QWidget* parent) : QWidget(parent) {
    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    AddText(form, "&a", "a");
    AddText(form, "&b", "b");
    AddText(form, "&c", "c");
    AddText(form, "C&ount", "count");
    AddChoice(form, "&Type", "type",
              Accepted("type", {"density", "dots", "line", "map", "section"}));
    AddText(form, "T&rajectories", "trajectories");
    AddChoice(form, "T&one", "tone", Accepted("tone", {"log", "linear", "eq"}));
    AddText(form, "&Gamma", "gamma");
    AddText(form, "&Exposure", "exposure");
    SetHint(AddText(form, "Glo&w", "glow"), "R[,A]: a bloom over R pixels added A times, or none");
    QStringList gradients{""};
    for (const std::string_view name : render::GradientNames()) {
        gradients << QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    }
    auto* gradient = AddChoice(form, "Gra&dient", "gradient", gradients);
    // Item 0 is the entry put in ahead of the gradient names; it must stay first for this
    // relabelling to reach it.
    gradient->setItemText(0, "background to foreground");
    gradient->setItemData(0, QString());
    AddColours(form);
    AddWhole(form, "&Anti-aliasing", "aa", 1, render::kMaxSupersample);
    AddView(form);
    auto* scale = AddText(form, "&Scale", "scale");
    auto* left = AddText(form, "Offset &left", "offset-left");
    auto* top = AddText(form, "Offset to&p", "offset-top");
    for (QLineEdit* framing : {scale, left, top}) {
        SetHint(framing, "Changed by the wheel, Shift+drag and F as well");
    }
}

QLineEdit* SettingsPanel::AddText(QFormLayout* form, const QString& label,
                                  const std::string& name) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromStdString(name));
    form->addRow(label, edit);
    // textEdited fires for the user's typing and not for setText, and it does so at each change,
    // so half-typed values are sent too.
    connect(edit, &QLineEdit::textEdited, this,
            [this, name](const QString& text) { emit settingEdited(name, text.toStdString()); });
    fields_[name] = edit;
    return edit;
}

QComboBox* SettingsPanel::AddChoice(QFormLayout* form, const QString& label,
                                    const std::string& name, const QStringList& items) {
    auto* choice = new QComboBox(this);
    choice->setObjectName(QString::fromStdString(name));
    for (const QString& item : items) {
        choice->addItem(item, item);
    }
    form->addRow(label, choice);
    // activated fires when the user picks an item, even the current one, but not when ShowChoice
    // sets the index.
    connect(choice, &QComboBox::activated, this, [this, name, choice](int index) {
        emit settingEdited(name, choice->itemData(index).toString().toStdString());
    });
    fields_[name] = choice;
    return choice;
}

QSpinBox* SettingsPanel::AddWhole(QFormLayout* form, const QString& label, const std::string& name,
                                  int low, int high) {
    auto* spin = new QSpinBox(this);
    spin->setObjectName(QString::fromStdString(name));
    spin->setRange(low, high);
    form->addRow(label, spin);
    // valueChanged also fires when code sets the value, so Show has to block it. It is connected
    // after setRange because that can move the value as well: a new spin box holds 0, which a low
    // bound of 1 raises to 1.
    connect(spin, &QSpinBox::valueChanged, this,
            [this, name](int value) { emit settingEdited(name, std::to_string(value)); });
    fields_[name] = spin;
    return spin;
}

void SettingsPanel::AddColours(QFormLayout* form) {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const auto& [name, label] : {std::pair{"bg", "Background"}, {"fg", "Foreground"}}) {
        auto* button = new QPushButton(label, row);
        button->setObjectName(name);
        layout->addWidget(button);
        connect(button, &QPushButton::clicked, this,
                [this, key = std::string(name)] { PickColour(key); });
        // Registered so that Mark and Field can find the button; Show matches none of its casts
        // for it and writes nothing.
        fields_[name] = button;
    }
    form->addRow("Colours", row);
    // No background, as --bg none: a PNG export keeps only the drawn light; the picture here
    // shows it over black. Unticked, the colour comes back. A row of its own, so that the
    // panel keeps its width.
    noBackground_ = new QCheckBox("&No background", this);
    noBackground_->setObjectName("bg-none");
    noBackground_->setToolTip("An RGBA PNG when exported: the background lets through");
    connect(noBackground_, &QCheckBox::clicked, this, [this](bool none) {
        // shown_ is what Show was last given, so the colour sent on unticking comes from there.
        emit settingEdited("bg", none ? "none" : run::ColourText(shown_.background));
    });
    form->addRow("", noBackground_);
}

void SettingsPanel::AddView(QFormLayout* form) {
    const char* const names[3] = {"&Yaw", "&Pitch", "&Roll"};
    for (int i = 0; i < 3; ++i) {
        angles_[i] = new QLineEdit(this);
        // The object name is the label without its mnemonic sign, in lower case: "&Yaw" gives
        // "yaw".
        angles_[i]->setObjectName(QString(names[i]).remove('&').toLower());
        angles_[i]->setPlaceholderText("plane");
        form->addRow(names[i], angles_[i]);
        // The angles make up one setting, so a change to one of them sends all three.
        connect(angles_[i], &QLineEdit::textEdited, this, [this] { EditView(); });
    }
    // The first angle stands for the view in the map; Mark widens it to all three fields.
    fields_["view"] = angles_[0];
}

// The three angles as one view text; all empty is no view.
void SettingsPanel::EditView() {
    QStringList texts;
    for (QLineEdit* angle : angles_) {
        texts << angle->text().trimmed();
    }
    // Tested before the blanks are filled in below, as three empty fields would otherwise read as
    // "0,0,0". With 30, a blank and 10, the text sent is "30,0,10".
    const bool none = texts.join("").isEmpty();
    for (QString& text : texts) {
        text = text.isEmpty() ? "0" : text;
    }
    emit settingEdited("view", none ? "none" : texts.join(',').toStdString());
}

void SettingsPanel::PickColour(const std::string& name) {
    // Any name but "fg" starts the dialog from the background colour.
    const gfx::Colour current = name == "fg" ? shown_.foreground : shown_.background;
    const QColor picked = QColorDialog::getColor(
        QColor(gfx::RedOf(current), gfx::GreenOf(current), gfx::BlueOf(current)), this);
    // Cancelling the dialog gives an invalid colour, and then no edit is sent.
    if (picked.isValid()) {
        emit settingEdited(name, picked.name(QColor::HexRgb).toUpper().toStdString());
    }
}

// Brings the unmarked fields in line with the settings. It can run while the user is typing, so a
// line edit is written only when its text differs: setText would move the cursor to the end.
void SettingsPanel::Show(const run::RenderSettings& settings) {
    shown_ = settings;
    {
        const QSignalBlocker block(noBackground_);
        noBackground_->setChecked(settings.noBackground);
    }
    for (const auto& [name, widget] : fields_) {
        const QSignalBlocker block(widget);
        // A marked field keeps the refused text for the user to correct. The view is left to the
        // loop below, because its one text is spread over three fields.
        if (widget->styleSheet() == kMarked || name == "view") {
            continue;
        }
        const QString text = Text(settings, name);
        if (auto* edit = qobject_cast<QLineEdit*>(widget); edit && edit->text() != text) {
            edit->setText(text);
        } else if (auto* choice = qobject_cast<QComboBox*>(widget)) {
            ShowChoice(choice, text);
        } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
            // A text that is no whole number reads as 0, which the spin box then pulls into its
            // range.
            spin->setValue(text.toInt());
        }
    }
    // The view's own text, "yaw,pitch,roll" or "none", so that each angle shows as written.
    const QStringList angles = settings.view ? Text(settings, "view").split(',') : QStringList();
    for (int i = 0; i < 3; ++i) {
        // Without a view the list is empty and all three fields are cleared; a text with fewer
        // than three parts clears the ones left over.
        const QString text = i < angles.size() ? angles[i] : QString();
        if (angles_[i]->styleSheet() != kMarked && angles_[i]->text() != text) {
            const QSignalBlocker block(angles_[i]);
            angles_[i]->setText(text);
        }
    }
}

// Marks the named field with the reason as its tool tip, or clears the mark when the reason is
// empty. A name without a field is ignored.
void SettingsPanel::Mark(const std::string& name, const QString& why) {
    const auto found = fields_.find(name);
    if (found == fields_.end()) {
        return;
    }
    QList<QWidget*> widgets{found->second};
    // The view is refused as a whole, so all three angles are marked, and cleared, together.
    if (name == "view") {
        widgets = {angles_[0], angles_[1], angles_[2]};
    }
    for (QWidget* widget : widgets) {
        widget->setStyleSheet(why.isEmpty() ? QString() : QString(kMarked));
        // Clearing brings back the hint stored by SetHint; a field that was given none gets an
        // empty tool tip.
        widget->setToolTip(why.isEmpty() ? widget->property(kHint).toString() : why);
    }
}

// Null for a name without a field, so callers must test the result; "view" gives the yaw field.
QWidget* SettingsPanel::Field(const std::string& name) const {
    const auto found = fields_.find(name);
    return found == fields_.end() ? nullptr : found->second;
}

}  // namespace explorer
