#pragma once
// Attributed texts where one phrase stands out, and the learn-more link.
// Stateless: all formatters are equal and hash alike. GUI thread only
// (fonts, colours, labels).

#include <QColor>
#include <QFont>
#include <QString>
#include <cstddef>
#include <optional>

#include "Tavrine/shared/ui/StyledText.h"

class QLabel;
class QObject;

namespace tavrine {

class AttributedTextFormatter {
 public:
  // Styles the first case-sensitive occurrence of `highlighted`; the whole text
  // gets the base font (the body font when none is given).
  StyledText format(const QString& text, const std::optional<QFont>& baseFont, const QString& highlighted,
                        const std::optional<QFont>& highlightedFont = std::nullopt,
                        const std::optional<QColor>& foreground = std::nullopt, bool underline = false,
                        const std::optional<QColor>& underlineColor = std::nullopt, bool bold = false) const;
  // The text, a space and the link text in primary blue, underlined; empty for a blank text.
  StyledText appendingLearnMore(const QString& text) const;
  // Shows the label's text with the link and makes the whole label a tap target.
  void addLearnMoreLink(QLabel* label, QObject* target, const char* member) const;

  friend bool operator==(const AttributedTextFormatter&, const AttributedTextFormatter&) { return true; }
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::AttributedTextFormatter> {
  std::size_t operator()(const tavrine::AttributedTextFormatter&) const { return 0x5A17; }
};
