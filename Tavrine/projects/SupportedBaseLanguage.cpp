/*
 * Answers questions about a language from one constant table with a row per enumerator, and finds
 * the language of a locale identifier. Lookups go through info, which indexes the table by the
 * enumerator's position. pluralForms asks ICU first and uses the table's mask only when ICU gives
 * nothing; singularForm builds on its answer. resolveBaseLanguage works from the coded names in
 * the header instead of the table. There is no mutable state here, so the calls need no order.
 */
#include "Tavrine/projects/SupportedBaseLanguage.h"

#include <algorithm>
#include <array>

#include "Tavrine/projects/PluralCategories.h"
#include "Tavrine/shared/TextCompare.h"

namespace tavrine {
namespace {

// Distinct powers of two, so a row can join its categories in one number: one, few, many and other
// make 2 + 8 + 16 + 32 = 58.
enum PluralBit : unsigned { kZero = 1, kOne = 2, kTwo = 4, kFew = 8, kMany = 16, kOther = 32 };

struct BaseLanguageInfo {
  // For a language ICU has rules for, this mask is not consulted, so changing it there has no
  // effect on pluralForms.
  unsigned plurals;
  CountryCodes country;
  int group;
  // Drives sorting, so the spelling decides the place: "Bangla" puts Bengali before Belarusian,
  // where "Bengali" would come after it.
  std::string_view englishName;
};

// Row order must equal the enumerator order in SupportedBaseLanguage, since no row stores its
// enumerator: English has the value 4 and so takes the fifth row. Adding a language means a row at
// the same position and a larger size. A size raised without a row still compiles and leaves an
// empty last entry, and a row out of place shifts the answers of its neighbours.
constexpr std::array<BaseLanguageInfo, 95> kInfo{{
    {kOther, {"_W", "_WW"}, 26, "AllLanguages"},  // AllLanguages
    {kZero|kOne|kTwo|kFew|kMany|kOther, {"SA", "SAU"}, 0, "Arabic"},  // Arabic
    {kOne|kFew|kMany|kOther, {"RU", "RUS"}, 1, "Russian"},  // Russian
    {kOne|kOther, {"ES", "ESP"}, 2, "Spanish"},  // Spanish
    {kOne|kOther, {"US", "USA"}, 3, "English"},  // English
    {kOne|kOther, {"TR", "TUR"}, 4, "Turkish"},  // Turkish
    {kOther, {"CN", "CHN"}, 5, "Chinese"},  // Chinese
    {kOther, {"CN", "CHN"}, 5, "Chinese_Traditional"},  // Chinese_Traditional
    {kOther, {"CN", "CHN"}, 5, "Chinese_Simplified"},  // Chinese_Simplified
    {kOne|kOther, {"FR", "FRA"}, 2, "French"},  // French
    {kOther, {"JP", "JPN"}, 6, "Japanese"},  // Japanese
    {kOne|kOther, {"IT", "ITA"}, 2, "Italian"},  // Italian
    {kOne|kOther, {"IN", "IND"}, 7, "Hindi"},  // Hindi
    {kOther, {"KR", "KOR"}, 8, "Korean"},  // Korean
    {kOne|kOther, {"PT", "PRT"}, 2, "Portuguese"},  // Portuguese
    {kOne|kOther, {"IN", "IND"}, 7, "Punjabi"},  // Punjabi
    {kOne|kOther, {"PK", "PAK"}, 7, "Urdu"},  // Urdu
    {kOne|kOther, {"IN", "IND"}, 7, "Marathi"},  // Marathi
    {kOne|kOther, {"IN", "IND"}, 7, "Telugu"},  // Telugu
    {kOne|kOther, {"DE", "DEU"}, 3, "German"},  // German
    {kOther, {"VN", "VNM"}, 9, "Vietnamese"},  // Vietnamese
    {kOne|kFew|kMany|kOther, {"SK", "SVK"}, 1, "Slovak"},  // Slovak
    {kOne|kFew|kMany|kOther, {"UA", "UKR"}, 1, "Ukranian"},  // Ukranian
    {kOne|kFew|kOther, {"RS", "SRB"}, 1, "Serbian"},  // Serbian
    {kOther, {"ID", "IDN"}, 10, "Indonesian"},  // Indonesian
    {kOther, {"MY", "MYS"}, 10, "Malay"},  // Malay
    {kOne|kOther, {"NL", "NLD"}, 3, "Dutch"},  // Dutch
    {kOther, {"TH", "THA"}, 11, "Thai"},  // Thai
    {kOne|kOther, {"PH", "PHL"}, 10, "Filipino"},  // Filipino
    {kOne|kOther, {"SE", "SWE"}, 3, "Swedish"},  // Swedish
    {kOne|kOther, {"BG", "BGR"}, 1, "Bulgarian"},  // Bulgarian
    {kOne|kFew|kMany|kOther, {"CZ", "CZE"}, 1, "Czech"},  // Czech
    {kOne|kOther, {"DK", "DNK"}, 3, "Danish"},  // Danish
    {kOne|kOther, {"GR", "GRC"}, 12, "Greek"},  // Greek
    {kOne|kOther, {"FI", "FIN"}, 13, "Finnish"},  // Finnish
    {kOne|kTwo|kMany|kOther, {"IL", "ISR"}, 0, "Hebrew"},  // Hebrew
    {kOne|kOther, {"HU", "HUN"}, 13, "Hungarian"},  // Hungarian
    {kOne|kOther, {"NO", "NOR"}, 3, "Norwegian"},  // Norwegian
    {kOne|kFew|kMany|kOther, {"PL", "POL"}, 1, "Polish"},  // Polish
    {kOne|kFew|kOther, {"RO", "ROU"}, 2, "Romanian"},  // Romanian
    {kOne|kOther, {"BD", "BGD"}, 7, "Bangla"},  // Bengali
    {kOther, {"CN", "CHN"}, 5, "Cantonese"},  // Cantonese
    {kOther, {"ID", "IDN"}, 10, "Javanese"},  // Javanese
    {kOne|kOther, {"IN", "IND"}, 7, "Gujarati"},  // Gujarati
    {kOne|kOther, {"IR", "IRN"}, 14, "Persian"},  // Persian
    {kOne|kOther, {"IN", "IND"}, 7, "Bhojpuri"},  // Bhojpuri
    {kOne|kOther, {"NG", "NGA"}, 15, "Hausa"},  // Hausa
    {kOne|kOther, {"IN", "IND"}, 16, "Kannada"},  // Kannada
    {kOther, {"NG", "NGA"}, 17, "Yoruba"},  // Yoruba
    {kOne|kOther, {"IN", "IND"}, 16, "Malayalam"},  // Malayalam
    {kOne|kOther, {"IN", "IND"}, 7, "Odia"},  // Odia
    {kOther, {"MM", "MMR"}, 5, "Burmese"},  // Burmese
    {kOther, {"ID", "IDN"}, 10, "Sundanese"},  // Sundanese
    {kOther, {"NG", "NGA"}, 17, "Igbo"},  // Igbo
    {kOne|kOther, {"UZ", "UZB"}, 4, "Uzbek"},  // Uzbek
    {kOne|kOther, {"IN", "IND"}, 7, "Sindhi"},  // Sindhi
    {kOne|kOther, {"PH", "PHL"}, 10, "Tagalog"},  // Tagalog
    {kOne|kOther, {"ET", "ETH"}, 0, "Amharic"},  // Amharic
    {kOne|kOther, {"AF", "AFG"}, 14, "Pashto"},  // Pashto
    {kOther, {"KH", "KHM"}, 9, "Khmer"},  // Khmer
    {kOne|kOther, {"SO", "SOM"}, 20, "Somali"},  // Somali
    {kOne|kOther, {"PH", "PHL"}, 10, "Cebuano"},  // Cebuano
    {kOne|kOther, {"NP", "NPL"}, 7, "Nepali"},  // Nepali
    {kOne|kOther, {"IN", "IND"}, 7, "Assamese"},  // Assamese
    {kOne|kOther, {"LK", "LKA"}, 7, "Sinhala"},  // Sinhala
    {kOne|kOther, {"TR", "TUR"}, 14, "Kurdish_Kurmanji"},  // Kurdish_Kurmanji
    {kOne|kOther, {"IQ", "IRQ"}, 14, "Kurdish_Sorani"},  // Kurdish_Sorani
    {kOne|kOther, {"GN", "GIN"}, 19, "Fulani"},  // Fulani
    {kOne|kOther, {"AZ", "AZE"}, 4, "Azerbaijani"},  // Azerbaijani
    {kOne|kOther, {"KZ", "KAZ"}, 4, "Kazakh"},  // Kazakh
    {kOne|kOther, {"RW", "RWA"}, 18, "Kinyarwanda"},  // Kinyarwanda
    {kOne|kOther, {"ZA", "ZAF"}, 18, "Zulu"},  // Zulu
    {kOne|kOther, {"CN", "CHN"}, 4, "Uyghur"},  // Uyghur
    {kOne|kOther, {"ZA", "ZAF"}, 3, "Afrikaans"},  // Afrikaans
    {kOne|kFew|kMany|kOther, {"BY", "BLR"}, 1, "Belarusian"},  // Belarusian
    {kOne|kFew|kOther, {"HR", "HRV"}, 1, "Croatian"},  // Croatian
    {kOne|kOther, {"EE", "EST"}, 13, "Estonian"},  // Estonian
    {kOne|kOther, {"IS", "ISL"}, 3, "Icelandic"},  // Icelandic
    {kOne|kOther, {"KG", "KGZ"}, 4, "Kyrgyz"},  // Kyrgyz
    {kOther, {"LA", "LAO"}, 11, "Lao"},  // Lao
    {kOne|kOther, {"LU", "LUX"}, 3, "Luxembourgish"},  // Luxembourgish
    {kOne|kOther, {"MK", "MKD"}, 1, "Macedonian"},  // Macedonian
    {kOne|kFew|kMany|kOther, {"MT", "MLT"}, 0, "Maltese"},  // Maltese
    {kOne|kOther, {"MN", "MNG"}, 21, "Mongolian"},  // Mongolian
    {kOne|kTwo|kFew|kOther, {"SI", "SVN"}, 1, "Slovenian"},  // Slovenian
    {kOne|kOther, {"TZ", "TZA"}, 18, "Swahili"},  // Swahili
    {kZero|kOne|kTwo|kFew|kMany|kOther, {"GB", "GBR"}, 22, "Welsh"},  // Welsh
    {kOne|kOther, {"IN", "IND"}, 5, "Meitei"},  // Meitei
    {kOne|kOther, {"AL", "ALB"}, 23, "Albanian"},  // Albanian
    {kOne|kOther, {"AF", "AFG"}, 14, "Dari"},  // Dari
    {kOne|kOther, {"AM", "ARM"}, 24, "Armenian"},  // Armenian
    {kOne|kOther, {"WS", "WSM"}, 10, "Samoan"},  // Samoan
    {kOne|kOther, {"AW", "ABW"}, 25, "Papiamento"},  // Papiamento
    {kOne|kFew|kOther, {"BA", "BIH"}, 1, "Bosnian"},  // Bosnian
    {kOther, {"_U", "_UK"}, 26, "Unsupported"},  // Unsupported
}};

// The index is not range-checked, so language must be a declared enumerator, 0 to 94. The
// reference points into constant storage and stays valid for the whole run.
const BaseLanguageInfo& info(SupportedBaseLanguage language) {
  return kInfo[static_cast<std::size_t>(language)];
}

}  // namespace

// ICU's rules where ICU knows the language; the table for the pseudo-languages
// and for languages without rules there.
std::vector<PluralForm> pluralForms(SupportedBaseLanguage language) {
  // The codes of these two members, "all_langauges" and "n/a", name no locale, so ICU is not asked
  // about them.
  if (language != SupportedBaseLanguage::AllLanguages && language != SupportedBaseLanguage::Unsupported) {
    if (auto forms = icuPluralForms(toRaw(language))) return *forms;
  }
  // This list, not the mask, fixes the order of a result built from the table. Slovenian's mask
  // gives one, two, few, other; that of AllLanguages gives other alone.
  static constexpr std::array<std::pair<unsigned, PluralForm>, 6> order{{
      {kZero, PluralForm::zero}, {kOne, PluralForm::one}, {kTwo, PluralForm::two},
      {kFew, PluralForm::few}, {kMany, PluralForm::many}, {kOther, PluralForm::other},
  }};
  std::vector<PluralForm> forms;
  for (const auto& [bit, form] : order) {
    if (info(language).plurals & bit) forms.push_back(form);
  }
  return forms;
}

// Searches the list from pluralForms, so ICU's rules count here too. A list of other alone, as the
// table has for Japanese, gives other.
PluralForm singularForm(SupportedBaseLanguage language) {
  const auto forms = pluralForms(language);
  return std::find(forms.begin(), forms.end(), PluralForm::one) != forms.end() ? PluralForm::one : PluralForm::other;
}

CountryCodes representativeCountry(SupportedBaseLanguage language) { return info(language).country; }

// AllLanguages and Unsupported share group 26, which no other row has.
int languageGroup(SupportedBaseLanguage language) { return info(language).group; }

std::string_view englishName(SupportedBaseLanguage language) { return info(language).englishName; }

// Strictly less, so equal names give false both ways, as std::sort requires of its comparison.
bool englishNameLess(SupportedBaseLanguage a, SupportedBaseLanguage b) {
  return compareCaseInsensitive(englishName(a), englishName(b)) < 0;
}

SupportedBaseLanguage resolveBaseLanguage(std::string_view localeId) {
  // The all-languages member comes only from the all-languages entry.
  std::string_view candidate = localeId;
  // Longest form first, so that a script counts before it is cut off: "zh_Hant_TW" fails,
  // "zh_Hant" matches Chinese_Traditional, and "zh" is not tried.
  while (!candidate.empty()) {
    auto language = fromRaw<SupportedBaseLanguage>(candidate);
    // "all_langauges" is refused here, shortened to "all", which matches nothing, and ends as
    // Unsupported.
    if (language && *language != SupportedBaseLanguage::AllLanguages) return *language;
    auto cut = candidate.rfind('_');
    // Only "_" splits an identifier, so "pt-BR" is not cut back to "pt"; hyphens have to be
    // replaced before the call.
    if (cut == std::string_view::npos) break;
    // Each pass removes at least one character, so the loop ends; a leading "_" leaves an empty
    // candidate, which the loop condition stops.
    candidate = candidate.substr(0, cut);
  }
  return SupportedBaseLanguage::Unsupported;
}

}  // namespace tavrine
