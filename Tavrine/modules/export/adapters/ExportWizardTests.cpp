/*
 * Drives the export wizard, its options and delivery forms and the templates list through their
 * public calls, then compares results and relay output. The two fixtures build adapters over fakes
 * on the immediate scheduler, so effects can be checked on the next line without waiting. Their
 * subscribers append to fixture members that are shared by every adapter a test makes, which is
 * why some tests clear them in between. Wizard tests that need keys or shown steps call bind after
 * make, and the list test calls loadTemplates before it sends a list.
 */
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include "Tavrine/export/generators/ExportTestSupport.h"
#include "Tavrine/modules/export/adapters/CreateTemplateAdapter.h"
#include "Tavrine/modules/export/adapters/ExportFileDeliveryAdapter.h"
#include "Tavrine/modules/export/adapters/ExportOptionsAdapter.h"
#include "Tavrine/modules/export/adapters/ExportTemplatesAdapter.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace export_wizard_tests {

namespace rx = platform::rx;
using platform::strings::localized;
using W = WizardStep;
using N = NavigationIntent;
using S = ExportOptionsSection;

// The default id matches the projectId that zipTemplate sets; the id can be replaced to try a
// blank project.
ProjectViewModel project(ProjectKeyType keyType, std::string id = "p1") {
  ProjectViewModel p;
  p.id = std::move(id);
  p.organizationId = "o1";
  p.keyType = keyType;
  return p;
}

UserViewModel user() {
  UserViewModel u;
  u.id = "u1";
  return u;
}

// Builds what one step sends to the wizard. An empty optional leaves data empty, the way a step
// reports a move without a choice. The receiver looks data up by type, so T must be the exact type
// it expects.
template <class T>
EntityPayload report(W step, N intent, std::optional<T> value) {
  EntityPayload p;
  if (value) p.data = {platform::ui::AnyHashable(*value)};
  p.wizardStep = step;
  p.navigationIntent = intent;
  return p;
}
// std::string only fills the template parameter here; the optional is empty, so no string reaches
// the payload.
EntityPayload report(W step, N intent) { return report<std::string>(step, intent, std::nullopt); }

ExportTemplateViewModel zipTemplate(const std::string& id, const std::string& name) {
  auto t = ExportTemplateViewModel::initEmpty();
  t.id = id;
  t.projectId = "p1";
  t.name = name;
  t.fileFormat = SupportedExportFile::json;
  t.fileDeliveryOptions = {ExportFileDelivery::zipArchive, "{lang}.json", std::nullopt};
  return t;
}

// ---- the create-template wizard

struct Wizard : ::testing::Test {
  // Subscribes to the relays before configure, so anything sent while configuring is recorded too.
  // It does not call bind, which leaves a test free to look at the state before the keys arrive or
  // to configure again.
  std::shared_ptr<CreateTemplateAdapter> make(ProjectKeyType keyType, bool ephemeral = false,
                                              const std::optional<ExportTemplateViewModel>& t = std::nullopt,
                                              ViewWorkflow workflow = ViewWorkflow::manageEntity) {
    CreateTemplateAdapter::Dependencies d;
    // The fixture's keys are read when the adapter asks for them, not when it is built. Keys is
    // declared further down, which is allowed because member function bodies see the whole class.
    d.keysWithAttributes = [this](const std::string&, const std::string&) { return rx::Observable<Keys>::just(keys); };
    d.milestones = [](const std::string&) { return rx::Observable<std::vector<MilestoneViewModel>>::just({}); };
    // Counts up, so a second request for an id would show as "id2".
    d.newDocumentId = [this] { return "id" + std::to_string(++ids); };
    // Runs work at once on the calling thread; with a real scheduler the checks would race the
    // deliveries.
    d.genericScheduler = d.networkScheduler = d.computationScheduler = rx::ImmediateScheduler::instance();
    auto a = std::make_shared<CreateTemplateAdapter>(std::move(d), project(keyType), user(), workflow);
    a->displayWizardStepScreenRelay.asObservable().subscribe([this](W s) { shown.push_back(s); }).disposed(bag);
    a->reloadViewRelay.asObservable().subscribe([this](bool) { ++reloads; }).disposed(bag);
    a->saveTemplate.asObservable().subscribe([this](const EntityPayload& p) { saved.push_back(p); }).disposed(bag);
    a->numberOfKeysInScopeTitle.asObservable().subscribe([this](const std::string& s) { notice = s; }).disposed(bag);
    a->configure(CreateTemplateAdapter::wizardSteps(keyType, ephemeral), t, ephemeral);
    return a;
  }
  using Keys = std::vector<TranslationKeyViewModel>;
  // Two keys, so a notice that counts all of them has to contain the digit 2, whatever its
  // wording.
  Keys keys = {test::exportKey("k1", {}), test::exportKey("k2", {})};
  std::vector<W> shown;
  std::vector<EntityPayload> saved;
  std::string notice;
  int reloads = 0, ids = 0;
  // Declared last and so destroyed first: the subscriptions end before the members their callbacks
  // write to.
  rx::DisposeBag bag;
};

