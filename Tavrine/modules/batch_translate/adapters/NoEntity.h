#pragma once
// The entity type of adapters whose screens list no records of their own:
// their rows come from their own fields, so the base adapter's entity lists
// stay empty.

#include <cstddef>
#include <functional>
#include <string>

namespace tavrine {

struct NoEntity {
  std::string id;
  int creationDate = 0;
  int modificationDate = 0;
  NoEntity deletedCopy(const std::string&) const { return *this; }
  friend bool operator==(const NoEntity&, const NoEntity&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::NoEntity> {
  std::size_t operator()(const tavrine::NoEntity& e) const { return std::hash<std::string>()(e.id); }
};
