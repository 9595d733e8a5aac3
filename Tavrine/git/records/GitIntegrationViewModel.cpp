#include "Tavrine/git/records/GitIntegrationViewModel.h"

#include "Tavrine/data/RecordHashing.h"
#include "Tavrine/data/TimestampCoding.h"
#include "Tavrine/projects/LanguageProvider.h"

namespace tavrine {

namespace docdb = platform::docdb;
namespace plist = platform::plist;

ExportTemplateViewModel emptyExportTemplate() { return ExportTemplateViewModel::initEmpty(); }

GitIntegrationViewModel GitIntegrationViewModel::initEmpty() {
  GitIntegrationViewModel v;
  v.exportRule = emptyExportTemplate();
  v.creationDate = docdb::Timestamp::now();
  v.modifiedDate = docdb::Timestamp::now();
  return v;
}

// Takes no user, so modifiedBy keeps naming whoever made the previous change although modifiedDate
// moves on.
GitIntegrationViewModel GitIntegrationViewModel::withExportRule(const ExportTemplateViewModel& rule) const {
  GitIntegrationViewModel copy = *this;
  copy.exportRule = rule;
  copy.modifiedDate = docdb::Timestamp::now();
  return copy;
}

// The change is stamped even when the flag already has the requested value, so the result does not
// compare equal to its source merely because active is the same.
GitIntegrationViewModel GitIntegrationViewModel::withIsActive(bool active, const std::string& userId) const {
  GitIntegrationViewModel copy = *this;
  copy.isActive = active;
  copy.modifiedDate = docdb::Timestamp::now();
  copy.modifiedBy = userId;
  return copy;
}

GitIntegrationViewModel GitIntegrationViewModel::markedDeleted(const std::string& userId) const {
  // Returning early keeps the date and user of the first deletion: marked by u3 and then by u4,
  // the value still names u3.
  if (isDeleted) return *this;
  GitIntegrationViewModel copy = *this;
  copy.isDeleted = true;
  copy.modifiedDate = docdb::Timestamp::now();
  copy.modifiedBy = userId;
  return copy;
}

GithubIntegrationDbModel GithubIntegrationViewModel::toDbModel() const {
  // The values are matched by position, so their order must follow the record's fields. Title and
  // new branch are both strings, and swapping them would still compile.
  return {prTitle,
          prLabels,
          prNewBranch,
          repository.toDbModel(),
          sourceBranch.toDbModel(),
          prMilestone,
          toRaw(mergingStrategy)};
}

GitIntegrationDbModel GitIntegrationViewModel::toDbModel() const {
  GitIntegrationDbModel r;
  r.id = id;
  r.projectId = projectId;
  r.orgId = orgId;
  r.name = name;
  r.description = description;
  r.accountName = accountName;
  r.gitAccountType = toRaw(gitAccountType);
  // The record holds the host as text, such as "gitlab", while the property list and the hash use
  // its number.
  r.company = std::string(storedText(company));
  r.exportRule = exportRule.toDbModel();
  r.useExportRuleAsReference = useExportRuleAsReference;
  // Without settings the record's optional stays unset, and the key is then left out of the stored
  // map.
  if (githubIntegration) r.githubIntegration = githubIntegration->toDbModel();
  r.isActive = isActive;
  r.modifiedDate = modifiedDate;
  r.creationDate = creationDate;
  r.createdBy = createdBy;
  r.modifiedBy = modifiedBy;
  r.isDeleted = isDeleted;
  return r;
}

// Equal values must hash equally, so anything hashed here must also take part in ==. A field left
// out costs only collisions.
std::size_t hashValue(const GithubIntegrationViewModel& g) {
  std::size_t h = 0;
  hashCombine(h, g.prTitle);
  hashCombine(h, g.prLabels);
  hashCombine(h, g.prNewBranch);
  hashCombine(h, g.repository);
  hashCombine(h, g.sourceBranch);
  hashCombine(h, g.prMilestone);
  hashCombine(h, toRaw(g.mergingStrategy));
  return h;
}

std::size_t hashValue(const GitIntegrationViewModel& v) {
  std::size_t h = 0;
  hashCombine(h, v.id);
  hashCombine(h, v.projectId);
  hashCombine(h, v.orgId);
  hashCombine(h, v.name);
  hashCombine(h, v.description);
  hashCombine(h, v.accountName);
  hashCombine(h, toRaw(v.gitAccountType));
  hashCombine(h, toRaw(v.company));
  // The export rule by its identity and version.
  hashCombine(h, v.exportRule.id);
  // Rules that agree in these two but differ elsewhere hash alike, which is allowed; the
  // integration's == still compares the rule itself.
  hashCombine(h, v.exportRule.modifiedDate);
  hashCombine(h, v.useExportRuleAsReference);
  // Absent settings mix in 0. Adding 1 keeps settings whose own hash is 0 apart from that; a hash
  // at the maximum wraps to 0, which is only a collision.
  hashMix(h, v.githubIntegration ? hashValue(*v.githubIntegration) + 1 : 0);
  hashCombine(h, v.isActive);
  hashCombine(h, v.creationDate);
  hashCombine(h, v.modifiedDate);
  hashCombine(h, v.createdBy);
  hashCombine(h, v.modifiedBy);
  hashCombine(h, v.isDeleted);
  return h;
}

namespace {

// The export rule travels as its stored map; values a property list cannot
// hold (nulls, references, points) are left out.
std::optional<plist::Value> toPlist(const docdb::Value& v) {
  using T = docdb::Value::Type;
  switch (v.type()) {
    case T::Boolean: return plist::Value(v.booleanValue());
    case T::Integer: return plist::Value(v.integerValue());
    case T::Double: return plist::Value(v.doubleValue());
    case T::String: return plist::Value(v.stringValue());
    case T::Timestamp: return plist::Coding<docdb::Timestamp>::encode(v.timestampValue());
    case T::Bytes: return plist::Value(plist::Bytes(v.bytesValue().begin(), v.bytesValue().end()));
    case T::Array: {
      plist::Array out;
      for (const auto& item : v.arrayValue()) {
        // A dropped element leaves no gap, so later ones move up: an array of 1, null, 2 becomes
        // 1, 2.
        if (auto p = toPlist(item)) out.push_back(std::move(*p));
      }
      return plist::Value(std::move(out));
    }
    case T::Map: {
      plist::Dictionary out;
      for (const auto& [key, item] : v.mapValue()) {
        // A value that cannot be held takes its key with it, so after decoding the key is missing,
        // not null.
        if (auto p = toPlist(item)) out.set(key, std::move(*p));
      }
      // A map gives a value even when all its entries were dropped. The encoder below relies on
      // this when it dereferences the result unchecked.
      return plist::Value(std::move(out));
    }
    default: return std::nullopt;
  }
}

// Reverses toPlist for the kinds it can produce, recursing into arrays and dictionaries. What
// toPlist left out does not come back.
docdb::Value toDocdb(const plist::Value& v) {
  if (auto* b = v.asBool()) return *b;
  if (auto* i = v.asInteger()) return *i;
  if (auto* d = v.asReal()) return *d;
  if (auto* s = v.asString()) return *s;
  // Dates go through the same timestamp coding that toPlist used, so both directions agree on the
  // representation.
  if (v.asDate()) return plist::Coding<docdb::Timestamp>::decode(v);
  if (auto* data = v.asData()) return docdb::Value::bytes(std::string(data->begin(), data->end()));
  if (auto* a = v.asArray()) {
    docdb::Array out;
    for (const auto& item : *a) out.push_back(toDocdb(item));
    return out;
  }
  // Reached when no earlier kind matched. A dictionary fills the map; anything else would give an
  // empty one.
  docdb::Map out;
  if (auto* dict = v.asDictionary()) {
    for (const auto& [key, item] : *dict) out.emplace(key, toDocdb(item));
  }
  return out;
}

std::int64_t rawOf(const plist::KeyedDecoder& d, std::string_view key) { return d.decode<std::int64_t>(key); }

// Reads the number under the key and turns it into a case of E. A number without a case throws
// instead of falling back: merging strategy 27 is refused here, whereas the stored record's
// conversion replaces unknown numbers with a default.
template <class E>
E caseOf(const plist::KeyedDecoder& d, std::string_view key) {
  if (auto e = fromRaw<E>(rawOf(d, key))) return *e;
  throw plist::DecodingError(plist::DecodingError::Kind::dataCorrupted,
                             "cannot initialize from invalid raw value under " + std::string(key));
}

}  // namespace

}  // namespace tavrine

