/*
 * Helpers for the authenticator: a strict UTF-8 check, joining name parts and a log text for
 * sign-in details.
 */
#include "Tavrine/modules/auth/provider/AuthenticatorImpl.h"

namespace tavrine::authenticator_detail {

// Decodes one sequence at a time. E2 82 AC gives 0x2, 0x82, then 0x20AC, which is at least 0x800
// and passes. Empty input is valid.
bool isValidUtf8(const std::vector<std::uint8_t>& bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::uint8_t lead = bytes[i];
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, code = lead & 0x07;
    } else {
      return false;
    }
    // Rejects a cut-off sequence and keeps the loop below inside the buffer.
    if (i + length > bytes.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if ((bytes[i + k] & 0xC0) != 0x80) return false;
      code = (code << 6) | (bytes[i + k] & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point.
    static constexpr std::uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // The minimum is indexed by length: C0 80 decodes to 0, below 0x80, so it is rejected.
    if (code < kMinimum[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::optional<std::string> displayName(const PersonNameComponents& name) {
  std::string out = name.givenName.value_or("");
  // The space is added only after a given name, so a lone family name has no leading blank.
  if (name.familyName && !name.familyName->empty()) out += (out.empty() ? "" : " ") + *name.familyName;
  if (out.empty()) return std::nullopt;
  return out;
}

std::string describe(const std::optional<platform::identity::AdditionalUserInfo>& info) {
  if (!info) return "there is no additional user info for this user that is signin-up";
  return "providerID: " + info->providerID + ", isNewUser: " + (info->isNewUser ? "true" : "false");
}

}  // namespace tavrine::authenticator_detail
