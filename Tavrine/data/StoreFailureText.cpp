/*
 * Turns failures into localized text in two steps: failureInWords() finds out what kind of error
 * it holds, and database errors go on to storeFailureText(), which picks a text by code and adds
 * the server's message.
 */
#include "Tavrine/data/StoreFailureText.h"

#include "Tavrine/shared/TavrineError.h"
#include "platform/docdb/DocdbError.h"
#include "platform/rx/RxError.h"
#include "platform/strings/Strings.h"

namespace tavrine {

std::string storeFailureText(const platform::docdb::Status& status) {
  using platform::docdb::ErrorCode;
  // Stays in place for codes without a case below, such as DataLoss.
  const char* key = "unexpected_error";
  switch (status.code()) {
    case ErrorCode::PermissionDenied: key = "store_error_permission_denied"; break;
    case ErrorCode::Unavailable: key = "store_error_unavailable"; break;
    case ErrorCode::NotFound: key = "store_error_not_found"; break;
    case ErrorCode::ResourceExhausted: key = "store_error_resource_exhausted"; break;
    case ErrorCode::Cancelled: key = "store_error_cancelled"; break;
    default: break;
  }
  const std::string& said = status.message();
  // An empty or blank message is left out, so no detail text appears with nothing in it.
  if (said.find_first_not_of(" \t\r\n") == std::string::npos) return platform::strings::localized(key);
  return platform::strings::localizedFormat("store_error_with_detail", {platform::strings::localized(key), said});
}

std::string failureInWords(const std::exception_ptr& error) {
  if (auto t = castToTavrineError(error)) return t->errorDescription();
  try {
    // Rethrowing is how the type of a held exception is found; a null pointer must not be
    // rethrown.
    if (error) std::rethrow_exception(error);
  } catch (const platform::docdb::DocdbError& e) {
    return storeFailureText(e.status());
  } catch (...) {
  }
  return platform::rx::errorMessage(error);
}

}  // namespace tavrine
