#pragma once
// A tag of a project, as every screen, filter, provider and adapter handles
// it. Stored as TagDbModel in the project's "tags" sub-collection; keys keep
// the ids of their tags.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "Tavrine/data/TagDbModel.h"
#include "Tavrine/shared/TavrineAvatarSeed.h"
#include "platform/docdb/Timestamp.h"

namespace tavrine {

struct TagViewModel {
  using BackingDbModel = TagDbModel;
  using Timestamp = platform::docdb::Timestamp;

  std::string id;
  std::string projectId;
  std::string name;
  RgbaColor tagColor;
  Timestamp creationDate;
  Timestamp modifiedDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  // The stored form read back; the colour through the non-failable hex
  // reading, "remoteDate" dropped.
  static TagViewModel fromDbModel(const TagDbModel& record);

  // No tag yet: empty texts, transparent, both dates now.
  static TagViewModel makeEmpty();
  bool isEmpty() const { return id.empty(); }
  const std::string& identity() const { return id; }

  // The colour as six hex digits, without alpha; "remoteDate" left empty
  // (the record writes the server's timestamp).
  TagDbModel toDbModel() const;
  // Unchanged when already deleted; else deleted now by `userId`.
  TagViewModel markedDeleted(const std::string& userId) const;

  friend bool operator==(const TagViewModel&, const TagViewModel&);
  // By name, ignoring case; names equal but for case are neither less nor greater.
  friend bool operator<(const TagViewModel& a, const TagViewModel& b);
  friend bool operator>(const TagViewModel& a, const TagViewModel& b) { return b < a; }
  friend bool operator<=(const TagViewModel& a, const TagViewModel& b) { return !(b < a); }
  friend bool operator>=(const TagViewModel& a, const TagViewModel& b) { return !(a < b); }
};

}  // namespace tavrine

// Compiled once, in TagViewModel.cpp.
extern template class std::vector<tavrine::TagViewModel>;

template <>
struct std::hash<tavrine::TagViewModel> {
  std::size_t operator()(const tavrine::TagViewModel& tag) const;
};
