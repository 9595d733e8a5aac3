#pragma once
// What happened to a record. Coded names in the form of CodedEnum.h.

#include <string_view>

#include "Tavrine/shared/coded/CodedEnum.h"
#include "platform/rx/ElementInstances.h"

namespace tavrine {

enum class TransactionMode : int { create = 0, update = 1, delete_ = 2, createOrUpdate = 3 };

template <>
struct CodedEnumTable<TransactionMode> {
  static constexpr unsigned traits = kAllCases | kCoded;
  // The id column holds the description.
  static constexpr std::array<CodedCase<TransactionMode, int>, 4> cases{{
      {TransactionMode::create, 0, "create"},
      {TransactionMode::update, 1, "update"},
      {TransactionMode::delete_, 2, "delete"},
      {TransactionMode::createOrUpdate, 3, "create or update"},
  }};
};

constexpr std::string_view description(TransactionMode mode) {
  for (const auto& c : CodedEnumTable<TransactionMode>::cases)
    if (c.value == mode) return c.id;
  return {};
}

}  // namespace tavrine

// The stream classes of these values are compiled once, in TransactionModeStreams.cpp.
PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::TransactionMode, extern)
