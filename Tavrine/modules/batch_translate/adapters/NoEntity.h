#pragma once
// The entity type of adapters whose screens list no records of their own:
// their rows come from their own fields, so the base adapter's entity lists
// stay empty. Backed by the placeholder record, it is never written.

#include <cstddef>
#include <functional>
#include <string>

#include "Tavrine/data/DummyDbModel.h"

namespace tavrine {

struct NoEntity {
  using BackingDbModel = DummyDbModel;
  std::string id;
  int creationDate = 0;
  int modifiedDate = 0;
  bool isDeleted = false;
  DummyDbModel toDbModel() const { return DummyDbModel{id, {}, {}, {}, {}, isDeleted}; }
  NoEntity markedDeleted(const std::string&) const { return *this; }
  friend bool operator==(const NoEntity&, const NoEntity&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::NoEntity> {
  std::size_t operator()(const tavrine::NoEntity& e) const { return std::hash<std::string>()(e.id); }
};