TEST_F(Wizard, StepListsFollowTheProjectKindAndTheOneTimeFlag) {
  EXPECT_EQ(CreateTemplateAdapter::wizardSteps(ProjectKeyType::editableText, false),
            (std::vector<W>{W::chooseFileFormat, W::selectScope, W::selectLanguage, W::fileDeliveryOptions,
                            W::exportOptions, W::nameTemplate, W::wizardComplete}));
  // Four steps remain of the seven above: choosing a format, the export options and the name are
  // gone.
  EXPECT_EQ(CreateTemplateAdapter::wizardSteps(ProjectKeyType::localizableAssets, true),
            (std::vector<W>{W::selectScope, W::selectLanguage, W::fileDeliveryOptions, W::wizardComplete}));

  auto assets = make(ProjectKeyType::localizableAssets);
  assets->bind();
  // The asset steps do not ask for a format, so the adapter has to supply one itself.
  EXPECT_EQ(assets->selectedFileFormat(), SupportedExportFile::variousLocalizableDocument);
  // Compares the whole vector, so it also proves that bind showed exactly one step.
  EXPECT_EQ(shown, std::vector<W>{W::selectScope});
  EXPECT_EQ(assets->highlightedStep(), W::selectScope);
  // All keys are in scope without a filter.
  EXPECT_NE(notice.find('2'), std::string::npos);

  // The next adapter reports into the same vector, and the step shown by the first would hide that
  // this one shows none.
  shown.clear();
  auto empty = make(ProjectKeyType::editableText);
  // Replaces the steps set by make with an empty list; bind then has no first step to show or
  // highlight.
  empty->configure({}, std::nullopt, false);
  empty->bind();
  EXPECT_TRUE(shown.empty());
  EXPECT_FALSE(empty->highlightedStep());
}

// The run at the end takes the wizard's keys only once they were counted: an
// empty list before that is "not known yet", not "no keys".
TEST_F(Wizard, KeysInScopeAreCountedOnlyOnceTheyArrive) {
  auto a = make(ProjectKeyType::editableText);
  EXPECT_FALSE(a->inScopeKeysCounted());
  EXPECT_TRUE(a->inScopeKeys().empty());
  // The fake delivers the keys during this call, so the count is known on the next line.
  a->bind();
  EXPECT_TRUE(a->inScopeKeysCounted());
  EXPECT_EQ(a->inScopeKeys().size(), 2u);
}

