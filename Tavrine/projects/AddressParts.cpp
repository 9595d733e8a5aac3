/*
 * Writes and reads the shared address parts of a document map, pairing each optional member with
 * its key by index.
 */
#include "Tavrine/projects/AddressParts.h"

#include "Tavrine/data/RecordFields.h"

namespace tavrine {

namespace docdb = platform::docdb;

namespace {

// Must keep the order of optionalParts: index 2 is "city" in both.
constexpr const char* kOptionalPartKeys[] = {"addressLine2", "neighborhood", "city", "district", "province", "postalCode"};

}  // namespace

void AddressParts::writeTo(docdb::Map& map) const {
  map["email"] = email;
  map["addressLine1"] = addressLine1;
  const auto parts = optionalParts(*this);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The first star reaches the optional, the second its text. An absent part is skipped, so a
    // value already in the map stays.
    if (*parts[i]) map[kOptionalPartKeys[i]] = **parts[i];
  }
}

AddressParts AddressParts::readFrom(const docdb::Map& map) {
  AddressParts a;
  a.email = record::text(map, "email");
  a.addressLine1 = record::text(map, "addressLine1");
  const auto parts = optionalParts(a);
  for (std::size_t i = 0; i < parts.size(); ++i) *parts[i] = record::optionalText(map, kOptionalPartKeys[i]);
  return a;
}

void AddressParts::presentEmptyOptionalParts() {
  for (auto* part : optionalParts(*this)) *part = std::string();
}

}  // namespace tavrine
