// A database failure reaches people in words, never as its code's name.
#include <gtest/gtest.h>

#include <stdexcept>

#include "Tavrine/data/StoreFailureText.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/docdb/DocdbError.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace store_failure_text_tests {

using platform::docdb::DocdbError;
using platform::docdb::ErrorCode;
using platform::strings::localized;
using platform::strings::localizedFormat;

// The expected texts come from the same string lookup as the real ones, so rewording a translation
// does not break the test. What is checked is the choice of key and whether the detail is added.
TEST(StoreFailureText, SaysWhatTheCodeMeansThenWhatTheServerSaid) {
  struct Case {
    std::exception_ptr error;
    std::string shown;
  };
  // The cases cover a code with a message, one with an empty message, and a code without its own
  // text whose message is just a space and a line break. The last two must show no detail. A
  // TavrineError and a standard exception follow, which pass through failureInWords() without
  // touching the database texts.
  const Case cases[] = {
      {std::make_exception_ptr(DocdbError(ErrorCode::PermissionDenied, "sign in first")),
       localizedFormat("store_error_with_detail", {localized("store_error_permission_denied"), "sign in first"})},
      {std::make_exception_ptr(DocdbError(ErrorCode::Unavailable, "")), localized("store_error_unavailable")},
      {std::make_exception_ptr(DocdbError(ErrorCode::DataLoss, " \n")), localized("unexpected_error")},
      // Other failures keep their own words.
      {std::make_exception_ptr(TavrineError::cannotDownloadTags("offline")),
       TavrineError::cannotDownloadTags("offline").errorDescription()},
      {std::make_exception_ptr(std::runtime_error("the disk is full")), "the disk is full"},
  };
  for (const auto& c : cases) {
    const std::string shown = failureInWords(c.error);
    EXPECT_EQ(shown, c.shown);
    // Searches the result for raw code names, and prints the whole text if one turns up.
    for (const char* code : {"PermissionDenied", "Unavailable", "DataLoss"})
      EXPECT_EQ(shown.find(code), std::string::npos) << shown;
  }
  EXPECT_EQ(storeFailureText({ErrorCode::NotFound, "no such project"}),
            localizedFormat("store_error_with_detail", {localized("store_error_not_found"), "no such project"}));
}

}  // namespace store_failure_text_tests
}  // namespace tavrine
