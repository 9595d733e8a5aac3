/*
 * Finds plural texts in two formats and splits them by the plural forms of a language. The JSON
 * handler decodes a whole text at once. The ICU handler works in two steps: pluralBlockRanges
 * locates the blocks as byte ranges, then pluralTexts takes those ranges with the same text and
 * replaces the blocks with the matching branches. The helpers between them parse a block and turn
 * its count argument into a bracketed placeholder.
 */
#include "Tavrine/modules/translations/keys/PluralHandlers.h"

#include <iostream>
#include <memory>
#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "Tavrine/shared/IcuUtf8.h"
#include "Tavrine/shared/TextUtils.h"

namespace tavrine {

std::optional<PluralTranslationValue> JsonPluralHandler::decodePluralValue(std::string_view text,
                                                                           const KnownLanguage& language) const {
  PluralTranslationValue value;
  try {
    value = PluralTranslationValue::decode(text);
  } catch (const DecodingError&) {
    return std::nullopt;
  }
  // Accepts the value once one plural form of this language has a text; text found just under
  // forms the language does not use gives nothing.
  for (auto form : pluralForms(language.baseLanguage)) {
    if (value.text(form)) return value;
  }
  return std::nullopt;
}

namespace {

// A branch may hold any number of arguments one level deep ("{count}",
// "{name}") anywhere in its text, and may be empty: the ICU generator writes
// "one {{count} Datei}", "other {Dateien {count}}" and "few {}".
constexpr const char* kPluralBlockPattern =
    R"(\{\s*[[:graph:]]+\s*,\s*(?:plural|selectordinal)\s*,(?:\s*(?:=\d+|zero|one|two|few|many|other)\s*\{(?:[^\{\}]++|\{[^\{\}]*+\})*+\})+\s*\})";

std::string trim(std::string_view text) {
  const char* ws = " \t\r\n\f\v";
  auto b = text.find_first_not_of(ws);
  if (b == std::string_view::npos) return {};
  auto e = text.find_last_not_of(ws);
  return std::string(text.substr(b, e - b + 1));
}

struct Branch {
  std::string selector;
  std::string body;
};

// The argument name and the branches of one block "{arg, plural, sel {..} ...}".
std::optional<std::pair<std::string, std::vector<Branch>>> parseBlock(std::string_view block) {
  if (block.size() < 2 || block.front() != '{' || block.back() != '}') return std::nullopt;
  std::string_view inner = block.substr(1, block.size() - 2);
  auto comma = inner.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string argument = trim(inner.substr(0, comma));
  if (argument.empty()) return std::nullopt;
  auto second = inner.find(',', comma + 1);
  if (second == std::string_view::npos) return std::nullopt;
  std::vector<Branch> branches;
  std::size_t i = second + 1;
  while (i < inner.size()) {
    auto open = inner.find('{', i);
    if (open == std::string_view::npos) break;
    std::string selector = trim(inner.substr(i, open - i));
    // Tracks nesting so that an argument inside a branch does not end the branch. For {n, plural,
    // one {{n} file} other {# files}} the depth goes 1, 2, 1, 0 over the first branch, which gives
    // selector one and body {n} file.
    int depth = 0;
    std::size_t j = open;
    for (; j < inner.size(); ++j) {
      if (inner[j] == '{') ++depth;
      if (inner[j] == '}' && --depth == 0) break;
    }
    // The branch has no closing brace, so the whole block is rejected, not just this branch.
    if (j >= inner.size()) return std::nullopt;
    branches.push_back({selector, std::string(inner.substr(open + 1, j - open - 1))});
    i = j + 1;
  }
  return std::make_pair(argument, branches);
}

std::string replaceAll(std::string text, std::string_view what, std::string_view with) {
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // cannot loop for ever.
  for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + with.size())) {
    text.replace(pos, what.size(), with);
  }
  return text;
}

// The count of a branch, written "#" or as the block's own argument
// ("{count}", spaces allowed inside the braces), becomes "[%d:count]".
std::string restoreCountPlaceholder(std::string_view body, const std::string& argument) {
  const std::string count = "[%d:" + argument + "]";
  std::string out;
  for (std::size_t i = 0; i < body.size();) {
    if (body[i] == '{') {
      // Compares the trimmed text between the braces with the argument: for argument n, { n }
      // becomes [%d:n], while {name} is copied through unchanged.
      const auto close = body.find('}', i);
      if (close != std::string_view::npos && trim(body.substr(i + 1, close - i - 1)) == argument) {
        out += count;
        i = close + 1;
        continue;
      }
    }
    out += body[i++];
  }
  return replaceAll(std::move(out), "#", count);
}

}  // namespace

std::vector<PluralBlockRange> IcuPluralHandler::pluralBlockRanges(std::string_view text) const {
  UErrorCode status = U_ZERO_ERROR;
  // Compiled once, on the first call, and shared by later ones.
  static const std::unique_ptr<icu::RegexPattern> pattern(
      icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(kPluralBlockPattern), 0, status));
  if (!pattern) {
    std::cout << "icu placeholder cannot be detected: " << u_errorName(status) << std::endl;
    return {};
  }
  // The matcher refers to this string without copying it, so the string has to outlive the
  // matcher.
  auto unicode = fromUtf8(text);
  status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(unicode, status));
  std::vector<PluralBlockRange> out;
  if (U_FAILURE(status)) return out;
  // ICU counts UTF-16 units while the ranges are in UTF-8 bytes, so the prefix is encoded and
  // measured: after a single ä, offset 1 becomes 2.
  auto bytesBefore = [&](int32_t utf16Offset) {
    std::string prefix;
    unicode.tempSubString(0, utf16Offset).toUTF8String(prefix);
    return prefix.size();
  };
  while (matcher->find(status) && U_SUCCESS(status)) {
    int32_t s = matcher->start(status), e = matcher->end(status);
    out.push_back({bytesBefore(s), bytesBefore(e)});
  }
  return out;
}

// The ranges must belong to this text, ascend and not overlap, as pluralBlockRanges gives them.
// Each form starts from a full copy of the text, so whatever stands outside the blocks is repeated
// in each result.
std::map<PluralForm, std::string> IcuPluralHandler::pluralTexts(std::string_view text, const KnownLanguage& language,
                                                                 const std::vector<PluralBlockRange>& ranges) const {
  std::map<PluralForm, std::string> out;
  for (auto form : pluralForms(language.baseLanguage)) {
    std::string result(text);
    // Later blocks first, so earlier ranges stay valid.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
      if (it->end > result.size() || it->start >= it->end) continue;
      // Parses the original text, not result; replacing from the back leaves the offsets of this
      // block the same in both.
      auto parsed = parseBlock(std::string_view(text).substr(it->start, it->end - it->start));
      if (!parsed) continue;
      const auto& [argument, branches] = *parsed;
      std::string replacement;
      auto branch = std::find_if(branches.begin(), branches.end(),
                                 [&](const Branch& b) { return b.selector == toRaw(form); });
      if (branch == branches.end()) {
        std::cout << "plural form " << toRaw(form) << " cannot be detected in this icu plural text: " << text << std::endl;
      } else {
        replacement = restoreCountPlaceholder(trim(branch->body), argument);
      }
      // When the form has no branch the replacement is still empty, so the block disappears and
      // the text around it stays.
      result.replace(it->start, it->end - it->start, replacement);
    }
    out.emplace(form, std::move(result));
  }
  return out;
}

}  // namespace tavrine
