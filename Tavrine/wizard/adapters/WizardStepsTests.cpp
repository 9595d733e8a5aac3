// The language and file-format steps' adapters: what each wizard offers and chooses
// to start with, what the human-translation service can use for an order, the
// selection and the form validity; the format groups and the earlier format.

#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "Tavrine/projects/ExportFormats.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/settings/SettingsTestSupport.h"
#include "Tavrine/wizard/adapters/FileFormatsAdapter.h"
#include "Tavrine/wizard/adapters/ProjectLangsAdapter.h"
#include "platform/ui/DiffableDataSource.h"

namespace tavrine {
namespace {

namespace rx = platform::rx;
namespace ui = platform::ui;
using LS = ProjectLangsSection;

// The service translates from the languages it has a code for into every other
// language it has a code for.
struct FakeFeasibility : GengoTranslationFeasibility {
  // Maps a locale id to the service's code, and a missing entry means the service cannot use that
  // language. The tests fill it before opening an adapter, because the load reads it during bind.
  std::map<std::string, std::string> codes;
  TranslatablePairs translatablePairs() const override { return {}; }
  std::optional<GengoLangAndGrade> sourceLangAndGrade(const KnownLanguage& base) override { return code(base); }
  // The source's own code is refused as a target, so the base language never becomes a translation
  // of itself: with en mapped to "en", asking for en from "en" gives nothing, while fr gives its
  // own code.
  std::optional<GengoLangAndGrade> targetLangAndGrade(const std::string& source, const KnownLanguage& target) override {
    auto c = code(target);
    if (c && c->gengoCode == source) return std::nullopt;
    return c;
  }
  GengoMappingsResult languageMappings(const KnownLanguage&, const std::vector<KnownLanguage>&) override { return {}; }
  // Source and target lookups both end here. A language found gets the perfect grade, so these
  // tests do not tell grades apart.
  std::optional<GengoLangAndGrade> code(const KnownLanguage& l) const {
    auto it = codes.find(l.localeId);
    if (it == codes.end()) return std::nullopt;
    return GengoLangAndGrade{it->second, LanguageMappingGrade::perfectMatch};
  }
};

// Builds project-language adapters over one shared project, permission set and fake service. The
// adapters get the immediate scheduler for both roles, so a load is finished when bind or an
// accept on the project returns, and the tests can check results without waiting.
class WizardSteps : public ::testing::Test {
 protected:
  // The messages contain language names such as "English", so the default locale is fixed to keep
  // them the same on machines set to another language.
  static void SetUpTestSuite() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  static KnownLanguage language(const std::string& id, SupportedBaseLanguage base) {
    return LanguageProviderImpl::makeKnownLanguage(id, base);
  }
  // The order fr, ja, de matters: the tests' index paths and expected card lists follow it. One
  // test also calls this again to put the project back after adding a language.
  void SetUp() override {
    auto p = scope->project.value();
    p.baseLanguage = language("en", SupportedBaseLanguage::English);
    p.additionalLanguages = {language("fr", SupportedBaseLanguage::French), language("ja", SupportedBaseLanguage::Japanese),
                             language("de", SupportedBaseLanguage::German)};
    scope->project.accept(p);
  }
  // Workflow, mode and earlier ids are set before bind, because bind runs the first load at once
  // and that load depends on them. The default mode stands for an existing record; a new template
  // passes create.
  std::shared_ptr<ProjectLangsAdapter> langs(ViewWorkflow workflow, std::set<std::string> earlier = {},
                                             TransactionMode mode = TransactionMode::createOrUpdate) {
    auto a = std::make_shared<ProjectLangsAdapter>(now, now, scope, permissions, feasibility);
    a->setWorkflow(workflow);
    a->transactionMode = mode;
    a->previouslySelectedEntityIds = std::move(earlier);
    // Subscribed before bind: a publish relay does not replay, so a hide request sent during the
    // first load would otherwise be missed.
    a->shouldHideMainViewControlArea.asObservable().subscribe([this](bool) { controlHidden = true; });
    a->bind();
    return a;
  }
  static std::vector<std::string> ids(const std::vector<KnownLanguage>& list) {
    std::vector<std::string> out;
    for (const auto& l : list) out.push_back(l.localeId);
    return out;
  }
  // A set loses the order of the cards, so tests that care about order use chosenLanguages()
  // instead.
  static std::set<std::string> chosen(const ProjectLangsAdapter& a) { return a.activeItemIds->ids(); }