TEST_F(Wizard, WalksForwardAndBackWithCompletionAndReloads) {
  auto a = make(ProjectKeyType::editableText);
  a->bind();
  // Forward with a value does two things at once: it stores the format and moves on to the next
  // step. Reports with notApplicable, used further down, carry a value without asking for a move.
  a->handleStepPayload(report(W::chooseFileFormat, N::goForward, std::optional(SupportedExportFile::csv)));
  EXPECT_EQ(shown.back(), W::selectScope);
  EXPECT_EQ(a->selectedExportOptions(), defaultExportOptions(SupportedExportFile::csv));
  // Items follow the order of the step list, so for a text project 0 is the format, 1 the scope, 3
  // the delivery and 5 the name.
  auto items = a->items();
  EXPECT_TRUE(items[0].completed);
  EXPECT_TRUE(items[1].highlighted);

  // The same format again keeps options already set; another one resets them.
  auto edited = defaultExportOptions(SupportedExportFile::csv);
  // The edited options have to differ from the defaults, or options that were kept could not be
  // told from options that were reset.
  edited.delimiterOption = DelimiterOption::carrying(";");
  a->handleStepPayload(report(W::exportOptions, N::notApplicable, std::optional(edited)));
  a->handleStepPayload(report(W::chooseFileFormat, N::notApplicable, std::optional(SupportedExportFile::csv)));
  EXPECT_EQ(a->selectedExportOptions(), edited);
  a->handleStepPayload(report(W::chooseFileFormat, N::notApplicable, std::optional(SupportedExportFile::json)));
  EXPECT_EQ(a->selectedExportOptions(), defaultExportOptions(SupportedExportFile::json));

  // Delivery completion: a folder needs a path, a zip archive does not.
  a->handleStepPayload(report(W::fileDeliveryOptions, N::notApplicable,
                              std::optional(ExportFileDeliveryViewModel{ExportFileDelivery::fileSystem, "", std::nullopt})));
  EXPECT_FALSE(a->items()[3].completed);
  a->handleStepPayload(report(W::fileDeliveryOptions, N::notApplicable,
                              std::optional(ExportFileDeliveryViewModel{ExportFileDelivery::zipArchive, "", std::nullopt})));
  EXPECT_TRUE(a->items()[3].completed);

  // A name of blanks and line breaks counts as no name. The type is spelled out because the
  // optional would otherwise hold a character pointer, not the string the wizard looks for.
  a->handleStepPayload(report(W::nameTemplate, N::notApplicable, std::optional<std::string>("  \n")));
  EXPECT_FALSE(a->items()[5].completed);

  // Back from the first step clears it and the highlight without a reload.
  const int before = reloads;
  a->handleStepPayload(report(W::chooseFileFormat, N::goBack));
  // Compared with the count taken just before, since the earlier reports may have caused reloads
  // of their own.
  EXPECT_EQ(reloads, before);
  EXPECT_FALSE(a->items()[0].completed);
  EXPECT_FALSE(a->highlightedStep());

  // Forward from the last step ends the wizard without a reload.
  a->handleStepPayload(report(W::wizardComplete, N::goForward));
  // endWizard is not part of the step list; it is sent after the last step to tell the screen to
  // close.
  EXPECT_EQ(shown.back(), W::endWizard);
  EXPECT_EQ(reloads, before);
  EXPECT_FALSE(a->highlightedStep());
}

TEST_F(Wizard, NamingSavesTheSameIdEachTimeAndTheTemplateCarriesTheChoices) {
  auto a = make(ProjectKeyType::editableText);
  a->bind();
  EXPECT_TRUE(a->buildTemplate().id.empty());  // no format yet
  a->handleStepPayload(report(W::chooseFileFormat, N::goForward, std::optional(SupportedExportFile::json)));
  // Built by hand because report puts at most one value into data, and this step sends one entry
  // for each chosen language.
  EntityPayload languages;
  languages.wizardStep = W::selectLanguage;
  languages.data = {platform::ui::AnyHashable(test::exportLanguage("fr")),
                    platform::ui::AnyHashable(test::exportLanguage("de"))};
  a->handleStepPayload(languages);
  a->handleStepPayload(report(W::selectLanguage, N::goBack));  // backwards without languages: those chosen stay
  a->handleStepPayload(report(W::nameTemplate, N::goForward, std::optional<std::string>("Web")));
  // Going back and forward again saves a second time, which is the case where the id could wrongly
  // change.
  a->handleStepPayload(report(W::nameTemplate, N::goBack));
  a->handleStepPayload(report(W::nameTemplate, N::goForward, std::optional<std::string>("Web 2")));
  // Two forward moves from the name step give two saves; the move back between them gives none.
  ASSERT_EQ(saved.size(), 2u);
  const auto* first = saved[0].first<ExportTemplateViewModel>();
  const auto* second = saved[1].first<ExportTemplateViewModel>();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->id, "id1");
  // Still "id1": a second request to the id source would have returned "id2".
  EXPECT_EQ(second->id, "id1");
  EXPECT_EQ(second->name, "Web 2");
  EXPECT_EQ(second->createdBy, "u1");
  // Both languages survived the report without data that went backwards.
  EXPECT_EQ(second->languages.size(), 2u);
  EXPECT_EQ(saved[1].transactionMode, TransactionMode::createOrUpdate);
  EXPECT_EQ(saved[1].entityType, EntityType::exportTemplate);
  // The adapter's own mode becomes update once a template was saved, while the payload still says
  // createOrUpdate, the mode for which ExportTemplatesAdapter saves.
  EXPECT_EQ(a->transactionMode(), TransactionMode::update);
  EXPECT_EQ(shown.back(), W::wizardComplete);
}

