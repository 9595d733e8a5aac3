/*
 * Lets code that builds paths take a value of four different enumerations through one type or one
 * function, while other types are rejected at compile time.
 */
#pragma once
// The name of a sub-collection in paths, from any sub-collection enumeration
// (its case's raw value).

#include <string>
#include <string_view>

#include "Tavrine/data/coded/KeySubCollection.h"
#include "Tavrine/data/coded/OrgSubCollection.h"
#include "Tavrine/data/coded/ProjectSubCollection.h"
#include "Tavrine/data/coded/ThreadSubCollection.h"

namespace tavrine {

template <class E>
concept SubCollectionEnum = std::is_same_v<E, ProjectSubCollection> || std::is_same_v<E, OrgSubCollection> ||
                            std::is_same_v<E, KeySubCollection> || std::is_same_v<E, ThreadSubCollection>;

// Keeps a view, not a copy, so the characters behind toRaw() must outlive the object;
// collectionName() hands out its own copy.
class SubCollection {
 public:
  // Not explicit, so an enumeration value can be passed where a SubCollection is expected.
  template <SubCollectionEnum E>
  SubCollection(E value) : collectionName_(toRaw(value)) {}
  std::string collectionName() const { return std::string(collectionName_); }

 private:
  std::string_view collectionName_;
};

template <SubCollectionEnum E>
std::string collectionName(E value) {
  return std::string(toRaw(value));
}

}  // namespace tavrine
