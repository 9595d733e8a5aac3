/*
 * Lists the project settings entries and gives each a fixed opaque string in place of a readable
 * name.
 */
#pragma once
// Settings entries of a project's actions menu. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class ProjectSettingAction {
  manageProjectViewModel,
  projectMembers,
  manageImports,
  manageExports,
  playground,
  batchTranslate,
};

template <>
struct CodedEnumTable<ProjectSettingAction> {
  // Identity is on but the rows have no third column, unlike SupportedFileEncoding, so the opaque
  // string is the one string a row offers. Keep the six distinct.
  static constexpr unsigned traits = kAllCases | kIdentity;
  static constexpr std::array<CodedCase<ProjectSettingAction, std::string_view>, 6> cases{{
      {ProjectSettingAction::manageProjectViewModel, "4nGLd24Z6Jd4PVOEOqkf"},
      {ProjectSettingAction::projectMembers, "wwe3xQmZpenddBA23hzr"},
      {ProjectSettingAction::manageImports, "lgZoWSFNKkSHbUz8BZf5"},
      {ProjectSettingAction::manageExports, "2uNWzyZeI52aCIfj25w3"},
      {ProjectSettingAction::playground, "7WjbOUG8y8bjegySAMei"},
      {ProjectSettingAction::batchTranslate, "UBk6mu3ln1L69lBR9DTq"},
  }};
};

}  // namespace tavrine
