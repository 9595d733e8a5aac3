/*
 * Drives the project form the way the cells, the pickers and the screen would, then checks its
 * values, its rows and what its relays emitted. The fixture builds the adapter from small
 * in-memory providers and runs both of its schedulers inline, so a result can be checked on the
 * line after the call. What a test puts into the settings, the resolver and the organisation
 * before makeAdapter decides how the form opens: an empty selected project gives a new form, a
 * stored one an edited form. The fixture collects saved and deleted payloads from before binding;
 * other outputs need a Recorded attached before the action that emits them.
 */
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <fstream>
#include <map>

#include "Tavrine/modules/project/adapters/CreateProjectAdapter.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/TavrineAnalytics.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/TextUtils.h"
#include "Tavrine/shared/UrlToUIImageConverter.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/strings/Strings.h"
#include "testsupport/RecordedValues.h"

namespace tavrine {
namespace create_project_adapter_tests {

namespace rx = platform::rx;
using platform::strings::localized;
using platform::strings::localizedFormat;
using Section = CreateProjectSection;

// The base language is passed apart from the locale because several locales may share one: de_DE
// and de_AT both have German here.
KnownLanguage lang(const std::string& localeId, SupportedBaseLanguage base) {
  return LanguageProviderImpl::makeKnownLanguage(localeId, base);
}
// Built on first use: the language names come from the string table.
const KnownLanguage& english() {
  static const KnownLanguage l = lang("en", SupportedBaseLanguage::English);
  return l;
}
const KnownLanguage& german() {
  static const KnownLanguage l = lang("de_DE", SupportedBaseLanguage::German);
  return l;
}
const KnownLanguage& french() {
  static const KnownLanguage l = lang("fr_FR", SupportedBaseLanguage::French);
  return l;
}
// Has the same base as german() but another locale, so a form that told languages apart by base
// alone would merge the two.
const KnownLanguage& austrian() {
  static const KnownLanguage l = lang("de_AT", SupportedBaseLanguage::German);
  return l;
}

// Looks in the same shared table that makeAdapter hands to the adapter, so expected and actual
// countries come from one source.
const TavrineCountry& country(const std::string& alpha2) {
  return LegacyCountryProviderImpl::shared().countryByAlpha2(alpha2);
}

// A behavior relay replays its latest value to a new subscriber, so whatever a test accepts before
// makeAdapter is what the form sees when it binds. A value accepted later reaches the bound form
// as a change of selection.
struct Settings : UserSettingsProvider {
  rx::BehaviorRelay<UserViewModel> signedIn{[] {
    UserViewModel u;
    u.id = "u1";
    return u;
  }()};
  rx::BehaviorRelay<OrganizationViewModel> org{[] {
    auto o = OrganizationViewModel::initEmpty();
    o.id = "o1";
    // Off by default, so choosing languages leaves the countries alone; the test of that setting
    // accepts another organisation with it on.
    o.automaticallyAddCountries = false;
    return o;
  }()};
  rx::BehaviorRelay<ProjectViewModel> project{ProjectViewModel::makeEmpty()};
  rx::Observable<UserViewModel> signedInUser() const override { return signedIn.asObservable(); }
  rx::Observable<OrganizationViewModel> selectedOrganization() const override { return org.asObservable(); }
  rx::Observable<ProjectViewModel> selectedProject() const override { return project.asObservable(); }
  rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    // Emits nothing and does not complete, so code waiting for this map would get no value; the
    // tests work from the selected organisation and project alone.
    return rx::Observable<std::map<std::string, OrganizationViewModel>>::never();
  }
  rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId() const override {
    return rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::never();
  }
};

// Grants all reading, and lets one flag decide writing for both the project and the organisation.
// The flag is a plain bool that notifies nobody, so set it before makeAdapter.
struct Resolver : PermissionResolver {
  bool mayWrite = true;
  // True from the start, so a form that waits for the membership can go on while it binds.
  rx::BehaviorRelay<bool> ready{true};
  rx::Observable<bool> membershipReady() const override { return ready.asObservable(); }
  bool canReadInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canWriteInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return mayWrite; }
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  bool canWriteInOrg(EntityType, const std::string&) const override { return mayWrite; }
};

