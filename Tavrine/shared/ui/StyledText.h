#pragma once
// Text with styled UTF-16 ranges: Qt's QString with QTextLayout format ranges,
// over a base character format. What labels and cells show.

#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QTextLayout>

namespace tavrine {

struct StyledText {
  QString string;
  QTextCharFormat base;
  QList<QTextLayout::FormatRange> ranges;

  bool isEmpty() const { return string.isEmpty(); }
  // The stroke width property of a range (negative: filled and outlined).
  static constexpr int strokeWidthProperty = QTextFormat::UserProperty + 1;
};

}  // namespace tavrine

namespace tavrine {
// Rich text for QLabel: each styled range as a span (colour, background,
// underline, weight); the rest escaped plain text.
QString toHtml(const StyledText& text);
}  // namespace tavrine
