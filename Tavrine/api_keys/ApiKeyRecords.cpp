/*
 * Converts API keys between the document map, the db model with raw scope strings and the view
 * model with typed scopes, and codes the creation answer as JSON. A read goes through
 * initFromDictionary and toViewModel, a write through toDbModel and toDictionary. Reading a map
 * falls back to defaults, whereas decoding the answer throws.
 */
#include "Tavrine/api_keys/ApiKeyRecords.h"

#include <nlohmann/json.hpp>

#include "Tavrine/data/RecordHashing.h"
#include "Tavrine/data/SoftDeletion.h"
#include "platform/strings/Strings.h"
#include "platform/json/ParseJson.h"

namespace tavrine {

using platform::docdb::Array;
using platform::docdb::Map;

std::string name(ApiAccessScope scope) {
  return platform::strings::localized(scope == ApiAccessScope::importKeys ? "title_import_keys" : "title_export_keys");
}

std::string description(ApiAccessScope scope) {
  return platform::strings::localized(scope == ApiAccessScope::importKeys ? "description_import_keys_api_scope"
                                                                          : "description_export_keys_api_scope");
}

Map ApiKeyDbModel::toDictionary() const {
  return {{"id", id},
          {"name", name},
          {"orgId", orgId},
          {"selectedScopes", Array(selectedScopes.begin(), selectedScopes.end())},
          {"isRevoked", isRevoked},
          {"creationDate", creationDate},
          {"createdBy", createdBy},
          {"modifiedDate", modifiedDate},
          {"modifiedBy", modifiedBy},
          {"isDeleted", isDeleted}};
}

ApiKeyDbModel ApiKeyDbModel::initFromDictionary(const Map& map) {
  using namespace record;
  ApiKeyDbModel k;
  k.id = text(map, "id");
  k.name = text(map, "name");
  k.orgId = text(map, "orgId", fallbackOrgId);
  // The scopes are taken whole or not at all: one element that is no string empties the list, so
  // ["a", 7, "b"] gives no scopes. Unknown strings stay here and are dropped in toViewModel.
  if (auto it = map.find("selectedScopes"); it != map.end() && it->second.ifArray()) {
    for (const auto& v : *it->second.ifArray()) {
      if (!v.ifString()) {
        k.selectedScopes.clear();
        break;
      }
      k.selectedScopes.push_back(*v.ifString());
    }
  }
  auto revoked = map.find("isRevoked");
  // Only a stored boolean false makes a key count as in use; a missing flag or a text gives true.
  // The order of the tests keeps the end iterator and a null boolean from being dereferenced.
  k.isRevoked = revoked == map.end() || !revoked->second.ifBoolean() || *revoked->second.ifBoolean();
  k.creationDate = timestamp(map, "creationDate");
  k.createdBy = text(map, "createdBy", fallbackUserId);
  k.modifiedDate = timestamp(map, "modifiedDate");
  k.modifiedBy = text(map, "modifiedBy", fallbackUserId);
  k.isDeleted = flag(map, "isDeleted");
  return k;
}

ApiKeyViewModel ApiKeyDbModel::toViewModel() const {
  // The values are matched by position, so they must follow the field order of the struct;
  // swapping two texts such as id and name would still compile.
  ApiKeyViewModel v{id, name, orgId, {}, isRevoked, creationDate, createdBy, modifiedDate, modifiedBy, isDeleted};
  for (const auto& raw : selectedScopes) {
    if (auto scope = fromRaw<ApiAccessScope>(raw)) v.selectedScopes.push_back(*scope);
  }
  return v;
}

ApiKeyViewModel ApiKeyViewModel::makeEmpty() {
  ApiKeyViewModel key;
  key.creationDate = platform::docdb::Timestamp::now();
  // Copied instead of asking the clock again, so that both dates are equal.
  key.modifiedDate = key.creationDate;
  return key;
}

ApiKeyDbModel ApiKeyViewModel::toDbModel() const {
  ApiKeyDbModel r{id, name, orgId, {}, isRevoked, creationDate, createdBy, modifiedDate, modifiedBy, isDeleted};
  for (auto scope : selectedScopes) r.selectedScopes.emplace_back(toRaw(scope));
  return r;
}

ApiKeyViewModel ApiKeyViewModel::markedDeleted(const std::string& userId) const {
  return markedDeletedCopy(*this, userId);
}

std::size_t hashValue(const ApiKeyViewModel& k) {
  std::size_t h = 0;
  hashCombine(h, k.id);
  hashCombine(h, k.name);
  hashCombine(h, k.orgId);
  // The count goes in before the elements, and the elements go in by order, which operator==
  // respects too.
  hashMix(h, k.selectedScopes.size());
  for (auto scope : k.selectedScopes) hashCombine(h, std::string(toRaw(scope)));
  hashCombine(h, k.isRevoked);
  hashCombine(h, k.creationDate);
  hashCombine(h, k.createdBy);
  hashCombine(h, k.modifiedDate);
  hashCombine(h, k.modifiedBy);
  hashCombine(h, k.isDeleted);
  return h;
}

CreateApiKeyResponse CreateApiKeyResponse::decode(std::string_view json) {
  const auto j = platform::parseJson(json);
  // A missing member makes at() throw and a value that is no text makes get() throw, so no
  // half-filled pair is returned.
  return {j.at("publicKey").get<std::string>(), j.at("privateKey").get<std::string>()};
}

std::string CreateApiKeyResponse::encode() const {
  nlohmann::ordered_json j;
  j["publicKey"] = publicKey;
  j["privateKey"] = privateKey;
  return j.dump();
}

}  // namespace tavrine
