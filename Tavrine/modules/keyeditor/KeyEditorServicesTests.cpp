// The small services of the key editor: plural example numbers, document
// records of asset values, the character-count and glossary-term notices.
#include <gtest/gtest.h>

#include "Tavrine/modules/keyeditor/LocalizableContentCreator.h"
#include "Tavrine/modules/keyeditor/PluralsExampleGenerator.h"
#include "Tavrine/modules/keyeditor/TranslationErrorDetectorImpl.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/translations/detection/TermDetectorImpl.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/projects/testing/TestFileCacher.h"
#include "Tavrine/shared/TextUtils.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"
#include "platform/fs/SafePath.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace {

using L = SupportedBaseLanguage;
using F = PluralForm;

// Builds a translation value as the services receive it. The language is looked up from the locale
// id, so two values of one locale carry the same language and differ in id by their form.
TranslationValueViewModel value(const char* localeId, F form, const std::string& text, bool base = false) {
  TranslationValueViewModel v;
  v.localeId = localeId;
  v.language = LanguageProviderImpl::shared().languageForStoredLocaleId(localeId);
  v.pluralForm = form;
  v.phrase = AttributedText(text);
  v.isBaseValue = base;
  return v;
}

// The table mixes forms a language uses with forms it does not: English has no "few" and still
// answers 2 from the default row, which also serves Unsupported. The numbers, 1.5 included, are
// exact in binary, so comparing doubles with EXPECT_EQ is sound here.
TEST(PluralsExampleGenerator, NumbersByLanguageAndForm) {
  const struct {
    L language;
    F form;
    double number;
  } cases[] = {
      {L::English, F::one, 1},   {L::English, F::other, 2}, {L::English, F::few, 2},   {L::Polish, F::many, 5},
      {L::Polish, F::other, 1.5}, {L::Czech, F::many, 1.5}, {L::Filipino, F::one, 3}, {L::Japanese, F::one, 15},
      {L::Japanese, F::zero, 15}, {L::Arabic, F::other, 100}, {L::Unsupported, F::zero, 2}, {L::Ukranian, F::few, 2},
  };
  PluralsExampleGeneratorImpl generator;
  for (const auto& c : cases) EXPECT_EQ(generator.exampleNumber(c.language, c.form), c.number) << toRaw(c.form);
}

// The name is cut at its last dot. In ".env" that dot is the first character, which leaves an
// empty name, while "README" has no dot and stays whole.
TEST(DroppedFileHandle, NameWithoutExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"report.final.csv", "report.final"}, {"README", "README"}, {".env", ""}, {"name.", "name"}, {"", ""}};
  for (const auto& [name, expected] : cases) EXPECT_EQ((DroppedFileHandle{"", name}).nameWithoutExtension(), expected);
}

// Predictable document ids: the counter is raised before use, so the first id is "doc1". Each test
// gets a new fixture and so starts from 1 again.
struct CountingIds : EntityIdGenerator {
  int next = 0;
  std::string newDocumentId() override { return "doc" + std::to_string(++next); }
};

class ContentCreatorTest : public ::testing::Test {
 protected:
  std::shared_ptr<CountingIds> ids = std::make_shared<CountingIds>();
  LocalizableContentCreatorImpl creator{std::make_shared<UrlPathEncoderImpl>(std::make_shared<TextUtilsImpl>()),
                                        testing::makeTestFileCacher(), ids};
  ProjectViewModel assets() {
    ProjectViewModel p = ProjectViewModel::makeEmpty();
    p.id = "p1";
    p.keyType = ProjectKeyType::localizableAssets;
    return p;
  }
  // The handle's fields are the bytes, the full name and the file type, in this order.
  DroppedFileHandle file(std::string name = "logo.png") { return {"bytes", std::move(name), SupportedFileUti::png}; }
};