TEST_F(Wizard, TheGitSetUpStartsWithAGitDelivery) {
  auto edited = zipTemplate("t1", "Web");
  auto a = make(ProjectKeyType::editableText, false, edited, ViewWorkflow::integrationCreation);
  // The template passed in has a zip delivery; the integration workflow replaces it with Git but
  // keeps the name. Passing a template is also what makes the mode update. None of this needs
  // bind.
  EXPECT_EQ(a->selectedFileDelivery().fileDelivery, ExportFileDelivery::gitRepository);
  EXPECT_EQ(a->selectedTemplateName(), "Web");
  EXPECT_EQ(a->transactionMode(), TransactionMode::update);
}

// ---- the export options form

std::vector<S> sections(const ExportOptionsAdapter& a) {
  std::vector<S> out;
  for (const auto& g : a.groups()) out.push_back(g.section);
  return out;
}

TEST(ExportOptionsForm, GroupsFollowTheFormatAndTheProjectKind) {
  struct Case {
    SupportedExportFile format;
    ProjectKeyType keyType;
    std::vector<S> groups;
  };
  // The same format can give different forms: csv has eight groups in a text project but four in
  // an asset project, where encoding, plurals, placeholders and new lines drop out. The last row
  // has no groups at all.
  const std::vector<Case> cases = {
      {SupportedExportFile::csv, ProjectKeyType::editableText,
       {S::tableName, S::headerRow, S::delimiter, S::optionalEscapeCharacter, S::fileEncoding, S::pluralHandling,
        S::placeholderPattern, S::newLine}},
      {SupportedExportFile::json, ProjectKeyType::editableText,
       {S::tableName, S::fileEncoding, S::pluralHandling, S::placeholderPattern}},
      {SupportedExportFile::androidXml, ProjectKeyType::editableText,
       {S::tableName, S::fileEncoding, S::indentationOptions, S::pluralHandling, S::placeholderPattern}},
      {SupportedExportFile::unityXliff, ProjectKeyType::editableText,
       {S::versionOptions, S::tableName, S::fileEncoding, S::indentationOptions, S::pluralHandling,
        S::placeholderPattern}},
      {SupportedExportFile::csv, ProjectKeyType::localizableAssets,
       {S::tableName, S::headerRow, S::delimiter, S::optionalEscapeCharacter}},
      {SupportedExportFile::variousLocalizableDocument, ProjectKeyType::localizableAssets, {}},
  };
  for (const auto& c : cases) {
    // A fresh adapter for each row, so no choice carries over from the row before.
    ExportOptionsAdapter a(project(c.keyType));
    a.configure(c.format, defaultExportOptions(c.format), TransactionMode::create);
    // The two numbers printed on failure are the format and the project kind, which identify the
    // row.
    EXPECT_EQ(sections(a), c.groups) << int(c.format) << " " << int(c.keyType);
  }
  ExportOptionsAdapter android(project(ProjectKeyType::editableText));
  android.configure(SupportedExportFile::androidXml, defaultExportOptions(SupportedExportFile::androidXml),
                    TransactionMode::create);
  // A missing group would pass this loop unnoticed; the androidXml row above is what proves that
  // both groups exist.
  for (const auto& g : android.groups()) {
    if (g.section == S::indentationOptions) {
      EXPECT_EQ(g.choices.size(), 3u);
    }
    if (g.section == S::pluralHandling) {
      EXPECT_EQ(g.choices, std::vector<std::string>{"Android strings.xml"});
    }
  }
}

