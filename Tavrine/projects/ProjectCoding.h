#pragma once
// Property-list coding of a project and of the values it embeds (languages,
// countries, milestone summaries), as the user settings store them. Keys are
// the field names; decoding throws platform::plist::DecodingError.

#include "Tavrine/data/TimestampCoding.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "platform/plist/Coding.h"

template <>
struct platform::plist::Coding<tavrine::KnownLanguage> {
  static Value encode(const tavrine::KnownLanguage& language);
  static tavrine::KnownLanguage decode(const Value& value);
};

template <>
struct platform::plist::Coding<tavrine::TavrineCountry> {
  static Value encode(const tavrine::TavrineCountry& country);
  static tavrine::TavrineCountry decode(const Value& value);
};

template <>
struct platform::plist::Coding<tavrine::ActiveMilestoneViewModel> {
  static Value encode(const tavrine::ActiveMilestoneViewModel& milestone);
  static tavrine::ActiveMilestoneViewModel decode(const Value& value);
};

template <>
struct platform::plist::Coding<tavrine::ProjectViewModel> {
  static Value encode(const tavrine::ProjectViewModel& project);
  static tavrine::ProjectViewModel decode(const Value& value);
};
