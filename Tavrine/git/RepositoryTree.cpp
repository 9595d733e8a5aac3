/*
 * Reads repository-tree listings from JSON, writes them back and hashes them. Both decoders parse
 * the text and pass each folder to folderOf, which passes each tree item to entryOf. A missing or
 * mistyped key throws, so one bad entry discards the whole answer, other folders included. encode
 * writes the keys the decoder requires, so its text decodes to an equal folder.
 */
#include "Tavrine/git/RepositoryTree.h"

#include "Tavrine/git/GitJson.h"
#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

using git_json::json;
using git_json::requiredInteger;
using strict_json::requiredAs;

namespace {

GithubFileContent entryOf(const json& o) {
  const json& type = strict_json::requiredObject(o, "type");
  return {requiredAs<std::string>(o, "path"),
          requiredAs<std::string>(o, "mode"),
          {requiredAs<std::string>(type, "stringValue"), requiredInteger(type, "value")},
          requiredInteger(o, "size"),
          requiredAs<std::string>(o, "sha"),
          requiredAs<std::string>(o, "url")};
}

FolderResponse folderOf(const json& o) {
  // "truncated" starts as false only to fill the aggregate; the required key overwrites it below.
  FolderResponse f{requiredAs<std::string>(o, "sha"), requiredAs<std::string>(o, "url"), {}, false};
  for (const auto& entry : strict_json::requiredArray(o, "tree")) f.tree.push_back(entryOf(entry));
  f.truncated = requiredAs<bool>(o, "truncated");
  return f;
}

}  // namespace

FolderResponse decodeFolderResponse(std::string_view text) { return folderOf(git_json::parse(text)); }

std::vector<FolderResponse> decodeFolderResponses(std::string_view text) {
  std::vector<FolderResponse> out;
  // Named so that the parsed document outlives the loop over its items.
  const json parsed = git_json::parse(text);
  for (const auto& item : git_json::requireArray(parsed)) out.push_back(folderOf(item));
  return out;
}

std::string encode(const FolderResponse& f) {
  // ordered_json keeps keys in the order they are set, so equal folders give the same text.
  nlohmann::ordered_json j;
  j["sha"] = f.sha;
  j["url"] = f.url;
  j["tree"] = nlohmann::ordered_json::array();
  for (const auto& e : f.tree) {
    nlohmann::ordered_json entry;
    entry["path"] = e.path;
    entry["mode"] = e.mode;
    entry["type"] = {{"stringValue", e.type.stringValue}, {"value", e.type.value}};
    entry["size"] = e.size;
    entry["sha"] = e.sha;
    entry["url"] = e.url;
    j["tree"].push_back(std::move(entry));
  }
  j["truncated"] = f.truncated;
  return j.dump();
}

std::size_t hashValue(const FolderResponse& f) {
  std::size_t h = 0;
  hashCombine(h, f.sha);
  hashCombine(h, f.url);
  // The entry count goes in ahead of the entries, whose order also affects the hash, as it does
  // equality.
  hashMix(h, f.tree.size());
  for (const auto& e : f.tree) {
    hashCombine(h, e.path);
    hashCombine(h, e.mode);
    hashCombine(h, e.type.stringValue);
    hashCombine(h, e.type.value);
    hashCombine(h, e.size);
    hashCombine(h, e.sha);
    hashCombine(h, e.url);
  }
  hashCombine(h, f.truncated);
  return h;
}

}  // namespace tavrine