// A constant id lets a test spell out the id and the icon path of a new project. Two ids asked for
// in one test are equal, so this cannot serve a test that needs distinct ones.
struct Ids : EntityIdGenerator {
  std::string newDocumentId() override { return "NEWPROJECT0000000001"; }
};

// Keeps the events in order and drops their parameters. The list is mutable because logEvent is
// const in the interface.
struct Analytics : TavrineAnalytics {
  mutable std::vector<AnalyticsEvent> events;
  void logEvent(AnalyticsEvent event, const std::optional<platform::cloud::AnalyticsParameters>&) const override {
    events.push_back(event);
  }
};

// Turns no file into an image; tests that need an icon hand the form a QImage instead.
struct Converter : UrlToUIImageConverter {
  std::optional<platform::images::RgbaImage> convert(const std::filesystem::path&, ImportableImageUti) const override {
    return std::nullopt;
  }
};

using test::Recorded;

// The three lists are out of order on purpose of the loading test, and "Beta" is capitalised among
// lower-case keys to show how case is treated. The creator differs from the signed-in user u1, and
// the label and key count are set, so a test can tell values carried over from values made anew.
ProjectViewModel storedProject() {
  auto p = ProjectViewModel::makeEmpty();
  p.id = "p1";
  p.name = "Atlas";
  p.organizationId = "o1";
  p.baseLanguage = english();
  p.additionalLanguages = {german(), french(), austrian()};
  p.softwareAvailability = {country("FR"), country("AT"), country("DE")};
  p.requiredAttributes = {"gamma", "Beta", "alpha"};
  p.iconRelativePath = "projects/p1/project_icon_old.png";
  p.googleCloudLabel = "label_kept_1";
  p.createdBy = "creator";
  p.creationDate = platform::docdb::Timestamp(100, 0);
  p.keysCount = 7;
  return p;
}

class CreateProjectAdapterTest : public ::testing::Test {
 protected:
  CreateProjectAdapterTest() {
    UErrorCode status = U_ZERO_ERROR;
    // ICU's default locale belongs to the whole process, so it stays en_US for code that runs
    // after this test too.
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }

  // Returns a form that is already bound, so the selected project, the organisation and the write
  // permission must be set before the call. The lambdas hold the fixture's address; the adapter
  // must not be used after the fixture is gone.
  std::shared_ptr<CreateProjectAdapter> makeAdapter(ViewWorkflow workflow = ViewWorkflow::createEntity,
                                                    bool newProject = false) {
    CreateProjectAdapter::Services s;
    s.urlToUIImageConverter = std::make_shared<Converter>();
    // Notes the id asked for and answers with the same stored project whatever the id. An empty
    // `observed` therefore proves that the form did not look up a project to edit.
    s.observeProject = [this](const std::string& id) {
      observed.push_back(id);
      return stored.asObservable();
    };
    s.textUtils = std::make_shared<TextUtilsImpl>();
    s.urlPathEncoder = std::make_shared<UrlPathEncoderImpl>(s.textUtils);
    s.legacyCountryProvider = &LegacyCountryProviderImpl::shared();
    s.tavrineAnalytics = analytics;
    s.console = [this](const std::string& line) { console.push_back(line); };
    // The inline scheduler serves as both the generic and the network one, so nothing is left
    // pending when bindForm returns.
    auto a = std::make_shared<CreateProjectAdapter>(now, now, resolver, settings, std::make_shared<Ids>(), s);
    // The desktop layout has no save and delete rows, which many checks read.
    a->runningInMac = false;
    a->setWorkflow(workflow);
    // Has to be set before bindForm: otherwise the form could open on the project that is still
    // selected.
    a->createsANewProject = newProject;
    // Both subscriptions come before bindForm, so no payload sent from binding onwards is missed.
    a->entityModificationRelay.asObservable().subscribe([this](const EntityPayload& p) { saved.push_back(p); });
    a->didIndicateToDeleteEntityRelay.asObservable().subscribe([this](const EntityPayload& p) { deleted.push_back(p); });
    a->bindForm();
    return a;
  }
  // Needs a payload whose first item is a ProjectViewModel, since nothing is checked before the
  // dereference; assert the number of payloads first.
  static ProjectViewModel projectOf(const EntityPayload& payload) { return *payload.data.front().as<ProjectViewModel>(); }

