// Placing the About window's labels. Its labels size themselves to their text, as the old
// layout's did, and the lines of the first page are centred on the page.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

namespace about {

// Page client size: every page's controls are placed within it.
inline constexpr int kPageWidth = 349;
inline constexpr int kPageHeight = 200;

// "MS Sans Serif" 16 pixels high (leading included), bold, in the stand-in sans-serif.
QFont HeadingFont(bool underline = false);
// "Arial" 28 pixels high, leading included.
QFont TitleFont();
// The window font, underlined for a link.
QFont LinkFont();

// A link's look: blue, hand cursor, and the hint when one is given.
void MakeLink(QLabel* label, const QFont& font, const char* hint);

// Width of the label's text in its font.
int TextWidth(const QLabel* label);

// Places a label sized to its text at (left, top) with the given height.
void PlaceAutoSized(QLabel* label, int left, int top, int height);

// Places one label, or two with `gap` pixels between them, sized to their text and centred
// together on the page.
void CentreLine(QLabel* label, int top, int height);
void CentreLine(QLabel* first, int gap, QLabel* second, int top, int height);

}  // namespace about
