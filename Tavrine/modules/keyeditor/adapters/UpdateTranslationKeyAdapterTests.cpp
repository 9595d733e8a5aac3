// The update-key adapter headless: loading a key, every kind of edit reported
// once, key switches, sections per page, snapshots and the index-path map,
// value states, typing hooks, machine translation and what rows are drawn with.
#include <gtest/gtest.h>

#include "Tavrine/modules/keyeditor/adapters/KeyEditorTestSupport.h"
#include "Tavrine/key/metadata/TagViewModel.h"
#include "Tavrine/milestones/MilestoneViewModel.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "platform/strings/Strings.h"

namespace tavrine::keyeditor_test {
namespace {

using S = UpdateTranslationSection;
using platform::ui::AnyHashable;
using platform::ui::IndexPath;

// Records what one adapter emits, so that a test can make edits, call run() and then look at the
// vectors. A test calls open() before it edits, since that attaches the data source, the bindings
// and the key. Neither open() nor SetUp() empties the vectors: a test that opens a second key or
// starts a second adapter clears what it wants to count afresh.
struct UpdateKeyTest : KeyEditorFixture {
  std::shared_ptr<UpdateTranslationKeyAdapter> adapter;
  // Made once per test object, so it outlives an adapter that a second SetUp() replaces. The
  // adapter knows nothing of it until open() hands it over.
  std::shared_ptr<platform::ui::DiffableDataSource> source = std::make_shared<platform::ui::DiffableDataSource>();
  // Payloads in the order they were emitted; a test that expects silence checks that these stay
  // empty.
  std::vector<EntityPayload> saved, deleted;
  std::vector<InfoAlert> alerts;
  std::vector<std::exception_ptr> errors;
  std::vector<LoadingMessage> loading;
  std::vector<std::pair<IndexPath, TranslationValueViewModel>> cellUpdates;
  std::vector<DoNotWarnMeAlertPayload> warnings;

  // Subscribes before any key is opened, so a save or alert set off by loading itself would be
  // caught as well. The table test calls it again for a new adapter.
  void SetUp() override {
    KeyEditorFixture::SetUp();
    adapter = std::make_shared<UpdateTranslationKeyAdapter>(services());
    adapter->setWorkflow(ViewWorkflow::createEntity);
    adapter->entityModificationSubject.asObservable().subscribe([this](const EntityPayload& p) { saved.push_back(p); });
    adapter->didIndicateToDeleteKey.asObservable().subscribe([this](const EntityPayload& p) { deleted.push_back(p); });
    adapter->infoAlert.asObservable().subscribe([this](const InfoAlert& a) { alerts.push_back(a); });
    adapter->errorAlerts.asObservable().subscribe([this](const std::exception_ptr& e) { errors.push_back(e); });
    adapter->loadingRelay.asObservable().subscribe([this](LoadingMessage m) { loading.push_back(m); });
    adapter->updateTranslationCell.asObservable().subscribe(
        [this](const std::pair<IndexPath, TranslationValueViewModel>& u) { cellUpdates.push_back(u); });
    adapter->doNotWarnMeAlert.asObservable().subscribe([this](const DoNotWarnMeAlertPayload& w) { warnings.push_back(w); });
  }

  // Bound to the greeting key with a data source, as the screen does.
  void open(const TranslationKeyViewModel& key = greetingKey()) {
    // The source and the bindings are in place before the key is registered, and run() comes last
    // so that callers find the form filled. Calling open() again with another key loads that key
    // into the same adapter.
    adapter->setDataSource(source);
    adapter->configureBindings();
    adapter->replayableDataRegisterRelay.onNext(LastSelectedKey{key, false});
    run();
  }

  // Needs at least i + 1 saves, as at() throws otherwise, and a payload whose first entity is a
  // translation key.
  TranslationKeyViewModel savedKey(std::size_t i = 0) const { return *saved.at(i).first<TranslationKeyViewModel>(); }

  // Looks a value up by id in the base list first, then in the additional one, and returns a copy;
  // a later edit is seen only by asking again. An unknown id marks the test as failed but lets it
  // go on with an empty value.
  TranslationValueViewModel formValue(const std::string& id) const {
    const auto form = adapter->formFields();
    // The pointers refer to the lists of the local copy above, which is why the form is held in a
    // variable during the search.
    for (const auto* list : {&form.formBaseTranslations, &form.formAddtnlTranslations})
      for (const auto& v : *list)
        if (v.id() == id) return v;
    ADD_FAILURE() << "no value " << id;
    return {};
  }

