#pragma once
// A string table read from the text format of texts/*.txt:
//   # a comment line
//   common_save = Save
//   error_code_with_number = Error code: %d
// One entry per line: key, "=", text. Blanks around the key and the text are
// dropped. In the text, \n is a line feed, \t a tab, \s a space (to keep one at
// either end) and \\ a backslash. Keys are letters, digits, "_", "." and "-".
// A repeated key, a malformed line or an unknown escape is an error.

#include <map>
#include <stdexcept>
#include <vector>

#include "platform/strings/Strings.h"

namespace platform::strings {

class StringTableError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class StringTableImpl : public Strings {
 public:
  StringTableImpl() = default;

  // Throws StringTableError naming the source and line.
  static StringTableImpl parse(std::string_view text, std::string_view sourceName = "table");
  // Adds the entries of another source; a key already present is an error.
  void merge(std::string_view text, std::string_view sourceName);

  // The English table built into the program (every texts/*.txt file).
  static std::shared_ptr<const StringTableImpl> builtIn();

  std::string localized(std::string_view key) const override;
  bool contains(std::string_view key) const { return texts_.find(key) != texts_.end(); }
  std::size_t size() const { return texts_.size(); }
  std::vector<std::string> keys() const;

 private:
  std::map<std::string, std::string, std::less<>> texts_;
};

// A table filled by tests.
class InMemoryStrings : public Strings {
 public:
  InMemoryStrings() = default;
  explicit InMemoryStrings(std::map<std::string, std::string, std::less<>> texts) : texts_(std::move(texts)) {}
  void set(std::string key, std::string text) { texts_.insert_or_assign(std::move(key), std::move(text)); }
  std::string localized(std::string_view key) const override;

 private:
  std::map<std::string, std::string, std::less<>> texts_;
};

}  // namespace platform::strings
