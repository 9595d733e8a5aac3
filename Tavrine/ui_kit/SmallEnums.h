#pragma once
// Small enumerations shared by screens and cells. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

// A yes-or-no answer that may not be known yet.
enum class UnknownBoolean : int { yes = 0, no = 1, unknown = 2 };
// How a cell selection came about.
enum class SelectionStyle : int { userInitiated = 0, programmatic = 1, unknown = 2 };
// The place of a resizable column view.
enum class ColumnPosition : int { left = 0, right = 1, center = 2 };
// Which field a text entry serves.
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
struct CodedEnumTable<UnknownBoolean> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<UnknownBoolean, int>, 3> cases{
      {{UnknownBoolean::yes, 0}, {UnknownBoolean::no, 1}, {UnknownBoolean::unknown, 2}}};
};
template <>
struct CodedEnumTable<SelectionStyle> {
  static constexpr unsigned traits = kAllCases;
  static constexpr std::array<CodedCase<SelectionStyle, int>, 3> cases{
      {{SelectionStyle::userInitiated, 0}, {SelectionStyle::programmatic, 1}, {SelectionStyle::unknown, 2}}};
};
template <>
struct CodedEnumTable<ColumnPosition> {
  static constexpr unsigned traits = kAllCases;
  static constexpr std::array<CodedCase<ColumnPosition, int>, 3> cases{
      {{ColumnPosition::left, 0}, {ColumnPosition::right, 1}, {ColumnPosition::center, 2}}};
};
template <>
struct CodedEnumTable<TextFieldPurpose> {
  static constexpr unsigned traits = kAllCases;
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