  // Typing a whole text into a value row, as its cell reports it.
  void type(const std::string& id, const std::string& text) {
    // The key id passed below is fixed, so this works only while the form holds the key
    // "greeting"; keystrokes for another key are dropped.
    const auto v = formValue(id);
    const auto state = adapter->translationAndItsState(v).state;
    adapter->didBeginEditingTranslation("greeting", v, state);
    adapter->didChangeTranslation("greeting", v, state, text, false);
    run();
    // The value is fetched again because the edit before has replaced it in the form; ending the
    // edit with the old copy would hand back the old text.
    adapter->didFinishEditingTranslation("greeting", formValue(id), state);
    run();
  }
};

// No open() here: the adapter has neither a key nor a data source, and the calls must still return
// with empty results.
TEST_F(UpdateKeyTest, FreshAdapterBuildsAnEmptyKeyAndIgnoresSnapshotsWithoutDataSource) {
  // The user given here is where both user ids of the built key come from.
  adapter->setContext(project(), OrganizationViewModel{}, user("u1"));
  const auto key = adapter->buildKey(false);
  EXPECT_TRUE(key.id.empty());
  EXPECT_TRUE(key.translationValues.empty());
  EXPECT_EQ(key.createdBy, "u1");
  EXPECT_EQ(key.modifiedBy, "u1");
  // The closed statuses hold until a key is loaded; after open() the interaction status is
  // interactionEnabled.
  EXPECT_EQ(adapter->keyInteractionStatus(), UserInteractionStatus::insufficientPermissions);
  EXPECT_EQ(adapter->keyLockedStatus(), UserInteractionStatus::notAllowed);
  // With no data source there is nothing to apply to, so the index-path map must stay empty too,
  // not run ahead of a view that shows nothing.
  adapter->applySnapshot(false);
  adapter->reloadSections({S::translationKey}, false);
  EXPECT_TRUE(adapter->indexPathToDataMapper().empty());
  EXPECT_FALSE(adapter->emitChangesIfModified(false)) << "nothing loaded, nothing to report";
}

// Filling the form goes through the same fields as editing, so this guards against a load being
// mistaken for an edit.
TEST_F(UpdateKeyTest, LoadingAKeyFillsTheFormWithoutReportingIt) {
  open();
  const auto form = adapter->formFields();
  EXPECT_EQ(form.mode, TransactionMode::update);
  EXPECT_EQ(form.formTranslationKeyId, "greeting");
  EXPECT_FALSE(form.formTranslationKeyName.doesAllowNameChange);
  // English is the base language of the key and stands alone; French and German make up the two
  // additional values.
  ASSERT_EQ(form.formBaseTranslations.size(), 1u);
  EXPECT_EQ(form.formAddtnlTranslations.size(), 2u);
  EXPECT_EQ(adapter->keyInteractionStatus(), UserInteractionStatus::interactionEnabled);
  EXPECT_TRUE(adapter->validFormRelay.value());
  EXPECT_TRUE(saved.empty());
  // The page on show gives rows to only some sections, yet the empty ones stay in the snapshot.
  // Index paths use the enum value as section number, so dropping an empty section would shift the
  // ones after it.
  EXPECT_EQ(source->snapshot().numberOfSections(), 31);
  EXPECT_FALSE(adapter->emitChangesIfModified(false));
}

// A device's text and a substitution's forms are rows of their own beside
// their language's, edited like them and kept when other rows are edited.
TEST_F(UpdateKeyTest, VariantsAreRowsOfTheirLanguage) {
  // Adds three variants to the plain English, French and German values. They share language and
  // plural form with other values and differ only by their variant.
  auto key = greetingKey();
  for (auto v : {value("en", F::one, "Click", true), value("fr", F::one, "Cliquer", false),
                 value("fr", F::other, "%arg fichiers", false)}) {
    // The variant must be set before id() is called on the next line, because it is part of the
    // id: French "one" becomes "fr|~|one|~|device:mac". Without it the new value would overwrite
    // the plain "fr|~|one".
    v.variant = v.pluralForm == F::other ? "substitution:n" : "device:mac";
    key.translationValues[v.id()] = v;
  }
  open(key);
  const auto form = adapter->formFields();
  std::vector<std::string> base, additional;
  for (const auto& v : form.formBaseTranslations) base.push_back(v.id());
  for (const auto& v : form.formAddtnlTranslations) additional.push_back(v.id());
  // A variant comes after the plain value of its own language and before the next language, so the
  // order is checked along with the ids.
  EXPECT_EQ(base, (std::vector<std::string>{"en|~|one", "en|~|one|~|device:mac"}));
  EXPECT_EQ(additional, (std::vector<std::string>{"fr|~|one", "fr|~|one|~|device:mac", "fr|~|other|~|substitution:n",
                                                  "de|~|one"}));
  // The base text is the plain English value, not "Click" from its device row.
  EXPECT_EQ(adapter->basePhraseText(), "Hello");

  // Two rows are typed in one after the other, so the second save shows whether the first edit was
  // kept.
  type("fr|~|one|~|device:mac", "Cliquez");
  type("de|~|one", "Servus");
  ASSERT_FALSE(saved.empty()) << "a typed value saves the key";
  // The latest save is read, as it has to carry both edits whatever number of saves came before
  // it.
  const auto written = savedKey(saved.size() - 1);
  EXPECT_EQ(written.translationValues.at("fr|~|one|~|device:mac").phrase.string, "Cliquez");
  EXPECT_EQ(written.translationValues.at("fr|~|one|~|device:mac").variant, "device:mac");
  // The last save still holds the substitution and the English device text, which nobody typed in.
  EXPECT_EQ(written.translationValues.at("fr|~|other|~|substitution:n").phrase.string, "%arg fichiers");
  EXPECT_EQ(written.translationValues.at("en|~|one|~|device:mac").phrase.string, "Click");
  EXPECT_EQ(written.translationValues.at("de|~|one").phrase.string, "Servus");
}

// The view may still draw an earlier snapshot (the empty form's rows) while the map
// holds the key's rows: a cell is made for the row drawn at a place, never for the
// one the map holds there; the map's newer version of that same row wins.
TEST_F(UpdateKeyTest, CellsAreMadeForTheRowsTheViewDraws) {
  // French gets a device row, so row 1 of the additional values is that row in the map, where a
  // form without it would have German.
  auto key = greetingKey();
  auto mac = value("fr", F::one, "Cliquer", false);
  mac.variant = "device:mac";
  key.translationValues[mac.id()] = mac;
  PlatformViewModel ios;
  ios.id = "ios";
  key.setPlatforms({ios});
  open(key);
  // The enum value of a section doubles as its number in an index path.
  const int values = static_cast<int>(S::addtnlTranslations), platforms = static_cast<int>(S::platforms);
  // Gives id and phrase of the row a cell would be made for, parted by a blank, or "<other>" when
  // the item is no translation value. A row with an empty phrase therefore ends in a blank.
  const auto shownId = [&](IndexPath path, const AnyHashable& drawn) {
    const auto item = adapter->cellItem(path, drawn);
    const auto* row = item.as<TranslationAndItsState>();
    return row ? row->translation.id() + " " + row->translation.phrase.string : std::string("<other>");
  };
  // The empty form drew German second, where the key has the device's row.
  EXPECT_EQ(shownId({values, 1}, AnyHashable(TranslationAndItsState{value("de", F::one, "", false), UiState{}})), "de|~|one ");
  // Here the drawn row and the row in the map are the same one with the same text, so either
  // source gives this answer.
  EXPECT_EQ(shownId({values, 1}, AnyHashable(TranslationAndItsState{mac, UiState{}})), "fr|~|one|~|device:mac Cliquer");
  type("fr|~|one|~|device:mac", "Cliquez");
  // The item passed in still says "Cliquer". It names the row, while the text comes from the newer
  // version in the map.
  EXPECT_EQ(shownId({values, 1}, AnyHashable(TranslationAndItsState{mac, UiState{}})), "fr|~|one|~|device:mac Cliquez")
      << "what is typed shows when the row is drawn again";
  // The map holds a translation at this place, but a header was drawn, so the header is what the
  // cell is made for.
  EXPECT_EQ(shownId({values, 1}, AnyHashable(HeaderWithTitleViewModel{})), "<other>");

  // A record and an add row each get their own cell, whatever the form counts by now.
  EXPECT_EQ(adapter->reuseIdentifier({platforms, 0}, AnyHashable(ios)), "PlatformCell");
  // The same place gives another cell type than the line before, because the drawn item decides
  // and not the row number.
  EXPECT_EQ(adapter->reuseIdentifier({platforms, 0}, AnyHashable(AddAnotherViewModel::forEntity(EntityType::platform))),
            "MiniAddAnotherCell");
  // The form has one platform, so by counting, row 1 would be the add row. A view that still draws
  // a platform there needs a platform cell.
  EXPECT_EQ(adapter->reuseIdentifier({platforms, 1}, AnyHashable(ios)), "PlatformCell");
}

// Needs no fixture, as the rule is a static function of the value and the item in the row above.
TEST(UpdateKeyCaptions, AVariantsCaptionStandsAboveItsFirstRow) {
  auto one = value("fr", F::one, "%arg fichier", false), other = value("fr", F::other, "%arg fichiers", false);
  one.variant = other.variant = "substitution:count";
  auto device = value("fr", F::one, "Cliquer", false), german = value("de", F::one, "%arg Datei", false);
  device.variant = "device:mac";
  german.variant = one.variant;
  // Wraps a value the way the row above it is stored; the UI state plays no part in these cases.
  const auto row = [](const TranslationValueViewModel& v) { return std::optional<AnyHashable>(TranslationAndItsState{v, UiState{}}); };
  // The value is held by reference to a local that outlives the loop, while the row above is held
  // by value because it is often a temporary.
  struct Case {
    const TranslationValueViewModel& value;
    std::optional<AnyHashable> above;
    bool leads;
  };
  // A row leads unless the row above has both its language and its variant. Plural "other" below
  // "one" of the same French substitution does not lead; German below that French row does, and so
  // does a device row below the plain French text.
  for (const Case& c : {Case{one, std::nullopt, true}, Case{one, AnyHashable(HeaderWithTitleViewModel{}), true},
                        Case{one, row(device), true}, Case{other, row(one), false}, Case{german, row(other), true},
                        Case{device, row(value("fr", F::one, "Toucher", false)), true}}) {
    SCOPED_TRACE(c.value.id());
    EXPECT_EQ(UpdateTranslationKeyAdapter::valueRowLeadsItsVariant(c.value, c.above), c.leads);
  }
}

// Each edit, made the way its cell or picker reports it, is reported once as the whole key.
TEST_F(UpdateKeyTest, EveryKindOfEditIsReportedOnce) {
  StatusViewModel reviewed;
  reviewed.id = "s1";
  reviewed.name = "Reviewed";
  PlatformViewModel ios;
  ios.id = "ios";
  // One entry per kind of edit: edit acts on the adapter as a cell or picker would, check looks at
  // the single key that was saved.
  const struct {
    const char* name;
    std::function<void(UpdateKeyTest&)> edit;
    std::function<void(const TranslationKeyViewModel&)> check;
  } cases[] = {
      {"value",
       [](UpdateKeyTest& t) { t.type("fr|~|one", "Salut"); },
       [](const TranslationKeyViewModel& k) {
         // A typed text is marked as made by a human and by the current user, whereas a machine
         // translation carries its bot instead.
         EXPECT_EQ(k.translationValues.at("fr|~|one").phrase.string, "Salut");
         EXPECT_EQ(k.translationValues.at("fr|~|one").providedBy, TranslationProvidedBy::human);
         EXPECT_EQ(k.translationValues.at("fr|~|one").modifiedBy, "u1");
       }},
      {"plural switch",
       [](UpdateKeyTest& t) {
         t.adapter->didChangePluralSetting(true);
         t.run();
         // Flipping the switch only changes the form; the save is asked for separately. The cases
         // that push this relay would otherwise end with nothing saved.
         t.adapter->autoSaveKeyRelay.onNext(true);
       },
       [](const TranslationKeyViewModel& k) {
         EXPECT_TRUE(k.isPlural);
         // The key had only the "one" form in English. Turning plurals on carries its text "Hello"
         // over to "other", so the base is not left blank.
         EXPECT_EQ(k.translationValues.at("en|~|other").phrase.string, "Hello");
       }},
      {"status",
       [reviewed](UpdateKeyTest& t) {
         t.adapter->didSelectStatus(t.formValue("de|~|one"), reviewed);
         t.run();
         t.adapter->autoSaveKeyRelay.onNext(true);
       },
       [](const TranslationKeyViewModel& k) {
         // Asserted first because the next line dereferences the status.
         ASSERT_TRUE(k.translationValues.at("de|~|one").translationStatus);
         EXPECT_EQ(k.translationValues.at("de|~|one").translationStatus->id, "s1");
       }},
      {"description",
       [](UpdateKeyTest& t) {
         t.adapter->didChangeDescription(TranslationDescriptionViewModel({}, UserInteractionStatus::interactionEnabled),
                                         "On the welcome screen", false);
         t.adapter->autoSaveKeyRelay.onNext(true);
       },
       [](const TranslationKeyViewModel& k) { EXPECT_EQ(k.description.string, "On the welcome screen"); }},
      {"custom attribute",
       [](UpdateKeyTest& t) {
         // Adding puts a blank row at the end of the form. The edit then works on a copy of that
         // row and hands it back, which keeps the row's identity while key and value change.
         t.adapter->didRequestToAddAnother(EntityType::customAttribute);
         auto row = t.adapter->formFields().formCustomAttributes.back();
         row.key = " context ";
         row.value = "menu";
         t.adapter->didChangeCustomAttribute(row);
         // The blanks around " context " are still there in the saved key: the name is stored as
         // typed.
         t.adapter->autoSaveKeyRelay.onNext(true);
       },
       [](const TranslationKeyViewModel& k) { EXPECT_EQ(k.customAttributes().at(" context "), "menu"); }},
      {"linked platform (saves by itself)",
       [ios](UpdateKeyTest& t) {
         // Shaped like the answer of an entity picker. No push of the save relay follows, because
         // linking a platform triggers the save itself.
         EntityPayload payload;
         payload.data = {AnyHashable(ios)};
         payload.entityType = EntityType::platform;
         t.adapter->entitySelectionSubject.onNext(payload);
       },
       [](const TranslationKeyViewModel& k) {
         ASSERT_EQ(k.platforms().size(), 1u);
         EXPECT_EQ(k.platforms()[0].id, "ios");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new adapter for each case keeps one edit from leaking into the next. The vectors survive
    // this call, so the saves of the last case are cleared right after.
    SetUp();
    saved.clear();
    open();
    c.edit(*this);
    run();
    // Exactly one save: none would mean a lost edit, two would mean the edit was reported again.
    // It also guards the reads of saved[0] below.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].transactionMode, TransactionMode::createOrUpdate);
    EXPECT_EQ(saved[0].navigationIntent, NavigationIntent::notApplicable);
    const auto key = savedKey();
    EXPECT_EQ(key.id, "greeting");
    EXPECT_EQ(key.createdBy, "creator") << "the creator survives every rebuild";
    c.check(key);
    // Reporting makes the saved key the new point of comparison; otherwise leaving the screen
    // would send the same edit once more.
    EXPECT_FALSE(adapter->emitChangesIfModified(false)) << "a second check without edits reports nothing";
  }
}

// Asks for a save after actions that leave the key as it was. Linked platforms are loaded as well,
// so a rebuild that altered the list would show up as a false edit.
TEST_F(UpdateKeyTest, EditsThatChangeNothingReportNothing) {
  auto key = greetingKey();
  PlatformViewModel a, b;
  a.id = "a";
  b.id = "b";
  key.setPlatforms({a, b});
  open(key);
  adapter->didFinishEditingTranslation("greeting", formValue("fr|~|one"), {});  // no keystroke
  run();
  // The name of a stored key is its id and does not change in the editor.
  adapter->didChangeName("renamed", TextFieldPurpose::name);
  // Asking for a save is not enough to get one: the form is compared first and found unchanged.
  adapter->autoSaveKeyRelay.onNext(true);
  run();
  EXPECT_TRUE(saved.empty());
  EXPECT_EQ(adapter->buildKey(false).id, "greeting");
}

// The direct call to emitChangesIfModified has to work without bindings, as it may be the last
// chance to report an edit.
TEST_F(UpdateKeyTest, LeavingReportsWithGoBackAndDisplayOnlyNeverReports) {
  open();
  adapter->didChangeDescription(TranslationDescriptionViewModel({}, UserInteractionStatus::interactionEnabled), "x", false);
  adapter->disposeBag = platform::rx::DisposeBag();  // the screen ends the bindings first
  // True asks for the go-back intent on the payload, and the returned true tells the caller that
  // something was sent.
  EXPECT_TRUE(adapter->emitChangesIfModified(true));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].navigationIntent, NavigationIntent::goBack);

  saved.clear();
  // From here on a real edit is pending, so the false below comes from the display-only workflow
  // and not from an unchanged form.
  adapter->setWorkflow(ViewWorkflow::displayOnlyFilteredItems);
  adapter->didChangeDescription(TranslationDescriptionViewModel({}, UserInteractionStatus::interactionEnabled), "y", false);
  EXPECT_FALSE(adapter->emitChangesIfModified(true));
  EXPECT_TRUE(saved.empty());
}

TEST_F(UpdateKeyTest, SwitchingKeysReportsThePreviousKeysEditsFirst) {
  open();
  // Left unsaved on purpose: no save relay is pushed, so only the key switch can bring this edit
  // out.
  adapter->didChangeDescription(TranslationDescriptionViewModel({}, UserInteractionStatus::interactionEnabled), "edited", false);
  auto other = greetingKey();
  other.id = "farewell";
  adapter->replayableDataRegisterRelay.onNext(LastSelectedKey{other, false});
  run();
  ASSERT_EQ(saved.size(), 1u);
  // The save carries the old key's id and text, which means it was built before the form took over
  // the new key.
  EXPECT_EQ(savedKey().id, "greeting");
  EXPECT_EQ(savedKey().description.string, "edited");
  EXPECT_EQ(adapter->formFields().formTranslationKeyId, "farewell");

  // A keystroke for the key that left the form is dropped and logged.
  const auto before = adapter->formFields().formAddtnlTranslations;
  // The value is found although the key has changed, since value ids hold no key id. Only the
  // "greeting" argument tells the adapter that the keystroke is out of date.
  adapter->didChangeTranslation("greeting", formValue("fr|~|one"), {}, "late", false);
  run();
  EXPECT_EQ(adapter->formFields().formAddtnlTranslations, before);
  // Matches the start of a log line only, so what follows the event name may vary.
  EXPECT_NE(std::find_if(logger->lines.begin(), logger->lines.end(),
                         [](const std::string& l) { return l.find("translationKeyFormGotOutOfSync") == 0; }),
            logger->lines.end());
}

TEST_F(UpdateKeyTest, ANewGlossaryTermReloadsTheFormAfterReportingEdits) {
  open();
  adapter->didChangeDescription(TranslationDescriptionViewModel({}, UserInteractionStatus::interactionEnabled), "edited", false);
  TermViewModel term;
  term.id = "t1";
  term.name = "Hello";
  // A new term list makes the form load again, which would wipe the pending description; hence the
  // save that is expected next.
  streams->termList.accept({term});
  run();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(adapter->formSavedTerms().size(), 1u);
  // The registered key is still the one passed to open(), without a description. The edit lives on
  // in the saved payload, not in the form.
  EXPECT_EQ(adapter->formFields().formDescription.string, "") << "reloaded from the registered key";
}

TEST_F(UpdateKeyTest, DeleteIsRefusedForAKeyHeldByAnOrder) {
  open();
  adapter->didRequestToDelete();
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].transactionMode, TransactionMode::delete_);
  // The payload holds the key already marked as deleted, in addition to the delete mode.
  EXPECT_TRUE(deleted[0].first<TranslationKeyViewModel>()->isDeleted);

