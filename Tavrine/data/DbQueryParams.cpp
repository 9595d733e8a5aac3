#include "Tavrine/data/DbQueryParams.h"

#include <algorithm>

#include "Tavrine/shared/BlankText.h"

namespace tavrine {

namespace {

std::string joinedSorted(std::vector<std::string> ids) {
  std::sort(ids.begin(), ids.end());
  std::string out;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) out += '-';
    out += ids[i];
  }
  return out;
}

}  // namespace

bool DbQueryParams::isEmpty() const {
  for (const auto* field : {&orgId, &projectId, &keyId, &userId, &firebaseAuthId}) {
    if (*field && !isBlank(**field)) return false;
  }
  return batchOfOrgIds.empty() && batchOfUserIds.empty();
}

std::string DbQueryParams::identifier() const {
  std::string out = "|";
  bool anyField = false;
  for (const auto* field : {&orgId, &projectId, &keyId, &userId, &firebaseAuthId}) {
    if (*field) {
      out += **field;
      out += '|';
      anyField = true;
    }
  }
  bool anyBatch = false;
  if (!batchOfOrgIds.empty()) {
    out += joinedSorted(batchOfOrgIds);
    anyBatch = true;
  }
  if (!batchOfUserIds.empty()) {
    out += joinedSorted(batchOfUserIds);
    anyBatch = true;
  }
  out.erase(0, 1);
  if (!anyBatch && anyField && !out.empty() && out.back() == '|') out.pop_back();
  return out;
}

}  // namespace tavrine

std::size_t std::hash<tavrine::DbQueryParams>::operator()(const tavrine::DbQueryParams& p) const {
  std::size_t h = 0;
  const auto mix = [&h](std::size_t v) { h = h * 1000003u ^ v; };
  for (const auto* field : {&p.orgId, &p.projectId, &p.keyId, &p.userId, &p.firebaseAuthId}) {
    mix(*field ? std::hash<std::string>()(**field) + 1 : 0);
  }
  for (const auto* batch : {&p.batchOfOrgIds, &p.batchOfUserIds}) {
    mix(batch->size());
    for (const auto& id : *batch) mix(std::hash<std::string>()(id));
  }
  mix(static_cast<std::size_t>(p.resultsModification));
  return h;
}

namespace tavrine {

bool operator==(const DbQueryParams&, const DbQueryParams&) = default;

}  // namespace tavrine
