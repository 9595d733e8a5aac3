#pragma once
// A translation status of a project, as every screen, filter and provider
// handles it. Stored as StatusDbModel in the project's "status"
// sub-collection; a translation value keeps only the status id.

#include <cstddef>
#include <functional>
#include <string>

#include "Tavrine/data/StatusDbModel.h"
#include "Tavrine/shared/TavrineAvatarSeed.h"
#include "platform/docdb/Timestamp.h"

namespace tavrine {

struct StatusViewModel {
  using BackingDbModel = StatusDbModel;
  using Timestamp = platform::docdb::Timestamp;

  std::string id;  // "" stands for no status
  std::string projectId;
  std::string name;
  RgbaColor statusColor;
  bool isSelected = false;  // never stored
  Timestamp creationDate;
  Timestamp modifiedDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  // No status: empty texts, transparent, both dates now. Choosing it on a
  // value removes the value's status.
  static StatusViewModel emptyStatus();
  static StatusViewModel makeEmpty() { return emptyStatus(); }
  // The stored form read back; the colour through the non-failable hex reading.
  static StatusViewModel fromDbModel(const StatusDbModel& record);

  bool isEmpty() const { return id.empty(); }
  const std::string& identity() const { return id; }

  // The colour as six hex digits, without alpha.
  StatusDbModel toDbModel() const;
  // Unchanged when already deleted; else deleted now by `userId`.
  StatusViewModel markedDeleted(const std::string& userId) const;

  friend bool operator==(const StatusViewModel&, const StatusViewModel&) = default;
  // By name, ignoring case; names equal but for case are neither less nor greater.
  friend bool operator<(const StatusViewModel& a, const StatusViewModel& b);
  friend bool operator>(const StatusViewModel& a, const StatusViewModel& b) { return b < a; }
  friend bool operator<=(const StatusViewModel& a, const StatusViewModel& b) { return !(b < a); }
  friend bool operator>=(const StatusViewModel& a, const StatusViewModel& b) { return !(a < b); }
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::StatusViewModel> {
  std::size_t operator()(const tavrine::StatusViewModel& status) const;
};
