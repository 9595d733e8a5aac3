/*
 * Runs a block and turns a PlatformException into false plus an error value; other exceptions
 * reach the caller.
 */
#include "Tavrine/import/support/ExceptionCatcher.h"

namespace tavrine {

bool ExceptionCatcher::catchException(const std::function<void()>& block, std::optional<CaughtError>& error) {
  try {
    block();
    return true;
  } catch (const PlatformException& e) {
    error = CaughtError{e.name(), 0, e.userInfo()};
    return false;
  }
}

}  // namespace tavrine
