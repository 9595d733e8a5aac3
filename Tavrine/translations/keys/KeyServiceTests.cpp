/*
 * Tests how a key's values are filled up with empty cells, which cells can be edited, how keys and
 * values are sorted, and which differences count as a change. Models are built in memory by `lang`
 * and `value`. MergeTest joins the real generator, sorter and merger to a permission stub that the
 * tests alter between calls. Where order could depend on the machine's language, ICU's default
 * locale is fixed for the test.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "Tavrine/translations/keys/FunctionalComparers.h"
#include "Tavrine/translations/keys/KeyAndEditedTranslation.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/translations/keys/TranslationKeyDbModel.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/translations/keys/TranslationSorter.h"
#include "Tavrine/translations/keys/TranslationStateGenerator.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/members/PermissionResolver.h"

namespace tavrine {
namespace key_service_tests {

using SBL = SupportedBaseLanguage;
namespace docdb = platform::docdb;

// The base language decides the plural forms: the tests expect two for English and German, and
// four for Russian.
KnownLanguage lang(const std::string& id, SBL base) { return LanguageProviderImpl::makeKnownLanguage(id, base); }

// Answers from two sets of language ids that are read at each call, so a test can narrow them
// after the merger was built and see the effect at once.
class Permissions : public PermissionResolver {
 public:
  // French is a language of the test project but is missing here, so the merge in scope must leave
  // its cells out.
  std::set<std::string> readable{"en", "de", "ru"};
  std::set<std::string> writable{"en", "de", "ru"};
  bool canReadInProject(EntityType, const KnownLanguage& l, const ProjectViewModel&) const override {
    return readable.contains(l.localeId);
  }
  bool canWriteInProject(EntityType, const KnownLanguage& l, const ProjectViewModel&) const override {
    return writable.contains(l.localeId);
  }
  platform::rx::Observable<bool> membershipReady() const override { return platform::rx::Observable<bool>::just(true); }
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  bool canWriteInOrg(EntityType, const std::string&) const override { return true; }
};

// Sets the parts that make up a value's id, such as "de|~|one", along with its text and base flag.
// A variant is added by the tests that need one.
TranslationValueViewModel value(const KnownLanguage& l, PluralForm form, bool base, std::string text = "") {
  TranslationValueViewModel v;
  v.isBaseValue = base;
  v.localeId = l.localeId;
  v.language = l;
  v.pluralForm = form;
  v.phrase = std::move(text);
  return v;
}

// Sets ICU's default locale for a scope and puts the previous one back, so
// that tests after this one see the locale they started with.
struct DefaultLocaleFor {
  explicit DefaultLocaleFor(const char* id) {
    UErrorCode status = U_ZERO_ERROR;
    // The default locale is shared by the whole process, which is why it has to be put back.
    icu::Locale::setDefault(icu::Locale(id), status);
  }
  ~DefaultLocaleFor() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(saved, status);
  }
  // Member initializers run before the constructor's body, so this holds the previous locale even
  // though it is declared last. Setting it inside the body after setDefault would save the wrong
  // one.
  icu::Locale saved = icu::Locale::getDefault();
};

class MergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    project.id = "P";
    project.baseLanguage = lang("en", SBL::English);
    project.additionalLanguages = {lang("ru", SBL::Russian), lang("de", SBL::German), lang("fr", SBL::French)};
    // The merger shares `permissions` with the fixture; replacing the pointer in a test would not
    // reach it, changing the sets does.
    merger = std::make_shared<MergeEmptyTranslationsImpl>(std::make_shared<EmptyTranslationsGeneratorImpl>(project, "me"),
                                                          std::make_shared<TranslationSorterImpl>(), permissions);
  }
  // Declared first, so the locale is set before the other members are built and restored after
  // they are gone.
  DefaultLocaleFor locale{"en_US"};
  ProjectViewModel project;
  std::shared_ptr<Permissions> permissions = std::make_shared<Permissions>();
  std::shared_ptr<MergeEmptyTranslationsImpl> merger;
};

TEST_F(MergeTest, BaseCellsForNewAndExistingKeys) {
  // `true` asks for each plural form of the base language, here `one` and `other`; `false` asks
  // for `one` alone.
  auto cells = merger->mergeEmptyTranslations({}, true);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0].pluralForm, PluralForm::one);
  EXPECT_EQ(cells[1].pluralForm, PluralForm::other);
  EXPECT_TRUE(cells[0].isBaseValue);
  EXPECT_EQ(cells[0].createdBy, "me");
  // Both cells carry the same creation time.
  EXPECT_EQ(cells[0].creationDate, cells[1].creationDate);

  // A non-base value of the base language does not fill the base cell.
  auto stray = value(project.baseLanguage, PluralForm::one, false, "x");
  EXPECT_EQ(merger->mergeEmptyTranslations({stray}, false)[0].phrase.string, "");
}

TEST_F(MergeTest, AdditionalCellsInScopeAndById) {
  auto first = value(project.additionalLanguages[0], PluralForm::one, false, "один");
  auto second = value(project.additionalLanguages[0], PluralForm::one, false, "второй");
  auto gone = value(lang("it", SBL::Italian), PluralForm::one, false, "uno");
  // `first` and `second` have the same id, "ru|~|one", and the earlier one fills the cell. Italian
  // is not a language of the project, so its value has no cell. Two German and four Russian cells
  // remain.
  auto cells = merger->mergeEmptyTranslationsInScope({first, second, gone}, true, project);
  std::vector<std::string> ids;
  for (const auto& c : cells) ids.push_back(c.id());
  EXPECT_EQ(ids, (std::vector<std::string>{"de|~|one", "de|~|other", "ru|~|one", "ru|~|few", "ru|~|many", "ru|~|other"}));
  EXPECT_EQ(cells[2].phrase.string, "один");

  permissions->readable = {"de"};
  EXPECT_EQ(merger->mergeEmptyTranslationsInScope({}, false, project).size(), 1u);
  // Readable languages are down to German here, yet there are three cells, one for each additional
  // language: the merge by id does not filter by permission.
  auto byId = merger->mergeEmptyTranslationsById({first}, false);
  EXPECT_EQ(byId.size(), 3u);
  EXPECT_EQ(byId.at("ru|~|one").phrase.string, "один");
  EXPECT_FALSE(byId.contains("it|~|one"));
}

// A device's text and a substitution's forms are cells of their own after
// their language's, never in place of its own value; variants of a language
// without cells stay out.
TEST_F(MergeTest, VariantsAreCellsAfterTheirLanguagesOwn) {
  const auto& german = project.additionalLanguages[1];
  auto own = value(german, PluralForm::one, false, "Tippen");
  auto mac = value(german, PluralForm::one, false, "Klicken");
  mac.variant = "device:mac";
  // With plurals off, German has no `other` cell of its own, but this variant of that form still
  // gets one.
  auto count = value(german, PluralForm::other, false, "%arg Dateien");
  count.variant = "substitution:n";
  auto italian = value(lang("it", SBL::Italian), PluralForm::one, false, "Toccare");
  italian.variant = "device:mac";
  std::vector<std::string> ids;
  // The input is out of order on purpose: the language's own value must come first, then its
  // variants, before the next language.
  for (const auto& c : merger->mergeEmptyTranslationsInScope({count, mac, own, italian}, false, project)) ids.push_back(c.id());
  EXPECT_EQ(ids, (std::vector<std::string>{"de|~|one", "de|~|one|~|device:mac", "de|~|other|~|substitution:n", "ru|~|one"}));
  auto base = value(project.baseLanguage, PluralForm::one, true, "Click");
  base.variant = "device:mac";
  const auto cells = merger->mergeEmptyTranslations({base}, false);
  ASSERT_EQ(cells.size(), 2u);
  // The text of the device variant must not slip into the base language's own cell, which stays
  // empty.
  EXPECT_EQ(cells[0].phrase.string, "");
  EXPECT_EQ(cells[1].id(), "en|~|one|~|device:mac");
}

TEST_F(MergeTest, InteractionRules) {
  TranslationStateGeneratorImpl states(permissions);
  auto de = project.additionalLanguages[1];
  auto base = value(project.baseLanguage, PluralForm::one, true);
  auto other = value(de, PluralForm::one, false);
  auto ordered = other.withConfirmationCode("C1");
  // The set holds the languages open for editing, and "_all_" stands for any language. The base
  // value is editable even with an empty set.
  const std::set<std::string> all{"_all_"}, deOnly{"de"}, none{};
  using S = UserInteractionStatus;
  EXPECT_EQ(states.interactionStatus(base, none, project, ViewWorkflow::displayOnlyFilteredItems), S::displayOnlyMode);
  EXPECT_EQ(states.interactionStatus(base, none, project, ViewWorkflow::manageEntity), S::interactionEnabled);
  // A confirmation code marks a value as ordered, which blocks editing although the language is
  // open and writable.
  EXPECT_EQ(states.interactionStatus(ordered, all, project, ViewWorkflow::manageEntity), S::pendingTranslation);
  EXPECT_EQ(states.interactionStatus(other, all, project, ViewWorkflow::manageEntity), S::interactionEnabled);
  EXPECT_EQ(states.interactionStatus(other, deOnly, project, ViewWorkflow::manageEntity), S::interactionEnabled);
  EXPECT_EQ(states.interactionStatus(other, none, project, ViewWorkflow::manageEntity), S::featureUnavailability);
  permissions->writable = {};
  // The same ordered value now reports the missing permission, so that check comes before the one
  // for a pending order.
  EXPECT_EQ(states.interactionStatus(ordered, all, project, ViewWorkflow::manageEntity), S::insufficientPermissions);
  EXPECT_EQ(states.interactionStatus(base, none, project, ViewWorkflow::manageEntity), S::insufficientPermissions);
  permissions->writable = {"en"};
  // The base value is passed twice, and states are keyed by value id, so three values give two
  // states.
  auto two = states.generateStates({base, base.withPluralForm(PluralForm::other, false), base}, project,
                                   ViewWorkflow::manageEntity);
  EXPECT_EQ(two.size(), 2u);
  EXPECT_EQ(two.at("en|~|one").userInteractionStatus, S::interactionEnabled);
  EXPECT_FALSE(two.at("en|~|one").selected);
  EXPECT_TRUE(states.generateStates({}, project, ViewWorkflow::manageEntity).empty());
}

TEST(KeyAndEditedTranslationTest, NewTextRule) {
  KeyAndEditedTranslation event{"k", TranslationValueViewModel::blank(), {}, std::nullopt};
  event.translation.phrase = "old";
  // No new text is set yet, so newText() falls back to the translation's phrase.
  EXPECT_EQ(event.newText(), "old");
  auto changed = event;
  // An empty text is still an edit: it must not fall back to "old", or clearing a text would be
  // lost.
  changed._newText = "";
  EXPECT_EQ(changed.newText(), "");
  EXPECT_NE(changed, event);
  auto selected = event;
  // Selection is part of equality too, so an event that differs in UI state alone is seen as
  // different.
  selected.uiState.selected = true;
  EXPECT_NE(selected, event);
}

TEST(SorterTest, KeysAndValues) {
  auto make = [](std::string id, int64_t modified) {
    TranslationKeyViewModel k;
    k.id = std::move(id);
    k.modifiedDate = docdb::Timestamp(modified, 0);
    return k;
  };
  TranslationKeySorterImpl sorter;
  // The dates are all equal, so sorting by date has to leave the input order as it is. "A" and "a"
  // form a tie when case is ignored.
  std::vector<TranslationKeyViewModel> keys{make("b", 1), make("A", 1), make("a", 1), make("C", 1)};
  auto names = [](const std::vector<TranslationKeyViewModel>& list) {
    std::string out;
    for (const auto& k : list) out += k.id;
    return out;
  };
  EXPECT_EQ(names(sorter.sortKeys(keys, {SortOption::alphabetically, OrderOption::ascending})), "AabC");
  // "A" stays ahead of "a" in both directions, so descending order is not the ascending list
  // reversed, which would give "CbaA".
  EXPECT_EQ(names(sorter.sortKeys(keys, {SortOption::alphabetically, OrderOption::descending})), "CbAa");
  EXPECT_EQ(names(sorter.sortKeys(keys, {SortOption::modifiedDate, OrderOption::descending})), "bAaC");
  EXPECT_TRUE(sorter.sortKeys({}, {}).empty());

  // The guard needs a name: an unnamed temporary would restore the old locale at the end of this
  // statement, before the sort.
  const DefaultLocaleFor locale("en_US");
  auto fr = lang("fr", SBL::French), de = lang("de", SBL::German);
  auto sorted = TranslationSorterImpl().sortTranslationValues(
      {value(fr, PluralForm::other, false), value(de, PluralForm::other, false), value(de, PluralForm::one, false)});
  // Languages are ordered first and plural forms within them, so both German values precede the
  // French one and `one` precedes `other`.
  EXPECT_EQ(sorted[0].id(), "de|~|one");
  EXPECT_EQ(sorted[1].id(), "de|~|other");
  EXPECT_EQ(sorted[2].id(), "fr|~|other");
}

TEST(ComparerTest, ValuesAndKeys) {
  FunctionalTranslationComparerImpl values;
  TranslationValueDbModel a;
  a.issues = {3, 0};
  auto b = a;
  b.modifiedDate = docdb::Timestamp(9, 0);
  b.modifiedBy = "x";
  // Issues are compared without regard to order, and the date and writer of a change do not count.
  // The extra 3 added next does count, so repeats matter.
  b.issues = {0, 3};
  EXPECT_FALSE(values.hasChanged(a, b));
  b.issues = {0, 3, 3};
  EXPECT_TRUE(values.hasChanged(a, b));
  b = a;
  // An empty task id counts as no task, whereas an empty status id, tried next, counts as a
  // change.
  b.associatedTaskId = "";
  EXPECT_FALSE(values.hasChanged(a, b));
  b = a;
  b.statusId = "";
  EXPECT_TRUE(values.hasChanged(a, b));

  FunctionalKeyComparerImpl keys(std::make_shared<FunctionalTranslationComparerImpl>());
  TranslationKeyDbModel k;
  k.translations.emplace("fr|~|one", a);
  auto l = k;
  // Bucket and creation date are bookkeeping that the key comparison ignores.
  l.bucket = 5;
  l.creationDate = docdb::Timestamp(3, 0);
  EXPECT_FALSE(keys.hasChanged(k, l));
  // A changed text inside one value makes the whole key count as changed; so does a value that one
  // side lacks, as checked below.
  l.translations.begin()->second.phrase = "new";
  EXPECT_TRUE(keys.hasChanged(k, l));
  l = k;
  l.translations.emplace("de|~|one", a);
  EXPECT_TRUE(keys.hasChanged(k, l));
  l = k;
  l.hasScreenshots = true;
  EXPECT_TRUE(keys.hasChanged(k, l));
}

TEST(ComparerTest, AttributeRuns) {
  AttributedTextComparerImpl texts;
  // A font over the whole of one text, against no attributes on the other, still counts as the
  // same.
  EXPECT_TRUE(texts.hasSameAttributes(AttributedText("a"), AttributedText("b", {{0, 1, "font", "bold"}})));
  EXPECT_TRUE(texts.hasSameAttributes(AttributedText("abc"), AttributedText("xyz")));
  // A highlight on part of the text does count, even with identical letters.
  EXPECT_FALSE(texts.hasSameAttributes(AttributedText("abc", {{1, 1, "highlight", "yes"}}), AttributedText("abc")));
  // The highlight has another extent on each side, given as 1, 1 and 1, 4, and the texts differ in
  // length. The attributes still count as the same, because extents are not compared.
  EXPECT_TRUE(texts.hasSameAttributes(AttributedText("abc", {{1, 1, "highlight", "yes"}}),
                                      AttributedText("abcdef", {{1, 4, "highlight", "yes"}})));
}

}  // namespace key_service_tests
}  // namespace tavrine
