#include "Tavrine/shared/Utf8Text.h"

namespace tavrine {

std::string truncatedToCharacters(std::string_view text, std::size_t maxCharacters) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A byte that does not continue a sequence starts a character.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == maxCharacters)
      return std::string(text.substr(0, i));
  }
  return std::string(text);
}

}  // namespace tavrine
