/*
 * Escaping goes through the text byte by byte. The characters it replaces are all ASCII, and no
 * byte of a multi-byte UTF-8 character equals one of them, so such characters pass through whole.
 */
#include "Tavrine/import/options/CharacterEscaper.h"

namespace tavrine {
namespace {

std::string replaceEach(std::string_view text, char target, std::string_view replacement) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == target) {
      out += replacement;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string CharacterEscaperImpl::escape(std::string_view text, TextEscaping escaping) const {
  switch (escaping) {
    case TextEscaping::backslashAndQuote:
      // Backslashes are doubled before the quotes get theirs; the other way round, the backslash
      // added for a quote would be doubled too. With this order a"b becomes a\"b.
      return replaceEach(replaceEach(text, '\\', "\\\\"), '"', "\\\"");
    case TextEscaping::doubledQuote:
      return replaceEach(text, '"', "\"\"");
    case TextEscaping::xmlEntities: {
      // The ampersand goes first so that the entities written after it stay single.
      std::string out;
      out.reserve(text.size());
      for (char c : text) {
        switch (c) {
          case '&': out += "&amp;"; break;
          case '<': out += "&lt;"; break;
          case '>': out += "&gt;"; break;
          case '\'': out += "&apos;"; break;
          case '"': out += "&quot;"; break;
          default: out += c;
        }
      }
      return out;
    }
    case TextEscaping::none:
      break;
  }
  return std::string(text);
}

std::string joinedWithLimit(std::string_view separator, std::string_view prefix, std::string_view suffix, long limit,
                            std::string_view truncation, const std::vector<std::string>& elements) {
  std::string out(prefix);
  std::size_t taken = 0;
  for (const auto& element : elements) {
    // Tested before an element is added, so the cut comes only if one is left over: three elements
    // end in the suffix with limit 3, but in the truncation with limit 2. No separator precedes
    // the truncation.
    if (limit >= 0 && taken == static_cast<std::size_t>(limit)) {
      out += truncation;
      return out;
    }
    if (taken > 0) out += separator;
    out += element;
    ++taken;
  }
  out += suffix;
  return out;
}

}  // namespace tavrine
