#pragma once
// The postal parts every address record holds, the organisation's and the
// billing address alike: the e-mail, the first line and six optional parts,
// under the same keys in both documents. The country stays with each record
// (a code in the documents, resolved in the view models).

#include <array>
#include <optional>
#include <string>

#include "platform/docdb/Value.h"

namespace tavrine {

struct AddressParts {
  std::string email;
  std::string addressLine1;
  std::optional<std::string> addressLine2;
  std::optional<std::string> neighborhood;
  std::optional<std::string> city;
  std::optional<std::string> district;
  std::optional<std::string> province;
  std::optional<std::string> postalCode;

  // The e-mail and first line always, an optional part only when present
  // (an empty text is present).
  void writeTo(platform::docdb::Map& map) const;
  // Missing texts are empty, missing parts absent.
  static AddressParts readFrom(const platform::docdb::Map& map);
  // The six optional parts present and empty.
  void presentEmptyOptionalParts();

  const AddressParts& addressParts() const { return *this; }
  AddressParts& addressParts() { return *this; }

  friend bool operator==(const AddressParts&, const AddressParts&) = default;

 private:
  template <class Self>
  static auto optionalParts(Self& self) {
    return std::array{&self.addressLine2, &self.neighborhood, &self.city, &self.district, &self.province, &self.postalCode};
  }
};

}  // namespace tavrine
