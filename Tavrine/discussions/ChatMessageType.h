#pragma once
// The kind of a discussion message, stored as an integer code.

#include <cstdint>

namespace tavrine {

enum class ChatMessageType : std::int64_t {
  plainText = 49,
  image = 54,
  emoji = 37,
};

inline std::int64_t toCode(ChatMessageType type) { return static_cast<std::int64_t>(type); }
// 37 is an emoji, 54 an image; every other code reads as plain text.
inline ChatMessageType chatMessageTypeFromCode(std::int64_t code) {
  if (code == 37) return ChatMessageType::emoji;
  if (code == 54) return ChatMessageType::image;
  return ChatMessageType::plainText;
}

}  // namespace tavrine