  rx::SchedulerPtr now = rx::ImmediateScheduler::instance();
  std::shared_ptr<Settings> settings = std::make_shared<Settings>();
  std::shared_ptr<Resolver> resolver = std::make_shared<Resolver>();
  std::shared_ptr<Analytics> analytics = std::make_shared<Analytics>();
  // Starts with a value, so a form that observes its project is loaded at once.
  rx::BehaviorSubject<std::optional<ProjectViewModel>> stored{storedProject()};
  std::vector<std::string> observed, console;
  std::vector<EntityPayload> saved, deleted;
};

TEST_F(CreateProjectAdapterTest, NewFormIsValidOnlyWithNameBaseLanguageAndOneMoreLanguage) {
  auto adapter = makeAdapter();
  EXPECT_EQ(adapter->transactionMode(), TransactionMode::create);
  EXPECT_TRUE(observed.empty());
  EXPECT_TRUE(adapter->items(Section::deleteProject).empty());
  EXPECT_EQ(adapter->items(Section::fileType).front().as<SegmentedChoiceViewModel>()->userInteractionStatus,
            UserInteractionStatus::interactionEnabled);
  // Asks for the row anew each time, so the answer reflects the form after the latest call.
  auto saveEnabled = [&] { return adapter->items(Section::saveProject).front().as<EntitySaveViewModel>()->isSaveEnabled; };
  EXPECT_FALSE(saveEnabled());
  // The languages section offers the create card while empty.
  EXPECT_TRUE(adapter->items(Section::languages).front().as<CreateNewViewModel>());

  adapter->didChangeName("  ", TextFieldPurpose::name);  // blanks count as a name
  EXPECT_FALSE(saveEnabled());
  adapter->applyLanguageSelection({english()}, LanguageSelectionPurpose::baseLanguage);
  EXPECT_FALSE(saveEnabled());
  adapter->applyLanguageSelection({german()}, LanguageSelectionPurpose::projectLanguages);
  // Enabled although the name is two spaces: blankness is not judged here but on saving, which
  // then refuses with an alert.
  EXPECT_TRUE(saveEnabled());
  auto rows = adapter->items(Section::languages);
  // German and the row for adding another, which takes the place of the create card once the list
  // has an entry.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows.back().as<AddAnotherViewModel>());
}

TEST_F(CreateProjectAdapterTest, ExistingProjectLoadsSortedAndCannotChangeItsKind) {
  settings->project.accept(storedProject());
  auto adapter = makeAdapter();
  Recorded<std::string> titles(adapter->navBarTitleRelay.asObservable());
  // The recorder was attached after binding and a publish relay does not replay, so the title is
  // asked for again.
  adapter->updateNavBarTitle(TransactionMode::update);
  ASSERT_FALSE(titles.values.empty());
  EXPECT_EQ(titles.values.back(), localized("edit_project"));
  EXPECT_EQ(observed, std::vector<std::string>{"p1"});
  EXPECT_EQ(adapter->transactionMode(), TransactionMode::update);

  std::vector<std::string> locales, names, keys;
  for (const auto& l : adapter->formProjectLanguages()) locales.push_back(l.localeId);
  for (const auto& c : adapter->formProjectCountries()) names.push_back(c.localizedName);
  for (const auto& a : adapter->formRequiredAttributes()) keys.push_back(a.key);
  // Stored as de_DE, fr_FR, de_AT; the form sorts them while loading.
  EXPECT_EQ(locales, (std::vector<std::string>{"de_AT", "de_DE", "fr_FR"}));
  EXPECT_EQ(names, (std::vector<std::string>{"Austria", "France", "Germany"}));
  // The order ignores case: compared by bytes, "Beta" would come first, since capitals precede
  // small letters.
  EXPECT_EQ(keys, (std::vector<std::string>{"alpha", "Beta", "gamma"}));
  EXPECT_EQ(adapter->items(Section::fileType).front().as<SegmentedChoiceViewModel>()->userInteractionStatus,
            UserInteractionStatus::displayOnlyMode);
  EXPECT_EQ(adapter->items(Section::deleteProject).size(), 1u);
  // Expects the icon line to be the last one logged; logging anything after it during loading
  // breaks this check.
  EXPECT_EQ(console.back(), "initial project icon relative path: projects/p1/project_icon_old.png");

  // On the desktop's own layout the form has neither save nor delete rows.
  adapter->runningInMac = true;
  EXPECT_TRUE(adapter->items(Section::saveProject).empty());
  EXPECT_TRUE(adapter->items(Section::deleteProject).empty());
}

