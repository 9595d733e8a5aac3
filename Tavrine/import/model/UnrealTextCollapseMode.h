/*
 * The enumeration and the coded table fix the numbers and ids of the modes, and the functions at
 * the end supply their texts.
 */
#pragma once
// How a PO file exported from Unreal Engine collapsed identical texts.

#include <string>
#include <string_view>

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

// Each number is repeated in the table below and has to match it. notApplicable is 0, so a
// value-initialized mode is notApplicable.
enum class UnrealTextCollapseMode : int {
  identicalTextIdentityAndSourceText = 73,
  identicalNamespaceAndSourceText = 91,
  fileIsNotExportedFromUnreal = 33,
  notApplicable = 0,
};

template <>
struct CodedEnumTable<UnrealTextCollapseMode> {
  static constexpr unsigned traits = kAllCases | kIdentity | kCoded;
  static constexpr std::array<CodedCase<UnrealTextCollapseMode, int>, 4> cases{{
      {UnrealTextCollapseMode::identicalTextIdentityAndSourceText, 73, "19ahJr7FCvsJdeLqyGLp"},
      {UnrealTextCollapseMode::identicalNamespaceAndSourceText, 91, "S9Ua8TvnZ46uMiPk5pee"},
      {UnrealTextCollapseMode::fileIsNotExportedFromUnreal, 33, "zo681gvFcZj6NntzDn51"},
      {UnrealTextCollapseMode::notApplicable, 0, "NTghRekC0AHx6IpKpOyB"},
  }};
};

std::string name(UnrealTextCollapseMode mode);
// Returns a view of a literal and does no localization; description() adds that step.
std::string_view descriptionKey(UnrealTextCollapseMode mode);
std::string description(UnrealTextCollapseMode mode);

}  // namespace tavrine