TEST_F(ContentCreatorTest, PathIsEncodedUpToTheFileNameAndCached) {
  auto content = creator.createContent(file("a b#.png"), "p1", "my key#1", "en");
  // The key id is percent-encoded, the space as %20 and # as %23, while the file name at the end
  // keeps both characters as they are.
  EXPECT_EQ(content.relativePath, "projects/p1/keys/my%20key%231/documents/en/doc1/a b#.png");
  EXPECT_EQ(content.fileName, "a b#.png");
  EXPECT_EQ(content.uti, SupportedFileUti::png);
  ASSERT_TRUE(content.tempFileReference.has_value());
  EXPECT_EQ(content.tempFileReference->dataContents, "bytes");
  ASSERT_TRUE(content.localUrl.has_value());
  // The local location is built from the relative path, so the document id has to show up in it
  // too.
  EXPECT_NE(content.localUrl->find("doc1"), std::string::npos);
  EXPECT_FALSE(content.previousRelativePath.has_value());
}

TEST_F(ContentCreatorTest, AFileNameFromOutsideStaysOneComponent) {
  // One name climbs out of its folder, one contains a separator and one is empty: none of them can
  // stand as a path component unchanged.
  for (const char* name : {"../../etc/passwd", "a/b.png", ""}) {
    auto content = creator.createContent(file(name), "p1", "k", "en");
    const auto last = content.relativePath.substr(content.relativePath.rfind('/') + 1);
    EXPECT_TRUE(platform::fs::isSafeComponent(last)) << content.relativePath;
    EXPECT_EQ(content.relativePath.rfind("projects/p1/keys/k/documents/en/doc", 0), 0u) << content.relativePath;
    // The eight components projects, p1, keys, k, documents, en, the document id and the name are
    // joined by seven slashes. A slash let through from the file name would make eight.
    EXPECT_EQ(std::count(content.relativePath.begin(), content.relativePath.end(), '/'), 7) << content.relativePath;
  }
}

TEST_F(ContentCreatorTest, DroppedFileRemembersThePathItReplaces) {
  auto current = value("en", F::one, "");
  LocalizableContentViewModel stored;
  stored.relativePath = "projects/p1/keys/k/documents/en/old/logo.png";
  current.localizableContent = stored;

  auto replaced = creator.createContentForDroppedFile(file(), assets(), "k", "en", current);
  ASSERT_TRUE(replaced.has_value());
  // The stored document has a path and no predecessor of its own, so its path is the one to
  // remember.
  EXPECT_EQ(replaced->previousRelativePath, stored.relativePath);

  // A document that is itself an unsaved replacement already carries what to delete.
  stored.previousRelativePath = "projects/p1/keys/k/documents/en/older/logo.png";
  current.localizableContent = stored;
  EXPECT_FALSE(creator.createContentForDroppedFile(file(), assets(), "k", "en", current)->previousRelativePath);

  // The remaining checks take the two halves of the guard one at a time: a file in a text project,
  // then an asset project without a file.
  auto text = assets();
  text.keyType = ProjectKeyType::editableText;
  EXPECT_FALSE(creator.createContentForDroppedFile(file(), text, "k", "en", current).has_value());
  EXPECT_FALSE(creator.createContentForDroppedFile(std::nullopt, assets(), "k", "en", current).has_value());
}

// Builds a glossary term from pairs of locale id and text. The language comes from the same
// provider as in value(), because the detector matches a translation to a value by language.
TermViewModel term(const char* id, const char* name, bool translatable,
                   std::vector<std::pair<const char*, const char*>> translations = {}) {
  TermViewModel t;
  t.id = id;
  t.name = name;
  t.translatable = translatable;
  for (const auto& [locale, text] : translations) {
    TermTranslationViewModel tr;
    tr.localeId = locale;
    tr.language = LanguageProviderImpl::shared().languageForStoredLocaleId(locale);
    tr.translation = text;
    t.translations.push_back(tr);
  }
  return t;
}