// The home clears the selection when it shows again, a moment after: a new
// project's form opened meanwhile neither edits nor copies the project left.
TEST_F(CreateProjectAdapterTest, ANewProjectsFormOpensEmptyWhileTheLastProjectIsStillSelected) {
  // The same selection as in the loading test, which there gives an edited form; here the flag
  // passed to makeAdapter outweighs it.
  settings->project.accept(storedProject());
  auto adapter = makeAdapter(ViewWorkflow::createEntity, true);
  EXPECT_EQ(adapter->transactionMode(), TransactionMode::create);
  EXPECT_TRUE(observed.empty());
  EXPECT_TRUE(adapter->formProjectName().empty());
  EXPECT_TRUE(adapter->formBaseLanguage().isUnknown());
  EXPECT_TRUE(adapter->formProjectLanguages().empty());
  // The late clearing of the selection reaches a form that is already bound, and must not move it
  // out of create mode.
  settings->project.accept(ProjectViewModel::makeEmpty());
  EXPECT_EQ(adapter->transactionMode(), TransactionMode::create);
  EXPECT_TRUE(observed.empty());
}

TEST_F(CreateProjectAdapterTest, ReadOnlyUserInspects) {
  // Set before makeAdapter, because changing the flag later would not notify the form.
  resolver->mayWrite = false;
  settings->project.accept(storedProject());
  auto adapter = makeAdapter();
  Recorded<std::string> titles(adapter->navBarTitleRelay.asObservable());
  adapter->updateNavBarTitle(TransactionMode::update);
  // The call passed the update mode, yet the title is the one for inspecting: the missing write
  // permission outweighs the mode.
  EXPECT_EQ(titles.values.back(), localized("common_inspect"));
  for (Section s : {Section::dragAndDropArea, Section::saveProject, Section::deleteProject,
                    Section::requiredAttributeAddAnother})
    EXPECT_TRUE(adapter->items(s).empty()) << static_cast<int>(s);
  EXPECT_EQ(adapter->items(Section::languages).size(), 3u);  // the languages, no add row
  EXPECT_FALSE(adapter->items(Section::projectBrief).front().as<TextEntryViewModel>()->userInteractionEnabled);
}

TEST_F(CreateProjectAdapterTest, LanguagesAreAddedOnceAndTheBaseLanguageNeverBecomesATarget) {
  auto adapter = makeAdapter();
  adapter->applyLanguageSelection({english()}, LanguageSelectionPurpose::baseLanguage);
  adapter->applyLanguageSelection({german()}, LanguageSelectionPurpose::projectLanguages);
  // French is new and is appended, German is already there and is skipped, English is the base
  // language and is dropped, which leaves de_DE, fr_FR.
  adapter->applyLanguageSelection({french(), german(), english()}, LanguageSelectionPurpose::projectLanguages);
  std::vector<std::string> locales;
  for (const auto& l : adapter->formProjectLanguages()) locales.push_back(l.localeId);
  EXPECT_EQ(locales, (std::vector<std::string>{"de_DE", "fr_FR"}));
  // While creating, a second base language replaces the first at once.
  adapter->applyLanguageSelection({french()}, LanguageSelectionPurpose::baseLanguage);
  EXPECT_EQ(adapter->formBaseLanguage(), french());
  // An empty choice changes nothing.
  adapter->applyLanguageSelection({}, LanguageSelectionPurpose::baseLanguage);
  EXPECT_EQ(adapter->formBaseLanguage(), french());
}

