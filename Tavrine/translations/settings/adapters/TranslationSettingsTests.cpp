/*
 * Tests the status, tag and term forms and the status list. The form tests run on an immediate
 * scheduler, so an edit or a save has taken effect when the call returns and can be checked on the
 * next line. What a form sends out is collected by the fixture in two vectors, one for saves and
 * one for deletions. The list test works on a real provider with a test backend instead, and
 * therefore waits for its results.
 */
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <algorithm>
#include <cctype>
#include <functional>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/translations/settings/adapters/CreateStatusAdapter.h"
#include "Tavrine/translations/settings/adapters/CreateTermAdapter.h"
#include "Tavrine/translations/settings/adapters/ManageTranslationSettingsAdapters.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/settings/SettingsTestSupport.h"

namespace tavrine {
namespace translation_settings_tests {

namespace rx = platform::rx;

// Copies the first entity out of a payload, so the result stays valid when the vector it came from
// grows. The payload must hold at least one entity, and the first must be of the type asked for.
template <class Entity>
Entity entityOf(const EntityPayload& payload) {
  return *payload.data.front().as<Entity>();
}

class TranslationSettings : public ::testing::Test {
 protected:
  TranslationSettings() {
    // ICU's default locale is shared by the whole process; fixing it keeps results that depend on
    // the locale the same on every machine.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  template <class Adapter>
  std::shared_ptr<Adapter> form() {
    // The same immediate scheduler serves as both the generic and the network one, so no work is
    // left pending between two steps of a test.
    auto a = std::make_shared<Adapter>(now, now, permissions, scope, std::make_shared<test::FixedIds>());
    a->runningInMac = false;
    // Both relays are subscribed before the form is bound, because a publish relay does not replay
    // what it sent earlier. The callbacks write into the fixture, which outlives the forms held by
    // the test bodies.
    a->entityModificationRelay.asObservable().subscribe([this](const EntityPayload& p) { saved.push_back(p); });
    a->didIndicateToDeleteEntityRelay.asObservable().subscribe([this](const EntityPayload& p) { deleted.push_back(p); });
    a->bindForm();
    return a;
  }
  static KnownLanguage language(const std::string& localeId, SupportedBaseLanguage base) {
    return LanguageProviderImpl::makeKnownLanguage(localeId, base);
  }

  rx::SchedulerPtr now = rx::ImmediateScheduler::instance();
  std::shared_ptr<test::SettingsScope> scope = std::make_shared<test::SettingsScope>();
  std::shared_ptr<test::SettingsPermissions> permissions = std::make_shared<test::SettingsPermissions>();
  // Payloads are appended in the order they are sent, so back() is the latest save or deletion.
  std::vector<EntityPayload> saved, deleted;
};

using SS = CreateStatusSection;

TEST_F(TranslationSettings, StatusFormTakesAHexOrPaletteColour) {
  auto status = form<CreateStatusAdapter>();
  status->showStatus(std::nullopt, false);
  ASSERT_TRUE(status->formColor().has_value());  // a random palette colour to start with
  EXPECT_EQ(status->formHexText().size(), 6u);
  EXPECT_TRUE(status->items(SS::statusId).empty());
  EXPECT_FALSE(status->items(SS::colorPicker).empty());
  // Asks for the section anew on each call, so it reads the save row as it is after the latest
  // edit.
  auto saveEnabled = [&] { return status->items(SS::saveStatus).front().as<EntitySaveViewModel>()->isSaveEnabled; };
  status->didChangeName("Reviewed", TextFieldPurpose::name);
  EXPECT_TRUE(saveEnabled());
  // G is not a hex digit, so the text gives no colour and saving is blocked although the name is
  // filled in.
  status->hexTextDidChange("12G");
  EXPECT_FALSE(saveEnabled());
  // A picked colour replaces the unfinished text: the channels 0, 255, 0 become "00FF00", and
  // saving is possible again.
  status->didPickColor(QColor(0, 255, 0));
  EXPECT_EQ(status->formHexText(), "00FF00");
  EXPECT_TRUE(saveEnabled());

  status->saveEntity();
  const auto s = entityOf<StatusViewModel>(saved.back());
  EXPECT_EQ(s.name, "Reviewed");
  EXPECT_EQ(s.projectId, "p1");
  // The record holds channels from 0 to 1, so a green of 255 is stored as 1.
  EXPECT_EQ(s.statusColor, (RgbaColor{0, 1, 0, 1}));
  // Reopening the saved record brings up the id row, which was empty while the status was new.
  status->showStatus(s, false);
  EXPECT_EQ(status->items(SS::statusId).size(), 1u);
  status->deleteEntity();
  EXPECT_TRUE(entityOf<StatusViewModel>(deleted.back()).isDeleted);
  EXPECT_EQ(entityOf<StatusViewModel>(deleted.back()).id, s.id);
}

// The form holds changes exactly where its name or colour differ from what it opened with: a new
// status's preset colour is not typing, and neither is its own code retyped in small letters.
TEST_F(TranslationSettings, AStatusFormHoldsChangesOnlyWhereItsValuesDifferFromThoseItOpenedWith) {
  // The stored green equals QColor(0, 255, 0), which the cases below rely on: picking that colour
  // again is no change, picking red is one.
  StatusViewModel stored;
  stored.id = "s1";
  stored.name = "Due";
  stored.statusColor = RgbaColor{0, 1, 0, 1};
  struct Case {
    const char* what;
    bool storedRecord;
    std::function<void(CreateStatusAdapter&)> work;
    bool changed;
  };
  const std::vector<Case> cases{
      {"a new status opened", false, [](CreateStatusAdapter&) {}, false},
      {"a name typed", false, [](CreateStatusAdapter& f) { f.didChangeName("Draft", TextFieldPurpose::name); }, true},
      {"a name typed and erased", false,
       [](CreateStatusAdapter& f) {
         // Erasing brings the name back to the empty text a new form opened with; the comparison
         // is with the opening values, not with whether an edit took place.
         f.didChangeName("D", TextFieldPurpose::name);
         f.didChangeName("", TextFieldPurpose::name);
       },
       false},
      {"its preset code retyped in small letters", false,
       [](CreateStatusAdapter& f) {
         // The preset is random, so its code is read from the form rather than written into the
         // case.
         std::string code = f.formHexText();
         std::transform(code.begin(), code.end(), code.begin(), [](unsigned char c) { return char(std::tolower(c)); });
         f.hexTextDidChange(code);
       },
       false},
      {"a colour half typed", false, [](CreateStatusAdapter& f) { f.hexTextDidChange("00D"); }, true},
      {"a stored status opened", true, [](CreateStatusAdapter&) {}, false},
      {"a stored status's colour picked again", true, [](CreateStatusAdapter& f) { f.didPickColor(QColor(0, 255, 0)); },
       false},
      {"another colour picked", true, [](CreateStatusAdapter& f) { f.didPickColor(QColor(255, 0, 0)); }, true},
      {"a stored status renamed", true, [](CreateStatusAdapter& f) { f.didChangeName("Due soon", TextFieldPurpose::name); },
       true},
  };
  // Every case gets a form of its own, so no edit carries over into the next one.
  for (const auto& c : cases) {
    auto status = form<CreateStatusAdapter>();
    status->showStatus(c.storedRecord ? std::optional<StatusViewModel>(stored) : std::nullopt, false);
    c.work(*status);
    // Compared with a filled optional, so a form that gives no answer fails even the cases that
    // expect false.
    EXPECT_EQ(status->changedSinceOpened(), std::optional<bool>(c.changed)) << c.what;
  }
}

TEST_F(TranslationSettings, TagColoursOnlyWhereTheOrganisationGivesThem) {
  // The organisation is changed before the form is created, so the form opens with colours already
  // off.
  auto org = scope->org.value();
  org.tagsHaveColors = false;
  scope->org.accept(org);
  auto tag = form<CreateTagAdapter>();
  tag->showTag(std::nullopt, false);
  for (auto s : {CreateTagSection::hexTagColor, CreateTagSection::pickFromPaletteFooter, CreateTagSection::colorPicker})
    EXPECT_TRUE(tag->items(s).empty());
  tag->didChangeName("beta", TextFieldPurpose::name);
  // With the colour sections gone, a name alone must be enough to save.
  tag->saveEntity();
  EXPECT_EQ(entityOf<TagViewModel>(saved.back()).name, "beta");
}

using TS = CreateTermSection;

TEST_F(TranslationSettings, TermTranslationsFollowTheProjectLanguages) {
  auto project = scope->project.value();
  // The languages are chosen to cover each outcome: English is the base and gets no row, French
  // has a stored translation, German has none and must gain an empty row, and the stored Japanese
  // is not a project language and must drop out.
  project.baseLanguage = language("en", SupportedBaseLanguage::English);
  project.additionalLanguages = {language("fr_FR", SupportedBaseLanguage::French),
                                 language("de_DE", SupportedBaseLanguage::German)};
  scope->project.accept(project);
  auto term = form<CreateTermAdapter>();

  TermViewModel stored;
  stored.id = "t1";
  stored.orgId = "o1";
  stored.name = "Basket";
  stored.description = "Where the picked items wait";
  stored.translatable = true;
  TermTranslationViewModel french, japanese;
  french.id = "tr1";
  french.localeId = "fr_FR";
  french.language = project.additionalLanguages.front();
  french.translation = "Panier";
  japanese.id = "tr2";
  japanese.localeId = "ja";
  japanese.translation = "カゴ";
  stored.translations = {french, japanese};
  term->showTerm(stored, false);

  std::vector<std::string> locales;
  for (const auto& r : term->formTermTranslations()) locales.push_back(r.translation.localeId);
  EXPECT_EQ(locales, (std::vector<std::string>{"de_DE", "fr_FR"}));  // one row per project language, by locale
  const auto german = term->formTermTranslations().front();
  // The edit is applied directly, without passing through the relay. The spaces around the text
  // must be gone by the time the term is saved, as must those around the name.
  term->applyTranslationEdit(german, "  Warenkorb ", false);
  term->didChangeName(" Basket  ", TextFieldPurpose::name);
  term->saveEntity();
  auto t = entityOf<TermViewModel>(saved.back());
  EXPECT_EQ(t.name, "Basket");
  // Two rows are saved, the German one just filled in and the untouched French one, still in
  // locale order.
  ASSERT_EQ(t.translations.size(), 2u);
  EXPECT_EQ(t.translations.front().translation, "Warenkorb");
  EXPECT_EQ(t.id, "t1");

  // An untranslatable term keeps no translations.
  term->applyTranslatable(false);
  term->saveEntity();
  t = entityOf<TermViewModel>(saved.back());
  EXPECT_FALSE(t.translatable);
  EXPECT_TRUE(t.translations.empty());

  // A new term waits for a name and a description.
  term->showTerm(std::nullopt, false);
  auto saveEnabled = [&] { return term->items(TS::saveTerm).front().as<EntitySaveViewModel>()->isSaveEnabled; };
  term->didChangeName("Checkout", TextFieldPurpose::name);
  // The name alone does not open saving; the description typed next does.
  EXPECT_FALSE(saveEnabled());
  term->didChangeText("The last step", false);
  EXPECT_TRUE(saveEnabled());
}

TEST_F(TranslationSettings, StatusListFollowsTheProjectAndStoresEdits) {
  test::Backend backend;
  auto client = backend.client("member");
  auto provider = std::make_shared<StatusProvider2>(client.networkQueue, client.networkScheduler, client.projects,
                                                    std::make_shared<test::FakeRemoteSync>());
  // Only the generic scheduler is immediate here. The provider works on the client's own queue, so
  // the record counts below are polled with eventually.
  auto list = std::make_shared<ManageStatusAdapter>(now, client.networkScheduler, provider, scope, permissions);
  list->bind();
  auto records = [&] { return list->items(ManageStatusSection::currentStatuses).size(); };

  auto status = StatusViewModel::makeEmpty();
  status.id = "s1";
  // Must be the project the test scope has as current, since the list shows the statuses of that
  // project only.
  status.projectId = "p1";
  status.name = "Done";
  // The list is not handed the new row directly: the status is stored, and the count rises when
  // the provider's stream delivers it.
  list->performTransaction(status, NavigationIntent::notApplicable);
  ASSERT_TRUE(test::eventually([&] { return records() == 1; }));
  EXPECT_EQ(list->items(ManageStatusSection::createNewStatus).size(), 1u);  // writers may add
  list->deleteEntity(status);
  ASSERT_TRUE(test::eventually([&] { return records() == 0; }));

  permissions->mayWrite = false;
  EXPECT_FALSE(ManageStatusAdapter::allowsAddingNew(PermissionAwareEntity{}, ViewWorkflow::manageEntity));
}

}  // namespace translation_settings_tests
}  // namespace tavrine
