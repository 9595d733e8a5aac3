#pragma once
// A target platform of a project: the stored record (one document in the
// project's "platforms" collection) and the view model with the local state
// of its icon. Plain values; readers never fail.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/docdb/Timestamp.h"
#include "platform/docdb/Value.h"

namespace platform::images {
struct RgbaImage;
}

namespace tavrine {

class FileCacher;
struct PlatformViewModel;

struct PlatformDbModel {
  std::string id;
  std::string projectId;
  std::string name;
  std::string iconRemotePath;
  platform::docdb::Timestamp modifiedDate;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  platform::docdb::Map toDictionary() const;
  static PlatformDbModel initFromDictionary(const platform::docdb::Map& map);
  // The local icon location comes from `files` (none for a blank path).
  PlatformViewModel toViewModel(const FileCacher* files) const;

  friend bool operator==(const PlatformDbModel&, const PlatformDbModel&) = default;
};

struct PlatformViewModel {
  using BackingDbModel = PlatformDbModel;

  std::string id;
  std::string projectId;
  std::string name;
  std::string iconRelativePath;
  std::optional<std::string> iconFullLocalUrl;
  // An icon chosen but not yet uploaded; compared by object.
  std::shared_ptr<const platform::images::RgbaImage> temporaryIconReference;
  std::optional<std::string> previousIconRelativePath;
  platform::docdb::Timestamp creationDate;
  platform::docdb::Timestamp modifiedDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  // No platform yet: empty texts, both dates now.
  static PlatformViewModel makeEmpty();
  bool isEmpty() const { return id.empty(); }
  PlatformDbModel toDbModel() const;
  PlatformViewModel markedDeleted(const std::string& userId) const;
  std::string debugDescription() const;

  PlatformViewModel() = default;
  // Defined once in the .cpp rather than in every unit that copies one.
  PlatformViewModel(const PlatformViewModel&);
  PlatformViewModel(PlatformViewModel&&) noexcept;
  PlatformViewModel& operator=(const PlatformViewModel&);
  PlatformViewModel& operator=(PlatformViewModel&&) noexcept;
  ~PlatformViewModel();

  friend bool operator==(const PlatformViewModel&, const PlatformViewModel&);
  // By name, ignoring letter case, without locale rules.
  friend bool operator<(const PlatformViewModel& a, const PlatformViewModel& b);
};

}  // namespace tavrine

// Compiled once, in Platform.cpp.
extern template class std::vector<tavrine::PlatformViewModel>;

template <>
struct std::hash<tavrine::PlatformDbModel> {
  std::size_t operator()(const tavrine::PlatformDbModel& p) const;
};
template <>
struct std::hash<tavrine::PlatformViewModel> {
  std::size_t operator()(const tavrine::PlatformViewModel& p) const;
};
