#pragma once
// How tall a text is in a word-wrapping label of a given width with at most a
// number of lines (0: no limit). GUI thread only.

#include <QFont>
#include <QString>

namespace tavrine {

class LabelDimensionCalculator {
 public:
  virtual ~LabelDimensionCalculator() = default;
  virtual double height(const QString& text, const QFont& font, int numberOfLines, double width) const = 0;
};

class LabelDimensionCalculatorImpl : public LabelDimensionCalculator {
 public:
  double height(const QString& text, const QFont& font, int numberOfLines, double width) const override;
};

}  // namespace tavrine