TEST(ExportOptionsForm, FieldsShowTheFormatsCharactersAndTheResultKeepsWhatIsStoredUntilTyped) {
  ExportOptionsAdapter a(project(ProjectKeyType::editableText));
  auto stored = defaultExportOptions(SupportedExportFile::csv);
  // A stored delimiter unlike the format's usual one separates what the field shows from what the
  // result holds.
  stored.delimiterOption = DelimiterOption::carrying("|");
  a.configure(SupportedExportFile::csv, stored, TransactionMode::update);
  const auto usual = ExportOptionAvailabilityCalculatorImpl().availability(SupportedExportFile::csv);
  for (const auto& g : a.groups()) {
    if (g.section == S::delimiter) {
      EXPECT_EQ(g.text, usual.delimiterOption.text());
      EXPECT_EQ(g.maxNumberOfChars, 1);
    }
    if (g.section == S::tableName) {
      EXPECT_EQ(g.maxNumberOfChars, 0);
    }
  }
  // Three stages of one field: untouched it keeps the stored "|", typing ";" replaces it, and
  // clearing the text makes the delimiter not applicable instead of bringing "|" back.
  EXPECT_EQ(a.makeExportOptions().delimiterOption, DelimiterOption::carrying("|"));
  a.didChangeText(ExportOptionsAdapter::kDelimiterIdentifier, ";");
  EXPECT_EQ(a.makeExportOptions().delimiterOption, DelimiterOption::carrying(";"));
  a.didChangeText(ExportOptionsAdapter::kDelimiterIdentifier, "");
  EXPECT_TRUE(a.makeExportOptions().delimiterOption.isNotApplicable());
}

TEST(ExportOptionsForm, APluralHandlingMovesAPatternItDoesNotAllow) {
  ExportOptionsAdapter a(project(ProjectKeyType::editableText));
  auto o = defaultExportOptions(SupportedExportFile::json);
  o.pluralHandling = SupportedPluralHandling::json;
  o.placeHolderPattern = SupportedPlaceholderPattern::tavrineStyle;
  a.configure(SupportedExportFile::json, o, TransactionMode::create);
  const auto& handlings = a.availableExportFileOptions().pluralHandlingOptions;
  // Options are selected by position, so the handling is looked up in the list offered for this
  // format. One that is not offered would give the size of the list, one past the last position.
  auto indexOf = [&](SupportedPluralHandling h) {
    return int(std::find(handlings.begin(), handlings.end(), h) - handlings.begin());
  };
  a.didSelectOption(S::pluralHandling, indexOf(SupportedPluralHandling::icu));
  // The form starts with the tavrineStyle pattern, which ICU plurals do not allow, so it moves to
  // icuStyle.
  EXPECT_EQ(a.makeExportOptions().placeHolderPattern, SupportedPlaceholderPattern::icuStyle);
  a.didSelectOption(S::pluralHandling, indexOf(SupportedPluralHandling::json));
  // Returning to JSON plurals moves icuStyle to printfStyle; the pattern from before the first
  // change is not remembered.
  EXPECT_EQ(a.makeExportOptions().placeHolderPattern, SupportedPlaceholderPattern::printfStyle);
  a.didSelectOption(S::placeholderPattern, 2);
  a.didSelectOption(S::pluralHandling, indexOf(SupportedPluralHandling::none));
  EXPECT_EQ(a.makeExportOptions().placeHolderPattern, SupportedPlaceholderPattern::noPattern);

  const auto done = a.makePayload(N::goForward, W::exportOptions);
  // Going back sends no options, yet the entity type and mode are the same as going forward, so a
  // receiver has to check data before using it.
  const auto back = a.makePayload(N::goBack, W::exportOptions);
  ASSERT_TRUE(done.first<ExportFileSpecsViewModel>());
  EXPECT_TRUE(back.data.empty());
  for (const auto& p : {done, back}) {
    EXPECT_EQ(p.entityType, EntityType::exportOptions);
    EXPECT_EQ(p.transactionMode, TransactionMode::createOrUpdate);
  }
}

