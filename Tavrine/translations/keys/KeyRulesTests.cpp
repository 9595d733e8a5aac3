/*
 * Tests the attribute rows, the verdicts on key names, the key-name field and the records of what
 * cannot be translated. Each test builds its own plain objects, with no fixture or database, so
 * none depends on another. The cases sit mostly at limits and where two rules meet.
 */
#include <gtest/gtest.h>

#include "Tavrine/translations/keys/KeyRules.h"
#include "Tavrine/translations/keys/TranslationKeyIdViewModel.h"
#include "Tavrine/translations/keys/UntranslatableKey.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/shared/TextUtils.h"

namespace tavrine {
namespace key_rules_tests {

TEST(KeyRulesTest, RequiredAttributesRows) {
  CustomAttributeConverterImpl converter(std::make_shared<TextUtilsImpl>());
  ProjectViewModel project;
  // "owner" and "platform" are already stored, so "Owner" alone is added: four stored attributes
  // and one new row make five.
  project.requiredAttributes = {"owner", "platform", "Owner"};
  auto rows = converter.addMissingRequiredAttributes({{"platform", "ios"}, {"owner", "me"}, {"Beta", "b"}, {"alpha", "a"}},
                                                     UserInteractionStatus::interactionEnabled, project);
  std::vector<std::string> names;
  for (const auto& r : rows) names.push_back(r.key);
  ASSERT_EQ(names.size(), 5u);
  // In byte order "Beta" would come first; ignoring case puts "alpha" ahead.
  EXPECT_EQ(names[0], "alpha");
  EXPECT_EQ(names[1], "Beta");
  EXPECT_EQ(rows.back().key, "platform");
  EXPECT_TRUE(rows.back().isRequired);
  EXPECT_FALSE(rows[0].isRequired);
  // Found by exact name, and checked against end() before it is used. Its empty value shows that
  // nothing was taken over from "owner".
  auto owner = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.key == "Owner"; });
  ASSERT_NE(owner, rows.end());
  EXPECT_EQ(owner->value, "");
  EXPECT_EQ(rows[0].id.size(), 20u);
  // The same attribute gets another id on each call, so row ids cannot match up rows of two calls.
  EXPECT_NE(rows[0].id, converter.addMissingRequiredAttributes({{"alpha", "a"}}, {}, {})[0].id);

  // The two blank names drop out. " size " stays with its spaces and is not merged with "size".
  std::vector<CustomAttributesViewModel> edited{{"1", " ", "", {}, false, false}, {"2", "size", "", {}, false, false},
                                                {"3", "", "", {}, false, false}, {"4", " size ", "", {}, false, false}};
  EXPECT_EQ(converter.nonBlankAttributeKeys(edited), (std::vector<std::string>{"size", " size "}));
  EXPECT_EQ(converter.mergeAttributeValues("red", "blue"), "red | blue");
  EXPECT_EQ(converter.mergeAttributeValues("red", " "), "red");
  EXPECT_EQ(converter.mergeAttributeValues("", "blue"), "blue");
  EXPECT_EQ(converter.mergeAttributeValues(" ", "\n"), "");
}

TEST(KeyRulesTest, KeyNameVerdicts) {
  TranslationKeyVerifierImpl verifier;
  using V = KeyNameVerdict;
  // It takes 18 bytes and 5 code points, so a limit counted in either would refuse the 256 repeats
  // that must pass below.
  std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // one grapheme
  // At 300 characters with a slash at the end, this name breaks two rules; the length is checked
  // first, so the verdict is tooLong.
  std::string longSlash(299, 'a');
  longSlash += "/";
  const std::vector<std::pair<std::string, V>> cases{
      {"", V::blank},           {"   ", V::blank},          {std::string(257, 'a'), V::tooLong},
      {std::string(256, 'a'), V::valid}, {"a/b", V::containsSlash}, {".", V::onlyDots},
      {"..", V::onlyDots},      {"....", V::onlyDots},      {".a.", V::valid},
      {"__x__", V::reservedName}, {"____", V::reservedName}, {"___", V::valid},
      {"__x", V::valid},        {"x__", V::valid},          {longSlash, V::tooLong},
      {" key ", V::valid},
  };
  for (const auto& [name, verdict] : cases) EXPECT_EQ(verifier.verifyKeyName(name), verdict) << name;
  std::string emoji;
  for (int i = 0; i < 256; ++i) emoji += family;
  EXPECT_EQ(verifier.verifyKeyName(emoji), V::valid);
  EXPECT_EQ(verifier.verifyKeyName(emoji + family), V::tooLong);
}

TEST(KeyNameFieldTest, TitlesByKeyType) {
  TranslationKeyIdViewModel assets("logo", true, ProjectKeyType::localizableAssets);
  EXPECT_EQ(assets.keyTitle, "Asset name / Key");
  TranslationKeyIdViewModel text("", false, ProjectKeyType::editableText);
  EXPECT_EQ(text.keyTitle, "Key");
  EXPECT_TRUE(text.isEmpty());
  TranslationKeyIdViewModel changeable("", true, ProjectKeyType::editableText);
  // The two differ in the flag alone, and equality has to notice it.
  EXPECT_NE(text, changeable);
  // Equal objects must hash alike. Nothing is asserted about the hashes of unequal ones, which may
  // collide.
  EXPECT_EQ(std::hash<TranslationKeyIdViewModel>{}(text),
            std::hash<TranslationKeyIdViewModel>{}(TranslationKeyIdViewModel("", false, ProjectKeyType::editableText)));
}

TEST(UntranslatableTest, EqualityAndReasons) {
  auto value = TranslationValueViewModel::blank();
  value.localeId = "fr";
  UntranslatableTranslation a{"k1", value.id(), value, CannotTranslateReason::includedInAnotherTask};
  auto b = a;
  b.keyId = "k2";
  // Changing keyId leaves the id as it was, so an id alone cannot tell the entries of two keys
  // apart; equality can.
  EXPECT_EQ(a.id, b.id);
  EXPECT_NE(a, b);
  UntranslatableKey k{"k", TranslationKeyViewModel{}, CannotTranslateReason::emptyBasePhrase};
  auto other = k;
  other.reason = CannotTranslateReason::notTranslatableBasedOnFeatures;
  EXPECT_NE(k, other);
  EXPECT_EQ(localizedReason(CannotTranslateReason::emptyBasePhrase), "Empty base value");
  // A raw number that belongs to no reason gives an empty result instead of an invented reason.
  EXPECT_FALSE(fromRaw<CannotTranslateReason>(std::int64_t{5}));
}

}  // namespace key_rules_tests
}  // namespace tavrine
