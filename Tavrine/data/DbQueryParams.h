#pragma once
// The parameters of one record query: which organisation, project, key or
// user the records belong to, batches of ids read together, and a filter on
// the results. `identifier` names the query in the last-sync store.
// An immutable value.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/data/coded/DbQueryResultsModification.h"

namespace tavrine {

struct DbQueryParams {
  std::optional<std::string> orgId{};
  std::optional<std::string> projectId{};
  std::optional<std::string> keyId{};
  std::optional<std::string> userId{};
  std::optional<std::string> firebaseAuthId{};
  std::vector<std::string> batchOfOrgIds{};
  std::vector<std::string> batchOfUserIds{};
  DbQueryResultsModification resultsModification = DbQueryResultsModification::doNotModify;

  // True when every text field is absent or blank and both batches are empty.
  bool isEmpty() const;
  // "|"-joined present text fields, then each batch sorted and "-"-joined.
  std::string identifier() const;

  friend bool operator==(const DbQueryParams&, const DbQueryParams&);
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::DbQueryParams> {
  std::size_t operator()(const tavrine::DbQueryParams& p) const;
};
