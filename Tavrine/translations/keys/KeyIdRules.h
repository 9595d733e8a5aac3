#pragma once
// Which key names the database takes as document ids: any text of 1 to
// 1,500 bytes ("/" included, the client escapes it). Others are skipped
// with a reason.

#include <optional>
#include <string>
#include <string_view>

namespace tavrine {

inline constexpr std::size_t maxDocumentIdBytes = 1500;

// Why `keyName` cannot be stored, or none when it can.
inline std::optional<std::string> unstorableKeyNameReason(std::string_view keyName) {
  if (keyName.empty()) return std::string("the key name is empty");
  if (keyName.size() > maxDocumentIdBytes) {
    return "the key name is " + std::to_string(keyName.size()) + " bytes long; at most 1500 are allowed";
  }
  return std::nullopt;
}

}  // namespace tavrine