// For a stored project the selection only emits a question; the base language stays as it is until
// confirmBaseLanguageChange receives exactly the expected text.
TEST_F(CreateProjectAdapterTest, ReplacingTheBaseLanguageOfAStoredProjectNeedsTheTypedName) {
  settings->project.accept(storedProject());
  auto adapter = makeAdapter();
  Recorded<std::tuple<KnownLanguage, LanguageSelectionPurpose>> asked(adapter->askToRemoveLanguage.asObservable());
  Recorded<InfoAlert> alerts(adapter->infoAlert.asObservable());
  adapter->applyLanguageSelection({french()}, LanguageSelectionPurpose::baseLanguage);
  ASSERT_EQ(asked.values.size(), 1u);
  // The question carries the language chosen as the new base, not the one it would replace.
  EXPECT_EQ(std::get<0>(asked.values[0]), french());
  EXPECT_EQ(adapter->formBaseLanguage(), english());

  adapter->confirmBaseLanguageChange(french(), "Atlas", "");  // nothing typed: nothing happens
  EXPECT_TRUE(alerts.values.empty());
  // The comparison respects case, so "atlas" does not match "Atlas". The alert names the typed
  // text first and the expected one second, and the base language is kept.
  adapter->confirmBaseLanguageChange(french(), "Atlas", "atlas");
  ASSERT_EQ(alerts.values.size(), 1u);
  EXPECT_EQ(alerts.values[0].title, localized("title_information"));
  EXPECT_EQ(alerts.values[0].message, localizedFormat("verification_did_not_match_pattern", {"atlas", "Atlas"}));
  EXPECT_EQ(adapter->formBaseLanguage(), english());
  adapter->confirmBaseLanguageChange(french(), "Atlas", "Atlas");
  EXPECT_EQ(adapter->formBaseLanguage(), french());
}

TEST_F(CreateProjectAdapterTest, LanguagesBringTheirCountriesWhenTheOrganisationAsks) {
  auto org = OrganizationViewModel::initEmpty();
  org.id = "o1";
  org.automaticallyAddCountries = true;
  settings->org.accept(org);
  auto adapter = makeAdapter();
  adapter->setFormProjectCountries({country("FR")});
  // A copy, since french() is shared by the tests. Both the id and the locale are changed below,
  // so that it does not pass for French itself.
  KnownLanguage nowhere = french();  // a region the built-in table lacks
  nowhere.id = nowhere.localeId = "fr_XZ";
  nowhere.countryCode = "XZ";
  adapter->applyLanguageSelection({french(), german(), nowhere}, LanguageSelectionPurpose::projectLanguages);
  std::vector<std::string> codes;
  for (const auto& c : adapter->formProjectCountries()) codes.push_back(c.alpha2Code);
  // France was there; Germany is appended at the end, unsorted; XZ is no country.
  EXPECT_EQ(codes, (std::vector<std::string>{"FR", "DE"}));
}

TEST_F(CreateProjectAdapterTest, RemovingAskesOnlyForWhatIsStored) {
  settings->project.accept(storedProject());
  auto adapter = makeAdapter();
  Recorded<std::tuple<KnownLanguage, LanguageSelectionPurpose>> askedLanguage(adapter->askToRemoveLanguage.asObservable());
  Recorded<TavrineCountry> askedCountry(adapter->askToRemoveCountry.asObservable());
  const KnownLanguage italian = lang("it_IT", SupportedBaseLanguage::Italian);
  // Italian is added after loading, so it is in the form but not in the stored project: removing
  // it takes effect at once, without a question, and the three stored languages remain.
  adapter->applyLanguageSelection({italian}, LanguageSelectionPurpose::projectLanguages);
  adapter->didRequestToRemoveEntity(platform::ui::AnyHashable(italian), EntityType::language);
  EXPECT_TRUE(askedLanguage.values.empty());
  EXPECT_EQ(adapter->formProjectLanguages().size(), 3u);
  adapter->didRequestToRemoveEntity(platform::ui::AnyHashable(german()), EntityType::language);
  EXPECT_EQ(askedLanguage.values.size(), 1u);
  // Asking removes nothing; the language leaves the form only when removeLanguage is called after
  // the answer.
  EXPECT_EQ(adapter->formProjectLanguages().size(), 3u);
  adapter->didRequestToRemoveEntity(platform::ui::AnyHashable(country("AT")), EntityType::country);
  EXPECT_EQ(askedCountry.values.size(), 1u);
  // This is the step that follows a confirmed question. It takes the list from three countries to
  // two, and repeating it is harmless.
  adapter->removeCountry(country("AT"));
  adapter->removeCountry(country("AT"));  // gone already: nothing
  EXPECT_EQ(adapter->formProjectCountries().size(), 2u);
}