  auto held = greetingKey();
  // The code sits on one value out of three, which is enough to hold the whole key.
  auto fr = held.translationValues.at("fr|~|one");
  fr.associatedConfirmationCode = "ORD-1";
  held.translationValues["fr|~|one"] = fr;
  deleted.clear();
  open(held);
  // The request must end in an alert alone, with no delete payload.
  adapter->didRequestToDelete();
  EXPECT_TRUE(deleted.empty());
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back().title, platform::strings::localized("key_settings_are_locked"));
}

TEST_F(UpdateKeyTest, PickerSelections) {
  open();
  FeatureViewModel f1, f2, f3;
  f1.id = "f1";
  f2.id = "f2";
  // The only feature that is not available; the last pick below holds none of this kind.
  f2.availability = FeatureAvailability::notAvailable;
  f3.id = "f3";
  adapter->didSelectEntities({AnyHashable(f1)}, EntityType::feature, std::nullopt);
  adapter->didSelectEntities({AnyHashable(f2)}, EntityType::feature, std::nullopt);
  adapter->didSelectEntities({AnyHashable(f1), AnyHashable(f3)}, EntityType::feature, std::nullopt);
  // Collected in a set so that the order of the picks does not matter.
  std::set<std::string> features;
  for (const auto& f : adapter->formFields().formFeatures) features.insert(f.id);
  EXPECT_EQ(features, (std::set<std::string>{"f1", "f3"})) << "available picks drop the unavailable ones";

  MilestoneViewModel m1, m2;
  m1.id = "m1";
  m2.id = "m2";
  // A key has one milestone at a time: m2 takes the place of m1 and is not added to it.
  adapter->didSelectEntities({AnyHashable(m1)}, EntityType::milestone, std::nullopt);
  adapter->didSelectEntities({AnyHashable(m2)}, EntityType::milestone, std::nullopt);
  ASSERT_EQ(adapter->formFields().formMilestones.size(), 1u);
  EXPECT_EQ(adapter->formFields().formMilestones[0].id, "m2");

  // Picking the status a value has clears it; a context naming no value changes nothing.
  StatusViewModel s;
  s.id = "s";
  // For a status the third argument is the id of the value it is meant for; the other picks
  // concern the whole key and pass none.
  adapter->didSelectEntities({AnyHashable(s)}, EntityType::translationStatus, AnyHashable(std::string("fr|~|one")));
  EXPECT_TRUE(formValue("fr|~|one").translationStatus);
  // The same pick a second time works as a switch and takes the status off again.
  adapter->didSelectEntities({AnyHashable(s)}, EntityType::translationStatus, AnyHashable(std::string("fr|~|one")));
  EXPECT_FALSE(formValue("fr|~|one").translationStatus);
  // Clearing a status counts as a change to the value, so the user is recorded here too.
  EXPECT_EQ(formValue("fr|~|one").modifiedBy, "u1");
  const auto before = adapter->formFields().formAddtnlTranslations;
  adapter->didSelectEntities({AnyHashable(s)}, EntityType::translationStatus, AnyHashable(std::string("xx|~|one")));
  EXPECT_EQ(adapter->formFields().formAddtnlTranslations, before);
}

