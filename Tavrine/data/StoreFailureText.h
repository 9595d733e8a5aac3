#pragma once
// A database failure in words for people: what its code means, then what the
// server said, if anything; never the code's name ("PermissionDenied").

#include <exception>
#include <string>

#include "platform/docdb/Status.h"

namespace tavrine {

std::string storeFailureText(const platform::docdb::Status& status);
// A database error as above; any other failure by its own description.
std::string failureInWords(const std::exception_ptr& error);

}  // namespace tavrine
