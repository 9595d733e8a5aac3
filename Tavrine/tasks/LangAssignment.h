#pragma once
// A task language with the member who translates it: the stored pair, the
// pair the application holds, and the pair while the member may still be
// missing. Identity is "<locale id>|~|<user id>"; order is by locale id alone.

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/members/MemberLiteViewModel.h"
#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/shared/HashCombine.h"
#include "platform/docdb/Value.h"

namespace tavrine {

class LanguageProvider;

struct LangAssignmentDbModel {
  std::string localeId;
  std::string userId;

  platform::docdb::Map toDictionary() const;
  // Never fails: a locale id that is not text is the unknown language's, a user id that is not text is empty.
  static LangAssignmentDbModel initFromDictionary(const platform::docdb::Map& map);
  std::size_t hash() const {
    std::size_t seed = 0;
    hashCombine(seed, localeId);
    hashCombine(seed, userId);
    return seed;
  }
  friend bool operator==(const LangAssignmentDbModel&, const LangAssignmentDbModel&) = default;
};

struct LangAssignmentViewModel {
  KnownLanguage language = KnownLanguage::makeUnknown();
  MemberLiteViewModel member;
  // The locale id the record held when the language table did not know it, so
  // that a save writes it back instead of the unknown language's id.
  std::string storedLocaleId;

  // The first member with the record's user id, else the not-available member
  // (who keeps the record's user id, so a save writes it back); the language
  // by its stored locale id ("-" read as "_").
  static LangAssignmentViewModel initFromRecord(const LangAssignmentDbModel& record, const LanguageProvider& languages,
                                                const std::vector<MemberLiteViewModel>& members);
  LangAssignmentDbModel toDbModel() const;

  std::string id() const;
  std::size_t hash() const {
    std::size_t seed = 0;
    hashCombine(seed, language);
    hashMix(seed, member.hash());
    return seed;
  }
  friend bool operator==(const LangAssignmentViewModel& a, const LangAssignmentViewModel& b) {
    return a.language == b.language && a.member == b.member;
  }
  friend std::weak_ordering operator<=>(const LangAssignmentViewModel& a, const LangAssignmentViewModel& b) {
    return a.language.localeId <=> b.language.localeId;
  }
};

// While a task is edited: the member is absent until one is chosen. Never stored.
struct TempLangAssignmentViewModel {
  KnownLanguage language = KnownLanguage::makeUnknown();
  std::optional<MemberLiteViewModel> member;

  // Ends with "|~|" while no member is chosen.
  std::string id() const;
  std::size_t hash() const {
    std::size_t seed = 0;
    hashCombine(seed, language);
    hashMix(seed, member ? 1 : 0);
    if (member) hashMix(seed, member->hash());
    return seed;
  }
  friend bool operator==(const TempLangAssignmentViewModel&, const TempLangAssignmentViewModel&) = default;
  friend std::weak_ordering operator<=>(const TempLangAssignmentViewModel& a, const TempLangAssignmentViewModel& b) {
    return a.language.localeId <=> b.language.localeId;
  }
};

// The member a record names but the project no longer has: the localized
// "ex_member", marked as a former member, with the record's user id.
MemberLiteViewModel notAvailableMember(const std::string& userId);

}  // namespace tavrine

template <>
struct std::hash<tavrine::LangAssignmentViewModel> {
  std::size_t operator()(const tavrine::LangAssignmentViewModel& a) const { return a.hash(); }
};
template <>
struct std::hash<tavrine::TempLangAssignmentViewModel> {
  std::size_t operator()(const tavrine::TempLangAssignmentViewModel& a) const { return a.hash(); }
};
