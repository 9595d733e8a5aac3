#pragma once
// Colours that follow the desktop's palette: whether it is dark, the contrast of two
// colours, and the program's fixed light-row colours carried over to a dark palette.
// GUI thread.

#include <QColor>
#include <QGuiApplication>
#include <QPalette>

namespace tavrine {

// True when the palette's text is lighter than its window, as under a dark desktop theme.
bool isDarkPalette(const QPalette& palette = QGuiApplication::palette());
// The contrast ratio of two colours' relative luminance: 1 (alike) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);
// The contrast a mark (a status dot, a frame) keeps against what is behind it.
inline constexpr double kMarkContrast = 3.0;
// `color` where it stands out from `background` by `ratio`, else `color` drawn toward
// black or white, whichever is farther from the background, until it does.
QColor standingOutFrom(const QColor& color, const QColor& background, double ratio = kMarkContrast);

// The fixed colours of screens are chosen for light rows. On a dark palette a pale
// background tint becomes the same hue over the palette's base, and a dark ink the
// same hue as light; on a light palette both stay as given.
QColor tintForPalette(const QColor& paleTint, const QPalette& palette = QGuiApplication::palette());
QColor inkForPalette(const QColor& darkInk, const QPalette& palette = QGuiApplication::palette());
// Lines and empty marks over rows: the palette's Mid, which on a dark palette is darker
// than the rows, so there a grey halfway from the base to the text.
QColor markLineColor(const QPalette& palette = QGuiApplication::palette());

}  // namespace tavrine
