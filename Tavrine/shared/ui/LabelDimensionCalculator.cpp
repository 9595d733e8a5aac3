/*
 * Measures a text by laying it out line by line in a QTextLayout and adding up line heights,
 * without a widget.
 */
#include "Tavrine/shared/ui/LabelDimensionCalculator.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

namespace tavrine {

double LabelDimensionCalculatorImpl::height(const QString& text, const QFont& font, int numberOfLines,
                                            double width) const {
  if (text.isEmpty()) return 0;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  const double leading = QFontMetricsF(font).leading();
  double height = 0;
  int lines = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    // The line past the limit is already created here, but its height is not added.
    if (numberOfLines > 0 && lines == numberOfLines) break;
    // Leading goes between lines only: three lines add it twice.
    if (lines > 0) height += leading;
    height += line.height();
    ++lines;
  }
  layout.endLayout();
  return std::ceil(height);
}

}  // namespace tavrine
