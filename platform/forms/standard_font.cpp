#include "forms/standard_font.h"

#include <QStringList>

namespace forms {

QFont StandardFont() {
    QFont font;
    // Liberation Sans has Arial's widths, close to the old bitmap font's: the labels keep
    // within the widths the layouts give them. DejaVu Sans, the usual fallback, runs wider.
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPixelSize(11);
    return font;
}

}  // namespace forms
