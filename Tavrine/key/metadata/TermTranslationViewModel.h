#pragma once
// One translation of a glossary term as the program handles it: the stored
// translation with its language resolved from the stored locale id.

#include <cstddef>
#include <functional>
#include <string>

#include "Tavrine/data/TermTranslation.h"
#include "Tavrine/projects/KnownLanguage.h"
#include "platform/docdb/Timestamp.h"

namespace tavrine {

class LanguageProvider;

struct TermTranslationViewModel {
  using Timestamp = platform::docdb::Timestamp;

  std::string id;
  std::string localeId;  // as stored, not normalised
  KnownLanguage language;
  std::string translation;
  Timestamp creationDate;
  Timestamp modifiedDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  // "pt-BR" finds the language stored under "pt_BR", "_all_" the
  // all-languages entry, anything else unknown the unknown language.
  static TermTranslationViewModel fromDbModel(const TermTranslation& record, const LanguageProvider& languages);
  // The language is dropped: the locale id carries it.
  TermTranslation toDbModel() const;

  const std::string& identity() const { return id; }
  friend bool operator==(const TermTranslationViewModel&, const TermTranslationViewModel&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::TermTranslationViewModel> {
  std::size_t operator()(const tavrine::TermTranslationViewModel& translation) const;
};
