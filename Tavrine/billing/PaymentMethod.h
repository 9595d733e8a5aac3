#pragma once
// Which payment method paid for an order: the payment option's label, whether
// it can be used again and, in stored records, a charge date. Kept as the
// nested map "paymentMethod" of the order record, never on its own.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/docdb/Timestamp.h"
#include "platform/docdb/Value.h"

namespace tavrine {

struct PaymentMethodViewModel;

struct PaymentMethodDbModel {
  std::string description;
  bool isReusable = false;
  std::optional<platform::docdb::Timestamp> chargeDate;

  // "description" and "isReusable" always, "chargeDate" only when present.
  platform::docdb::Map toDictionary() const;
  // A missing or mistyped key gives "", false and no date.
  static PaymentMethodDbModel initFromDictionary(const platform::docdb::Map& map);
  PaymentMethodViewModel toViewModel() const;

  friend bool operator==(const PaymentMethodDbModel&, const PaymentMethodDbModel&) = default;
};

struct PaymentMethodViewModel {
  std::string description;
  bool isReusable = false;
  std::optional<platform::docdb::Timestamp> chargeDate;

  const std::string& getDescription() const { return description; }
  PaymentMethodDbModel toDbModel() const { return {description, isReusable, chargeDate}; }

  friend bool operator==(const PaymentMethodViewModel&, const PaymentMethodViewModel&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::PaymentMethodViewModel> {
  std::size_t operator()(const tavrine::PaymentMethodViewModel& m) const;
};
template <>
struct std::hash<tavrine::PaymentMethodDbModel> {
  std::size_t operator()(const tavrine::PaymentMethodDbModel& m) const;
};
