#pragma once
// A glossary term of an organisation as every screen, provider and detector
// handles it. Stored as TermDbModel in the organisation's "terms"
// sub-collection, with its translations inside the same document.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "Tavrine/data/TermDbModel.h"
#include "Tavrine/key/metadata/TermTranslationViewModel.h"
#include "platform/docdb/Timestamp.h"

namespace tavrine {

class LanguageProvider;

struct TermViewModel {
  using BackingDbModel = TermDbModel;
  using Timestamp = platform::docdb::Timestamp;

  std::string id;
  std::string orgId;
  std::string name;
  std::string description;
  // In stored order; entries marked deleted stay.
  std::vector<TermTranslationViewModel> translations;
  bool translatable = false;
  Timestamp modifiedDate;
  Timestamp creationDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  // Every stored translation, deleted or not, with its language resolved.
  static TermViewModel fromDbModel(const TermDbModel& record, const LanguageProvider& languages);
  TermDbModel toDbModel() const;
  // Unchanged when already deleted; else deleted now by `userId`.
  TermViewModel markedDeleted(const std::string& userId) const;

  // This term as edited in a project that shows the languages
  // `editedLocaleIds`, with the stored term's translations of every other
  // language kept after its own. A term that is not translatable keeps none.
  TermViewModel keepingTranslationsOfOtherLanguages(const TermViewModel& stored,
                                                    const std::vector<std::string>& editedLocaleIds) const;

  // No term yet: empty texts, both dates now.
  static TermViewModel makeEmpty();
  bool isEmpty() const { return id.empty(); }
  const std::string& identity() const { return id; }
  // Translations compare in order: the same translations reordered differ.
  friend bool operator==(const TermViewModel&, const TermViewModel&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::TermViewModel> {
  std::size_t operator()(const tavrine::TermViewModel& term) const;
};
