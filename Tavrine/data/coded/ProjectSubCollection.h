/*
 * Names the sub-collections of a project and pairs each enumerator with its stored text in a
 * compile-time table.
 */
#pragma once
// Sub-collections below a project document. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class ProjectSubCollection {
  features,
  translationKeys,
  milestones,
  filters,
  platforms,
  tags,
  tasks,
  status,
  exportTemplates,
  mentions,
};

template <>
struct CodedEnumTable<ProjectSubCollection> {
  static constexpr unsigned traits = kAllCases;
  // A new enumerator needs a row here and a higher count: the fixed size refuses a row too many,
  // but an enumerator without a row gets past it.
  static constexpr std::array<CodedCase<ProjectSubCollection, std::string_view>, 10> cases{{
      {ProjectSubCollection::features, "features"},
      {ProjectSubCollection::translationKeys, "translationKeys"},
      {ProjectSubCollection::milestones, "milestones"},
      {ProjectSubCollection::filters, "filters"},
      {ProjectSubCollection::platforms, "platforms"},
      {ProjectSubCollection::tags, "tags"},
      {ProjectSubCollection::tasks, "tasks"},
      {ProjectSubCollection::status, "status"},
      {ProjectSubCollection::exportTemplates, "exportTemplates"},
      {ProjectSubCollection::mentions, "mentions"},
  }};
};

}  // namespace tavrine
