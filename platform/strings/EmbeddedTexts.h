#pragma once
// The string-table files compiled into the program (generated at build time
// from texts/*.txt by EmbedTexts.cmake).

#include <span>
#include <string_view>

namespace platform::strings {

struct EmbeddedText {
  std::string_view name;
  std::string_view content;
};

std::span<const EmbeddedText> embeddedTexts();

}  // namespace platform::strings
