#pragma once
// Product milestones reported to analytics; the raw value is the event name. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class AnalyticsEvent {
  gitIntegrationSuccess,
  createNewProject,
  inviteNewMember,
  addNewKey,
  reviewUs,
};

template <>
struct CodedEnumTable<AnalyticsEvent> {
  static constexpr unsigned traits = kAllCases;
  static constexpr std::array<CodedCase<AnalyticsEvent, std::string_view>, 5> cases{{
      {AnalyticsEvent::gitIntegrationSuccess, "gitIntegrationSuccess"},
      {AnalyticsEvent::createNewProject, "createNewProject"},
      {AnalyticsEvent::inviteNewMember, "inviteNewMember"},
      {AnalyticsEvent::addNewKey, "addNewKey"},
      {AnalyticsEvent::reviewUs, "reviewUs"},
  }};
};

}  // namespace tavrine
