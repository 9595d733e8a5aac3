/*
 * Lists the reasons a screen can be opened, pairs each with a text in the table, and sorts out at
 * compile time which of them let the user pick rows.
 */
#pragma once
// Why a screen was opened. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

// The enumerators number themselves by position, 0 to 18, so inserting one shifts those after it.
// The table is keyed by enumerator and its texts stay put.
enum class ViewWorkflow {
  selectEntity,
  viewEntity,
  manageEntity,
  createLinkedEntity,
  filterCreation,
  exportTemplateCreation,
  integrationCreation,
  taskCreation,
  orderCreation,
  createEntity,
  inlineCreateEntity,
  accountSetup,
  displayOnlyFilteredItems,
  displayOnlyFilteredItemsInSeparateScene,
  filterSelection,
  deeplink,
  initialProjectCreation,
  exportFiles,
  unspecified,
};

// The workflows in which a list's rows are picked (an entity, or filter
// criteria), as both generations of list adapters select them.
constexpr bool picksRows(ViewWorkflow workflow) {
  // The display-only workflows show filtered items but count as false here. A newly added workflow
  // is also false until it is named in this test.
  return workflow == ViewWorkflow::selectEntity || workflow == ViewWorkflow::filterCreation ||
         workflow == ViewWorkflow::filterSelection;
}

template <>
struct CodedEnumTable<ViewWorkflow> {
  static constexpr unsigned traits = kAllCases | kCoded;
  // Each text repeats its enumerator's spelling, so a rename has to touch both. The count is
  // written by hand: surplus rows do not compile, while a count above the rows given compiles and
  // leaves unwritten rows at the end.
  static constexpr std::array<CodedCase<ViewWorkflow, std::string_view>, 19> cases{{
      {ViewWorkflow::selectEntity, "selectEntity"},
      {ViewWorkflow::viewEntity, "viewEntity"},
      {ViewWorkflow::manageEntity, "manageEntity"},
      {ViewWorkflow::createLinkedEntity, "createLinkedEntity"},
      {ViewWorkflow::filterCreation, "filterCreation"},
      {ViewWorkflow::exportTemplateCreation, "exportTemplateCreation"},
      {ViewWorkflow::integrationCreation, "integrationCreation"},
      {ViewWorkflow::taskCreation, "taskCreation"},
      {ViewWorkflow::orderCreation, "orderCreation"},
      {ViewWorkflow::createEntity, "createEntity"},
      {ViewWorkflow::inlineCreateEntity, "inlineCreateEntity"},
      {ViewWorkflow::accountSetup, "accountSetup"},
      {ViewWorkflow::displayOnlyFilteredItems, "displayOnlyFilteredItems"},
      {ViewWorkflow::displayOnlyFilteredItemsInSeparateScene, "displayOnlyFilteredItemsInSeparateScene"},
      {ViewWorkflow::filterSelection, "filterSelection"},
      {ViewWorkflow::deeplink, "deeplink"},
      {ViewWorkflow::initialProjectCreation, "initialProjectCreation"},
      {ViewWorkflow::exportFiles, "exportFiles"},
      {ViewWorkflow::unspecified, "unspecified"},
  }};
};

}  // namespace tavrine
