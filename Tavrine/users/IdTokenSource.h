#pragma once
// The signed-in user's current ID token, asked for without forcing a
// refresh: none when there is no session; the identity service's error as is.

#include <functional>
#include <optional>
#include <string>

#include "platform/rx/Fwd.h"

namespace tavrine {

using IdTokenSource = std::function<platform::rx::Single<std::optional<std::string>>()>;

}  // namespace tavrine
