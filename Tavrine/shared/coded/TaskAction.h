#pragma once
// Task entries of a project's actions menu. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class TaskAction {
  manageTasks,
  orderTranslations,
  manageApiKeys,
  manageIntegrations,
};

template <>
struct CodedEnumTable<TaskAction> {
  static constexpr unsigned traits = kAllCases | kIdentity;
  static constexpr std::array<CodedCase<TaskAction, std::string_view>, 4> cases{{
      {TaskAction::manageTasks, "cm5DE4725woRutN7aoi9"},
      {TaskAction::orderTranslations, "aI4wazYnOY4A8RzduSB3"},
      {TaskAction::manageApiKeys, "951nNsrESIySXFp84gnl"},
      {TaskAction::manageIntegrations, "QRdyzrLrIzQ6l7MkV6Bq"},
  }};
};

}  // namespace tavrine
