/*
 * Finds search terms with ICU's collation-based search and returns the text with background
 * ranges. highlight runs findInsensitive once per term over the whole text, while
 * highlightWholeText puts one range over everything. toAttributedText and toStyledText carry such
 * ranges to and from named runs, converting between UTF-16 positions and UTF-8 byte offsets. Only
 * the background makes that trip: the stroke width set by highlight is not written to the runs.
 */
#include "Tavrine/shared/ui/TextHighlighter.h"

#include <unicode/coll.h>
#include <unicode/stsearch.h>

#include <algorithm>
#include <memory>
#include <string_view>

#include "Tavrine/shared/ui/AppColors.h"
#include "platform/ui/ColorAssets.h"

namespace tavrine {

namespace {

// Both string types hold UTF-16, so positions found by ICU fit the QString without conversion.
icu::UnicodeString toIcu(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), static_cast<int32_t>(text.size()));
}

// The first match of `term` in `text` ignoring case and accents, as UTF-16 start and length.
std::optional<std::pair<int, int>> findInsensitive(const QString& text, const QString& term) {
  // ICU's search reports an error for an empty pattern or text, so neither is passed on.
  if (term.isEmpty() || text.isEmpty()) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  // The POSIX locale orders capitals apart from small letters; search by the root rules then.
  const icu::Locale& current = icu::Locale::getDefault();
  const bool posix = std::string_view(current.getName()).starts_with("en_US_POSIX");
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(posix ? icu::Locale::getRoot() : current, status));
  if (U_FAILURE(status)) return std::nullopt;
  // Primary strength compares base letters alone, so "cafe" matches "Café".
  collator->setStrength(icu::Collator::PRIMARY);
  const icu::UnicodeString pattern = toIcu(term), target = toIcu(text);
  // The search uses the collator without owning it; the unique_ptr, declared earlier, is destroyed
  // after the search.
  icu::StringSearch search(pattern, target, static_cast<icu::RuleBasedCollator*>(collator.get()), nullptr, status);
  if (U_FAILURE(status)) return std::nullopt;
  const int32_t start = search.first(status);
  if (U_FAILURE(status) || start == USEARCH_DONE) return std::nullopt;
  // The matched length can differ from the term's: an "e" followed by a combining accent takes two
  // units where the term has one.
  return std::make_pair(static_cast<int>(start), static_cast<int>(search.getMatchedLength()));
}

}  // namespace

StyledText TextHighlighterImpl::highlight(const QString& text, const QStringList& terms) const {
  StyledText out{text, {}, {}};
  const QColor background = searchTextBackground();
  // Each term is searched on its own, so ranges can overlap; toHtml then keeps the one starting
  // first.
  for (const QString& term : terms) {
    const auto match = findInsensitive(text, term);
    if (!match) continue;
    QTextLayout::FormatRange range;
    range.start = match->first;
    range.length = match->second;
    range.format.setBackground(background);
    // Besides its use as a stroke, this property makes toHtml write the range in bold.
    range.format.setProperty(StyledText::strokeWidthProperty, -3);
    out.ranges.append(range);
  }
  return out;
}

StyledText TextHighlighterImpl::highlightWholeText(const QString& text, const std::optional<QColor>& color) const {
  StyledText out{text, {}, {}};
  QColor background;
  // A colour passed in keeps its own alpha; only the named blue is thinned to a tenth, and the
  // system blue used without it is opaque.
  if (color) {
    background = *color;
  } else if (auto blue = namedColor("color_primary_blue")) {
    background = *blue;
    background.setAlphaF(0.1f);
  } else {
    background = QColor::fromRgb(platform::ui::kSystemBlue);
  }
  QTextLayout::FormatRange range;
  range.start = 0;
  range.length = static_cast<int>(text.size());
  range.format.setBackground(background);
  out.ranges.append(range);
  return out;
}

AttributedText toAttributedText(const StyledText& styled) {
  AttributedText out(styled.string.toStdString());
  for (const auto& range : styled.ranges) {
    AttributeRun run;
    // The UTF-8 size of everything before the range is its byte offset: after "Café" position 4
    // becomes 5, as "é" takes two bytes.
    run.start = static_cast<std::size_t>(styled.string.left(range.start).toUtf8().size());
    run.length = static_cast<std::size_t>(styled.string.mid(range.start, range.length).toUtf8().size());
    run.name = "backgroundColor";
    run.value = range.format.background().color().name(QColor::HexArgb).toStdString();
    out.runs.push_back(std::move(run));
  }
  return out;
}

StyledText toStyledText(const AttributedText& highlighted) {
  StyledText out;
  const std::string& bytes = highlighted.string;
  out.string = QString::fromStdString(bytes);
  for (const auto& run : highlighted.runs) {
    // A run starting at or past the end marks nothing and is skipped; one that reaches beyond the
    // end is cut there.
    if (run.name != "backgroundColor" || run.start >= bytes.size()) continue;
    const std::size_t end = std::min(bytes.size(), run.start + run.length);
    QTextLayout::FormatRange range;
    // Decoding the bytes before the run and counting units reverses the conversion: byte offset 5
    // after "Café" becomes 4. Offsets are expected to fall between whole characters.
    range.start = static_cast<int>(QString::fromUtf8(bytes.data(), static_cast<qsizetype>(run.start)).size());
    range.length = static_cast<int>(
        QString::fromUtf8(bytes.data() + run.start, static_cast<qsizetype>(end - run.start)).size());
    range.format.setBackground(QColor(QString::fromStdString(run.value)));
    out.ranges.push_back(range);
  }
  return out;
}

}  // namespace tavrine
