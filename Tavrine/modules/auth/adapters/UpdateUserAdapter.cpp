/*
 * Turns a stored exception into display text, rethrowing it because only a catch clause reveals
 * its type.
 */
#include "Tavrine/modules/auth/adapters/UpdateUserAdapter.h"

namespace tavrine {

std::string profileFailureText(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const TavrineError& e) {
    return e.errorDescription();
  } catch (...) {
  }
  return platform::rx::errorMessage(error);
}

}  // namespace tavrine