// ---- the delivery form

TEST(ExportDeliveryForm, ANewTemplateStartsFromTheDefaultsAndKeepsEachDeliverysPath) {
  const DynamicPathHelperImpl helper;
  ExportFileDeliveryAdapter a(project(ProjectKeyType::editableText));
  a.configure(SupportedExportFile::json, {ExportFileDelivery::fileSystem, "", std::nullopt}, TransactionMode::create);
  // With mode create an empty path is filled from the defaults of the format and delivery.
  EXPECT_EQ(a.path(), helper.defaultPathTemplate(SupportedExportFile::json, ExportFileDelivery::fileSystem));
  EXPECT_FALSE(a.usesDifferentPathForBaseLanguage());
  EXPECT_TRUE(a.takeExampleToolTip());
  // Taking the tool tip uses it up, so it is offered once.
  EXPECT_FALSE(a.takeExampleToolTip());
  // The flag false addresses the main path, not the one for the base language. The spaces around
  // the path are there to show that makeDelivery trims them.
  a.didChangePath(false, "  out/{lang}.json ");
  a.didSelectDelivery(ExportFileDelivery::zipArchive);
  EXPECT_EQ(a.path(), helper.defaultPathTemplate(SupportedExportFile::json, ExportFileDelivery::zipArchive));
  // Coming back to the folder delivery restores the path typed for it: each delivery keeps its
  // own, and looking at the zip default in between does not overwrite it.
  a.didSelectDelivery(ExportFileDelivery::fileSystem);
  EXPECT_EQ(a.makeDelivery(), (ExportFileDeliveryViewModel{ExportFileDelivery::fileSystem, "out/{lang}.json", std::nullopt}));

  ExportFileDeliveryAdapter android(project(ProjectKeyType::editableText));
  android.configure(SupportedExportFile::androidXml, {}, TransactionMode::create);
  // The switch starts on for androidXml and off for json, so the default depends on the format.
  EXPECT_TRUE(android.usesDifferentPathForBaseLanguage());
  EXPECT_EQ(android.basePath(),
            helper.defaultBasePathTemplate(SupportedExportFile::androidXml, ExportFileDelivery::fileSystem));

  ExportFileDeliveryAdapter catalog(project(ProjectKeyType::editableText));
  // The base path "b" is given on purpose: this format has no use for one, so makeDelivery must
  // leave it out.
  catalog.configure(SupportedExportFile::xcodeStringCatalog, {ExportFileDelivery::zipArchive, "a", "b"},
                    TransactionMode::update);
  EXPECT_FALSE(catalog.baseDynamicPathApplicable());
  EXPECT_FALSE(catalog.makeDelivery().baseDynamicPath);
}

TEST(ExportDeliveryForm, ValidityNeedsThePathAndWhileSwitchedOnTheBasePath) {
  ExportFileDeliveryAdapter a(project(ProjectKeyType::editableText));
  // A stored base path turns the switch on, and with both paths present the form is valid from the
  // start.
  a.configure(SupportedExportFile::json, {ExportFileDelivery::zipArchive, "z/{lang}.json", "z/base.json"},
              TransactionMode::update);
  EXPECT_TRUE(a.usesDifferentPathForBaseLanguage());
  EXPECT_TRUE(a.isValid());
  // In update mode only the stored delivery has paths. Moving to the folder delivery leaves both
  // of its paths empty while the switch stays on.
  a.didSelectDelivery(ExportFileDelivery::fileSystem);
  EXPECT_FALSE(a.isValid());  // the other pairs start empty
  a.didChangePath(false, "   ");
  EXPECT_FALSE(a.isValid());
  a.didChangePath(false, "f/{lang}.json");
  EXPECT_FALSE(a.isValid());  // switched on, no base path here
  // With the switch off the base path is no longer required, so the main path alone makes the form
  // valid and the delivery carries no base path.
  a.didToggleBaseLanguageSwitch(false);
  EXPECT_TRUE(a.isValid());
  EXPECT_EQ(a.makeDelivery(), (ExportFileDeliveryViewModel{ExportFileDelivery::fileSystem, "f/{lang}.json", std::nullopt}));
  EXPECT_EQ(a.makePayload(N::goForward, W::fileDeliveryOptions).first<ExportFileDeliveryViewModel>()->dynamicPath,
            "f/{lang}.json");
}

