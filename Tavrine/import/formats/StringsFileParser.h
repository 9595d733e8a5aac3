#pragma once
// Reader of the strings-file form of old-style property lists:
//   /* comment */ "key" = "value";   // comment
//   "key only";   unquoted_token = value;
// Values may also be arrays, dictionaries or <hex data>; they are parsed so
// they can be counted and skipped. A key given twice keeps its last value
// at its first position.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrine {

struct StringsFileEntry {
  enum class Kind { text, list, dictionary, data };
  std::string key;
  std::optional<std::string> value;  // none: an array, dictionary or data value
  Kind kind = Kind::text;            // which of them the value is
};

// The entries in file order; none when the text is not a strings file.
std::optional<std::vector<StringsFileEntry>> parseStringsFile(std::string_view text);

}  // namespace tavrine
