/*
 * Turns stored texts into export texts by finding bracketed placeholders and editing around them
 * or in their place. placeholdersOf is the shared reader: capitalize copies the ranges it returns
 * unchanged, and convertPlaceholders replaces them with printf or ICU forms. Capitalization has to
 * come before conversion, because it knows placeholders by the brackets that conversion takes
 * away. Ranges are half-open byte offsets, so in-place edits run from the end of the text
 * backwards.
 */
#include "Tavrine/export/generators/BaseFileGenerator.h"
#include "Tavrine/shared/BlankText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

#include "Tavrine/translations/detection/BasePlaceholderDetector.h"
#include "Tavrine/translations/detection/LiteralBrackets.h"
#include "Tavrine/shared/IcuUtf8.h"

namespace tavrine {

namespace {

std::string toLower(std::string s) {
  // std::tolower needs a value that fits unsigned char; a plain char above 0x7F may be negative,
  // which is undefined behaviour.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Text and numbers return from inside the switch; a date breaks out of it to have its style worked
// out below. An ICU argument needs a name, so a blank label is filled in: '[%d]' gives '{count,
// number}'.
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
  // Codes are compared in lower case, so 'DTS' and 'dts' both mean "short". A custom pattern is
  // cut from the original text instead, because case matters there ('MM' is months, 'mm' minutes).
  // For dtc"yyyy-MM-dd", 15 characters long, it is the 10 from offset 4; the minimum size of 5
  // keeps a lone opening quote from also passing as the closing one.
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

// The length modifiers and conversion letter of a bracketed integer or
// float as written ("lld" of '[%2$lld:total]'), or empty.
std::string writtenConversion(std::string_view placeholder) {
  // Stopping at the first ':' or ']' keeps the label out. Letters are then collected backwards
  // until something else ends them, so '[%.2lf]' gives "lf".
  const auto end = placeholder.find_first_of(":]");
  std::size_t at = end == std::string_view::npos ? placeholder.size() : end;
  std::size_t start = at;
  while (start > 0 && (std::isalpha(static_cast<unsigned char>(placeholder[start - 1])) != 0)) --start;
  return std::string(placeholder.substr(start, at - start));
}

std::string printfReplacement(const PlaceholderComponents& p, SupportedPlaceholderPattern style) {
  std::string out = "%";
  // Order 0 counts as no position: '[%0$s]' becomes '%@' in iOS style.
  if (p.order >= 1) out += std::to_string(p.order) + "$";
  // A long or unsigned argument read through "%d" is a corrupted format, so
  // C and Apple styles keep the length and letter as written; Java's
  // formatter (Android) knows neither, it takes "d" and "f".
  const bool keepWritten = style != SupportedPlaceholderPattern::androidStyle;
  switch (p.dataType) {
    case PlaceholderDataType::integer: {
      const auto written = writtenConversion(p.placeholderText);
      return out + (keepWritten && !written.empty() ? written : std::string("d"));
    }
    case PlaceholderDataType::floatingPointNumber: {
      // Zero is a real precision ('[%.0f]' must stay '%.0f'), so a negative value stands for none.
      if (p.decimalPlaces >= 0) {
        out += "." + std::to_string(p.decimalPlaces);
      } else if (const auto dot = p.placeholderText.find('.'); dot != std::string::npos) {
        // '[%.2lf]': the detector reads decimals only right before "f".
        std::size_t end = dot + 1;
        while (end < p.placeholderText.size() && std::isdigit(static_cast<unsigned char>(p.placeholderText[end])) != 0) ++end;
        out += p.placeholderText.substr(dot, end - dot);
      }
      const auto written = writtenConversion(p.placeholderText);
      return out + (keepWritten && !written.empty() ? written : std::string("f"));
    }
    case PlaceholderDataType::freeFormText:
    case PlaceholderDataType::dateTime:
      // The letter depends on the style and is not copied, so '[%S]' becomes '%s'. Dates lose
      // their format here: '[%dts]' becomes '%@' or '%s'.
      return out + (style == SupportedPlaceholderPattern::iosStyle ? "@" : "s");
  }
  return out;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool asciiWord(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// "[%" [digits "$"] (s | @ | l{0,2} (i|d|u)) [":" word+] "]", letters in any
// case; none when any "[%" of the text is something else.
std::optional<std::vector<PlaceholderComponents>> commonPlaceholders(std::string_view text) {
  // One unfamiliar form gives up the whole text, so a caller never gets a partial list. An empty
  // list differs from none: it means that no "[%" was found.
  std::vector<PlaceholderComponents> out;
  for (std::size_t at = text.find("[%"); at != std::string_view::npos; at = text.find("[%", at + 1)) {
    PlaceholderComponents p;
    std::size_t i = at + 2;
    std::size_t digits = i;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits > i) {
      // At most nine digits keep std::stoi within a 32-bit int (999999999 fits); a longer run
      // could make it throw.
      if (digits - i > 9 || digits >= text.size() || text[digits] != '$') return std::nullopt;
      p.order = std::stoi(std::string(text.substr(i, digits - i)));
      i = digits + 1;
    }
    if (i >= text.size()) return std::nullopt;
    const char c = asciiLower(text[i]);
    if (c == 's' || c == '@') {
      p.dataType = PlaceholderDataType::freeFormText;
      ++i;
    } else {
      int ls = 0;
      while (i < text.size() && asciiLower(text[i]) == 'l' && ls < 2) ++i, ++ls;
      if (i >= text.size()) return std::nullopt;
      const char t = asciiLower(text[i]);
      if (t != 'i' && t != 'd' && t != 'u') return std::nullopt;
      p.dataType = PlaceholderDataType::integer;
      ++i;
    }
    if (i < text.size() && text[i] == ':') {
      const std::size_t label = ++i;
      while (i < text.size() && asciiWord(text[i])) ++i;
      if (i == label) return std::nullopt;
      p.label = std::string(text.substr(label, i - label));
    }
    // This also turns away date codes and non-ASCII labels: '[%dts]' passes as 'd' and then meets
    // 't', and '[%1$s:név]' ends its label at the first byte of 'é'.
    if (i >= text.size() || text[i] != ']') return std::nullopt;
    p.range = {at, i + 1};
    // Kept with its brackets and label, as writtenConversion looks for the ':' or ']' that ends
    // the conversion.
    p.placeholderText = std::string(text.substr(at, i + 1 - at));
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace

std::vector<PlaceholderComponents> placeholdersOf(std::string_view text) {
  if (!mayHoldPlaceholders(text)) return {};
  if (auto common = commonPlaceholders(text)) return std::move(*common);
  return detectTavrineStylePlaceholders(text);
}

// The result points into key.translationValues, so it must not outlive the key or a change to that
// value. Null means that the key has no matching value.
const TranslationValueViewModel* findValue(const TranslationKeyViewModel& key, const std::string& localeId,
                                           std::optional<PluralForm> form) {
  const auto& values = key.translationValues;
  if (form) {
    // An id match alone is not enough: the value's own locale and form must agree too, or the scan
    // below decides.
    const auto it = values.find(translationValueId(localeId, toRaw(*form)));
    if (it != values.end() && it->second.localeId == localeId && it->second.pluralForm == *form) return &it->second;
  } else {
    const std::string prefix = localeId + "|~|";
    // lower_bound lands on the first id not less than the prefix, which is the language's first
    // value if it has one. The separator in the prefix keeps "de" from matching ids of "de_AT". If
    // a variant sits there, the scan takes over.
    const auto it = values.lower_bound(prefix);
    if (it != values.end() && it->first.str().compare(0, prefix.size(), prefix) == 0 && it->second.localeId == localeId &&
        it->second.variant.empty()) {
      return &it->second;
    }
  }
  // Values stored under another id than their own; a variant (a device's
  // text, a substitution's form) is never the language's own text.
  for (const auto& [id, value] : values) {
    if (value.localeId == localeId && value.variant.empty() && (!form || value.pluralForm == *form)) return &value;
  }
  return nullptr;
}

std::string valueText(const TranslationKeyViewModel& key, const std::string& localeId, std::optional<PluralForm> form) {
  const auto* value = findValue(key, localeId, form);
  return value ? value->phrase.string : std::string();
}

std::string customAttribute(const TranslationKeyViewModel& key, const std::string& name) {
  const auto it = key.customAttributes().find(name);
  return it == key.customAttributes().end() ? std::string() : it->second;
}

std::string languageTag(std::string localeId) {
  std::replace(localeId.begin(), localeId.end(), '_', '-');
  return localeId;
}

std::string unbracketedIcuArguments(std::string text) {
  if (text.find("[{") == std::string::npos) return text;
  auto found = detectIcuStylePlaceholders(text);
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.range.start > b.range.start; });
  std::size_t limit = std::string::npos;
  for (const auto& p : found) {
    const auto start = p.range.start, end = p.range.end;
    if (end > limit || start == 0 || end >= text.size() || text[start - 1] != '[' || text[end] != ']') continue;
    // The closing bracket goes first, since erasing the opening one would shift it. In '[{0}]' the
    // argument spans 1 to 4: offset 4 is erased, then 0, which leaves '{0}'.
    text.erase(end, 1);
    text.erase(start - 1, 1);
    limit = start - 1;
  }
  return text;
}

std::string BaseFileGeneratorImpl::convertPlaceholders(std::string text, const ExportFileSpecsViewModel& options) const {
  const auto style = options.placeHolderPattern;
  // These styles skip the placeholder search but not the bracket marks. In the other styles
  // unmarkLiteralBrackets runs after the replacement, so the text it returns is not searched for
  // placeholders again.
  if (style == SupportedPlaceholderPattern::tavrineStyle || style == SupportedPlaceholderPattern::noPattern) {
    return text.find(kLiteralBracketMark) == std::string::npos ? text : unmarkLiteralBrackets(std::move(text));
  }
  // An ICU argument read from an ICU-style file comes bracketed ('[{0}]');
  // written to an ICU-style file it loses its brackets again, before the
  // other placeholders become ICU arguments of their own.
  if (style == SupportedPlaceholderPattern::icuStyle) text = unbracketedIcuArguments(std::move(text));
  // One pass, the last placeholder first so the ranges of the others stay
  // valid. Brackets around a placeholder after it is replaced were in the
  // file ('trap_list[%d]' is stored as 'trap_list[[%d]]'): they are data.
  if (mayHoldPlaceholders(text)) {
    auto found = placeholdersOf(text);
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.range.start > b.range.start; });
    std::size_t limit = std::string::npos;
    for (const auto& p : found) {
      if (p.range.end > limit) continue;  // overlaps one already replaced
      const std::string replacement =
          style == SupportedPlaceholderPattern::icuStyle ? icuReplacement(p) : printfReplacement(p, style);
      text.replace(p.range.start, p.range.end - p.range.start, replacement);
      // Text from here on has been rewritten, so a range reaching past this point would have stale
      // offsets.
      limit = p.range.start;
    }
  }
  return text.find(kLiteralBracketMark) == std::string::npos ? text : unmarkLiteralBrackets(std::move(text));
}

std::string BaseFileGeneratorImpl::capitalize(std::string_view text, CapitalizationOption option,
                                              std::string_view locale) const {
  if (option == CapitalizationOption::original || text.empty()) return std::string(text);
  // Case rules depend on the language: Turkish upper-cases 'i' to a dotted capital. The
  // std::string copy supplies the terminating null that a string_view may lack.
  const icu::Locale loc(std::string(locale).c_str());
  auto apply = [&](std::string_view part) {
    auto u = fromUtf8(part);
    switch (option) {
      case CapitalizationOption::lowerCase:
        u.toLower(loc);
        break;
      case CapitalizationOption::upperCase:
        u.toUpper(loc);
        break;
      case CapitalizationOption::capitalizeEachWord:
        // Without a break iterator, ICU opens a word iterator for the locale itself.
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
  auto found = placeholdersOf(text);
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.range.start < b.range.start; });
  std::string out;
  std::size_t at = 0;
  for (const auto& p : found) {
    if (p.range.start < at) continue;
    // The stretches between placeholders are converted separately, so title case starts anew after
    // one: 're[%s]do' becomes 'Re[%s]Do'.
    out += apply(text.substr(at, p.range.start - at));
    out += text.substr(p.range.start, p.range.end - p.range.start);
    at = p.range.end;
  }
  out += apply(text.substr(at));
  return out;
}

}  // namespace tavrine
