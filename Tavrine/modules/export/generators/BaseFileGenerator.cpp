/*
 * Rewrites bracketed placeholders into ICU or printf form and changes letter case in the text
 * around them. Both operations locate placeholders with the same detector and treat its ranges as
 * byte offsets with an exclusive end. Generators that need both must capitalize first, because the
 * detector can no longer protect a placeholder once it has been rewritten. No state is kept
 * between calls.
 */
#include "Tavrine/modules/export/generators/BaseFileGenerator.h"
#include "Tavrine/shared/TextUtils.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "Tavrine/modules/translations/detection/BasePlaceholderDetector.h"

namespace tavrine {

namespace {

std::string toLower(std::string s) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // plain char can give for non-ASCII bytes.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string icuReplacement(const PlaceholderComponents& p) {
  const bool numeric =
      p.dataType == PlaceholderDataType::integer || p.dataType == PlaceholderDataType::floatingPointNumber;
  const std::string label = isBlank(p.label) ? std::string(numeric ? "count" : "placeholder") : p.label;
  switch (p.dataType) {
    case PlaceholderDataType::freeFormText:
      return "{" + label + "}";
    case PlaceholderDataType::integer:
    case PlaceholderDataType::floatingPointNumber:
      return "{" + label + ", number}";
    case PlaceholderDataType::dateTime:
      break;
  }
  // Only dates get this far, as the other types have returned. The lower-cased copy serves for
  // matching alone; style text is taken from the original because ICU pattern letters are
  // case-sensitive, "MM" being months and "mm" minutes.
  const std::string code = toLower(p.originalDataTypeText);
  std::string style;
  if (code == "dt" || code == "dtm") {
    style = "medium";
  } else if (code == "dts") {
    style = "short";
  } else if (code == "dtl") {
    style = "long";
  } else if (code == "dtf") {
    style = "full";
  } else if (code.rfind("dtc\"", 0) == 0 && code.size() >= 5 && code.back() == '"') {
    // A custom date format becomes the skeleton-free pattern style of the
    // date argument, quoted as ICU message text requires.
    style = p.originalDataTypeText.substr(4, p.originalDataTypeText.size() - 5);
  } else {
    style = p.originalDataTypeText;
  }
  return "{" + label + ", date, " + style + "}";
}

// An order below 1 means no position is written. An integer with order 2 gives "%2$d", and a
// floating-point number with order 1 and two decimals gives "%1$.2f". Dates go out as strings,
// since printf has no date type.
std::string printfReplacement(const PlaceholderComponents& p, SupportedPlaceholderPattern style) {
  std::string out = "%";
  if (p.order >= 1) out += std::to_string(p.order) + "$";
  switch (p.dataType) {
    case PlaceholderDataType::integer:
      return out + "d";
    case PlaceholderDataType::floatingPointNumber:
      // Zero is a real precision and gives "%.0f"; a negative value means that none was specified.
      if (p.decimalPlaces >= 0) out += "." + std::to_string(p.decimalPlaces);
      return out + "f";
    case PlaceholderDataType::freeFormText:
    case PlaceholderDataType::dateTime:
      return out + (style == SupportedPlaceholderPattern::iosStyle ? "@" : "s");
  }
  return out;
}

}  // namespace

std::string BaseFileGeneratorImpl::convertPlaceholders(std::string text, const ExportFileSpecsViewModel& options) const {
  const auto style = options.placeHolderPattern;
  if (style == SupportedPlaceholderPattern::tavrineStyle || style == SupportedPlaceholderPattern::noPattern) {
    return text;
  }
  // Each pass replaces the earliest placeholder; a replacement never contains
  // brackets, so the loop ends.
  for (;;) {
    // Detection is repeated on each pass because a replacement usually differs in length and
    // shifts every later offset.
    auto found = detectTavrineStylePlaceholders(text);
    if (found.empty()) return text;
    const auto first = std::min_element(found.begin(), found.end(), [](const auto& a, const auto& b) {
      return a.range.start < b.range.start;
    });
    const std::string replacement =
        style == SupportedPlaceholderPattern::icuStyle ? icuReplacement(*first) : printfReplacement(*first, style);
    text.replace(first->range.start, first->range.end - first->range.start, replacement);
  }
}

// With upper case, "buy [%d:items] now" becomes "BUY [%d:items] NOW". The original option returns
// the bytes untouched, without a round trip through UTF-16.
std::string BaseFileGeneratorImpl::capitalize(std::string_view text, CapitalizationOption option,
                                              std::string_view locale) const {
  if (option == CapitalizationOption::original || text.empty()) return std::string(text);
  const icu::Locale loc(std::string(locale).c_str());
  auto apply = [&](std::string_view part) {
    auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(part.data(), static_cast<int32_t>(part.size())));
    switch (option) {
      case CapitalizationOption::lowerCase:
        u.toLower(loc);
        break;
      case CapitalizationOption::upperCase:
        u.toUpper(loc);
        break;
      case CapitalizationOption::capitalizeEachWord:
        // Passing no iterator lets ICU pick the word breaks for the locale. Each stretch between
        // placeholders is cased separately, so text right after a placeholder starts a new word.
        u.toTitle(nullptr, loc);
        break;
      case CapitalizationOption::original:
        break;
    }
    std::string out;
    u.toUTF8String(out);
    return out;
  };
  // Placeholders keep their letters ('%d' must not become '%D').
  auto found = detectTavrineStylePlaceholders(text);
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.range.start < b.range.start; });
  std::string out;
  std::size_t at = 0;
  for (const auto& p : found) {
    // A placeholder that overlaps one already copied is skipped; otherwise the length below would
    // wrap around and text would appear twice.
    if (p.range.start < at) continue;
    out += apply(text.substr(at, p.range.start - at));
    out += text.substr(p.range.start, p.range.end - p.range.start);
    at = p.range.end;
  }
  out += apply(text.substr(at));
  return out;
}

}  // namespace tavrine