TEST_F(UpdateKeyTest, RemovingLinkedEntitiesSavesOnlyForPlatformsAndTags) {
  auto key = greetingKey();
  TagViewModel tag;
  tag.id = "t";
  FeatureViewModel feature;
  feature.id = "f";
  key.setTags({tag});
  key.setFeatures({feature});
  open(key);
  // Only the form changes; the removal stays pending until something else causes a save.
  adapter->didRequestToDeleteEntity(AnyHashable(feature), EntityType::feature);
  run();
  EXPECT_TRUE(saved.empty());
  // Removing a tag saves at once, and the save takes the whole form, including the feature removed
  // before.
  adapter->didRequestToDeleteEntity(AnyHashable(tag), EntityType::tag);
  run();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(savedKey().tags().empty());
  EXPECT_TRUE(savedKey().features().empty()) << "the feature removal goes out with the next save";
}

TEST_F(UpdateKeyTest, SectionsPerPageKeyTypeAndRights) {
  open();
  // Asks the adapter anew on each call, so the counts follow the page and the rights set last.
  auto count = [&](S s) { return adapter->items(s).size(); };
  EXPECT_EQ(count(S::baseTranslations), 1u);
  EXPECT_EQ(count(S::addtnlTranslations), 2u);
  // Document rows belong to asset projects; this project holds texts.
  EXPECT_EQ(count(S::baseDocument), 0u);
  ASSERT_EQ(count(S::autoTranslate), 1u);
  // No provider was chosen, so this is the default. The failing translation test relies on it by
  // setting up only the google answer.
  EXPECT_EQ(*adapter->items(S::autoTranslate)[0].as<MachineTranslationProvider>(), MachineTranslationProvider::google);
  EXPECT_EQ(count(S::platforms), 0u) << "another page";

  adapter->didSelectPage(UpdateKeyPage::tags);
  // No platform is linked yet, so the one row is the invitation to add the first.
  ASSERT_EQ(count(S::platforms), 1u);
  const auto platformRows = adapter->items(S::platforms);
  const auto* create = platformRows[0].as<CreateNewViewModel>();
  ASSERT_TRUE(create);
  EXPECT_EQ(create->addNewEntityTitle, platform::strings::localized("add_platforms"));
  EXPECT_EQ(count(S::baseTranslations), 0u);

  adapter->didSelectPage(UpdateKeyPage::advanced);
  EXPECT_EQ(count(S::customAttributesHeader), 0u) << "no attributes yet";
  EXPECT_EQ(count(S::capitalizationOptions), 4u);
  ASSERT_EQ(count(S::plural), 1u);

  // A locked key's settings rows carry the lock; without write rights no add or delete rows.
  adapter->setInteractionStatuses(UserInteractionStatus::insufficientPermissions, UserInteractionStatus::interactionEnabled,
                                  UserInteractionStatus::interactionEnabled);
  EXPECT_EQ(count(S::customAttributeAddAnother), 0u);
  // The plural row stays visible for a locked key and shows the lock, unlike add and delete rows,
  // which vanish.
  EXPECT_EQ(adapter->items(S::plural)[0].as<PluralSettingsViewModel>()->userInteractionStatus,
            UserInteractionStatus::insufficientPermissions);
  adapter->didSelectPage(UpdateKeyPage::tags);
  EXPECT_EQ(count(S::platforms), 0u);
  // The second status passed above is the one for tags and is still enabled, so their row stays
  // while the platforms row goes.
  EXPECT_EQ(count(S::tags), 1u) << "tags follow their own right";
  adapter->didSelectPage(UpdateKeyPage::basics);
  EXPECT_EQ(count(S::deleteTranslationKey), 0u);
  EXPECT_EQ(count(S::autoTranslate), 0u);
  adapter->didSelectPage(UpdateKeyPage::screenshots);
  for (S s : ViewSectionTraits<S>::allCases()) EXPECT_EQ(count(s), 0u) << static_cast<int>(s);
}

