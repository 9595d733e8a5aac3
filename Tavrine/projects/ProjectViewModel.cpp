/*
 * Carries a project between the stored document map, ProjectDbModel, which mirrors it in plain
 * texts and numbers, and ProjectViewModel, where languages, countries and key kind are resolved.
 * Reading runs initFromDictionary, then toViewModel; writing runs toDbModel, then toDictionary.
 * The editing methods return changed copies, so a caller must keep the result. A new stored field
 * needs a line in all four conversions, or a round trip loses it. The hashes and the vector
 * instantiation declared in the header are defined at the end.
 */
#include "Tavrine/projects/ProjectViewModel.h"

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/data/SoftDeletion.h"
#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/BlankText.h"

namespace tavrine {

namespace docdb = platform::docdb;

namespace {

// The texts of an array of texts; anything else, an element included, is no such list.
std::optional<std::vector<std::string>> texts(const docdb::Map& map, std::string_view key) {
  // A missing key, another type or a bad element gives nullopt, but a stored empty array gives an
  // engaged empty list; initFromDictionary keeps that difference for requiredAttributes and
  // referencedExportRules only.
  const auto* value = fields::find(map, key);
  const auto* array = value ? value->ifArray() : nullptr;
  if (!array) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(array->size());
  for (const auto& element : *array) {
    const auto* text = element.ifString();
    // One bad element rejects the list instead of shortening it: ["a", 3, "b"] gives nullopt.
    if (!text) return std::nullopt;
    out.push_back(*text);
  }
  return out;
}

// An element that is no map makes the whole summary unreadable.
std::vector<ActiveMilestoneDbModel> milestones(const docdb::Map& map) {
  const auto* value = fields::find(map, "milestoneInfo");
  const auto* array = value ? value->ifArray() : nullptr;
  if (!array) return {};
  std::vector<ActiveMilestoneDbModel> out;
  for (const auto& element : *array) {
    const auto* entry = element.ifMap();
    // Entries already collected go too: two good maps followed by a number give no milestones, not
    // two.
    if (!entry) return {};
    out.push_back(ActiveMilestoneDbModel::initFromDictionary(*entry));
  }
  return out;
}

// Both "pt-BR" and "pt_BR" are looked up as "pt_BR". A code the provider cannot resolve becomes
// the unknown language; the stored text is not kept, so toDbModel later writes the localeId of the
// resolved language.
KnownLanguage languageOf(const std::string& stored, const LanguageProvider& languages) {
  std::string localeId = stored;
  for (char& c : localeId) {
    if (c == '-') c = '_';
  }
  if (localeId == KnownLanguage::allLanguagesLocaleId) return KnownLanguage::makeAllLanguages();
  return languages.knownLanguage(localeId).value_or(KnownLanguage::makeUnknown());
}

// When several entries carry the designation, the first in list order wins; an empty id means that
// none does.
std::string firstWithDesignation(const std::vector<ActiveMilestoneDbModel>& entries, std::string_view designation) {
  for (const auto& e : entries) {
    if (e.designation == designation) return e.id;
  }
  return {};
}

}  // namespace

docdb::Map ProjectDbModel::toDictionary() const {
  docdb::Array milestoneArray;
  milestoneArray.reserve(milestoneInfo.size());
  for (const auto& m : milestoneInfo) milestoneArray.emplace_back(m.toDictionary());
  // The key names must match those read in initFromDictionary: that reader never fails, so a
  // mismatch shows only as a default value.
  docdb::Map map{{"id", id},
                 {"name", name},
                 {"brief", brief},
                 {"organizationId", organizationId},
                 {"description", description},
                 {"milestoneInfo", std::move(milestoneArray)},
                 {"baseLanguage", baseLanguage},
                 {"additionalLanguages", fields::stringArray(additionalLanguages)},
                 {"iconRelativePath", iconRelativePath},
                 {"softwareAvailability", fields::stringArray(softwareAvailability)},
                 {"keyType", keyType},
                 {"googleCloudLabel", googleCloudLabel},
                 {"creationDate", creationDate},
                 {"modifiedDate", modifiedDate},
                 {"modifiedBy", modifiedBy},
                 {"createdBy", createdBy},
                 {"isDeleted", isDeleted},
                 {"keysCount", keysCount},
                 {"blankCount", blankCount},
                 {"ongoingTaskCount", ongoingTaskCount},
                 {"ongoingOrderCount", ongoingOrderCount}};
  // An empty list writes no key: a merge keeps the stored one, a replacing write drops it.
  if (requiredAttributes && !requiredAttributes->empty())
    map.emplace("requiredAttributes", fields::stringArray(*requiredAttributes));
  if (referencedExportRules && !referencedExportRules->empty())
    map.emplace("referencedExportRules", fields::stringArray(*referencedExportRules));
  return map;
}

// An empty map does not give a default-constructed model: baseLanguage becomes "en", for example,
// where the member itself starts empty.
ProjectDbModel ProjectDbModel::initFromDictionary(const docdb::Map& map) {
  ProjectDbModel p;
  p.id = record::text(map, "id");
  p.name = record::text(map, "name");
  p.organizationId = record::text(map, "organizationId", fallbackOrgId);
  p.description = record::text(map, "description");
  p.brief = record::text(map, "brief");
  p.milestoneInfo = milestones(map);
  p.keysCount = fields::integer(map, "keysCount");
  // 37 is the code of ProjectKeyType::editableText, so a document without a readable keyType
  // counts as a text project.
  p.keyType = fields::integer(map, "keyType", 37);
  p.blankCount = fields::integer(map, "blankCount");
  p.ongoingTaskCount = fields::integer(map, "ongoingTaskCount");
  p.ongoingOrderCount = fields::integer(map, "ongoingOrderCount");
  p.baseLanguage = record::text(map, "baseLanguage", "en");
  p.additionalLanguages = texts(map, "additionalLanguages").value_or(std::vector<std::string>{});
  p.softwareAvailability = texts(map, "softwareAvailability").value_or(std::vector<std::string>{});
  p.googleCloudLabel = record::text(map, "googleCloudLabel");
  p.iconRelativePath = record::text(map, "iconRelativePath");
  p.requiredAttributes = texts(map, "requiredAttributes");
  p.referencedExportRules = texts(map, "referencedExportRules");
  p.creationDate = record::timestamp(map, "creationDate");
  p.createdBy = record::text(map, "createdBy", fallbackUserId);
  p.modifiedDate = record::timestamp(map, "modifiedDate");
  p.modifiedBy = record::text(map, "modifiedBy", fallbackUserId);
  p.isDeleted = record::flag(map, "isDeleted");
  return p;
}

docdb::Map ProjectDbModel::countersDictionary() const {
  // Carries neither the id nor a modification stamp: the caller addresses the document itself, and
  // a merge of this map leaves modifiedDate and modifiedBy as stored.
  return {{"keysCount", keysCount},
          {"blankCount", blankCount},
          {"ongoingTaskCount", ongoingTaskCount},
          {"ongoingOrderCount", ongoingOrderCount}};
}

ProjectViewModel ProjectDbModel::toViewModel(const LanguageProvider& languages, const FileCacher* files,
                                             const LegacyCountryProvider& countries) const {
  ProjectViewModel vm;
  vm.id = id;
  vm.name = name;
  vm.organizationId = organizationId;
  vm.description = description;
  vm.brief = brief;
  vm.currentMilestoneId = firstWithDesignation(milestoneInfo, "current");
  vm.nextMilestoneId = firstWithDesignation(milestoneInfo, "next");
  vm.milestoneInfo.reserve(milestoneInfo.size());
  for (const auto& m : milestoneInfo) vm.milestoneInfo.push_back(m.toViewModel());
  vm.baseLanguage = languageOf(baseLanguage, languages);
  vm.additionalLanguages.reserve(additionalLanguages.size());
  for (const auto& l : additionalLanguages) vm.additionalLanguages.push_back(languageOf(l, languages));
  vm.keysCount = keysCount;
  // Only 20 selects files; any other number reads as text. A stored 5 becomes editableText, and
  // toDbModel then writes 37.
  vm.keyType = keyType == 20 ? ProjectKeyType::localizableAssets : ProjectKeyType::editableText;
  vm.blankCount = blankCount;
  vm.ongoingTaskCount = ongoingTaskCount;
  vm.ongoingOrderCount = ongoingOrderCount;
  // Codes that resolve to equal countries leave one entry at the place of the first: X, Y, X gives
  // X, Y. The list can therefore be shorter than the stored one.
  for (const auto& code : softwareAvailability) {
    const TavrineCountry& country = countries.country(code);
    bool seen = false;
    for (const auto& c : vm.softwareAvailability) seen = seen || c == country;
    if (!seen) vm.softwareAvailability.push_back(country);
  }
  vm.iconRelativePath = iconRelativePath;
  if (files && !isBlank(iconRelativePath)) {
    if (auto local = files->constructLocalUrl(iconRelativePath)) vm.iconFullLocalUrl = local->string();
  }
  vm.googleCloudLabel = googleCloudLabel;
  vm.requiredAttributes = requiredAttributes.value_or(std::vector<std::string>{});
  vm.referencedExportRules = referencedExportRules.value_or(std::vector<std::string>{});
  vm.modifiedDate = modifiedDate;
  vm.creationDate = creationDate;
  vm.createdBy = createdBy;
  vm.modifiedBy = modifiedBy;
  vm.isDeleted = isDeleted;
  return vm;
}

// The clock is read once, as two readings could differ. Empty projects made at different moments
// compare unequal because of the dates; isEmpty, which tests the id alone, is the check to use.
ProjectViewModel ProjectViewModel::makeEmpty() {
  ProjectViewModel p;
  p.creationDate = docdb::Timestamp::now();
  p.modifiedDate = p.creationDate;
  return p;
}

ProjectViewModel ProjectViewModel::makeAllProjects() {
  ProjectViewModel p = makeEmpty();
  const std::string all(allProjectsId);
  // isAllProjects tests only the id. The icon path gets no marker, because text there is taken as
  // a file path.
  p.id = p.name = p.organizationId = p.description = p.brief = all;
  p.currentMilestoneId = p.nextMilestoneId = p.googleCloudLabel = all;
  p.createdBy = p.modifiedBy = all;
  return p;
}

// Drops what has no stored counterpart: the two derived milestone ids, the local icon location,
// the newly chosen icon and the path it replaces. toViewModel can derive the ids and the location
// again, but not the pending icon.
ProjectDbModel ProjectViewModel::toDbModel() const {
  ProjectDbModel r;
  r.id = id;
  r.name = name;
  r.organizationId = organizationId;
  r.description = description;
  r.brief = brief;
  r.milestoneInfo.reserve(milestoneInfo.size());
  for (const auto& m : milestoneInfo) r.milestoneInfo.push_back(m.toDbModel());
  r.keysCount = keysCount;
  r.keyType = toRaw(keyType);
  r.blankCount = blankCount;
  r.ongoingTaskCount = ongoingTaskCount;
  r.ongoingOrderCount = ongoingOrderCount;
  r.baseLanguage = baseLanguage.localeId;
  for (const auto& l : additionalLanguages) r.additionalLanguages.push_back(l.localeId);
  for (const auto& c : softwareAvailability) r.softwareAvailability.push_back(c.alpha3Code);
  r.googleCloudLabel = googleCloudLabel;
  r.iconRelativePath = iconRelativePath;
  // An engaged empty list read from storage returns as nullopt here, so the round trip can give an
  // unequal model, though toDictionary writes the same map for both.
  if (!requiredAttributes.empty()) r.requiredAttributes = requiredAttributes;
  if (!referencedExportRules.empty()) r.referencedExportRules = referencedExportRules;
  r.creationDate = creationDate;
  r.createdBy = createdBy;
  r.modifiedDate = modifiedDate;
  r.modifiedBy = modifiedBy;
  r.isDeleted = isDeleted;
  return r;
}

ProjectViewModel ProjectViewModel::markedDeleted(const std::string& userId) const {
  return markedDeletedCopy(*this, userId);
}

// Keeps modifiedDate and modifiedBy, unlike withBrief: new counts do not stamp the project as
// edited.
ProjectViewModel ProjectViewModel::withCounts(std::int64_t keys, std::int64_t blank) const {
  ProjectViewModel copy = *this;
  copy.keysCount = keys;
  copy.blankCount = blank;
  return copy;
}

ProjectViewModel ProjectViewModel::withBrief(const std::string& newBrief, const std::string& userId) const {
  ProjectViewModel copy = *this;
  copy.brief = newBrief;
  copy.modifiedDate = docdb::Timestamp::now();
  copy.modifiedBy = userId;
  return copy;
}

// The ids are taken as given and not checked against info. toDbModel stores info alone, and
// toViewModel derives the ids from the designations, so a mismatch disappears at the next round
// trip.
ProjectViewModel ProjectViewModel::withMilestones(const std::string& current, const std::string& next,
                                                  const std::vector<ActiveMilestoneViewModel>& info) const {
  ProjectViewModel copy = *this;
  copy.currentMilestoneId = current;
  copy.nextMilestoneId = next;
  copy.milestoneInfo = info;
  return copy;
}

}  // namespace tavrine

