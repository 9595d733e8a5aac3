/*
 * Ties twenty filter comparisons to fixed integers and, through a CodedEnumTable specialisation,
 * to a separate identity string each. The same integers stand in the enumerators and in the second
 * column of the table, so a number changed in one place has to change in the other.
 */
#pragma once
// The comparison a filter criterion applies; coded as its integer raw value. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

// The numbers follow no order of meaning: onOrBefore is 6 while before is 48, so comparing raw
// values says nothing about how two methods relate.
enum class FilteringMethod : int {
  equals = 34,
  doesNotEqual = 21,
  contains = 69,
  doesNotContain = 97,
  startsWith = 45,
  endsWith = 52,
  currentMilestone = 8,
  nextMilestone = 17,
  before = 48,
  onOrBefore = 6,
  on = 39,
  onOrAfter = 44,
  after = 67,
  doesHave = 73,
  doesNotHave = 29,
  is = 41,
  isNot = 66,
  allows = 98,
  doesNotAllow = 16,
  // Being zero, this is also what a value-initialised FilteringMethod{} holds.
  none = 0,
};

template <>
struct CodedEnumTable<FilteringMethod> {
  static constexpr unsigned traits = kAllCases | kIdentity | kCoded;
  // The size is written out, so a twenty-first row does not compile until it is raised. Each row
  // holds the method, its integer and its identity string, and both columns must stay free of
  // duplicates to tell the methods apart.
  static constexpr std::array<CodedCase<FilteringMethod, int>, 20> cases{{
      {FilteringMethod::equals, 34, "09be96d8-c78b-4a06-9967-b691d58c127e"},
      {FilteringMethod::doesNotEqual, 21, "d9137096-5de9-444c-8bb5-0d993b81b6bc"},
      {FilteringMethod::contains, 69, "b88f36c4-5d8d-470b-b0f5-f93f76ba0f4e"},
      {FilteringMethod::doesNotContain, 97, "724b75bb-a05c-4b7d-8429-a061670ffc8b"},
      {FilteringMethod::startsWith, 45, "662ea15e-406e-4be9-9d40-975ebc7260e6"},
      {FilteringMethod::endsWith, 52, "8f16895f-2367-444d-b7a9-25462c1ecd03"},
      {FilteringMethod::currentMilestone, 8, "7cc45809-2e17-4907-8da9-e97b67b5e677"},
      {FilteringMethod::nextMilestone, 17, "f92040b1-798d-4e43-99b1-77f6c499b346"},
      {FilteringMethod::before, 48, "eaeebc90-5d4c-47ba-b4e1-2f19ade46e7"},
      {FilteringMethod::onOrBefore, 6, "ce82a358-a4f4-434a-8a2e-d2e339a9d520"},
      {FilteringMethod::on, 39, "a001a3f8-b6f9-23c2-0b84-ee07a3175ccf"},
      {FilteringMethod::onOrAfter, 44, "cd1a358a-50f3-4c48-aa0c-5afac397c59f"},
      {FilteringMethod::after, 67, "7f2cbf6f-aff1-43ba-acc9-a17a31043df9"},
      {FilteringMethod::doesHave, 73, "9aed2f10-6b99-4383-8d08-ea5de6f77c64"},
      {FilteringMethod::doesNotHave, 29, "dedbd45e-0893-4a23-895e-cc6d38f69c1a"},
      {FilteringMethod::is, 41, "515a318b-440d-4fd4-98fe-9ec7bde31af5"},
      {FilteringMethod::isNot, 66, "5951ace7-c9a2-4cd1-8733-978f3c83640b"},
      {FilteringMethod::allows, 98, "b3b4b520-02a1-452c-8cef-c843f60061f2"},
      {FilteringMethod::doesNotAllow, 16, "6c7babed-5e8c-4dec-a24c-bdbfe4bcc8fd"},
      {FilteringMethod::none, 0, "279cc343-0e83-4535-9c34-f72c48d67f60"},
  }};
};

}  // namespace tavrine