TEST_F(UpdateKeyTest, AssetProjectsShowDocumentsAndTheirDropTargets) {
  // The project is switched before open(), so the key is loaded into the form as an asset key from
  // the start.
  settings->selected.accept(project(ProjectKeyType::localizableAssets));
  open();
  EXPECT_EQ(adapter->items(S::baseDocument).size(), 1u);
  EXPECT_EQ(adapter->items(S::addtnlDocuments).size(), 2u);
  EXPECT_TRUE(adapter->items(S::baseTranslations).empty());
  EXPECT_TRUE(adapter->items(S::autoTranslate).empty());
  EXPECT_EQ(adapter->items(S::translationsTitle)[0].as<HeaderWithTitleViewModel>()->titleText,
            platform::strings::localized("title_localized_variants"));
  // The base document can be replaced by a drop as well, so its id is in the set beside the two
  // additional ones.
  EXPECT_EQ(adapter->dropTargetIds(), (std::set<std::string>{"en|~|one", "fr|~|one", "de|~|one"}));
}

TEST_F(UpdateKeyTest, SnapshotsKeepTheIndexPathMapInStep) {
  open();
  // After a full snapshot the map holds exactly the snapshot's items.
  auto map = adapter->indexPathToDataMapper();
  const auto snapshot = source->snapshot();
  // Equal counts together with the loop below prove that the map has no stale entry and lacks
  // none.
  EXPECT_EQ(static_cast<int>(map.size()), snapshot.numberOfItems());
  for (const auto& [path, item] : map) EXPECT_EQ(snapshot.itemAt(path), item);

  adapter->reloadSections({S::translationKey}, false);
  // The reloaded section keeps its place at the front; taking it out and appending it would break
  // the link between section number and enum value.
  EXPECT_EQ(source->snapshot().sectionIdentifiers().front(), AnyHashable(S::translationKey));
  EXPECT_EQ(source->snapshot().numberOfSections(), 31);

  // An unchanged item applies nothing; a position beyond the section changes nothing.
  const auto before = source->snapshot().itemIdentifiers();
  adapter->reloadItem(IndexPath{static_cast<int>(S::addtnlTranslations), 0}, false);
  // Row 9 lies beyond the two additional values; the call has to be ignored rather than read past
  // the end.
  adapter->reloadItem(IndexPath{static_cast<int>(S::addtnlTranslations), 9}, false);
  EXPECT_EQ(source->snapshot().itemIdentifiers(), before);

  // A shrinking section leaves its stale entries to the next snapshot.
  adapter->didSelectPage(UpdateKeyPage::advanced);
  run();
  // Three blank attributes fill rows 0 to 2.
  for (int i = 0; i < 3; ++i) adapter->didRequestToAddAnother(EntityType::customAttribute);
  run();
  const auto rows = adapter->formFields().formCustomAttributes;
  adapter->didRequestToRemoveCustomAttribute(rows[0]);
  // Rewrites the entries of the two rows that are left, 0 and 1. Nothing removes the entry for row
  // 2, so code that reads the map must allow for leftovers until the next full snapshot.
  adapter->updateIndexPathMapping(S::customAttributes);
  EXPECT_EQ(adapter->indexPathToDataMapper().count(IndexPath{static_cast<int>(S::customAttributes), 2}), 1u);
}