namespace {
void hashProjectDate(std::size_t& h, const platform::docdb::Timestamp& t) {
  tavrine::hashCombine(h, t.seconds());
  tavrine::hashCombine(h, t.nanoseconds());
}
}  // namespace

// A field may be left out at the cost of collisions, but whatever is mixed in must also count in
// operator==, or equal models could hash apart.
std::size_t std::hash<tavrine::ProjectDbModel>::operator()(const tavrine::ProjectDbModel& p) const {
  std::size_t h = 0;
  tavrine::hashCombine(h, p.id);
  tavrine::hashCombine(h, p.name);
  tavrine::hashCombine(h, p.organizationId);
  tavrine::hashCombine(h, p.description);
  tavrine::hashCombine(h, p.brief);
  // Milestones enter by count and id only; operator== separates lists that differ elsewhere.
  tavrine::hashCombine(h, p.milestoneInfo.size());
  for (const auto& m : p.milestoneInfo) tavrine::hashCombine(h, m.id);
  tavrine::hashCombine(h, p.keysCount);
  tavrine::hashCombine(h, p.keyType);
  tavrine::hashCombine(h, p.blankCount);
  tavrine::hashCombine(h, p.ongoingTaskCount);
  tavrine::hashCombine(h, p.ongoingOrderCount);
  tavrine::hashCombine(h, p.baseLanguage);
  tavrine::hashCombine(h, p.additionalLanguages);
  tavrine::hashCombine(h, p.softwareAvailability);
  tavrine::hashCombine(h, p.googleCloudLabel);
  tavrine::hashCombine(h, p.iconRelativePath);
  // Presence goes in first because operator== tells nullopt from an engaged empty list. The first
  // star reaches the optional, the second its vector.
  for (const auto* list : {&p.requiredAttributes, &p.referencedExportRules}) {
    tavrine::hashMix(h, *list ? 1 : 0);
    if (*list) tavrine::hashCombine(h, **list);
  }
  hashProjectDate(h, p.creationDate);
  tavrine::hashCombine(h, p.createdBy);
  hashProjectDate(h, p.modifiedDate);
  tavrine::hashCombine(h, p.modifiedBy);
  tavrine::hashCombine(h, p.isDeleted);
  return h;
}