class ErrorDetectorTest : public ::testing::Test {
 protected:
  TranslationErrorDetectorImpl detector{std::make_shared<TermDetectorImpl>()};
};

TEST_F(ErrorDetectorTest, CharacterCountAgainstTheLimit) {
  // A limit of 0 means no limit, so there is no text even for 50 characters with showWithinLimit
  // set.
  EXPECT_FALSE(detector.characterCountText(value("fr", F::one, std::string(50, 'a')), true, 0));
  // Ten characters of ten are still within the limit, and without showWithinLimit that yields
  // nothing.
  EXPECT_FALSE(detector.characterCountText(value("fr", F::one, "0123456789"), false, 10));
  auto within = detector.characterCountText(value("fr", F::one, "0123456789"), true, 10);
  ASSERT_TRUE(within);
  EXPECT_EQ(within->runs.size(), 1u);  // the font only

  auto over = detector.characterCountText(value("fr", F::one, "01234567890"), false, 10);
  ASSERT_TRUE(over);
  ASSERT_EQ(over->runs.size(), 2u);
  EXPECT_EQ(over->runs[1].value, "color_error");
  // A run's start and length are offsets into the string, so cutting them out must give exactly
  // the count, 11, and not the limit of 10.
  EXPECT_EQ(over->string.substr(over->runs[1].start, over->runs[1].length), "11");

  // A family emoji of seven code points is one character.
  auto emoji = detector.characterCountText(value("fr", F::one, "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"), true, 5);
  ASSERT_TRUE(emoji);
  // rfind with position 0 asks whether the text begins with "1", which works because the count
  // stands before the limit.
  EXPECT_EQ(emoji->string.rfind("1", 0), 0u) << emoji->string;
}

TEST_F(ErrorDetectorTest, MissingTermLines) {
  // One term for each kind of line: Cloud has a German translation, Sync may be translated but has
  // no translation, and Tavrine has to stay as it is.
  const std::vector<TermViewModel> terms = {term("t1", "Cloud", true, {{"de", "Wolke"}}), term("t2", "Sync", true),
                                            term("t3", "Tavrine", false)};
  const auto reference = value("en", F::one, "Cloud Sync by Tavrine", true);

  EXPECT_FALSE(detector.glossaryTermText(reference, reference, terms)) << "never against itself";
  // The reference text contains none of the terms, so the value has nothing to miss.
  EXPECT_FALSE(detector.glossaryTermText(value("fr", F::one, "x"), value("en", F::one, "nothing", true), terms));

  auto french = detector.glossaryTermText(value("fr", F::one, "Nuage"), reference, terms);
  ASSERT_TRUE(french);
  const std::string& text = french->string;
  // "Nuage" satisfies none of the three terms, as Cloud has no French translation on record. Two
  // line breaks for three lines also show that none trails at the end.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;  // three lines
  EXPECT_NE(text.find("Sync"), std::string::npos);

  // Wolke translates Cloud and Tavrine stands as it is; Sync has no German translation.
  auto german = detector.glossaryTermText(value("de", F::one, "Wolke by Tavrine"), reference, terms);
  ASSERT_TRUE(german);
  // Comparing the whole text, and not just a part, proves that Cloud and Tavrine add no line.
  EXPECT_EQ(german->string, platform::strings::localizedFormat("corresponding_term_is_empty",
                                                               {"Sync", value("de", F::one, "").language->localizedName}));

  // A base value in another plural form is compared with the singular one. It lacks only Cloud,
  // and gets the plural wording although Cloud is translatable.
  auto plural = detector.glossaryTermText(value("en", F::other, "Sync by Tavrine", true), reference, terms);
  ASSERT_TRUE(plural);
  EXPECT_EQ(plural->string, platform::strings::localizedFormat("plural_variant_does_not_include_term", {"Cloud"}));
}

}  // namespace
}  // namespace tavrine
