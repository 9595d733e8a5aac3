/*
 * Checks how a key is rebuilt from the form: which values and attributes survive, which base value
 * gives the base phrase, and where creator and dates come from. The tests fill a form in memory,
 * change the fields they are about, and call buildKey with fixed timestamps or basePhraseText
 * directly, so nothing depends on the clock.
 */
#include <gtest/gtest.h>

#include "Tavrine/translations/keytext/KeyFormFields.h"
#include "Tavrine/projects/LanguageProvider.h"

namespace tavrine {
namespace key_form_tests {

using platform::docdb::Timestamp;

// The status stays at its default, so a blank text made here counts as empty until a test sets a
// status on it.
TranslationValueViewModel value(const std::string& locale, SupportedBaseLanguage base, PluralForm form,
                                const std::string& text) {
  TranslationValueViewModel v;
  v.language = LanguageProviderImpl::makeKnownLanguage(locale, base);
  v.localeId = locale;
  v.pluralForm = form;
  v.phrase = AttributedText(text);
  return v;
}

// "other" stands before "one" on purpose for the checks: taking simply the first base value would
// give "Hellos". The creator "author" differs from the signed-in "me", so a test can tell which of
// them was used.
KeyFormFields loadedForm() {
  KeyFormFields form;
  form.mode = TransactionMode::update;
  form.signedInUserId = "me";
  form.projectSettings.id = "p1";
  form.projectSettings.requiredAttributes = {"owner"};
  form.formTranslationKeyId = "greeting";
  form.formTranslationKeyName.keyId = "greeting";
  form.formTranslationCreatedBy = "author";
  form.formTranslationCreationDate = Timestamp{100, 0};
  form.formIsPlural = true;
  form.formBaseTranslations = {value("en", SupportedBaseLanguage::English, PluralForm::other, "Hellos"),
                               value("en", SupportedBaseLanguage::English, PluralForm::one, "Hello")};
  return form;
}

TEST(KeyFormTest, RebuildsTheKeyFromTheForm) {
  auto form = loadedForm();
  auto blankWithStatus = value("de", SupportedBaseLanguage::German, PluralForm::one, "");
  // A status alone is enough to keep a value whose text is blank; the French one has neither.
  blankWithStatus.translationStatus = StatusViewModel{};
  form.formAddtnlTranslations = {value("fr", SupportedBaseLanguage::French, PluralForm::one, ""), blankWithStatus};
  // Names and values keep their outer spaces. The required "owner" with a blank value and the row
  // with a blank name are left out, while the optional row with an empty value stays.
  form.formCustomAttributes = {{"1", " spaced key ", " spaced value ", {}, false, false},
                               {"2", "owner", "  ", {}, true, false},
                               {"3", "optional", "", {}, false, false},
                               {"4", "  ", "orphan", {}, false, false}};
  const Timestamp now{500, 0};
  const auto key = buildKey(form, false, now);

  EXPECT_EQ(key.basePhrase, AttributedText("Hello"));  // the leading form "one", not the first value
  EXPECT_EQ(key.translationValues.size(), 3u);         // the empty French value is dropped, German kept
  EXPECT_TRUE(key.translationValues.count("de|~|one"));
  EXPECT_FALSE(key.translationValues.count("fr|~|one"));
  const std::map<std::string, std::string> attributes{{" spaced key ", " spaced value "}, {"optional", ""}};
  EXPECT_EQ(key.customAttributes(), attributes);
  // Update mode keeps the creator and creation date held by the form; the signed-in user and `now`
  // go only into the modified fields.
  EXPECT_EQ(key.createdBy, "author");
  EXPECT_EQ(key.creationDate, (Timestamp{100, 0}));
  EXPECT_EQ(key.modifiedDate, now);
  EXPECT_EQ(key.modifiedBy, "me");
  EXPECT_EQ(key.projectId, "p1");
  EXPECT_TRUE(key.isPlural);
  EXPECT_FALSE(key.isDeleted);
  EXPECT_TRUE(buildKey(form, true, now).isDeleted);
}

// The form still holds "author" and second 100, which create mode must ignore. The second call
// shows that no date is remembered from the first.
TEST(KeyFormTest, CreateModeTakesCreatorAndDateAnewOnEachCall) {
  auto form = loadedForm();
  form.mode = TransactionMode::create;
  const auto first = buildKey(form, false, Timestamp{1, 0});
  const auto second = buildKey(form, false, Timestamp{2, 0});
  EXPECT_EQ(first.createdBy, "me");
  EXPECT_EQ(first.creationDate, (Timestamp{1, 0}));
  EXPECT_EQ(second.creationDate, (Timestamp{2, 0}));
}

TEST(KeyFormTest, BasePhraseNeedsAValueInTheLeadingForm) {
  KeyFormFields form;
  // English uses "one", so a lone "other" value gives "" instead of serving as a fallback.
  form.formBaseTranslations = {value("en", SupportedBaseLanguage::English, PluralForm::other, "Hellos")};
  EXPECT_EQ(basePhraseText(form), "");
  form.formBaseTranslations = {value("ja", SupportedBaseLanguage::Japanese, PluralForm::other, "こんにちは")};
  EXPECT_EQ(basePhraseText(form), "こんにちは");  // Japanese has no "one"
}

}  // namespace key_form_tests
}  // namespace tavrine
