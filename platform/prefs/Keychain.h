#pragma once
// Secrets of the signed-in user (tokens), one text secret per item key.
// Implementations are safe for concurrent use and never log a secret.

#include <optional>
#include <string>
#include <string_view>

namespace platform::prefs {

class Keychain {
 public:
  enum class Status {
    ok,
    notFound,  // read or removal of an item that does not exist
    failed,    // the store refused the operation (locked, denied, error)
  };

  struct ReadResult {
    Status status = Status::notFound;
    std::string secret;  // set when status is ok
  };

  virtual ~Keychain() = default;

  // Adds or replaces the secret of `key`.
  virtual Status store(std::string_view key, std::string_view secret) = 0;
  virtual ReadResult read(std::string_view key) const = 0;
  // Removes the item; notFound when there was none.
  virtual Status remove(std::string_view key) = 0;
  // False when secrets live only as long as this process.
  virtual bool isPersistent() const = 0;
};

}  // namespace platform::prefs
