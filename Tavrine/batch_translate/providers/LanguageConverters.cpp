/*
 * Finds the provider's language by comparing the whole locale id with the special cases first and
 * falling back to the language code when none matches. The order matters, because the code alone
 * no longer tells script or region. The fallback brings the code into the letter case of the
 * provider's table and looks it up exactly, so a code the table lacks ends as nullopt.
 */
#include "Tavrine/batch_translate/providers/LanguageConverters.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace tavrine {

namespace {

// Ids are matched whole, not by prefix: "zh_Hans_US" is not listed and goes on to the fallback as
// "zh".
constexpr std::array<std::string_view, 7> kSimplifiedChinese{"zh",         "zh_Hans",    "zh_Hans_CN", "zh_Hans_HK",
                                                              "zh_Hans_MO", "zh_Hans_SG", "zh_Hans_JP"};
constexpr std::array<std::string_view, 5> kTraditionalChinese{"zh_Hant", "zh_Hant_CN", "zh_Hant_HK", "zh_Hant_MO",
                                                               "zh_Hant_TW"};

template <std::size_t N>
bool oneOf(const std::array<std::string_view, N>& ids, std::string_view id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

std::string withCase(std::string text, bool upper) {
  for (auto& c : text) {
    // std::tolower and std::toupper are undefined for negative values, which a plain char can hold
    // for bytes above 127.
    const auto u = static_cast<unsigned char>(c);
    c = static_cast<char>(upper ? std::toupper(u) : std::tolower(u));
  }
  return text;
}

std::optional<DeeplLanguage> deeplCommon(const KnownLanguage& language) {
  // DeepL's raw values are upper case: "nb" becomes "NB" and is found, while "no" becomes "NO" and
  // is not.
  return fromRaw<DeeplLanguage>(withCase(language.languageCode, true));
}

}  // namespace

std::optional<GoogleLanguage> GoogleLanguageConverterImpl::googleLanguage(const KnownLanguage& language) const {
  const std::string_view id = language.localeId;
  if (oneOf(kSimplifiedChinese, id)) return GoogleLanguage::Chinese_Simplified_China;
  if (oneOf(kTraditionalChinese, id)) return GoogleLanguage::Chinese_Traditional_Taiwan;
  if (id == "mni" || id == "mni_Mtei" || id == "mni_Mtei_IN") return GoogleLanguage::Meiteilon_Manipuri;
  // Manipuri in Bengali script has no Google language.
  if (id == "mni_Beng" || id == "mni_Beng_IN") return std::nullopt;
  return fromRaw<GoogleLanguage>(withCase(language.languageCode, false));
}

std::optional<DeeplLanguage> DeeplLanguageConverterImpl::sourceLanguage(const KnownLanguage& language) const {
  const std::string_view id = language.localeId;
  if (oneOf(kSimplifiedChinese, id)) return DeeplLanguage::Chinese_Simplified;
  // Has to return here: the fallback would turn "zh" into "ZH", the simplified language.
  if (oneOf(kTraditionalChinese, id)) return std::nullopt;
  if (id == "pt_BR" || id == "pt_PT") return DeeplLanguage::Portuguese;
  if (id == "en_GB" || id == "en_US") return DeeplLanguage::English;
  return deeplCommon(language);
}

std::optional<DeeplLanguage> DeeplLanguageConverterImpl::targetLanguage(const KnownLanguage& language) const {
  const std::string_view id = language.localeId;
  if (oneOf(kSimplifiedChinese, id)) return DeeplLanguage::Chinese_Simplified;
  if (oneOf(kTraditionalChinese, id)) return std::nullopt;
  if (id == "pt_BR") return DeeplLanguage::Portuguese_Brazilian;
  if (id == "pt_PT") return DeeplLanguage::Portuguese_Portugal;
  if (id == "en_GB") return DeeplLanguage::English_British;
  if (id == "en_US") return DeeplLanguage::English_American;
  // Regions not named above lose their region: "en_AU" becomes plain "EN".
  return deeplCommon(language);
}

}  // namespace tavrine
