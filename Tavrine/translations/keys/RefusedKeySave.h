#pragma once
// A save of one key the team server refused (or could never store): the
// store has rolled it back, and the views of the key still show what was refused.

#include <string>
#include <vector>

namespace tavrine {

struct RefusedKeySave {
  std::string projectId, keyId;
  std::string keyName;  // as the key list shows it
  // The server's words (its message); empty when not known.
  std::string reason;
  // What the save changed, so that its writer can take it: each value's
  // language as users know it ("German", "German, one" for a plural form) and
  // the text that was not stored.
  struct Value {
    std::string valueId, language, text;
  };
  std::vector<Value> values;
};

}  // namespace tavrine