TEST_F(CreateProjectAdapterTest, RemovingTheLastAttributeRedrawsTheWholeForm) {
  auto adapter = makeAdapter();
  Recorded<bool> reloads(adapter->reloadViewRelay.asObservable());
  // No requesting row and no source widget: adding an attribute needs neither.
  adapter->didRequestToAddAnother(EntityType::customAttribute, std::nullopt, nullptr);
  ASSERT_EQ(adapter->formRequiredAttributes().size(), 1u);
  EXPECT_EQ(adapter->formRequiredAttributes()[0].id.size(), 20u);
  EXPECT_TRUE(adapter->items(Section::requiredAttributeAddAnother).front().as<AddAnotherViewModel>());
  // Must be a copy: formRequiredAttributes returns a temporary vector, and a reference into it
  // would dangle after this line.
  const auto attribute = adapter->formRequiredAttributes()[0];
  // Drops the reloads caused by adding, so that only those of the removal are counted.
  reloads.values.clear();
  adapter->removeRequiredAttribute(attribute);
  EXPECT_EQ(reloads.values, std::vector<bool>{true});
  // With the list empty again, the section goes back from the add row to the create card.
  EXPECT_TRUE(adapter->items(Section::requiredAttributeAddAnother).front().as<CreateNewViewModel>());
}

TEST_F(CreateProjectAdapterTest, APickedTextFileIsNoIcon) {
  auto adapter = makeAdapter();
  Recorded<std::exception_ptr> errors(adapter->errorAlert.asObservable());
  const auto file = std::filesystem::temp_directory_path() / "tavrine-not-an-icon.txt";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the form opens it.
  std::ofstream(file) << "hello";
  adapter->didPickDocuments({file});
  ASSERT_EQ(errors.values.size(), 1u);
  // The alert carries an exception pointer, so its type can only be examined by rethrowing. An
  // exception of another type escapes the catch and fails the test.
  try {
    std::rethrow_exception(errors.values[0]);
  } catch (const TavrineError& e) {
    EXPECT_EQ(e.errorCase(), TavrineError::Case::unsupportedImagefile);
  }
  EXPECT_FALSE(adapter->formProjectIcon());
  std::filesystem::remove(file);
}

