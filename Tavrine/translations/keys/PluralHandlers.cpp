/*
 * Turns plural texts into texts per plural form, from two kinds of input. The JSON side leaves
 * parsing to PluralTranslationValue::decode and then checks the result against the language's own
 * forms. The ICU side works in two calls: pluralBlockRanges lets BlockScanner find the blocks, and
 * pluralTexts takes those ranges with the same text and splits each block again with parseBlock.
 * The scanner is the strict half, and parseBlock accepts looser input, so what counts as a block
 * is settled in the first call. Nothing is kept between calls.
 */
#include "Tavrine/translations/keys/PluralHandlers.h"
#include "Tavrine/projects/PluralCategories.h"

#include <iostream>
#include <memory>

namespace tavrine {

std::optional<PluralTranslationValue> JsonPluralHandler::decodePluralValue(std::string_view text,
                                                                           const KnownLanguage& language) const {
  PluralTranslationValue value;
  try {
    value = PluralTranslationValue::decode(text);
  } catch (const DecodingError&) {
    return std::nullopt;
  }
  // One form of this language is enough, and an empty string counts because only presence is
  // tested. An object holding just "few" gives none for a language with the forms one and other.
  // The value returned still carries the forms the language does not use.
  for (auto form : pluralForms(language)) {
    if (value.text(form)) return value;
  }
  return std::nullopt;
}

namespace {

// One block "{count, plural, one {# file} other {# files}}". A branch may hold
// any number of arguments one level deep ("{count}", "{name}") anywhere in its
// text, and may be empty: the ICU generator writes "one {{count} Datei}",
// "other {Dateien {count}}" and "few {}". Read by hand in one forward pass:
// nothing is tried twice, so unbalanced braces cost no more than any text.
class BlockScanner {
 public:
  explicit BlockScanner(std::string_view text) : t_(text) {}

  // The end of the block that opens at `start`, if one does.
  std::optional<std::size_t> blockAt(std::size_t start) {
    // Set anew for each call, since a failed attempt leaves i_ wherever it stopped. The caller has
    // already seen the '{' at `start`; it is not checked here.
    i_ = start + 1;
    spaces();
    const auto argument = i_;
    while (i_ < t_.size() && isArgumentByte(static_cast<unsigned char>(t_[i_]))) ++i_;
    if (i_ == argument) return std::nullopt;
    spaces();
    if (!eat(',')) return std::nullopt;
    spaces();
    if (!word("plural") && !word("selectordinal")) return std::nullopt;
    spaces();
    if (!eat(',')) return std::nullopt;
    bool any = false;
    for (;;) {
      // A failed selector may have consumed spaces or a lone '=', so the position goes back before
      // the closing brace is looked for.
      const auto before = i_;
      spaces();
      if (!selector()) {
        i_ = before;
        break;
      }
      spaces();
      if (!branch()) return std::nullopt;
      any = true;
    }
    spaces();
    // A block needs at least one branch, and nothing but spaces may stand between the last branch
    // and the closing brace.
    if (!any || !eat('}')) return std::nullopt;
    return i_;
  }

 private:
  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
  // Bytes from 0x80 up pass, so an argument name may hold UTF-8 letters.
  static bool isArgumentByte(unsigned char c) { return c > 0x20 && c != 0x7F && c != '{' && c != '}' && c != ','; }

