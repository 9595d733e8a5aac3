#pragma once
// The repository and the source branch of a GitHub integration: the values
// the wizard picks from the backend's listings, and the repository's stored
// form inside the integration's GitHub settings (the branch is stored as
// GithubBranchDbModel). Plain values.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "Tavrine/data/GithubBranchDbModel.h"
#include "platform/plist/Coding.h"

namespace tavrine {

struct GithubRepositoryDbModel {
  std::int64_t id = 0;
  std::string url;
  std::string name;
  std::string owner;
  bool isPrivate = false;
  std::string defaultBranch;

  // Always all six keys.
  platform::docdb::Map toDictionary() const;
  // Never fails: a missing or mistyped value takes 0, false or "".
  static GithubRepositoryDbModel initFromDictionary(const platform::docdb::Map& map);
  friend bool operator==(const GithubRepositoryDbModel&, const GithubRepositoryDbModel&) = default;
};

struct GithubRepositoryViewModel {
  std::int64_t id = 0;
  std::string url;
  std::string name;
  std::string owner;
  bool isPrivate = false;
  std::string defaultBranch;

  GithubRepositoryDbModel toDbModel() const;
  static GithubRepositoryViewModel fromDbModel(const GithubRepositoryDbModel& record);
  friend bool operator==(const GithubRepositoryViewModel&, const GithubRepositoryViewModel&) = default;
};

struct GithubBranchViewModel {
  std::optional<std::string> label;
  std::optional<std::string> reference;
  std::string name;
  std::string referenceSha;
  bool isProtected = false;
  std::string url;

  GithubBranchDbModel toDbModel() const;
  static GithubBranchViewModel fromDbModel(const GithubBranchDbModel& record);
  friend bool operator==(const GithubBranchViewModel&, const GithubBranchViewModel&) = default;
};

std::size_t hashValue(const GithubRepositoryViewModel& repository);
std::size_t hashValue(const GithubBranchViewModel& branch);

}  // namespace tavrine

// The coded forms: every key required, but a branch's "label" and "reference".
template <>
struct platform::plist::Coding<tavrine::GithubRepositoryViewModel> {
  static Value encode(const tavrine::GithubRepositoryViewModel& repository);
  static tavrine::GithubRepositoryViewModel decode(const Value& value);
};
template <>
struct platform::plist::Coding<tavrine::GithubBranchViewModel> {
  static Value encode(const tavrine::GithubBranchViewModel& branch);
  static tavrine::GithubBranchViewModel decode(const Value& value);
};

template <>
struct std::hash<tavrine::GithubRepositoryViewModel> {
  std::size_t operator()(const tavrine::GithubRepositoryViewModel& r) const { return tavrine::hashValue(r); }
};
template <>
struct std::hash<tavrine::GithubBranchViewModel> {
  std::size_t operator()(const tavrine::GithubBranchViewModel& b) const { return tavrine::hashValue(b); }
};
