#include "Tavrine/translations/detection/CompiledPlaceholderKinds.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <unordered_map>

#include "Tavrine/translations/detection/IcuText.h"
#include "Tavrine/translations/detection/RegexCache.h"

namespace tavrine::detail {
namespace {

struct Kind {
  std::string regex;
  PlaceholderDataType dataType;
  const icu::RegexPattern* pattern = nullptr;
  const icu::RegexPattern* dataTypePattern = nullptr;
};

const icu::RegexPattern& fixedPattern(std::string_view regex) {
  std::string error;
  const icu::RegexPattern* pattern = compiledPattern(regex, 0, &error);
  if (!pattern) std::abort();  // a fixed expression of this file; cannot fail
  return *pattern;
}

const icu::RegexPattern& decimalsPattern() {
  static const icu::RegexPattern& p = fixedPattern(R"(\.\d+f)");
  return p;
}
const icu::RegexPattern& orderPattern() {
  static const icu::RegexPattern& p = fixedPattern(R"(\%\d+\$)");
  return p;
}
const icu::RegexPattern& labelPattern() {
  static const icu::RegexPattern& p = fixedPattern(R"(:\w+\])");
  return p;
}
const icu::RegexPattern& icuBareLabelPattern() {
  static const icu::RegexPattern& p = fixedPattern(R"(\{\s*[[:graph:]]+\s*\})");
  return p;
}
const icu::RegexPattern& icuArgumentLabelPattern() {
  static const icu::RegexPattern& p = fixedPattern(R"(\{\s*[[:graph:]]+\s*,)");
  return p;
}

// The found text without its first and last character, or nothing.
std::optional<icu::UnicodeString> innerOfFirstMatch(const icu::RegexPattern& pattern, const icu::UnicodeString& text) {
  icu::UnicodeString found;
  if (!findFirstMatch(pattern, text, &found)) return std::nullopt;
  return cutFirstAndLastCharacter(found);
}

// A decimal integer of ASCII digits; -1 when empty, not digits or too large.
int readInteger(const icu::UnicodeString& digits) {
  const std::string s = toUtf8(digits);
  int value = -1;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || error != std::errc() || end != s.data() + s.size() || value < 0) return -1;
  return value;
}

int integerOfFirstMatch(const icu::RegexPattern& pattern, const icu::UnicodeString& text) {
  auto inner = innerOfFirstMatch(pattern, text);
  return inner ? readInteger(*inner) : -1;
}

}  // namespace

struct CompiledPlaceholderKinds::Impl {
  PlaceholderStyleRules rules;
  std::vector<Kind> kinds;  // up to the first one that does not compile
  std::string compileError;  // set when a kind did not compile
};

CompiledPlaceholderKinds::CompiledPlaceholderKinds(std::span<const PlaceholderKind> kinds, PlaceholderStyleRules rules) {
  auto impl = std::make_unique<Impl>();
  impl->rules = rules;
  for (const PlaceholderKind& kind : kinds) {
    Kind compiled{std::string(kind.regex), kind.dataType};
    compiled.pattern = compiledPattern(kind.regex, 0, &impl->compileError);
    if (!compiled.pattern) break;
    if (rules == PlaceholderStyleRules::tavrine && !kind.dataTypeRegex.empty()) {
      compiled.dataTypePattern = compiledPattern(kind.dataTypeRegex, 0, nullptr);
    }
    impl->kinds.push_back(std::move(compiled));
  }
  impl_ = std::move(impl);
}

CompiledPlaceholderKinds::~CompiledPlaceholderKinds() = default;

std::vector<PlaceholderComponents> CompiledPlaceholderKinds::detect(std::string_view text) const {
  const IcuText source(text);
  const icu::UnicodeString& utf16 = source.utf16();

  // By range, so that a later kind matching the same range replaces an earlier one.
  std::unordered_map<TextRange, PlaceholderComponents> found;
  for (std::size_t kindIndex = 0; kindIndex < impl_->kinds.size(); ++kindIndex) {
    const Kind& kind = impl_->kinds[kindIndex];
    bool timedOut = false;
    for (auto [start, end] : findAllMatches(*kind.pattern, utf16, &timedOut)) {
      const std::optional<TextRange> range = source.textRange(start, end);
      if (!range) {
        if (impl_->rules != PlaceholderStyleRules::icu) {
          printConsoleLine("detected placeholder is not in a valid range... weird.");
        }
        continue;
      }
      const icu::UnicodeString matched = utf16.tempSubStringBetween(start, end);
      PlaceholderComponents p;
      p.placeholderText = std::string(text.substr(range->start, range->end - range->start));
      p.regex = kind.regex;
      p.dataType = kind.dataType;
      p.range = *range;
      p.intRange = source.characterRange(start, end);
      p.nsRange = Utf16Range{start, end - start};
      if (impl_->rules == PlaceholderStyleRules::icu) {
        const icu::RegexPattern& labelOf = kindIndex == 0 ? icuBareLabelPattern() : icuArgumentLabelPattern();
        if (auto inner = innerOfFirstMatch(labelOf, matched)) p.label = toUtf8(trimmedWhitespace(*inner));
        p.originalDataTypeText.assign(1, kind.dataType == PlaceholderDataType::integer ? 'd' : 's');
      } else {
        p.decimalPlaces = integerOfFirstMatch(decimalsPattern(), matched);
        p.order = integerOfFirstMatch(orderPattern(), matched);
        if (impl_->rules == PlaceholderStyleRules::tavrine) {
          if (auto inner = innerOfFirstMatch(labelPattern(), matched)) p.label = toUtf8(*inner);
          if (kind.dataTypePattern) {
            if (auto inner = innerOfFirstMatch(*kind.dataTypePattern, matched)) p.originalDataTypeText = toUtf8(*inner);
          }
        }
      }
      found.insert_or_assign(*range, std::move(p));
    }
    if (timedOut) printConsoleLine("placeholder search stopped, it took too long: " + kind.regex);
  }
  if (!impl_->compileError.empty()) {
    printConsoleLine("placeholder cannot be detected: " + impl_->compileError);
  }

  std::vector<PlaceholderComponents> ordered;
  ordered.reserve(found.size());
  for (auto& [range, p] : found) ordered.push_back(std::move(p));
  // Outer first among equal starts, so that the sweep below keeps it.
  std::sort(ordered.begin(), ordered.end(), [](const PlaceholderComponents& a, const PlaceholderComponents& b) {
    if (a.range.start != b.range.start) return a.range.start < b.range.start;
    return a.range.end > b.range.end;
  });
  // Greedy kinds can match across a shorter placeholder; callers replace
  // ranges last first, which only works when no two of them overlap.
  std::vector<PlaceholderComponents> kept;
  kept.reserve(ordered.size());
  for (auto& p : ordered) {
    if (!kept.empty() && p.range.start < kept.back().range.end) continue;
    kept.push_back(std::move(p));
  }
  std::reverse(kept.begin(), kept.end());
  return kept;
}

}  // namespace tavrine::detail
