/*
 * Turns styled text into HTML by walking the ranges from left to right, with escaped plain text in
 * the gaps and a span around each range. The base format does not enter the result.
 */
#include "Tavrine/shared/ui/StyledText.h"

namespace tavrine {

namespace {

QString style(const QTextCharFormat& format) {
  QStringList parts;
  if (format.hasProperty(QTextFormat::ForegroundBrush)) parts << "color:" + format.foreground().color().name(QColor::HexArgb);
  if (format.hasProperty(QTextFormat::BackgroundBrush)) parts << "background-color:" + format.background().color().name(QColor::HexArgb);
  if (format.fontUnderline() || format.underlineStyle() != QTextCharFormat::NoUnderline) parts << "text-decoration:underline";
  // HTML output has no stroke here, so a stroke width of any value is shown as bold.
  if (format.hasProperty(StyledText::strokeWidthProperty) || format.fontWeight() >= QFont::Bold) parts << "font-weight:bold";
  return parts.join(';');
}

}  // namespace

QString toHtml(const StyledText& text) {
  QString html;
  int position = 0;
  // Sorted in a copy, since ranges may come in another order, such as that of the search terms.
  QList<QTextLayout::FormatRange> ranges = text.ranges;
  std::sort(ranges.begin(), ranges.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  for (const auto& range : ranges) {
    // After a range covering 0 to 4, one starting at 2 is dropped whole, so no character is
    // written twice.
    if (range.start < position) continue;  // overlapping ranges keep the first
    html += text.string.mid(position, range.start - position).toHtmlEscaped();
    html += "<span style=\"" + style(range.format) + "\">" + text.string.mid(range.start, range.length).toHtmlEscaped() + "</span>";
    position = range.start + range.length;
  }
  html += text.string.mid(position).toHtmlEscaped();
  return html;
}

}  // namespace tavrine