TEST_F(UpdateKeyTest, ValuesFindTheirStatesInTheMapOfTheFirstValuesLanguage) {
  open();
  const auto form = adapter->formFields();
  // The first value is the English base, so states are looked up among the base states, where the
  // French value is not found.
  std::vector<TranslationValueViewModel> mixed{form.formBaseTranslations[0], form.formAddtnlTranslations[0]};
  // Drops what opening the key has logged, so the count below covers this call alone.
  logger->lines.clear();
  const auto pairs = adapter->translationsAndTheirState(mixed);
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(pairs[1].state.workflow, ViewWorkflow::createLinkedEntity) << "the fallback state";
  EXPECT_TRUE(pairs[1].state.displayTagColor);
  // One value without a state gives one log line; the English one is found silently.
  EXPECT_EQ(logger->lines.size(), 1u);
  // An empty list has no first value to choose a map by and gives an empty result.
  EXPECT_TRUE(adapter->translationsAndTheirState({}).empty());
}

TEST_F(UpdateKeyTest, TypingUpdatesTheValueAndRedrawsOnlyChangedRows) {
  open();
  const auto fr = formValue("fr|~|one");
  const auto state = adapter->translationAndItsState(fr).state;
  adapter->didChangeTranslation("greeting", fr, state, "Bonjour", false);  // the same text
  run();
  // The keystroke left the text as it was, so no cell is redrawn.
  EXPECT_TRUE(cellUpdates.empty());
  adapter->didChangeTranslation("greeting", fr, state, "Bonsoir", false);
  run();
  ASSERT_EQ(cellUpdates.size(), 1u);
  // French is the first additional value, hence row 0; the base and German rows get no update.
  EXPECT_EQ(cellUpdates[0].first, (IndexPath{static_cast<int>(S::addtnlTranslations), 0}));
  EXPECT_EQ(formValue("fr|~|one").phrase.string, "Bonsoir");
}

