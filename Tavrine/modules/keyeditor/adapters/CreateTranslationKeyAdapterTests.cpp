// The create-key form: name rules, content and attribute checks, the database
// check on save, and copies of a key with its screenshots and documents.
#include <gtest/gtest.h>

#include "Tavrine/modules/keyeditor/adapters/CreateTranslationKeyAdapter.h"
#include "Tavrine/modules/keyeditor/adapters/KeyEditorTestSupport.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "platform/strings/Strings.h"

namespace tavrine::keyeditor_test {
namespace {

using CS = CreateKeySection;

struct Sources : KeyCopySources {
  std::map<std::string, TranslationKeyDbModel> stored;
  std::vector<ScreenshotViewModel> shots;
  std::vector<std::string> downloads;
  rx::Single<std::optional<TranslationKeyDbModel>> existingKey(const std::string&, const std::string& keyId) override {
    auto it = stored.find(keyId);
    // An unknown id is a successful answer holding nullopt, not an error, so saving a new name can
    // go on.
    return rx::Single<std::optional<TranslationKeyDbModel>>::just(
        it == stored.end() ? std::nullopt : std::optional<TranslationKeyDbModel>(it->second));
  }
  rx::Single<std::vector<ScreenshotViewModel>> screenshots(const std::string&, const std::string&) override {
    return rx::Single<std::vector<ScreenshotViewModel>>::just(shots);
  }
  rx::Single<std::string> download(const std::string& path) override {
    downloads.push_back(path);
    // An empty path fails as a download would, which lets a missing path surface as an error
    // instead of as fake bytes.
    if (path.empty()) return rx::Single<std::string>::error(std::make_exception_ptr(TavrineError::errorWhileDownloadingData()));
    return rx::Single<std::string>::just("bytes of " + path);
  }
};

// Builds the form over the fixture's services and records what it emits: created holds the
// payloads of successful saves, errors the alerts of refused ones. A test calls make, then open,
// then edits.
struct CreateKeyTest : KeyEditorFixture {
  std::shared_ptr<Sources> sources = std::make_shared<Sources>();
  std::shared_ptr<CreateTranslationKeyAdapter> form;
  std::vector<EntityPayload> created;
  std::vector<std::exception_ptr> errors;

