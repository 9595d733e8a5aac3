#pragma once
// An organisation's API key: one record per key in the collection "apiKeys",
// its id the key's public part. The secret part is never a record's: it lives
// only in the creation answer, in memory, until the user has seen it.
// Readers never fail; a record without its revoked flag counts as revoked.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/shared/coded/ApiAccessScope.h"
#include "platform/docdb/Timestamp.h"
#include "platform/docdb/Value.h"

namespace tavrine {

struct ApiKeyViewModel;

// The localized title and description of a scope.
std::string name(ApiAccessScope scope);
std::string description(ApiAccessScope scope);

struct ApiKeyDbModel {
  std::string id;
  std::string name;
  std::string orgId;
  std::vector<std::string> selectedScopes;  // raw values, in the order selected
  bool isRevoked = false;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  platform::docdb::Timestamp modifiedDate;
  std::string modifiedBy;
  bool isDeleted = false;

  platform::docdb::Map toDictionary() const;
  // The id is the stored "id", not the document's.
  static ApiKeyDbModel initFromDictionary(const platform::docdb::Map& map);
  // Scopes that are no known raw value are dropped.
  ApiKeyViewModel toViewModel() const;
  friend bool operator==(const ApiKeyDbModel&, const ApiKeyDbModel&) = default;
};

struct ApiKeyViewModel {
  using BackingDbModel = ApiKeyDbModel;

  std::string id;
  std::string name;
  std::string orgId;
  std::vector<ApiAccessScope> selectedScopes;
  bool isRevoked = false;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  platform::docdb::Timestamp modifiedDate;
  std::string modifiedBy;
  bool isDeleted = false;

  bool isEmpty() const { return id.empty(); }
  // No texts, no scopes, not revoked; both dates the same moment, now.
  static ApiKeyViewModel makeEmpty();
  ApiKeyDbModel toDbModel() const;
  // Deleted now by the user (the revoked flag unchanged); a deleted key stays as it is.
  ApiKeyViewModel markedDeleted(const std::string& userId) const;
  friend bool operator==(const ApiKeyViewModel&, const ApiKeyViewModel&) = default;
};

std::size_t hashValue(const ApiKeyViewModel& key);

// The backend's answer to a creation: never stored; the complete key the
// user copies is "<publicKey>.<privateKey>".
struct CreateApiKeyResponse {
  std::string publicKey;
  std::string privateKey;

  // Both members required texts; other members ignored. Throws the JSON
  // reader's error otherwise.
  static CreateApiKeyResponse decode(std::string_view json);
  std::string encode() const;
  std::string completeKey() const { return publicKey + "." + privateKey; }
  friend bool operator==(const CreateApiKeyResponse&, const CreateApiKeyResponse&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::ApiKeyViewModel> {
  std::size_t operator()(const tavrine::ApiKeyViewModel& key) const { return tavrine::hashValue(key); }
};
