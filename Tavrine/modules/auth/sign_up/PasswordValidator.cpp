/*
 * Looks a password up in a set that is filled on demand. A check goes from rejectCommonPassword to
 * isListed, which loads the list under the lock if need be and then compares the exact text, case
 * included.
 */
#include "Tavrine/modules/auth/sign_up/PasswordValidator.h"

#include "Tavrine/shared/TavrineError.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;

// The program's list, one password per line.
std::string_view commonPasswordsText();

ResourceTextLoader builtInResources() {
  return [](const std::string& name, const std::string& extension) -> std::optional<std::string> {
    if (name == "1000_most_common_passwords" && extension == "txt") return std::string(commonPasswordsText());
    return std::nullopt;
  };
}

PasswordValidatorImpl::PasswordValidatorImpl(ResourceTextLoader bundleLoader) : bundleLoader(std::move(bundleLoader)) {}

bool PasswordValidatorImpl::isListed(const std::string& password) {
  platform::MutexLock lock(mutex_);
  // An empty set counts as not loaded, so a loader that finds nothing is asked again next time.
  // The lock spans the loading: two first checks at once read the list once.
  if (passwordList_.empty() && bundleLoader) {
    if (auto text = bundleLoader("1000_most_common_passwords", "txt")) {
      std::size_t start = 0;
      // What follows the last newline counts as a line too: "a\nb\n" gives "a", "b" and "".
      while (start <= text->size()) {
        const auto end = text->find('\n', start);
        passwordList_.insert(text->substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
      }
    }
  }
  return passwordList_.count(password) != 0;
}

rx::Single<bool> PasswordValidatorImpl::rejectCommonPassword(const std::string& password) {
  // The validator must be owned by a shared_ptr; otherwise `weak` is empty and the answer is true.
  std::weak_ptr<PasswordValidatorImpl> weak = weak_from_this();
  return rx::Single<bool>::create([weak, password](rx::SingleObserver<bool> observer) {
    auto self = weak.lock();
    if (self && self->isListed(password)) {
      observer.onError(std::make_exception_ptr(TavrineError::easilyPredictablePassword()));
    } else {
      observer.onSuccess(true);
    }
    return rx::Disposable();
  });
}

}  // namespace tavrine
