/*
 * Converts a stored Git branch to and from its document map, leaving out the optional entries that
 * have no value.
 */
#include "Tavrine/data/GithubBranchDbModel.h"

namespace tavrine {

using platform::docdb::Map;

Map GithubBranchDbModel::toDictionary() const {
  Map map{{"name", name}, {"referenceSha", referenceSha}, {"isProtected", isProtected}, {"url", url}};
  // An absent label writes no key, so reading the map back gives nullopt again and not an empty
  // string.
  if (label) map.emplace("label", *label);
  if (reference) map.emplace("reference", *reference);
  return map;
}

GithubBranchDbModel GithubBranchDbModel::initFromDictionary(const Map& m) {
  using namespace record;
  return GithubBranchDbModel{optionalText(m, "label"), optionalText(m, "reference"), text(m, "name"),
                             text(m, "referenceSha"),  flag(m, "isProtected"),       text(m, "url")};
}

}  // namespace tavrine
