#include "Tavrine/tasks/LangAssignment.h"

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/Constants.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using platform::docdb::Map;

Map LangAssignmentDbModel::toDictionary() const { return Map{{"localeId", localeId}, {"userId", userId}}; }

LangAssignmentDbModel LangAssignmentDbModel::initFromDictionary(const Map& map) {
  return {record::text(map, "localeId", KnownLanguage::makeUnknown().localeId), record::text(map, "userId")};
}

MemberLiteViewModel notAvailableMember(const std::string& userId) {
  MemberLiteViewModel m;
  m.userId = userId;
  m.firstName = platform::strings::localized("ex_member");
  m.isExMember = true;
  return m;
}

LangAssignmentViewModel LangAssignmentViewModel::initFromRecord(const LangAssignmentDbModel& record,
                                                                const LanguageProvider& languages,
                                                                const std::vector<MemberLiteViewModel>& members) {
  LangAssignmentViewModel assignment{*languages.languageForStoredLocaleId(record.localeId),
                                     notAvailableMember(record.userId), {}};
  if (assignment.language.isUnknown()) assignment.storedLocaleId = record.localeId;
  for (const auto& m : members) {
    if (m.userId == record.userId) {
      assignment.member = m;
      break;
    }
  }
  return assignment;
}

LangAssignmentDbModel LangAssignmentViewModel::toDbModel() const {
  // Both conditions matter: an unknown "xx_Nowhere" is written back as stored, but once a known
  // language is chosen, its own locale id wins over the leftover stored one.
  const bool keepStored = !storedLocaleId.empty() && language.isUnknown();
  return {keepStored ? storedLocaleId : language.localeId, member.userId};
}

std::string LangAssignmentViewModel::id() const {
  return language.localeId + std::string(compositeIdSeparator) + member.userId;
}

std::string TempLangAssignmentViewModel::id() const {
  // Without a member the id ends at the separator, as in "fr|~|".
  return language.localeId + std::string(compositeIdSeparator) + (member ? member->userId : std::string());
}

}  // namespace tavrine