// ---- the templates list

struct TemplatesList : ::testing::Test {
  std::shared_ptr<ExportTemplatesAdapter> make(std::string projectId = "p1") {
    ExportTemplatesAdapter::Dependencies d;
    // The relay behind this stream keeps no value, so a list sent before loadTemplates subscribes
    // would be lost.
    d.entityStream = [this](const DbQueryParams& p) {
      asked.push_back(p);
      return stream.asObservable();
    };
    d.fetchEntities = [this](const DbQueryParams& p) {
      asked.push_back(p);
      // A forced read answers at once with an empty list.
      return rx::Observable<std::vector<ExportTemplateViewModel>>::just({});
    };
    // Saves and updates are recorded and confirmed, but not fed back into the stream, so they
    // leave the adapter's list as it was.
    d.save = [this](const ExportTemplateViewModel& t) {
      saves.push_back(t);
      return rx::Single<ExportTemplateViewModel>::just(t);
    };
    d.update = [this](const ExportTemplateViewModel& t) {
      updates.push_back(t);
      return rx::Single<ExportTemplateViewModel>::just(t);
    };
    d.genericScheduler = d.networkScheduler = rx::ImmediateScheduler::instance();
    auto a = std::make_shared<ExportTemplatesAdapter>(std::move(d), project(ProjectKeyType::editableText, projectId),
                                                      user());
    // Subscribed before the test can load anything, so the reload of the first list is recorded as
    // well.
    a->reloadDataRelay.asObservable().subscribe([this](bool animated) { reloads.push_back(animated); }).disposed(bag);
    return a;
  }
  rx::PublishRelay<std::vector<ExportTemplateViewModel>> stream;
  std::vector<DbQueryParams> asked;
  std::vector<ExportTemplateViewModel> saves, updates;
  std::vector<bool> reloads;
  // Last member again, so that subscriptions end before the vectors they fill are destroyed.
  rx::DisposeBag bag;
};

TEST_F(TemplatesList, SectionsFollowTheWorkflow) {
  auto a = make();
  a->loadTemplates();
  stream.accept({zipTemplate("t1", "A"), zipTemplate("t2", "B")});
  stream.accept({zipTemplate("t1", "A")});
  // The first list asks for a plain reload, the second for an animated one.
  EXPECT_EQ(reloads, (std::vector<bool>{false, true}));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].projectId, "p1");
  EXPECT_EQ(asked[0].userId, "u1");

  using X = ExportTemplatesSection;
  // Reads the adapter's workflow each time it is called, so the same lambda serves after every
  // change below.
  auto counts = [&] {
    std::vector<std::size_t> out;
    for (auto s : {X::currentExportTemplates, X::createNewExportTemplate, X::separatorLine, X::exportOnce}) {
      out.push_back(a->sectionItems(s).size());
    }
    return out;
  };
  // Four sections with one item each; the first count is 1 because the second list, with a single
  // template, replaced the first.
  EXPECT_EQ(counts(), (std::vector<std::size_t>{1, 1, 1, 1}));
  EXPECT_FALSE(a->isSelectable(X::currentExportTemplates));
  const auto once = a->sectionItems(X::exportOnce)[0].createNew;
  ASSERT_TRUE(once);
  EXPECT_TRUE(once->isEphemeral);
  EXPECT_EQ(once->entityType, EntityType::notAnEntity);
  a->workflow = ViewWorkflow::integrationCreation;
  // The separator and the one-time card belong to managing templates and disappear here, while the
  // card for a new template stays.
  EXPECT_EQ(counts(), (std::vector<std::size_t>{1, 1, 0, 0}));
  EXPECT_TRUE(a->isSelectable(X::currentExportTemplates));
  EXPECT_FALSE(a->isSelectable(X::createNewExportTemplate));
  a->workflow = ViewWorkflow::filterCreation;
  EXPECT_EQ(counts(), (std::vector<std::size_t>{1, 0, 0, 0}));
  // 4 and 3 are the first numbers past the end of each range.
  EXPECT_FALSE(exportTemplatesSectionFromRaw(4));
  EXPECT_FALSE(promptActionFromRaw(3));
  EXPECT_EQ(promptActionFromRaw(2), PromptAction::exportKeys);
}

