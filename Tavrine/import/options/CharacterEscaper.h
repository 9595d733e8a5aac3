#pragma once
// Escapes a value text as the file format it is written into needs it; each
// export format's row names its escaping.

#include <string>
#include <string_view>
#include <vector>

namespace tavrine {

enum class TextEscaping {
  none,
  backslashAndQuote,  // \ and " behind a backslash, as in a .strings file
  doubledQuote,       // " doubled, as in a quoted CSV field
  xmlEntities,        // & < > ' " as entities
};

class CharacterEscaper {
 public:
  virtual ~CharacterEscaper() = default;
  virtual std::string escape(std::string_view text, TextEscaping escaping) const = 0;
};

class CharacterEscaperImpl : public CharacterEscaper {
 public:
  std::string escape(std::string_view text, TextEscaping escaping) const override;
};

// prefix + elements joined by separator + suffix; when a non-negative limit
// stops early, the truncation text takes the suffix's place.
std::string joinedWithLimit(std::string_view separator, std::string_view prefix, std::string_view suffix, long limit,
                            std::string_view truncation, const std::vector<std::string>& elements);

}  // namespace tavrine
