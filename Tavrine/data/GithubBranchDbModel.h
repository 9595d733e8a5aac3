#pragma once
// A Git branch as stored inside a GitHub integration's settings record.

#include <optional>
#include <string>

#include "Tavrine/data/RecordFields.h"

namespace tavrine {

struct GithubBranchDbModel {
  std::optional<std::string> label;
  std::optional<std::string> reference;
  std::string name;
  std::string referenceSha;
  bool isProtected = false;
  std::string url;

  // "label" and "reference" only when present.
  platform::docdb::Map toDictionary() const;
  static GithubBranchDbModel initFromDictionary(const platform::docdb::Map& map);
  friend bool operator==(const GithubBranchDbModel&, const GithubBranchDbModel&) = default;
};

}  // namespace tavrine
