#pragma once
// Marks search terms in a text (first occurrence of each, case and accent
// insensitive) and marks a whole text when it is selected. Stateless.

#include <QColor>
#include <QString>
#include <QStringList>
#include <optional>

#include "Tavrine/shared/AttributedText.h"
#include "Tavrine/shared/ui/StyledText.h"

namespace tavrine {

class TextHighlighter {
 public:
  virtual ~TextHighlighter() = default;
  virtual StyledText highlight(const QString& text, const QStringList& terms) const = 0;
  virtual StyledText highlightWholeText(const QString& text, const std::optional<QColor>& color) const = 0;
};

class TextHighlighterImpl : public TextHighlighter {
 public:
  StyledText highlight(const QString& text, const QStringList& terms) const override;
  // Without a colour: the primary blue at 10 % opacity.
  StyledText highlightWholeText(const QString& text, const std::optional<QColor>& color) const override;
};

// The marked ranges of a highlighted text as "backgroundColor" runs over its UTF-8 bytes.
AttributedText toAttributedText(const StyledText& highlighted);
// And back: the "backgroundColor" runs as marked ranges; other runs are dropped.
StyledText toStyledText(const AttributedText& highlighted);

}  // namespace tavrine
