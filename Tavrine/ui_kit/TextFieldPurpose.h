/*
 * Pairs each kind of text field with a fixed string name through a compile-time table, so the
 * enumerators and their rows have to be changed together.
 */
#pragma once
// Which field a text entry serves. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class TextFieldPurpose {
  name,
  description,
  keySearchQuery,
  baseValueSearchQuery,
  descriptionSearchQuery,
  translationSearchQuery,
  customAttributesSearchQuery,
  lastName,
  emailOrPhone,
  id,
};

template <>
struct CodedEnumTable<TextFieldPurpose> {
  static constexpr unsigned traits = kAllCases;
  // The array size is written by hand: an eleventh row won't compile until 10 is raised, while an
  // enumerator added without a row compiles and simply has no name here.
  static constexpr std::array<CodedCase<TextFieldPurpose, std::string_view>, 10> cases{{
      {TextFieldPurpose::name, "name"},
      {TextFieldPurpose::description, "description"},
      {TextFieldPurpose::keySearchQuery, "keySearchQuery"},
      {TextFieldPurpose::baseValueSearchQuery, "baseValueSearchQuery"},
      {TextFieldPurpose::descriptionSearchQuery, "descriptionSearchQuery"},
      {TextFieldPurpose::translationSearchQuery, "translationSearchQuery"},
      {TextFieldPurpose::customAttributesSearchQuery, "customAttributesSearchQuery"},
      {TextFieldPurpose::lastName, "lastName"},
      {TextFieldPurpose::emailOrPhone, "emailOrPhone"},
      {TextFieldPurpose::id, "id"},
  }};
};

}  // namespace tavrine