  rx::SchedulerPtr now = rx::ImmediateScheduler::instance();
  std::shared_ptr<test::SettingsScope> scope = std::make_shared<test::SettingsScope>();
  std::shared_ptr<test::SettingsPermissions> permissions = std::make_shared<test::SettingsPermissions>();
  std::shared_ptr<FakeFeasibility> feasibility = std::make_shared<FakeFeasibility>();
  // The subscription only ever sets this to true, so a test that opens a second adapter has to
  // reset it first.
  bool controlHidden = false;
};

TEST_F(WizardSteps, TemplatesAndTasksOfferTheirLanguagesAndStartWithTheEarlierChoice) {
  // A new template: the base language first, then the project's, every one chosen.
  auto fresh = langs(ViewWorkflow::exportTemplateCreation, {}, TransactionMode::create);
  EXPECT_EQ(ids(fresh->availableLangs), (std::vector<std::string>{"en", "fr", "ja", "de"}));
  EXPECT_EQ(chosen(*fresh), (std::set<std::string>{"en", "fr", "ja", "de"}));
  EXPECT_TRUE(fresh->validFormRelay.value().isSavable());
  EXPECT_EQ(fresh->items(LS::languageScopeFooterView).front().as<FooterViewModel>()->callout,
            "Export these languages.");

  // An existing template keeps its own languages.
  auto existing = langs(ViewWorkflow::exportTemplateCreation, {"ja"});
  EXPECT_EQ(chosen(*existing), (std::set<std::string>{"ja"}));
  // Section 1 holds the cards. With en, fr, ja, de on offer, ja is item 2.
  EXPECT_EQ(existing->indexPathsToRestoreSelections, (std::set<ui::IndexPath>{{1, 2}}));

  // A task: project languages only, its earlier ones chosen and marked for the screen.
  auto task = langs(ViewWorkflow::taskCreation, {"de", "en"});
  EXPECT_EQ(ids(task->availableLangs), (std::vector<std::string>{"fr", "ja", "de"}));
  // The earlier choice also names en, but a task does not offer the base language, so only de
  // survives. The cards are fr, ja, de here, which makes de item 2.
  EXPECT_EQ(chosen(*task), (std::set<std::string>{"de"}));
  EXPECT_EQ(task->indexPathsToRestoreSelections, (std::set<ui::IndexPath>{{1, 2}}));
  // These sections belong to orders, so a task must leave each of them empty rather than show a
  // bare header.
  for (auto s : {LS::translatableLanguagesTitle, LS::untranslatableLanguagesTitle, LS::unsupportedLanguages,
                 LS::noLanguagesCanBeUsedForTranslation})
    EXPECT_TRUE(task->items(s).empty());
}

TEST_F(WizardSteps, AnOrderOffersWhatTheServiceCanTranslate) {
  // Nothing from the base language: only the message, the all-or-none control hidden.
  auto none = langs(ViewWorkflow::orderCreation);
  EXPECT_TRUE(none->availableLangs.empty());
  EXPECT_TRUE(controlHidden);
  const auto rows = none->items(LS::noLanguagesCanBeUsedForTranslation);
  ASSERT_EQ(rows.size(), 1u);
  const auto* message = rows.front().as<EmptyResultViewModel>();
  EXPECT_NE(message->resultText.find("Gengo cannot translate from English"), std::string::npos) << message->resultText;
  EXPECT_FALSE(none->validFormRelay.value().isFormValid);

  // From the base language but into none of the project's: the other message, no unsupported list.
  feasibility->codes = {{"en", "en"}};
  controlHidden = false;
  auto one = langs(ViewWorkflow::orderCreation);
  EXPECT_TRUE(controlHidden);
  EXPECT_NE(one->items(LS::noLanguagesCanBeUsedForTranslation).front().as<EmptyResultViewModel>()->resultText.find(
                "any language"),
            std::string::npos);
  EXPECT_TRUE(one->items(LS::unsupportedLanguages).empty());

  // Into French and German: both chosen under the supported header; Japanese apart, with its info.
  feasibility->codes = {{"en", "en"}, {"fr", "fr"}, {"de", "de"}};
  controlHidden = false;
  // The earlier choice of ja has no effect on the order: ja has no code, so it lands in the
  // untranslatable list, and the two languages that can be used start out chosen.
  auto some = langs(ViewWorkflow::orderCreation, {"ja"});
  EXPECT_FALSE(controlHidden);
  EXPECT_EQ(ids(some->availableLangs), (std::vector<std::string>{"fr", "de"}));
  EXPECT_EQ(chosen(*some), (std::set<std::string>{"fr", "de"}));
  EXPECT_EQ(ids(some->untranslatableLangs), (std::vector<std::string>{"ja"}));
  // Three mappings for two cards: the base language en is stored along with fr and de.
  EXPECT_EQ(some->gengoMappings.size(), 3u);
  EXPECT_EQ(some->items(LS::translatableLanguagesTitle).size(), 1u);
  EXPECT_TRUE(some->items(LS::noLanguagesCanBeUsedForTranslation).empty());
  const auto headers = some->items(LS::untranslatableLanguagesTitle);
  ASSERT_EQ(headers.size(), 1u);
  const auto* header = headers.front().as<HeaderWithTitleViewModel>();
  ASSERT_TRUE(header);
  std::vector<InfoAlert> alerts;
  // The listener is in place before the tap, so the alert is recorded as it is sent.
  some->infoAlert.asObservable().subscribe([&](const InfoAlert& a) { alerts.push_back(a); });
  some->didTapOnHeaderInfo(*header);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message, "These languages are not supported by Gengo.");
}

// The project changing while the page is open loads the languages again: a language the
// user took out stays out, and one the project gained is chosen like the first ones.
TEST_F(WizardSteps, ALaterLoadKeepsTheUsersChoice) {
  feasibility->codes = {{"en", "en"}, {"fr", "fr"}, {"de", "de"}, {"es", "es"}};
  for (auto workflow : {ViewWorkflow::orderCreation, ViewWorkflow::exportTemplateCreation}) {
    // Each pass appends Spanish to the shared project, so the second pass needs the original three
    // languages back.
    SetUp();
    auto a = langs(workflow, {}, TransactionMode::create);
    const bool order = workflow == ViewWorkflow::orderCreation;
    ASSERT_EQ(ids(a->availableLangs), order ? (std::vector<std::string>{"fr", "de"})
                                            : (std::vector<std::string>{"en", "fr", "ja", "de"}));
    // German is the last card in both wizards: item 1 of fr, de in the order and item 3 of en, fr,
    // ja, de in the template.
    a->deselectItem({1, order ? 1 : 3});  // German out
    auto p = scope->project.value();
    p.additionalLanguages.push_back(language("es", SupportedBaseLanguage::Spanish));
    // Accepting the changed project reloads the languages before the call returns.
    scope->project.accept(p);
    EXPECT_EQ(ids(a->availableLangs).back(), "es");
    // German was offered by the first load, so the second one leaves it out as the user did.
    // Spanish is offered for the first time and is therefore chosen by default.
    EXPECT_EQ(chosen(*a), order ? (std::set<std::string>{"fr", "es"}) : (std::set<std::string>{"en", "fr", "ja", "es"}));
  }
}

TEST_F(WizardSteps, OnlyLanguageCardsAreChosenAndTheFormNeedsOne) {
  auto a = langs(ViewWorkflow::taskCreation, {"fr"});
  std::vector<CellSelection> reported;
  a->selectionSubject.asObservable().subscribe([&](const CellSelection& s) { reported.push_back(s); });
  // Only {1, 2}, the German card, counts. It joins fr from the earlier choice, and one call gives
  // one report however many paths were passed.
  a->selectItems({{0, 0}, {2, 0}, {1, 2}});  // header and footer rows are skipped
  EXPECT_EQ(reported.size(), 1u);
  EXPECT_EQ(chosen(*a), (std::set<std::string>{"fr", "de"}));
  EXPECT_FALSE(a->canSelectItem({4, 0}));
  // Card order, whatever the order of picking.
  EXPECT_EQ(ids(a->chosenLanguages()), (std::vector<std::string>{"fr", "de"}));
  // With nothing chosen the form turns invalid, and choosing all the cards makes it savable again.
  a->deselectAllItems();
  EXPECT_FALSE(a->validFormRelay.value().isFormValid);
  a->selectAllItems();
  EXPECT_EQ(chosen(*a), (std::set<std::string>{"fr", "ja", "de"}));
  EXPECT_TRUE(a->validFormRelay.value().isSavable());
}

TEST_F(WizardSteps, FormatsAreGroupedByEnvironmentWithTheEarlierOneChosen) {
  auto a = std::make_shared<FileFormatsAdapter>(now);
  // The earlier id, the data source and the subscription all come before bind, which restores the
  // choice, fills the list and announces the selected row.
  a->alreadySelectedFileFormatIds = {std::string(identity(SupportedExportFile::xcodeStringCatalog))};
  a->dataSource = std::make_shared<ui::DiffableDataSource>();
  std::vector<std::pair<ui::IndexPath, bool>> shown;
  a->formatOptionSelectionSubject.asObservable().subscribe([&](const auto& s) { shown.push_back(s); });
  a->bind();
  using FS = FileFormatsSection;
  EXPECT_EQ(a->formats(FS::xcodeOptions),
            (std::vector<SupportedExportFile>{SupportedExportFile::appleStrings, SupportedExportFile::xcodeStringCatalog}));
  EXPECT_EQ(a->formats(FS::otherOptions), (std::vector<SupportedExportFile>{SupportedExportFile::csv}));
  const auto snapshot = a->dataSource.get()->snapshot();
  EXPECT_EQ(snapshot.numberOfSections(), kFileFormatsSectionCount);
  int options = 0;
  for (int s = 0; s < kFileFormatsSectionCount; ++s)
    if (isOptionsSection(static_cast<FS>(s))) options += static_cast<int>(a->formats(static_cast<FS>(s)).size());
  EXPECT_EQ(options, 8);  // neither localizable content nor "unsupported"
  EXPECT_EQ(a->selectedFileFormatRelay.value(), SupportedExportFile::xcodeStringCatalog);
  // The string catalog is the second of the two Xcode formats, so its row is item 1 of section 16.
  EXPECT_EQ(shown, (std::vector<std::pair<ui::IndexPath, bool>>{{{16, 1}, true}}));
  EXPECT_TRUE(a->initiallySelectedIndexPaths.empty());  // shown once

  EXPECT_FALSE(a->shouldSelect({15, 0}));  // the Xcode title
  EXPECT_FALSE(a->shouldSelect({17, 0}));  // a spacer
  ASSERT_TRUE(a->shouldSelect({19, 0}));
  // Moving from one format to another is a deselect followed by a select. Afterwards both the
  // relay and the id set must hold csv alone, with nothing left of the earlier format.
  a->didDeselect({16, 1});
  a->didSelect({19, 0});
  EXPECT_EQ(a->selectedFileFormatRelay.value(), SupportedExportFile::csv);
  EXPECT_EQ(a->activeItemIds, (std::set<std::string>{std::string(identity(SupportedExportFile::csv))}));
}

// The id belongs to a real enum value, but one that the step does not list, so it must not become
// the choice. The adapter also binds here without a data source.
TEST_F(WizardSteps, AFormatIdOfNoOfferedFormatChoosesNothing) {
  auto a = std::make_shared<FileFormatsAdapter>(now);
  a->alreadySelectedFileFormatIds = {std::string(identity(SupportedExportFile::variousLocalizableDocument))};
  a->bind();
  EXPECT_FALSE(a->selectedFileFormatRelay.value().has_value());
  EXPECT_TRUE(a->initiallySelectedIndexPaths.empty());
}

}  // namespace
}  // namespace tavrine