// Builds the record twice from one new form, first without an icon and then with one, to show
// which fields are filled in and which entries are dropped.
TEST_F(CreateProjectAdapterTest, NewProjectRecord) {
  auto adapter = makeAdapter();
  adapter->didChangeName("Atlas", TextFieldPurpose::name);
  adapter->applyLanguageSelection({english()}, LanguageSelectionPurpose::baseLanguage);
  adapter->setFormProjectCountries({country("FR"), country("FR")});
  adapter->didRequestToAddAnother(EntityType::customAttribute, std::nullopt, nullptr);
  // A copy of the added row that keeps its id; only the key is changed before it is handed back,
  // as a cell would do.
  auto blank = adapter->formRequiredAttributes()[0];
  blank.key = " \n";
  adapter->didChangeCustomAttribute(blank);

  // No target language has been chosen, so the save button would be off, yet the record is built:
  // buildProject does not depend on the form being valid.
  auto p = adapter->buildProject(false);
  EXPECT_EQ(p.id, "NEWPROJECT0000000001");
  EXPECT_EQ(p.organizationId, "o1");
  EXPECT_EQ(p.createdBy, "u1");
  EXPECT_EQ(p.creationDate, p.modifiedDate);
  EXPECT_TRUE(p.iconRelativePath.empty());
  EXPECT_FALSE(p.iconFullLocalUrl);
  EXPECT_FALSE(p.previousIconRelativePath);
  // The log prints an empty icon path as nothing and an absent previous path as two hyphens.
  EXPECT_EQ(console.back(), "new project icon relative path: , previous path: --");
  // France was set twice and is stored once; the attribute whose key is only a space and a line
  // break is left out below.
  EXPECT_EQ(p.softwareAvailability.size(), 1u);
  EXPECT_TRUE(p.requiredAttributes.empty());
  EXPECT_EQ(p.googleCloudLabel.size(), 12u);
  // npos means that no character outside this set was found: small letters, digits, underscore and
  // hyphen.
  EXPECT_EQ(p.googleCloudLabel.find_first_not_of("_abcdefghijklmnopqrstuvwxyz0123456789-"), std::string::npos);

  QImage icon(4, 4, QImage::Format_RGBA8888);
  // QImage leaves the pixels of a new image uninitialised, so they are filled before use.
  icon.fill(Qt::red);
  adapter->didReceiveImageFile(icon);
  EXPECT_FALSE(adapter->didUserUpdateIcon());  // only an edit marks the icon changed
  p = adapter->buildProject(false);
  // rfind with position 0 can match only at the start, which makes it a prefix check; the next
  // line requires exactly 24 more characters after that prefix.
  EXPECT_EQ(p.iconRelativePath.rfind("projects/NEWPROJECT0000000001/project_icon_", 0), 0u) << p.iconRelativePath;
  EXPECT_EQ(p.iconRelativePath.size(), std::string("projects/NEWPROJECT0000000001/project_icon_").size() + 24);
  // An assertion and not an expectation, because the next line dereferences the reference.
  ASSERT_TRUE(p.temporaryIconReference);
  EXPECT_EQ(p.temporaryIconReference->image->width, 4);
}

TEST_F(CreateProjectAdapterTest, EditedProjectKeepsItsIconUntilANewOneIsChosen) {
  settings->project.accept(storedProject());
  auto adapter = makeAdapter();
  auto p = adapter->buildProject(false);
  EXPECT_EQ(p.id, "p1");
  // Carried over from the loaded project; the signed-in user is u1, who becomes the creator only
  // of a new project.
  EXPECT_EQ(p.createdBy, "creator");
  EXPECT_EQ(p.googleCloudLabel, "label_kept_1");
  EXPECT_EQ(p.keysCount, 7);
  EXPECT_EQ(p.iconRelativePath, "projects/p1/project_icon_old.png");
  EXPECT_FALSE(p.previousIconRelativePath);

  QImage icon(2, 2, QImage::Format_RGBA8888);
  icon.fill(Qt::blue);
  adapter->didReceiveImage(icon, "new.png");
  EXPECT_TRUE(adapter->didUserUpdateIcon());
  p = adapter->buildProject(false);
  // A new icon gets a new path under the same project and does not reuse the old one; the replaced
  // path travels along in previousIconRelativePath.
  EXPECT_NE(p.iconRelativePath, "projects/p1/project_icon_old.png");
  EXPECT_EQ(p.iconRelativePath.rfind("projects/p1/project_icon_", 0), 0u);
  EXPECT_EQ(p.previousIconRelativePath, "projects/p1/project_icon_old.png");
}

