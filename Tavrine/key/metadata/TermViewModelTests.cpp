/*
 * Checks how glossary terms come through conversion, hashing, deletion and merging, without a
 * database. Small helpers build stored records and a fixed set of four languages; the tests on
 * terms turn such records into view models and compare what comes out.
 */
#include "Tavrine/key/metadata/TermViewModel.h"

#include <gtest/gtest.h>

#include "Tavrine/projects/LanguageProvider.h"

namespace tavrine::term_view_model_tests {
namespace term_view_model_tests {

using platform::docdb::Timestamp;

// The first two characters become the language code: "pt_BR" gives "pt".
KnownLanguage language(const std::string& localeId, const std::string& name) {
  KnownLanguage l;
  l.id = l.localeId = localeId;
  l.languageCode = localeId.substr(0, 2);
  l.localizedName = l.localizedNameAndCountry = name;
  return l;
}

// Built on first use and then shared, so a test can compare a resolved language with the
// provider's own entry. It has no entry for "xx_YY", which the unknown-language check relies on.
const FixedLanguageProvider& languages() {
  static const FixedLanguageProvider provider({{"pt_BR", language("pt_BR", "Portuguese (Brazil)")},
                                               {"fr", language("fr", "French")},
                                               {"de", language("de", "German")},
                                               {"it", language("it", "Italian")}});
  return provider;
}

// The two dates and the two users differ, so that a mix-up between them shows in a comparison.
TermTranslation stored(const std::string& id, const std::string& localeId, const std::string& text,
                       bool isDeleted = false) {
  return TermTranslation{id, localeId, text, Timestamp(1, 0), Timestamp(2, 0), "u1", "u2", isDeleted};
}

// Modified at 20, created at 10. Translatable is on, which the merge test needs: otherwise no
// stored translation would be taken over.
TermDbModel record(std::vector<TermTranslation> translations) {
  return TermDbModel{"term1", "org1", "Dashboard", "Main screen", std::move(translations), true,
                     Timestamp(20, 0), Timestamp(10, 0), "creator", "editor", false};
}

TEST(TermViewModelTests, ResolvesStoredLocaleIds) {
  const auto term = TermViewModel::fromDbModel(
      record({stored("a", "pt-BR", "Painel"), stored("b", "_all_", "*"), stored("c", "xx_YY", "?"),
              stored("d", "fr", "Tableau", true)}),
      languages());
  // Four in, four out: neither a deleted translation nor one of an unknown language is dropped.
  ASSERT_EQ(term.translations.size(), 4u);
  EXPECT_EQ(term.translations[0].language, languages().allKnownLanguages().at("pt_BR"));
  // The lookup finds "pt_BR", yet the stored spelling stays, so writing back does not rename the
  // locale.
  EXPECT_EQ(term.translations[0].localeId, "pt-BR");
  EXPECT_TRUE(term.translations[1].language.isAllLanguages());
  EXPECT_TRUE(term.translations[2].language.isUnknown());
  EXPECT_EQ(term.translations[2].localeId, "xx_YY");
  // Deleted translations stay, in the view model and in what is written back.
  EXPECT_TRUE(term.translations[3].isDeleted);
  // Writing back gives the record that was read, including the locale id that resolved to no known
  // language.
  EXPECT_EQ(term.toDbModel(), record({stored("a", "pt-BR", "Painel"), stored("b", "_all_", "*"),
                                      stored("c", "xx_YY", "?"), stored("d", "fr", "Tableau", true)}));
  EXPECT_EQ(term.name, "Dashboard");
  EXPECT_EQ(term.orgId, "org1");
  EXPECT_EQ(term.modifiedDate, Timestamp(20, 0));
  EXPECT_EQ(term.creationDate, Timestamp(10, 0));
}

TEST(TermViewModelTests, StoredTranslationRoundTripsThroughItsMap) {
  const auto t = stored("x", "fr", "Bonjour", true);
  EXPECT_EQ(TermTranslation::initFromDictionary(t.toDictionary()), t);
  // A map without fields still gives a translation, filled with fallback values, instead of
  // failing.
  const auto empty = TermTranslation::initFromDictionary({});
  EXPECT_EQ(empty.id, "ZfqnD2ICgdroGkSn4tQD");
  EXPECT_EQ(empty.localeId, "en");
  EXPECT_EQ(empty.createdBy, "PKfZ1wXAcPYfdh5IAkiX");
}

TEST(TermViewModelTests, TranslationOrderMattersForEquality) {
  const auto ab = TermViewModel::fromDbModel(record({stored("a", "fr", "1"), stored("b", "de", "2")}), languages());
  const auto ba = TermViewModel::fromDbModel(record({stored("b", "de", "2"), stored("a", "fr", "1")}), languages());
  EXPECT_NE(ab, ba);
  // Unequal values may share a hash in general; for these fixed inputs a difference shows that
  // order enters it.
  EXPECT_NE(std::hash<TermViewModel>{}(ab), std::hash<TermViewModel>{}(ba));
  // Built a second time from an equal record, so the hash has to come from the values and not from
  // the object.
  EXPECT_EQ(std::hash<TermViewModel>{}(ab), std::hash<TermViewModel>{}(TermViewModel::fromDbModel(
                                                record({stored("a", "fr", "1"), stored("b", "de", "2")}), languages())));
}

TEST(TermViewModelTests, MarkedDeletedAndEmptiness) {
  const auto term = TermViewModel::fromDbModel(record({stored("a", "fr", "1")}), languages());
  const auto deleted = term.markedDeleted("remover");
  EXPECT_TRUE(deleted.isDeleted);
  EXPECT_EQ(deleted.modifiedBy, "remover");
  // Deleting a term leaves its translations as they were, without marking them deleted.
  EXPECT_EQ(deleted.translations, term.translations);
  EXPECT_EQ(deleted.creationDate, term.creationDate);
  // A second deletion by another user changes nothing, so modifiedBy stays "remover".
  EXPECT_EQ(deleted.markedDeleted("other"), deleted);

  TermViewModel noId;
  noId.name = "x";
  // Emptiness goes by the id alone; a name does not count.
  EXPECT_TRUE(noId.isEmpty());
  EXPECT_FALSE(term.isEmpty());
}

TEST(TermViewModelTests, SavingFromOneProjectKeepsOtherProjectsLanguages) {
  // Stored: fr, it and de. Edited in a project with de and fr: fr changed, de cleared.
  const auto storedTerm = TermViewModel::fromDbModel(
      record({stored("fr1", "fr", "Tableau"), stored("it1", "it", "Cruscotto"), stored("de1", "de", "Armaturen")}),
      languages());
  // There is no de entry: leaving it out is how the edit clears that language.
  auto edited = TermViewModel::fromDbModel(record({stored("fr1", "fr", "Tableau de bord")}), languages());

  const auto merged = edited.keepingTranslationsOfOtherLanguages(storedTerm, {"de", "fr"});
  // de is in the project's list but not in the edited term, so it goes; it is outside the list, so
  // its stored entry is added after fr.
  ASSERT_EQ(merged.translations.size(), 2u);
  EXPECT_EQ(merged.translations[0].translation, "Tableau de bord");
  EXPECT_EQ(merged.translations[1].localeId, "it");
  EXPECT_EQ(merged.translations[1].translation, "Cruscotto");

  // A language the edited term carries is never doubled, even outside the project's list.
  edited.translations.push_back(storedTerm.translations[1]);
  // The edited term now holds fr and its own it entry, so the stored "Cruscotto" must not come
  // back beside "Pannello".
  edited.translations.back().translation = "Pannello";
  const auto noDouble = edited.keepingTranslationsOfOtherLanguages(storedTerm, {"de", "fr"});
  ASSERT_EQ(noDouble.translations.size(), 2u);
  EXPECT_EQ(noDouble.translations[1].translation, "Pannello");

  // Turning translatable off drops every translation.
  auto off = edited;
  // The flag stops stored translations from being taken over, and clear() empties the term's own;
  // with the flag alone, its fr and it entries would remain.
  off.translatable = false;
  off.translations.clear();
  EXPECT_TRUE(off.keepingTranslationsOfOtherLanguages(storedTerm, {"de", "fr"}).translations.empty());
}

}  // namespace term_view_model_tests
}  // namespace tavrine::term_view_model_tests
