#pragma once
// What the backend keeps of an API key: the Argon2id hash of its private part
// in kApiKeySecrets/<public part>, with who made it and when. The private
// part itself is only in the creation's answer.

#include <string>
#include <string_view>

#include "platform/docdb/Value.h"

namespace platform::backend {

inline constexpr std::string_view kApiKeySecrets = "apiKeySecrets";

// Whether `privateKey` is the one whose hash the record holds.
bool apiKeyMatches(const docdb::Map& secretRecord, const std::string& privateKey);

}  // namespace platform::backend
