#include "forms/no_settings.h"

#include <QSettings>

namespace forms {

void KeepSettingsAway() {
    // /dev/null is no folder, so nothing below it can be opened or created.
    const QString nowhere = QStringLiteral("/dev/null/quivvel-keeps-no-settings");
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
        for (const auto scope : {QSettings::UserScope, QSettings::SystemScope}) {
            QSettings::setPath(format, scope, nowhere);
        }
    }
}

}  // namespace forms