  void make(ProjectKeyType type = ProjectKeyType::editableText, std::vector<std::string> required = {}) {
    auto p = project(type);
    p.requiredAttributes = std::move(required);
    // The project is selected before the form is built, so the form never sees a settings provider
    // without one.
    settings->selected.accept(p);
    auto s = services();
    CreateKeyServices c;
    c.copySources = sources;
    c.translationValueHighlighter = s.translationValueHighlighter;
    c.mergeEmptyTranslations = s.mergeEmptyTranslations;
    c.recordStreams = streams;
    c.translationKeyVerifier = std::make_shared<TranslationKeyVerifierImpl>();
    c.customAttributeConverter = s.customAttributeConverter;
    c.localizableContentCreator = s.localizableContentCreator;
    c.fileCacher = s.fileCacher;
    c.urlPathEncoder = std::make_shared<UrlPathEncoderImpl>(std::make_shared<TextUtilsImpl>());
    c.textUtils = std::make_shared<TextUtilsImpl>();
    form = std::make_shared<CreateTranslationKeyAdapter>(generic, network, resolver, settings, ids, c);
    // Set explicitly because the save row depends on it: ContentAndRequiredAttributesDecideSaving
    // turns it on and expects that section to be empty.
    form->runningInMac = false;
    form->entityModificationSubject.asObservable().subscribe([this](const EntityPayload& p) { created.push_back(p); });
    form->errorAlert.asObservable().subscribe([this](const std::exception_ptr& e) { errors.push_back(e); });
  }
  // The listed set holds the names the form already knows. It is separate from sources->stored, so
  // a test can have a name that passes the form and is still refused on save.
  void open(const std::optional<TranslationKeyViewModel>& copy = std::nullopt, std::set<std::string> listed = {"greeting"},
            ProjectKeyType type = ProjectKeyType::editableText) {
    form->prepareForm(copy, std::move(listed), type);
    form->bindForm();
    run();
  }
  void name(const std::string& text) {
    form->didChangeName(text, TextFieldPurpose::name);
    run();
  }
  void phrase(const std::string& text) {
    // The edit is addressed to the form's current base value, so it lands on the right value after
    // a copy too.
    const auto v = form->fields().formBaseValue;
    form->didChangeTranslation("", v, {}, text, false);
    run();
  }
  bool valid() { return form->validFormRelay().value().isFormValid; }
  // Throws when nothing was created and dereferences the typed payload unchecked, so callers first
  // assert that created has one entry.
  TranslationKeyViewModel createdKey() { return *created.at(0).first<TranslationKeyViewModel>(); }
};

TEST_F(CreateKeyTest, NameRules) {
  make();
  open();
  // A phrase is set first, so that only the name can make the form invalid in the cases below.
  phrase("Hello");
  // The length limit is pinned from both sides, 256 characters passing and 257 failing.
  // Underscores fail only when they surround other text: "__abc__" is refused while "___" and
  // "__abc" pass. "Greeting" beside the listed "greeting" shows that the comparison is
  // case-sensitive.
  const struct {
    std::string name;
    bool valid;
    bool duplicate;
  } cases[] = {
      {std::string(256, 'a'), true, false}, {std::string(257, 'a'), false, false}, {"a/b", false, false},
      {"...", false, false},                 {"__abc__", false, false},           {"___", true, false},
      {"__abc", true, false},                {"greeting", false, true},           {"Greeting", true, false},
      {"   ", false, false},
  };
  for (const auto& c : cases) {
    name(c.name);
    EXPECT_EQ(valid(), c.valid) << c.name;
    // Checked in both directions: a name refused for another reason, such as "a/b", must not show
    // the duplicate message.
    EXPECT_EQ(form->fields().formKeyCreationError == platform::strings::localized("provided_key_exists"), c.duplicate)
        << c.name;
  }
  name("fresh");
  EXPECT_TRUE(form->fields().formKeyCreationError.empty()) << "cleared by a valid unknown name";
}

TEST_F(CreateKeyTest, ContentAndRequiredAttributesDecideSaving) {
  make(ProjectKeyType::editableText, {"context"});
  open();
  name("new_key");
  phrase("   ");
  EXPECT_FALSE(valid()) << "a blank phrase";
  phrase("Hello");
  EXPECT_FALSE(valid()) << "the required attribute is empty";
  // This is a copy of the row, so a new value reaches the form only through
  // didChangeCustomAttribute. No run() follows those calls, so validity must be up to date when
  // they return.
  auto row = form->fields().formRequiredAttributes.at(0);
  // Spaces alone count as empty for a required attribute, just as they do for a phrase.
  row.value = "  ";
  form->didChangeCustomAttribute(row);
  EXPECT_FALSE(valid());
  row.value = "menu";
  form->didChangeCustomAttribute(row);
  EXPECT_TRUE(valid());
  ASSERT_EQ(form->items(CS::saveTranslationKey).size(), 1u);
  EXPECT_TRUE(form->items(CS::saveTranslationKey)[0].as<EntitySaveViewModel>()->isSaveEnabled);
  form->runningInMac = true;
  EXPECT_TRUE(form->items(CS::saveTranslationKey).empty());
}

// No phrase is entered here: for this project type the document of the base language is what makes
// the content complete.
TEST_F(CreateKeyTest, AnAssetKeyNeedsItsDocument) {
  make(ProjectKeyType::localizableAssets);
  open(std::nullopt, {}, ProjectKeyType::localizableAssets);
  name("logo");
  EXPECT_FALSE(valid());
  form->didReceiveFile(DroppedFileHandle{"png bytes", "logo.png", SupportedFileUti::png}, "en", false);
  run();
  EXPECT_TRUE(valid());
  form->didRequestToRemoveFile("fr", DroppedFileHandle{"png bytes", "logo.png", SupportedFileUti::png}, std::nullopt);
  run();
  EXPECT_TRUE(valid()) << "another language's removal keeps the base document";
  form->didRequestToRemoveFile("en", DroppedFileHandle{"png bytes", "logo.png", SupportedFileUti::png}, std::nullopt);
  run();
  EXPECT_FALSE(valid());
}

// Neither "old" nor "taken" is in the listed set, so the form accepts both names and the refusal
// can only come from the lookup made while saving.
TEST_F(CreateKeyTest, SaveChecksTheDatabase) {
  make();
  open();
  phrase("Hello");
  TranslationKeyDbModel gone;
  gone.id = "old";
  // The deleted flag alone separates the two refusals: a deleted key gives the recreate error, a
  // live one the duplicate error.
  gone.isDeleted = true;
  sources->stored["old"] = gone;
  TranslationKeyDbModel other;
  other.id = "taken";
  sources->stored["taken"] = other;
  const std::pair<const char*, TavrineError::Case> refused[] = {
      {"old", TavrineError::Case::cannotRecreateDeletedTranslationKey},
      {"taken", TavrineError::Case::cannotCreateDuplicateTranslationKey}};
  for (const auto& [id, expected] : refused) {
    // Emptied for each name, so that the count of one below belongs to this save alone.
    errors.clear();
    name(id);
    form->didRequestToCreateOrUpdate();
    run();
    ASSERT_EQ(errors.size(), 1u) << id;
    EXPECT_EQ(castToTavrineError(errors[0])->errorCase(), expected) << id;
  }
  EXPECT_TRUE(created.empty());

  // The same form is used again, which shows that a refused save does not block a later good one.
  name("new_key");
  form->didRequestToCreateOrUpdate();
  run();
  ASSERT_EQ(created.size(), 1u);
  const auto key = createdKey();
  EXPECT_EQ(key.id, "new_key");
  ASSERT_EQ(key.translationValues.size(), 1u) << "a new key has only its base value";
  EXPECT_EQ(key.translationValues.begin()->second.phrase.string, "Hello");
  EXPECT_EQ(key.secondaryId.size(), 20u);
  EXPECT_GE(key.bucket, 0);
  EXPECT_LE(key.bucket, 23);
  EXPECT_EQ(key.createdBy, "u1");
}

// The source ends with four values: en one, en other, de one and fr one. The en values are the
// base ones, and only fr carries a document.
TEST_F(CreateKeyTest, ACopyTakesEveryValueScreenshotAndDocument) {
  make();
  auto source = greetingKey();
  source.isPlural = true;
  for (auto v : {value("en", F::one, "Hello", true), value("en", F::other, "Hellos", true)})
    source.translationValues[v.id()] = v;
  auto fr = source.translationValues.at("fr|~|one");
  LocalizableContentViewModel doc;
  doc.relativePath = "projects/p1/keys/greeting/documents/fr/d/menu.pdf";
  doc.fileName = "menu.pdf";
  doc.uti = SupportedFileUti::pdf;
  fr.localizableContent = doc;
  // fr was taken out as a copy, so it has to be put back for the source to carry the document.
  source.translationValues["fr|~|one"] = fr;
  ScreenshotViewModel shot;
  shot.id = "shot";
  shot.projectId = "p1";
  shot.keyId = "greeting";
  shot.relativePath = "projects/p1/screenshots/shot.png";
  sources->shots = {shot};

  open(source);
  EXPECT_EQ(form->fields().formTranslationKeyName.keyId,
            platform::strings::localizedFormat("copy_of_another_item", {"greeting"}));
  EXPECT_EQ(form->fields().formBaseValue.phrase.string, "Hello");
  name("greeting_copy");
  // One edit of the base phrase is expected in both plural forms of en, replacing "Hello" and
  // "Hellos", while de keeps its "Hallo".
  phrase("Hi");
  form->didRequestToCreateOrUpdate();
  run();
  ASSERT_EQ(created.size(), 1u);
  const auto key = createdKey();
  EXPECT_EQ(key.translationValues.size(), 4u);
  EXPECT_EQ(key.translationValues.at("en|~|one").phrase.string, "Hi");
  EXPECT_EQ(key.translationValues.at("en|~|other").phrase.string, "Hi");
  EXPECT_EQ(key.translationValues.at("de|~|one").phrase.string, "Hallo");
  const auto& copiedDoc = *key.translationValues.at("fr|~|one").localizableContent;
  // The path must name the new key, otherwise the copy would share the document stored under the
  // source key.
  EXPECT_NE(copiedDoc.relativePath.find("/keys/greeting_copy/documents/fr/"), std::string::npos) << copiedDoc.relativePath;
  ASSERT_EQ(key.screenshots().size(), 1u);
  // The source screenshot says "greeting"; the copy has to belong to the key being created.
  EXPECT_EQ(key.screenshots()[0].keyId, "greeting_copy");
  EXPECT_TRUE(key.hasScreenshots);
}

}  // namespace
}  // namespace tavrine::keyeditor_test
