#pragma once
// Escapes a value text for the file format it is written into.

#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/projects/SupportedExportFile.h"

namespace tavrine {

class CharacterEscaper {
 public:
  virtual ~CharacterEscaper() = default;
  virtual std::string escape(std::string_view text, SupportedExportFile format) const = 0;
};

class CharacterEscaperImpl : public CharacterEscaper {
 public:
  std::string escape(std::string_view text, SupportedExportFile format) const override;
};

// prefix + elements joined by separator + suffix; when a non-negative limit
// stops early, the truncation text takes the suffix's place.
std::string joinedWithLimit(std::string_view separator, std::string_view prefix, std::string_view suffix, long limit,
                            std::string_view truncation, const std::vector<std::string>& elements);

}  // namespace tavrine