  void spaces() {
    while (i_ < t_.size() && isSpace(t_[i_])) ++i_;
  }
  bool eat(char c) {
    if (i_ >= t_.size() || t_[i_] != c) return false;
    ++i_;
    return true;
  }
  // Matches a prefix only: "ones" passes as "one" here and is turned down by the next step, which
  // expects '{'. i_ never exceeds the text's size, which substr requires.
  bool word(std::string_view w) {
    if (t_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }
  bool selector() {
    if (eat('=')) {
      const auto digits = i_;
      while (i_ < t_.size() && t_[i_] >= '0' && t_[i_] <= '9') ++i_;
      return i_ > digits;
    }
    for (auto w : {"zero", "one", "two", "few", "many", "other"}) {
      if (word(w)) return true;
    }
    return false;
  }
  // "{...}" holding text and braces one level deep.
  bool branch() {
    // For "{{count} Datei}" the loop meets the inner '{', skips to its '}' and goes on to the
    // outer one. A second '{' inside an argument ends the attempt, so deeper nesting makes the
    // whole block no match.
    if (!eat('{')) return false;
    while (i_ < t_.size()) {
      const char c = t_[i_++];
      if (c == '}') return true;
      if (c != '{') continue;
      while (i_ < t_.size() && t_[i_] != '{' && t_[i_] != '}') ++i_;
      if (!eat('}')) return false;
    }
    return false;
  }

  std::string_view t_;
  std::size_t i_ = 0;
};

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
  // Each round takes the text up to the next '{' as selector and counts braces to the matching
  // '}'. From " one {# file} other {# files}" come ("one", "# file") and ("other", "# files"). A
  // branch left open discards the whole block.
  while (i < inner.size()) {
    auto open = inner.find('{', i);
    if (open == std::string_view::npos) break;
    std::string selector = trim(inner.substr(i, open - i));
    int depth = 0;
    std::size_t j = open;
    for (; j < inner.size(); ++j) {
      if (inner[j] == '{') ++depth;
      if (inner[j] == '}' && --depth == 0) break;
    }
    if (j >= inner.size()) return std::nullopt;
    branches.push_back({selector, std::string(inner.substr(open + 1, j - open - 1))});
    i = j + 1;
  }
  return std::make_pair(argument, branches);
}

std::string replaceAll(std::string text, std::string_view what, std::string_view with) {
  // The search resumes behind the inserted text, so a replacement that contains `what` is not
  // replaced again.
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
      const auto close = body.find('}', i);
      // With the argument "count", "{ count } Datei" becomes "[%d:count] Datei", while "{name}"
      // fails the comparison and is copied byte by byte.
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
  std::vector<PluralBlockRange> out;
  BlockScanner scanner(text);
  // A match is jumped over whole, which keeps the ranges ascending and free of overlap, as
  // pluralTexts needs. After a failure the scan moves one byte, so a block inside other braces is
  // still found.
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '{') {
      if (const auto end = scanner.blockAt(i)) {
        out.push_back({i, *end});
        i = *end;
        continue;
      }
    }
    ++i;
  }
  return out;
}

std::map<PluralForm, std::string> IcuPluralHandler::pluralTexts(std::string_view text, const KnownLanguage& language,
                                                                 const std::vector<PluralBlockRange>& ranges) const {
  std::map<PluralForm, std::string> out;
  for (auto form : pluralForms(language)) {
    // Each form starts from the full text, so with no ranges every form gets the text unchanged.
    std::string result(text);
    // Later blocks first, so earlier ranges stay valid.
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
      if (it->end > result.size() || it->start >= it->end) continue;
      // Cut from the original text, not from `result`, whose tail has already changed.
      auto parsed = parseBlock(std::string_view(text).substr(it->start, it->end - it->start));
      if (!parsed) continue;
      const auto& [argument, branches] = *parsed;
      std::string replacement;
      auto branch = std::find_if(branches.begin(), branches.end(),
                                 [&](const Branch& b) { return b.selector == toRaw(form); });
      // A form without a branch does not fall back to "other": the block is replaced by empty
      // text, and the form still gets its entry.
      if (branch == branches.end()) {
        std::cout << "plural form " << toRaw(form) << " cannot be detected in this icu plural text: " << text << std::endl;
      } else {
        replacement = restoreCountPlaceholder(trim(branch->body), argument);
      }
      result.replace(it->start, it->end - it->start, replacement);
    }
    out.emplace(form, std::move(result));
  }
  return out;
}

}  // namespace tavrine