std::size_t std::hash<tavrine::ProjectViewModel>::operator()(const tavrine::ProjectViewModel& p) const {
  std::size_t h = 0;
  for (const auto* text : {&p.id, &p.name, &p.organizationId, &p.description, &p.brief, &p.currentMilestoneId,
                           &p.nextMilestoneId})
    tavrine::hashCombine(h, *text);
  tavrine::hashCombine(h, p.milestoneInfo);
  tavrine::hashCombine(h, p.baseLanguage);
  tavrine::hashCombine(h, p.additionalLanguages);
  tavrine::hashCombine(h, p.keysCount);
  tavrine::hashCombine(h, p.blankCount);
  tavrine::hashCombine(h, p.ongoingTaskCount);
  tavrine::hashCombine(h, p.ongoingOrderCount);
  tavrine::hashCombine(h, tavrine::toRaw(p.keyType));
  tavrine::hashCombine(h, p.softwareAvailability);
  tavrine::hashCombine(h, p.iconRelativePath);
  tavrine::hashCombine(h, p.iconFullLocalUrl);
  // The image by presence and size: equal images have equal sizes.
  tavrine::hashMix(h, p.temporaryIconReference ? 1 : 0);
  // A wrapper without an image adds its presence only. Two different 64 by 64 images hash alike,
  // which is a collision and not an error.
  if (p.temporaryIconReference && p.temporaryIconReference->image) {
    tavrine::hashCombine(h, p.temporaryIconReference->image->width);
    tavrine::hashCombine(h, p.temporaryIconReference->image->height);
  }
  tavrine::hashCombine(h, p.previousIconRelativePath);
  tavrine::hashCombine(h, p.googleCloudLabel);
  tavrine::hashCombine(h, p.requiredAttributes);
  tavrine::hashCombine(h, p.referencedExportRules);
  hashProjectDate(h, p.modifiedDate);
  hashProjectDate(h, p.creationDate);
  tavrine::hashCombine(h, p.createdBy);
  tavrine::hashCombine(h, p.modifiedBy);
  tavrine::hashCombine(h, p.isDeleted);
  return h;
}

namespace tavrine {

ProjectViewModel::ProjectViewModel(const ProjectViewModel&) = default;
// std::vector moves elements when it grows only because this is noexcept; for a copyable type it
// would otherwise copy every project with its strings and lists.
ProjectViewModel::ProjectViewModel(ProjectViewModel&&) noexcept = default;
ProjectViewModel& ProjectViewModel::operator=(const ProjectViewModel&) = default;
ProjectViewModel& ProjectViewModel::operator=(ProjectViewModel&&) noexcept = default;
ProjectViewModel::~ProjectViewModel() = default;
// Compares the transient icon state too, so two views of one stored project differ while an icon
// is pending. A new member joins this comparison by itself, but not the hash.
bool operator==(const ProjectViewModel&, const ProjectViewModel&) = default;

}  // namespace tavrine

// The header's extern declaration keeps other units from instantiating this vector, so they link
// against this one. It instantiates the member functions as a whole, so the project type must stay
// default-constructible and copyable.
template class std::vector<tavrine::ProjectViewModel>;
