#pragma once
// A save of one key the team server refused (or could never store): the
// store has rolled it back, and the views of the key still show what was refused.

#include <string>

namespace tavrine {

struct RefusedKeySave {
  std::string projectId, keyId;
};

}  // namespace tavrine