TEST_F(UpdateKeyTest, CharacterLimitTextsAndRefresh) {
  open();
  // A text counts only if the whole of it is a number: "1a" gives 0, not 1. A minus sign is
  // accepted, and an empty text means 0.
  const std::pair<const char*, std::int64_t> texts[] = {{"", 0}, {"12", 12}, {"-5", -5}, {"1a", 0}, {"abc", 0}};
  for (const auto& [text, limit] : texts) {
    adapter->didChangeCharacterLimit(text);
    run();
    EXPECT_EQ(adapter->formFields().formCharacterLimit, limit) << text;
  }
  // A refresh for a key that is not in the form is ignored, so the limit is still the 0 left by
  // "abc".
  adapter->refreshCharacterLimit("another-key", 3);
  EXPECT_EQ(adapter->formFields().formCharacterLimit, 0);
  adapter->refreshCharacterLimit("greeting", 3);
  // With the limit at 3, the seven letters of "Bonjour" are too many, and the state of the row
  // gets the character count to show.
  const auto state = adapter->formAddtnlTranslationStates().at("fr|~|one");
  ASSERT_TRUE(state.notification && state.notification->characterCountInfo) << "Bonjour is over 3 characters";
}

TEST_F(UpdateKeyTest, CapitalisationChoiceDeselectsThePreviousRow) {
  open();
  std::vector<CellSelection> selections;
  adapter->cellSelectionSubject.asObservable().subscribe([&](const CellSelection& c) { selections.push_back(c); });
  // This option is already the chosen one, so there is no earlier row to deselect.
  adapter->chooseCapitalizationOption(CapitalizationOption::original);
  EXPECT_TRUE(selections.empty());
  adapter->chooseCapitalizationOption(CapitalizationOption::upperCase);
  ASSERT_EQ(selections.size(), 1u);
  // The path is that of the option being left, original in row 0, not of the one just chosen.
  EXPECT_EQ(selections[0].indexPath, (IndexPath{static_cast<int>(S::capitalizationOptions), 0}));
  adapter->didSelectPage(UpdateKeyPage::advanced);
  // The example is the base text "Hello" put through the chosen option.
  EXPECT_EQ(adapter->items(S::capitalizationExample)[0].as<FooterViewModel>()->callout, "HELLO");
}

// Builds an answer from the key that was sent: French is translated, German is refused, and
// English gets a text as well, which the adapter has to ignore because it is the base value.
MachineTranslationResponse answerFor(const TranslationKeyViewModel& key) {
  MachineTranslationResponse response;
  response.requestingKey = key;
  for (const auto& [id, v] : key.translationValues) {
    if (v.localeId == "fr") response.translatedValues[v] = "Salut";
    if (v.localeId == "de") response.ineligibleTranslations[v] = MachineTranslationEligibility::notSupportedByDeepl;
    if (v.localeId == "en") response.translatedValues[v] = "Overwritten";
  }
  return response;
}

