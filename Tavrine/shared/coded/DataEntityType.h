/*
 * Gives each record type a text raw value through the shared table, which is what lookup, JSON and
 * property-list coding work from.
 */
#pragma once
// Record types; the raw value starts a last-sync entry key. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

// Each enumerator needs its own row in the table below. One without a row still compiles, but
// toRaw then returns an empty text for it. Reordering the enumerators leaves the raw values as
// they are.
enum class DataEntityType {
  notAnEntity,
  tag,
  platform,
  feature,
  milestone,
  status,
  filter,
  term,
  membership,
  projectMember,
  orgMember,
  exportTemplate,
  task,
  order,
  project,
  organization,
  translationKeyDb,
  translationKey,
  screenshot,
  user,
  message,
  thread,
  billingAddress,
  appVersion,
  notificationToken,
  apiKey,
  product,
  mention,
  gitIntegration,
};

template <>
struct CodedEnumTable<DataEntityType> {
  // These traits enable allCases and decodeRaw; identity does not compile for this type.
  static constexpr unsigned traits = kAllCases | kCoded;
  // The size must match the rows. Too many rows fail to compile; too few leave blank entries, each
  // holding notAnEntity with an empty raw value, so fromRaw of an empty text would return
  // notAnEntity instead of nothing.
  static constexpr std::array<CodedCase<DataEntityType, std::string_view>, 29> cases{{
      {DataEntityType::notAnEntity, "notAnEntity"},
      {DataEntityType::tag, "tag"},
      {DataEntityType::platform, "platform"},
      {DataEntityType::feature, "feature"},
      {DataEntityType::milestone, "milestone"},
      {DataEntityType::status, "status"},
      {DataEntityType::filter, "filter"},
      {DataEntityType::term, "term"},
      {DataEntityType::membership, "membership"},
      {DataEntityType::projectMember, "projectMember"},
      {DataEntityType::orgMember, "orgMember"},
      {DataEntityType::exportTemplate, "exportTemplate"},
      {DataEntityType::task, "task"},
      {DataEntityType::order, "order"},
      {DataEntityType::project, "project"},
      {DataEntityType::organization, "organization"},
      {DataEntityType::translationKeyDb, "translationKeyDb"},
      {DataEntityType::translationKey, "translationKey"},
      {DataEntityType::screenshot, "screenshot"},
      {DataEntityType::user, "user"},
      {DataEntityType::message, "message"},
      {DataEntityType::thread, "thread"},
      {DataEntityType::billingAddress, "billingAddress"},
      {DataEntityType::appVersion, "appVersion"},
      {DataEntityType::notificationToken, "notificationToken"},
      {DataEntityType::apiKey, "apiKey"},
      {DataEntityType::product, "product"},
      {DataEntityType::mention, "mention"},
      {DataEntityType::gitIntegration, "gitIntegration"},
  }};
};

}  // namespace tavrine
