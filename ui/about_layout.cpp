/*
 * Builds the About window's fonts and works out where its labels go. Widths are measured from a
 * label's current font and text, so both must be set before it is placed; a later change leaves
 * the old geometry behind. The centring functions only compute a left edge and leave alignment and
 * geometry to PlaceAutoSized.
 */
#include "ui/about_layout.h"

#include <QFontMetrics>

#include "forms/standard_font.h"

namespace about {

QFont HeadingFont(bool underline) {
    QFont font = forms::StandardFont();
    // 14 pixels to the em is a 16-pixel line in Liberation Sans, as the old font's 16 was.
    font.setPixelSize(14);
    font.setBold(true);
    font.setUnderline(underline);
    return font;
}

QFont TitleFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans"), QStringLiteral("Sans Serif")});
    font.setPixelSize(25);  // a 28-pixel line
    return font;
}

QFont LinkFont() {
    QFont font = forms::StandardFont();
    font.setUnderline(true);
    return font;
}

void MakeLink(QLabel* label, const QFont& font, const char* hint) {
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(palette);
    label->setCursor(Qt::PointingHandCursor);
    if (hint != nullptr) {
        label->setToolTip(QString::fromUtf8(hint));
    }
}

int TextWidth(const QLabel* label) {
    return QFontMetrics(label->font()).horizontalAdvance(label->text());
}

void PlaceAutoSized(QLabel* label, int left, int top, int height) {
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(left, top, TextWidth(label), height);
}

void CentreLine(QLabel* label, int top, int height) {
    PlaceAutoSized(label, (kPageWidth - TextWidth(label)) / 2, top, height);
}

void CentreLine(QLabel* first, int gap, QLabel* second, int top, int height) {
    // The pair is centred as one block, gap included. With widths 100 and 60 and a gap of 4, left
    // is (349 - 164) / 2 = 92 and the second label starts at 196.
    const int left = (kPageWidth - (TextWidth(first) + gap + TextWidth(second))) / 2;
    PlaceAutoSized(first, left, top, height);
    PlaceAutoSized(second, left + TextWidth(first) + gap, top, height);
}

}  // namespace about