namespace platform::plist {

using tavrine::toRaw;

Value Coding<tavrine::GithubIntegrationViewModel>::encode(const tavrine::GithubIntegrationViewModel& g) {
  KeyedEncoder e;
  e.encode("prTitle", g.prTitle);
  e.encode("prLabels", g.prLabels);
  // This form has its own key names: the stored record writes the same value under
  // "prNewBranchPrefix", so the two maps are not interchangeable.
  e.encode("prNewBranch", g.prNewBranch);
  e.encode("repository", g.repository);
  e.encode("sourceBranch", g.sourceBranch);
  e.encodeIfPresent("prMilestone", g.prMilestone);
  e.encode("mergingStrategy", toRaw(g.mergingStrategy));
  // Finishing consumes the encoder, so it has to be the last use of it.
  return std::move(e).finish();
}

tavrine::GithubIntegrationViewModel Coding<tavrine::GithubIntegrationViewModel>::decode(const Value& value) {
  KeyedDecoder d(value);
  tavrine::GithubIntegrationViewModel g;
  g.prTitle = d.decode<std::string>("prTitle");
  g.prLabels = d.decode<std::vector<std::string>>("prLabels");
  g.prNewBranch = d.decode<std::string>("prNewBranch");
  g.repository = d.decode<tavrine::GithubRepositoryViewModel>("repository");
  g.sourceBranch = d.decode<tavrine::GithubBranchViewModel>("sourceBranch");
  // An absent milestone stays absent here, while reading a stored record turns it into an empty
  // text.
  g.prMilestone = d.decodeIfPresent<std::string>("prMilestone");
  g.mergingStrategy = tavrine::caseOf<tavrine::GitMergingStrategy>(d, "mergingStrategy");
  return g;
}

Value Coding<tavrine::GitIntegrationViewModel>::encode(const tavrine::GitIntegrationViewModel& v) {
  KeyedEncoder e;
  e.encode("id", v.id);
  e.encode("projectId", v.projectId);
  e.encode("orgId", v.orgId);
  e.encode("name", v.name);
  e.encodeIfPresent("description", v.description);
  e.encode("accountName", v.accountName);
  e.encode("gitAccountType", toRaw(v.gitAccountType));
  e.encode("company", toRaw(v.company));
  // The dereference holds because the argument is a map, for which toPlist does return a value.
  e.encode("exportRule", *tavrine::toPlist(platform::docdb::Value(v.exportRule.toDbModel().toDictionary())));
  e.encode("useExportRuleAsReference", v.useExportRuleAsReference);
  e.encodeIfPresent("githubIntegration", v.githubIntegration);
  e.encode("isActive", v.isActive);
  e.encode("creationDate", v.creationDate);
  e.encode("modifiedDate", v.modifiedDate);
  e.encode("createdBy", v.createdBy);
  e.encode("modifiedBy", v.modifiedBy);
  e.encode("isDeleted", v.isDeleted);
  return std::move(e).finish();
}

tavrine::GitIntegrationViewModel Coding<tavrine::GitIntegrationViewModel>::decode(const Value& value) {
  KeyedDecoder d(value);
  tavrine::GitIntegrationViewModel v;
  v.id = d.decode<std::string>("id");
  v.projectId = d.decode<std::string>("projectId");
  v.orgId = d.decode<std::string>("orgId");
  v.name = d.decode<std::string>("name");
  v.description = d.decodeIfPresent<std::string>("description");
  v.accountName = d.decode<std::string>("accountName");
  v.gitAccountType = tavrine::caseOf<tavrine::GitAccountType>(d, "gitAccountType");
  v.company = tavrine::caseOf<tavrine::GitCompany>(d, "company");
  const auto rule = d.decode<Value>("exportRule");
  if (!rule.asDictionary()) throwTypeMismatch("dictionary", rule);
  // The rule is rebuilt through its record and the shared language provider, so it comes back as
  // those conversions give it, which need not equal the encoded rule in every field.
  v.exportRule = tavrine::ExportTemplateDbModel::initFromDictionary(tavrine::toDocdb(rule).mapValue())
                     .toViewModel(tavrine::LanguageProviderImpl::shared());
  v.useExportRuleAsReference = d.decode<bool>("useExportRuleAsReference");
  // A missing key means an integration without settings; settings that are present must decode
  // completely, or the whole integration fails.
  v.githubIntegration = d.decodeIfPresent<tavrine::GithubIntegrationViewModel>("githubIntegration");
  v.isActive = d.decode<bool>("isActive");
  v.creationDate = d.decode<platform::docdb::Timestamp>("creationDate");
  v.modifiedDate = d.decode<platform::docdb::Timestamp>("modifiedDate");
  v.createdBy = d.decode<std::string>("createdBy");
  v.modifiedBy = d.decode<std::string>("modifiedBy");
  v.isDeleted = d.decode<bool>("isDeleted");
  return v;
}

}  // namespace platform::plist
