#pragma once
// What the backend keeps of an API key: in kApiKeySecrets/<public part> the
// Argon2id hash of its private part bound to the key's organisation and
// scopes (so that neither can be changed without the hash failing), with who
// made it and when; and the key's record in "apiKeys". The private part
// itself is only in the creation's answer.

#include <string>
#include <string_view>

#include "platform/docdb/Value.h"

namespace platform::backend {

inline constexpr std::string_view kApiKeySecrets = "apiKeySecrets";
inline constexpr std::string_view kApiKeys = "apiKeys";

// The scopes a key grants, by their stored ids.
inline constexpr std::string_view kImportKeysScope = "xbbEwB2gXEaEi3Pia27C";
inline constexpr std::string_view kExportKeysScope = "REQe2BXJtwrziGyldxlo";

// Whether `privateKey` is the one whose hash the record holds, for the
// organisation and scopes the record names.
bool apiKeyMatches(const docdb::Map& secretRecord, const std::string& privateKey);

}  // namespace platform::backend
