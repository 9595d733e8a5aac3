#pragma once
// Rejects the passwords everybody tries first. The list comes from the
// program's resource "1000_most_common_passwords.txt" (one per line), loaded
// on the first check that finds it; without it every password passes.
// Checks run inside the caller's serial chain; the list is guarded anyway.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/rx/Single.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class PasswordValidator {
 public:
  virtual ~PasswordValidator() = default;
  // true for an acceptable password; easilyPredictablePassword for a listed one.
  virtual platform::rx::Single<bool> rejectCommonPassword(const std::string& password) = 0;
};

// The text of a resource of the program, none when it has no such resource.
using ResourceTextLoader = std::function<std::optional<std::string>(const std::string& name, const std::string& extension)>;
// The resources built into the program.
ResourceTextLoader builtInResources();

class PasswordValidatorImpl : public PasswordValidator, public std::enable_shared_from_this<PasswordValidatorImpl> {
 public:
  explicit PasswordValidatorImpl(ResourceTextLoader bundleLoader = builtInResources());
  platform::rx::Single<bool> rejectCommonPassword(const std::string& password) override;

  const ResourceTextLoader bundleLoader;

 private:
  bool isListed(const std::string& password);
  platform::Mutex mutex_;
  std::set<std::string> passwordList_ GUARDED_BY(mutex_);
};

}  // namespace tavrine
