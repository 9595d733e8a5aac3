/*
 * Numbers the kinds of record and pairs each number with an optional title key. The numbers appear
 * both as enumerator values and as table raw values; coding and lookup read the table, while
 * built-in comparison and casts use the enumerators. Because the raw values are integers, JSON
 * coding applies but the text-only property-list coding does not.
 */
#pragma once
// The kinds of record. Raw values are persisted inside membership permissions, so
// they are fixed. Coded names in the form of CodedEnum.h.

#include <string>

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

// Keep each value equal to the raw value in its table row. If they differ, a cast and toRaw give
// different numbers for the same kind.
enum class EntityType : int {
  term = 5,
  project = 8,
  feature = 10,
  filter = 14,
  user = 17,
  exportFileFormat = 19,
  translationOrder = 20,
  milestone = 23,
  role = 25,
  platform = 34,
  invitation = 37,
  translationStatus = 38,
  country = 45,
  thread = 47,
  translationKey = 49,
  paymentArrangement = 54,
  translationIssue = 59,
  task = 61,
  exportTemplate = 62,
  translationValue = 63,
  dialingCode = 70,
  screenshot = 72,
  projectMember = 75,
  message = 80,
  billing = 83,
  language = 87,
  tag = 90,
  exportOptions = 96,
  dueDate = 100,
  billingAddress = 103,
  organization = 106,
  customAttribute = 124,
  // Declaration order is not numeric order here: allCases yields apiKey before gitIntegration,
  // while comparing them puts gitIntegration (140) below apiKey (148).
  apiKey = 148,
  gitIntegration = 140,
  notAnEntity = 999,
};

// The array size must equal the number of rows: a missing row would leave an entry with raw value
// 0, and fromRaw(0) would then return a value that matches no enumerator.
template <>
struct CodedEnumTable<EntityType> {
  // The identity trait is left off, so identity does not compile for this type and cannot hand out
  // a localization key as an id.
  static constexpr unsigned traits = kAllCases | kCoded;
  // The id column holds the display name's localization key (empty: none).
  static constexpr std::array<CodedCase<EntityType, int>, 35> cases{{
      {EntityType::term, 5, "common_term"},
      {EntityType::project, 8, "common_project"},
      {EntityType::feature, 10, "common_feature"},
      {EntityType::filter, 14, "common_filter"},
      {EntityType::user, 17, "common_user"},
      {EntityType::exportFileFormat, 19},
      {EntityType::translationOrder, 20, "common_order"},
      {EntityType::milestone, 23, "common_milestone"},
      {EntityType::role, 25},
      {EntityType::platform, 34, "common_platform"},
      {EntityType::invitation, 37, "common_invitation"},
      {EntityType::translationStatus, 38, "common_translation_status"},
      {EntityType::country, 45},
      {EntityType::thread, 47, "common_thread"},
      {EntityType::translationKey, 49, "common_key"},
      {EntityType::paymentArrangement, 54},
      {EntityType::translationIssue, 59},
      {EntityType::task, 61, "common_task"},
      {EntityType::exportTemplate, 62, "common_export_template"},
      {EntityType::translationValue, 63},
      {EntityType::dialingCode, 70},
      {EntityType::screenshot, 72, "title_screenshot"},
      {EntityType::projectMember, 75, "common_project_member"},
      {EntityType::message, 80, "common_message"},
      {EntityType::billing, 83},
      {EntityType::language, 87},
      {EntityType::tag, 90, "common_tag"},
      {EntityType::exportOptions, 96},
      {EntityType::dueDate, 100},
      {EntityType::billingAddress, 103, "common_billing_address"},
      {EntityType::organization, 106, "common_organization"},
      {EntityType::customAttribute, 124, "common_custom_attribute"},
      {EntityType::apiKey, 148, "common_api_key"},
      {EntityType::gitIntegration, 140, "title_git_integration"},
      {EntityType::notAnEntity, 999},
  }};
};

// The localized display name; empty for a kind without one.
std::string displayName(EntityType type);

}  // namespace tavrine
