/*
 * Converts GitHub repositories and branches between view value, stored record and property list,
 * and hashes the view values. Reading a stored repository map is tolerant and falls back to
 * defaults, while the property list decoders use required keys, except for a branch's label and
 * reference. The view and record conversions copy field by field without changing anything, so a
 * round trip gives back an equal value.
 */
#include "Tavrine/git/records/GithubRepository.h"

#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

using platform::docdb::Map;

Map GithubRepositoryDbModel::toDictionary() const {
  return {{"id", id},       {"url", url},           {"name", name},
          {"owner", owner}, {"isPrivate", isPrivate}, {"defaultBranch", defaultBranch}};
}

GithubRepositoryDbModel GithubRepositoryDbModel::initFromDictionary(const Map& map) {
  GithubRepositoryDbModel r;
  // Only an integer is accepted. A missing id, or one stored as the string "7", leaves the
  // record's default of 0.
  if (auto it = map.find("id"); it != map.end() && it->second.ifInteger()) r.id = *it->second.ifInteger();
  // A text that is missing or has another type reads as empty, so one bad field does not spoil the
  // rest of the record.
  r.url = record::text(map, "url");
  r.name = record::text(map, "name");
  r.owner = record::text(map, "owner");
  r.isPrivate = record::flag(map, "isPrivate");
  r.defaultBranch = record::text(map, "defaultBranch");
  return r;
}

GithubRepositoryDbModel GithubRepositoryViewModel::toDbModel() const {
  // Matched by position: address, name and owner are neighbouring strings, so a wrong order would
  // compile and silently swap them. The same holds for the three conversions below.
  return {id, url, name, owner, isPrivate, defaultBranch};
}

GithubRepositoryViewModel GithubRepositoryViewModel::fromDbModel(const GithubRepositoryDbModel& r) {
  return {r.id, r.url, r.name, r.owner, r.isPrivate, r.defaultBranch};
}

GithubBranchDbModel GithubBranchViewModel::toDbModel() const {
  return {label, reference, name, referenceSha, isProtected, url};
}

GithubBranchViewModel GithubBranchViewModel::fromDbModel(const GithubBranchDbModel& b) {
  return {b.label, b.reference, b.name, b.referenceSha, b.isProtected, b.url};
}

std::size_t hashValue(const GithubRepositoryViewModel& r) {
  std::size_t h = 0;
  hashCombine(h, r.id);
  hashCombine(h, r.url);
  hashCombine(h, r.name);
  hashCombine(h, r.owner);
  hashCombine(h, r.isPrivate);
  hashCombine(h, r.defaultBranch);
  return h;
}

std::size_t hashValue(const GithubBranchViewModel& b) {
  std::size_t h = 0;
  hashCombine(h, b.label);
  hashCombine(h, b.reference);
  hashCombine(h, b.name);
  hashCombine(h, b.referenceSha);
  hashCombine(h, b.isProtected);
  hashCombine(h, b.url);
  return h;
}

}  // namespace tavrine

namespace platform::plist {

Value Coding<tavrine::GithubRepositoryViewModel>::encode(const tavrine::GithubRepositoryViewModel& r) {
  KeyedEncoder e;
  e.encode("id", r.id);
  e.encode("url", r.url);
  e.encode("name", r.name);
  e.encode("owner", r.owner);
  e.encode("isPrivate", r.isPrivate);
  e.encode("defaultBranch", r.defaultBranch);
  return std::move(e).finish();
}

tavrine::GithubRepositoryViewModel Coding<tavrine::GithubRepositoryViewModel>::decode(const Value& value) {
  KeyedDecoder d(value);
  // Braced initializers are evaluated from left to right, so with several bad keys the first in
  // this order is the one whose error is thrown.
  return {d.decode<std::int64_t>("id"),     d.decode<std::string>("url"),      d.decode<std::string>("name"),
          d.decode<std::string>("owner"),   d.decode<bool>("isPrivate"),       d.decode<std::string>("defaultBranch")};
}

Value Coding<tavrine::GithubBranchViewModel>::encode(const tavrine::GithubBranchViewModel& b) {
  KeyedEncoder e;
  // An unset label or reference gets no key, and the decoder reads a missing key as unset. An
  // empty text is written, so the two stay distinct.
  e.encodeIfPresent("label", b.label);
  e.encodeIfPresent("reference", b.reference);
  e.encode("name", b.name);
  e.encode("referenceSha", b.referenceSha);
  e.encode("isProtected", b.isProtected);
  e.encode("url", b.url);
  return std::move(e).finish();
}

tavrine::GithubBranchViewModel Coding<tavrine::GithubBranchViewModel>::decode(const Value& value) {
  KeyedDecoder d(value);
  return {d.decodeIfPresent<std::string>("label"), d.decodeIfPresent<std::string>("reference"),
          d.decode<std::string>("name"),           d.decode<std::string>("referenceSha"),
          d.decode<bool>("isProtected"),           d.decode<std::string>("url")};
}

}  // namespace platform::plist
