#pragma once
// Readers of outside files report malformed input by throwing
// PlatformException; ExceptionCatcher turns that into an error value so a
// bad file never takes the import down. Other exceptions pass through.

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace tavrine {

class PlatformException : public std::exception {
 public:
  explicit PlatformException(std::string name, std::string reason = {},
                             std::map<std::string, std::string> userInfo = {})
      : name_(std::move(name)), reason_(std::move(reason)), userInfo_(std::move(userInfo)) {}
  const std::string& name() const { return name_; }
  const std::string& reason() const { return reason_; }
  const std::map<std::string, std::string>& userInfo() const { return userInfo_; }
  const char* what() const noexcept override { return reason_.empty() ? name_.c_str() : reason_.c_str(); }

 private:
  std::string name_;
  std::string reason_;
  std::map<std::string, std::string> userInfo_;
};

struct CaughtError {
  std::string domain;
  int code = 0;
  std::map<std::string, std::string> userInfo;
  friend bool operator==(const CaughtError&, const CaughtError&) = default;
};

class ExceptionCatcher {
 public:
  // Runs the block once. False, with the error stored, when it threw a
  // PlatformException; true and the error untouched otherwise.
  static bool catchException(const std::function<void()>& block, std::optional<CaughtError>& error);
};

}  // namespace tavrine