TEST_F(UpdateKeyTest, MachineTranslationMarksValuesAndKeepsTypedText) {
  open();
  deepl->answer = [](const TranslationKeyViewModel& key) { return rx::Single<MachineTranslationResponse>::just(answerFor(key)); };
  // The provider is chosen before the click, since the click uses the one set at that time.
  adapter->didSelectMachineTranslationProvider(MachineTranslationProvider::deepl);
  adapter->didClickOnTranslate();
  run();
  ASSERT_EQ(saved.size(), 1u);
  const auto key = savedKey();
  EXPECT_EQ(key.translationValues.at("fr|~|one").phrase.string, "Salut");
  // The provider is noted on the value, so a bot's text can be told from a typed one.
  EXPECT_EQ(key.translationValues.at("fr|~|one").providedBy, TranslationProvidedBy::deeplBot);
  EXPECT_EQ(key.translationValues.at("en|~|one").phrase.string, "Hello") << "the base value never changes";
  EXPECT_EQ(loading, (std::vector<LoadingMessage>{LoadingMessage::autoTranslate, LoadingMessage::hideWithSuccess}));
  // The refused German value raises the warning, although the French one was translated and saved.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].doNotWarnMeAgain, DoNotWarnMeAgain::aboutDeeplNotSupportingSomeLanguages);
  // Calls the handler as the alert's button would; the choice is stored in the preferences and
  // silences the warning in the second run.
  warnings[0].doNotWarnMeAgainActionHandler(platform::ui::AlertAction{});
  EXPECT_TRUE(preferences->silenced.count(DoNotWarnMeAgain::aboutDeeplNotSupportingSomeLanguages));

  // A value typed while the request ran keeps the typed text.
  saved.clear();
  deepl->answer = [](const TranslationKeyViewModel& key) { return rx::Single<MachineTranslationResponse>::just(answerFor(key)); };
  adapter->didClickOnTranslate();
  network->start();  // the request is made from the form as it stands
  // Typed after the request has gone out and before its answer is handled. The answer brings
  // "Salut" for a French value that has changed since, so the typed text has to win.
  adapter->didChangeTranslation("greeting", formValue("fr|~|one"), {}, "Coucou", false);
  run();
  EXPECT_EQ(formValue("fr|~|one").phrase.string, "Coucou");
  EXPECT_TRUE(warnings.size() == 1u) << "silenced for DeepL";
}

TEST_F(UpdateKeyTest, FailedMachineTranslationLeavesTheFormAlone) {
  open();
  // The default provider fails here, so no provider needs to be chosen first.
  google->answer = [](const TranslationKeyViewModel&) {
    return rx::Single<MachineTranslationResponse>::error(std::make_exception_ptr(TavrineError::unexpectedError("down")));
  };
  const auto before = adapter->formFields().formAddtnlTranslations;
  adapter->didClickOnTranslate();
  run();
  EXPECT_EQ(adapter->formFields().formAddtnlTranslations, before);
  // Ends with plain hide and not hideWithSuccess: the loading sign must go away on failure without
  // claiming a result.
  EXPECT_EQ(loading.back(), LoadingMessage::hide);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_TRUE(saved.empty());
}

TEST_F(UpdateKeyTest, RowsAreDrawnWithTheAdaptersDecisions) {
  auto key = greetingKey();
  for (const char* id : {"a", "b", "c"}) {
    PlatformViewModel p;
    p.id = id;
    // Three platforms fill rows 0 to 2 and leave row 3 to the add row.
    key.mutablePlatforms().push_back(p);
  }
  OrganizationViewModel plainTags;
  plainTags.tagsHaveColors = false;
  // Set before the key is opened, so the rows are drawn without tag colours from the start.
  settings->org.accept(plainTags);
  open(key);
  adapter->didSelectPage(UpdateKeyPage::tags);
  run();
  const int platforms = static_cast<int>(S::platforms);
  // Without a drawn item the cell type follows from the place alone: a row below the number of
  // platforms is a platform, the next one is the add row.
  for (int row = 0; row < 3; ++row) EXPECT_EQ(adapter->reuseIdentifier({platforms, row}), "PlatformCell");
  EXPECT_EQ(adapter->reuseIdentifier({platforms, 3}), "MiniAddAnotherCell");
  // An empty item means that no drawn row is given, so the one the map holds at that place is
  // used.
  EXPECT_EQ(adapter->cellItem({platforms, 1}, {}).as<PlatformViewModel>()->id, "b");

  // Tags follow their own right and the organisation's colours; every other card the key's.
  adapter->setInteractionStatuses(UserInteractionStatus::interactionEnabled, UserInteractionStatus::insufficientPermissions,
                                  UserInteractionStatus::interactionEnabled);
  const struct {
    AnyHashable item;
    UserInteractionStatus status;
    bool coloured;
  } cards[] = {
      {AnyHashable(PlatformViewModel{}), UserInteractionStatus::interactionEnabled, true},
      {AnyHashable(TagViewModel{}), UserInteractionStatus::insufficientPermissions, false},
      {AnyHashable(FeatureViewModel{}), UserInteractionStatus::interactionEnabled, true},
      {AnyHashable(MilestoneViewModel{}), UserInteractionStatus::interactionEnabled, true},
  };
  for (const auto& card : cards) {
    // The cards differ in two points only, the right and the colour; the other fields of the state
    // are the same for the four types.
    EXPECT_EQ(adapter->rowState(card.item).cardState,
              (UiState{false, ViewWorkflow::createLinkedEntity, card.status, std::nullopt, card.coloured}))
        << card.item.type().name();
  }

  const auto value = adapter->rowState(adapter->cellItem({static_cast<int>(S::baseTranslations), 0}, {}));
  EXPECT_EQ(value.keyId, "greeting");
  EXPECT_FALSE(value.isPlural);
  EXPECT_EQ(value.keyStatus, UserInteractionStatus::interactionEnabled);
  adapter->switchPlural(true);
  run();
  // The plural flag belongs to the key and not to the row, so even an empty item reports it.
  EXPECT_TRUE(adapter->rowState(AnyHashable()).isPlural);
}

}  // namespace
}  // namespace tavrine::keyeditor_test
