// Placeholder text that can be read whatever the system's palette. Some platform
// themes give a dark palette a placeholder colour made for a light one (black at
// half strength over a dark field); there the placeholder is made from the
// palette's own text colour at half strength, as Qt does by default. GUI thread.
#pragma once

#include <QPalette>

namespace platform::ui {

// How far apart two colours stand, from 1 (the same) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);
// `color` as it shows drawn over `under` (its alpha blended in).
QColor drawnOver(const QColor& color, const QColor& under);
// The palette with each group's placeholder readable over its field's background.
QPalette withReadablePlaceholders(QPalette palette);
// Keeps the application's palette so, now and whenever the palette changes.
void installReadablePlaceholders();

}  // namespace platform::ui
