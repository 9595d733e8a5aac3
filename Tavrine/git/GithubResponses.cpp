/*
 * Turns the backend's Git answers into records and records back into JSON. A decoder parses the
 * whole text first and then fills the record through the strict readers, so one bad member throws
 * and no half-filled record or shortened list is returned. The encoders use ordered_json, which
 * keeps the keys in the order they are assigned, where plain json would sort them.
 */
#include "Tavrine/git/GithubResponses.h"

#include "Tavrine/git/GitJson.h"

namespace tavrine {

using git_json::json;
using git_json::requiredInteger;
using strict_json::optionalAs;
using strict_json::requiredAs;

namespace {

// Filled by position, so the order must match the struct. Address, name and owner are all strings,
// and a swap would still compile.
RepositoryResponse repositoryOf(const json& o) {
  return {requiredInteger(o, "id"),          requiredAs<std::string>(o, "url"),
          requiredAs<std::string>(o, "name"), requiredAs<std::string>(o, "owner"),
          requiredAs<bool>(o, "isPrivate"),   requiredAs<std::string>(o, "defaultBranchName")};
}

// Only label and reference may be missing; the other four members are required.
BranchResponse branchOf(const json& o) {
  return {optionalAs<std::string>(o, "label"),        optionalAs<std::string>(o, "reference"),
          requiredAs<std::string>(o, "name"),         requiredAs<std::string>(o, "referenceSha"),
          requiredAs<bool>(o, "isProtected"),         requiredAs<std::string>(o, "url")};
}

}  // namespace

std::vector<RepositoryResponse> decodeRepositories(std::string_view text) {
  std::vector<RepositoryResponse> out;
  // Kept in a variable because requireArray returns a reference to its argument, which must
  // outlive the loop.
  const json parsed = git_json::parse(text);
  // An empty array gives an empty list; one bad item fails the whole listing.
  for (const auto& item : git_json::requireArray(parsed)) out.push_back(repositoryOf(item));
  return out;
}

std::vector<BranchResponse> decodeBranches(std::string_view text) {
  std::vector<BranchResponse> out;
  const json parsed = git_json::parse(text);
  for (const auto& item : git_json::requireArray(parsed)) out.push_back(branchOf(item));
  return out;
}

GitubCreatePRResponse decodeCreatePRResponse(std::string_view text) {
  const json o = git_json::parse(text);
  GitubCreatePRResponse r{requiredInteger(o, "repositoryId"), requiredAs<std::string>(o, "prUrl"),
                          requiredAs<std::string>(o, "title"), requiredAs<std::string>(o, "body"),
                          requiredInteger(o, "createdAt"),     requiredInteger(o, "prNumber"), {}};
  // The one lenient member: a "message" that is missing, null or not a string leaves the note
  // empty.
  if (auto note = o.find("message"); note != o.end() && note->is_string()) r.note = note->get<std::string>();
  return r;
}

// All ten members are required, the colour too: the struct's default does not stand in for a
// missing "labelColorInHex".
GithubCreatePRRequest decodeCreatePRRequest(std::string_view text) {
  const json o = git_json::parse(text);
  return {requiredInteger(o, "repositoryId"),
          requiredAs<std::string>(o, "sourceBranchName"),
          requiredAs<std::string>(o, "newBranchName"),
          requiredAs<std::string>(o, "zippedFilePath"),
          requiredAs<std::string>(o, "prTitle"),
          requiredAs<std::string>(o, "authorName"),
          requiredAs<std::string>(o, "authorEmail"),
          requiredAs<std::string>(o, "tavrineProjectName"),
          requiredAs<std::string>(o, "labelName"),
          requiredAs<std::string>(o, "labelColorInHex")};
}

std::string encode(const RepositoryResponse& r) {
  nlohmann::ordered_json j;
  j["id"] = r.id;
  j["url"] = r.url;
  j["name"] = r.name;
  j["owner"] = r.owner;
  j["isPrivate"] = r.isPrivate;
  j["defaultBranchName"] = r.defaultBranchName;
  return j.dump();
}

std::string encode(const BranchResponse& b) {
  nlohmann::ordered_json j;
  // An absent value leaves out the key instead of writing null, and branchOf reads that back as
  // none.
  if (b.label) j["label"] = *b.label;
  if (b.reference) j["reference"] = *b.reference;
  j["name"] = b.name;
  j["referenceSha"] = b.referenceSha;
  j["isProtected"] = b.isProtected;
  j["url"] = b.url;
  return j.dump();
}

// Empty strings are written as well, so a request without a label carries "labelName" as "".
std::string encode(const GithubCreatePRRequest& r) {
  nlohmann::ordered_json j;
  j["repositoryId"] = r.repositoryId;
  j["sourceBranchName"] = r.sourceBranchName;
  j["newBranchName"] = r.newBranchName;
  j["zippedFilePath"] = r.zippedFilePath;
  j["prTitle"] = r.prTitle;
  j["authorName"] = r.authorName;
  j["authorEmail"] = r.authorEmail;
  j["tavrineProjectName"] = r.tavrineProjectName;
  j["labelName"] = r.labelName;
  j["labelColorInHex"] = r.labelColorInHex;
  return j.dump();
}

std::string encode(const GitubCreatePRResponse& r) {
  nlohmann::ordered_json j;
  j["repositoryId"] = r.repositoryId;
  j["prUrl"] = r.prUrl;
  j["title"] = r.title;
  j["body"] = r.body;
  j["createdAt"] = r.createdAt;
  j["prNumber"] = r.prNumber;
  return j.dump();
}

}  // namespace tavrine
