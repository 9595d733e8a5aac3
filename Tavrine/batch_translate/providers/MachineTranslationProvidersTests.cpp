/*
 * Checks that a provider's raw value and its option id stay separate, and that display texts,
 * order and JSON form hold.
 */
#include "Tavrine/batch_translate/providers/MachineTranslationProviders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <vector>

#include "Tavrine/shared/coded/CodedJson.h"

namespace tavrine {
namespace machine_translation_providers_tests {

using P = MachineTranslationProvider;

TEST(MachineTranslationProviders, RawValuesAndIdsAreDistinct) {
  EXPECT_EQ(fromRaw<P>("google"), P::google);
  // Raw values match only in their exact lower-case spelling.
  EXPECT_FALSE(fromRaw<P>("Google"));
  EXPECT_FALSE(fromRaw<P>("DEEPL"));
  EXPECT_EQ(machineTranslationProviderFromId("0nQq52LUwRFshCKmuKSM"), P::google);
  EXPECT_EQ(machineTranslationProviderFromId("zh1AXVKHAOLXgk6iYEAf"), P::deepl);
  EXPECT_EQ(machineTranslationProviderFromId("GDCbKbbaGbDX0PQzezSO"), P::chatgpt);
  // Neither kind of name may be accepted in place of the other: the raw value is no option id, and
  // the option id below is no raw value.
  EXPECT_FALSE(machineTranslationProviderFromId("google"));
  EXPECT_FALSE(fromRaw<P>("0nQq52LUwRFshCKmuKSM"));
  EXPECT_EQ(providerId(P::deepl), "zh1AXVKHAOLXgk6iYEAf");
}

TEST(MachineTranslationProviders, DisplayTexts) {
  EXPECT_EQ(name(P::google), "Google Translate");
  EXPECT_EQ(description(P::deepl), "DeepL Translate");
  EXPECT_EQ(shortName(P::chatgpt), "ChatGPT");
  EXPECT_EQ(icon(P::chatgpt), "icon_openai_translate");
  EXPECT_EQ(icon(P::deepl), "icon_deepl_translate");
}

TEST(MachineTranslationProviders, OrderAndCoding) {
  std::vector<P> list{P::chatgpt, P::google, P::deepl};
  std::sort(list.begin(), list.end());
  // Sorting follows the provider order google, deepl, chatgpt; by alphabet chatgpt would come
  // first.
  EXPECT_EQ(list, (std::vector<P>{P::google, P::deepl, P::chatgpt}));
  EXPECT_EQ(nlohmann::json(P::deepl).dump(), "\"deepl\"");
  EXPECT_EQ(nlohmann::json("chatgpt").get<P>(), P::chatgpt);
  // An unknown name in JSON throws instead of falling back to some provider. The cast to void
  // discards the result, since only the exception matters.
  EXPECT_THROW((void)nlohmann::json("openai").get<P>(), DecodingError);
}

TEST(MachineTranslationProviders, TranslationServiceProvider) {
  EXPECT_EQ(fromRaw<TranslationServiceProvider>("gengo"), TranslationServiceProvider::gengo);
  EXPECT_FALSE(fromRaw<TranslationServiceProvider>("Gengo"));
  EXPECT_EQ(name(TranslationServiceProvider::gengo), "Gengo");
}

}  // namespace machine_translation_providers_tests
}  // namespace tavrine
