/*
 * Both functions return views of string literals, so the results stay valid for the whole run.
 */
#pragma once
// Display names of the shared file-version option.

#include <string_view>

#include "Tavrine/shared/coded/SupportedFileVersion.h"

namespace tavrine {

constexpr std::string_view name(SupportedFileVersion version) {
  switch (version) {
    case SupportedFileVersion::version1_0: return "v1.0";
    case SupportedFileVersion::version1_2: return "v1.2";
    case SupportedFileVersion::version2_0: return "v2.0";
    case SupportedFileVersion::notApplicable: break;
  }
  // notApplicable gets an empty text, as does a value outside the enumeration.
  return "";
}
constexpr std::string_view description(SupportedFileVersion) { return ""; }

}  // namespace tavrine