TEST_F(TemplatesList, ActionsRunsAndWrites) {
  auto git = zipTemplate("g", "Git");
  git.fileDeliveryOptions.fileDelivery = ExportFileDelivery::gitRepository;
  EXPECT_EQ(ExportTemplatesAdapter::allowedActions(git),
            (std::vector<PromptAction>{PromptAction::editTemplate, PromptAction::removeTemplate}));
  EXPECT_FALSE(ExportTemplatesAdapter::runsHere(git));
  EXPECT_EQ(ExportTemplatesAdapter::allowedActions(zipTemplate("z", "Zip")).front(), PromptAction::exportKeys);

  auto a = make();
  // The mode stays at its default, which the save expected below shows to be createOrUpdate. The
  // payload is reused from here on with one field changed at a time.
  EntityPayload p;
  p.data = {platform::ui::AnyHashable(zipTemplate("t1", "A"))};
  p.isEphemeralEntity = true;
  a->handleEntityModification(p);
  EXPECT_TRUE(a->ephemeralEntityRelay.value());
  EXPECT_TRUE(saves.empty());
  p.isEphemeralEntity = false;
  a->handleEntityModification(p);
  // An ordinary save also clears the one-time template kept by the previous call.
  EXPECT_FALSE(a->ephemeralEntityRelay.value());
  ASSERT_EQ(saves.size(), 1u);
  p.transactionMode = TransactionMode::update;
  a->handleEntityModification(p);
  // Mode update is ignored: the count stays at 1 and nothing goes through update either.
  EXPECT_EQ(saves.size(), 1u);
  EXPECT_TRUE(updates.empty());
  p.transactionMode = TransactionMode::delete_;
  a->handleEntityModification(p);
  // A delete arrives as an update of a template marked deleted, with the signed-in user as the one
  // who changed it.
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_TRUE(updates[0].isDeleted);
  EXPECT_EQ(updates[0].modifiedBy, "u1");
  EntityPayload other;
  other.data = {platform::ui::AnyHashable(std::string("not a template"))};
  a->handleEntityModification(other);
  // One save and one update so far; a payload without a template adds neither.
  EXPECT_EQ(saves.size() + updates.size(), 2u);

  // The id consists of blanks only. The fetch function is set, so the blank id alone explains why
  // no query is sent.
  auto blank = make(" \n");
  asked.clear();
  blank->resynchronise();
  EXPECT_TRUE(asked.empty());
}

TEST(ExportOnceTitle, FirstLetterUpperTheRestLower) {
  UErrorCode status = U_ZERO_ERROR;
  // The title takes its case rules from the default locale, and under Turkish rules "i" would not
  // become "I". The setting holds for the whole process, so tests that run later see it too.
  icu::Locale::setDefault(icu::Locale("en_US"), status);
  // "élan" needs Unicode case mapping, since its first letter takes more than one byte in UTF-8;
  // "x" leaves an empty rest to lower-case.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"EXPORT ONCE", "Export once"}, {"", ""}, {"élan", "Élan"}, {"x", "X"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(exportOnceTitle(in), out) << in;
}

}  // namespace export_wizard_tests
}  // namespace tavrine
