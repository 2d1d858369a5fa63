// The panel beside the picture: the settings a person changes while exploring, each shown as
// the text quivvel-render takes for it. Every edit is handed on by the setting's name and
// text; the window decides whether it can be used, and marks the field when not.
#pragma once

#include <QWidget>
#include <map>
#include <string>

#include "run/settings/settings.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace explorer {

class SettingsPanel : public QWidget {
    Q_OBJECT

  public:
    explicit SettingsPanel(QWidget* parent = nullptr);

    // Shows the settings; a field whose text is the same is left alone, as is a marked one.
    void Show(const run::RenderSettings& settings);
    // Marks the field of that setting with why its text cannot be used; an empty text clears
    // the mark.
    void Mark(const std::string& name, const QString& why);
    // The field of a setting, for tests.
    QWidget* Field(const std::string& name) const;

  signals:
    void settingEdited(const std::string& name, const std::string& text);

  private:
    QLineEdit* AddText(QFormLayout* form, const QString& label, const std::string& name);
    QComboBox* AddChoice(QFormLayout* form, const QString& label, const std::string& name,
                         const QStringList& items);
    QSpinBox* AddWhole(QFormLayout* form, const QString& label, const std::string& name, int low,
                       int high);
    void AddView(QFormLayout* form);
    void AddColours(QFormLayout* form);
    void PickColour(const std::string& name);
    void EditView();

    std::map<std::string, QWidget*> fields_;
    QLineEdit* angles_[3] = {};
    QCheckBox* noBackground_ = nullptr;  // --bg none
    run::RenderSettings shown_;
};

}  // namespace explorer
