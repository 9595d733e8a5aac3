/*
 * Builds styled texts in which one phrase differs from the rest. The general method finds the
 * phrase and records a format range over it; the learn-more methods append a link text, have it
 * styled by that same search, and can put the result into a label as HTML.
 */
#include "Tavrine/shared/ui/AttributedTextFormatter.h"

#include <QFontDatabase>
#include <QLabel>

#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/shared/ui/ViewExtensions.h"
#include "platform/strings/Strings.h"

namespace tavrine {

StyledText AttributedTextFormatter::format(const QString& text, const std::optional<QFont>& baseFont,
                                               const QString& highlighted, const std::optional<QFont>& highlightedFont,
                                               const std::optional<QColor>& foreground, bool underline,
                                               const std::optional<QColor>& underlineColor, bool bold) const {
  StyledText out{text, {}, {}};
  out.base.setFont(baseFont ? *baseFont : QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  // indexOf would find an empty phrase at position 0, so that case is turned into "not found"
  // first. Without a match the text keeps its base font and has no ranges.
  const qsizetype at = highlighted.isEmpty() ? -1 : text.indexOf(highlighted, 0, Qt::CaseSensitive);
  if (at < 0) return out;
  QTextLayout::FormatRange range;
  range.start = static_cast<int>(at);
  // Start and length are counted in UTF-16 units, as QString counts them.
  range.length = static_cast<int>(highlighted.size());
  if (foreground) range.format.setForeground(*foreground);
  if (underlineColor) range.format.setUnderlineColor(*underlineColor);
  if (underline) range.format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
  if (highlightedFont) range.format.setFont(*highlightedFont);
  // Bold is recorded as a stroke width property of the range, separate from the font weight.
  if (bold) range.format.setProperty(StyledText::strokeWidthProperty, -6);
  out.ranges.append(range);
  return out;
}

StyledText AttributedTextFormatter::appendingLearnMore(const QString& text) const {
  if (isBlank(text.toStdString())) return StyledText{};
  const QString link = QString::fromStdString(platform::strings::localized("common_learn_more"));
  const QColor blue = primaryBlue();
  // The link is joined on before styling because format locates it by searching. For "Read this."
  // it starts at 11, after ten characters and the space.
  return format(text + " " + link, std::nullopt, link, std::nullopt, blue, true, blue, false);
}

// The label must hold its plain text when this is called, as that text is the input and is
// replaced by HTML. A null label or blank text returns early, with no tap target added.
void AttributedTextFormatter::addLearnMoreLink(QLabel* label, QObject* target, const char* member) const {
  if (!label || isBlank(label->text().toStdString())) return;
  label->setTextFormat(Qt::RichText);
  label->setText(toHtml(appendingLearnMore(label->text())));
  addTapGesture(label, target, member);
}

}  // namespace tavrine