TEST_F(CreateProjectAdapterTest, SavingReportsLogsAndLeadsOn) {
  struct Case {
    bool existing;
    ViewWorkflow workflow;
    bool logged, invites;
  };
  // A new project is logged and the form closes; the first project of onboarding is logged and
  // leads to the invitations instead of closing; an update is not logged and closes the form.
  for (const Case& c : {Case{false, ViewWorkflow::createEntity, true, false},
                        Case{false, ViewWorkflow::initialProjectCreation, true, true},
                        Case{true, ViewWorkflow::createEntity, false, false}}) {
    // The settings are shared by the rounds, so the selection is set anew before each adapter is
    // built.
    settings->project.accept(c.existing ? storedProject() : ProjectViewModel::makeEmpty());
    analytics->events.clear();
    saved.clear();
    auto adapter = makeAdapter(c.workflow);
    Recorded<rx::Unit> invites(adapter->shouldGoToInviteMembersRelay.asObservable());
    Recorded<rx::Unit> dismissals(adapter->didRequestToDismissViewRelay.asObservable());
    if (!c.existing) adapter->didChangeName("Flow-Matic", TextFieldPurpose::name);
    // Only a name has been given for a new project, and it is saved all the same: this path does
    // not check whether the save button is enabled.
    adapter->didRequestToCreateOrUpdate();
    ASSERT_EQ(saved.size(), 1u);
    // The same mode is reported for a new and for an existing project, so the receiver cannot tell
    // them apart by it.
    EXPECT_EQ(saved[0].transactionMode, TransactionMode::createOrUpdate);
    EXPECT_EQ(saved[0].entityType, EntityType::project);
    EXPECT_EQ(analytics->events.size(), c.logged ? 1u : 0u);
    EXPECT_EQ(invites.values.size(), c.invites ? 1u : 0u);
    EXPECT_EQ(dismissals.values.size(), c.invites ? 0u : 1u);
  }
}

TEST_F(CreateProjectAdapterTest, ANameIsTrimmedKeptOnOneLineBoundedAndNeverBlank) {
  EXPECT_EQ(projectNameToStore("  Flow-Matic \n"), "Flow-Matic");
  // A line break inside the name becomes a space, while the one at the end in the line above is
  // trimmed away.
  EXPECT_EQ(projectNameToStore("Flow\nMatic"), "Flow Matic");
  EXPECT_EQ(projectNameToStore(std::string(10000, 'x')).size(), kMaxProjectNameLength);
  // The limit counts characters, not bytes: the first letter takes two bytes in UTF-8 but counts
  // as one, leaving room for one less than the maximum of the others.
  EXPECT_EQ(projectNameToStore("\xC3\xA9" + std::string(200, 'e')), "\xC3\xA9" + std::string(kMaxProjectNameLength - 1, 'e'));

  settings->project.accept(ProjectViewModel::makeEmpty());
  saved.clear();
  auto adapter = makeAdapter(ViewWorkflow::createEntity);
  Recorded<InfoAlert> alerts(adapter->infoAlert.asObservable());
  Recorded<rx::Unit> dismissals(adapter->didRequestToDismissViewRelay.asObservable());
  adapter->didChangeName("   ", TextFieldPurpose::name);
  adapter->didRequestToCreateOrUpdate();
  EXPECT_TRUE(saved.empty()) << "a name of spaces makes no project";
  ASSERT_EQ(alerts.values.size(), 1u);
  EXPECT_EQ(alerts.values[0].message, localized("project_name_is_blank"));
  EXPECT_TRUE(dismissals.values.empty()) << "the form stays open";

  // The same form goes on after the refusal: a proper name is accepted, and it is trimmed in the
  // saved record.
  adapter->didChangeName("  Flow-Matic  ", TextFieldPurpose::name);
  adapter->didRequestToCreateOrUpdate();
  ASSERT_EQ(saved.size(), 1u);
  ASSERT_TRUE(saved[0].first<ProjectViewModel>());
  EXPECT_EQ(saved[0].first<ProjectViewModel>()->name, "Flow-Matic");
}

// A deletion sends the full record with isDeleted set, not just an id, and goes out on its own
// relay: nothing may arrive among the saved payloads.
TEST_F(CreateProjectAdapterTest, DeletingHandsTheWholeRecordOnMarkedDeleted) {
  settings->project.accept(storedProject());
  auto adapter = makeAdapter();
  adapter->didRequestToDelete();
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].transactionMode, TransactionMode::delete_);
  const auto p = projectOf(deleted[0]);
  EXPECT_TRUE(p.isDeleted);
  EXPECT_EQ(p.id, "p1");
  EXPECT_EQ(p.name, "Atlas");
  EXPECT_TRUE(saved.empty());
}

}  // namespace create_project_adapter_tests
}  // namespace tavrine
