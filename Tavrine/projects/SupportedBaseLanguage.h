#pragma once
// The languages the program supports without their region or script, plus
// the all-languages and unsupported members: per language its plural
// categories, singular form, representative country, language group and
// English name. Coded names in the form of CodedEnum.h. Constant tables; safe
// from any thread.

#include <string_view>
#include <vector>

#include "Tavrine/shared/coded/CodedEnum.h"
#include "Tavrine/shared/coded/PluralForm.h"

namespace tavrine {

enum class SupportedBaseLanguage {
  AllLanguages,
  Arabic,
  Russian,
  Spanish,
  English,
  Turkish,
  Chinese,
  Chinese_Traditional,
  Chinese_Simplified,
  French,
  Japanese,
  Italian,
  Hindi,
  Korean,
  Portuguese,
  Punjabi,
  Urdu,
  Marathi,
  Telugu,
  German,
  Vietnamese,
  Slovak,
  Ukranian,
  Serbian,
  Indonesian,
  Malay,
  Dutch,
  Thai,
  Filipino,
  Swedish,
  Bulgarian,
  Czech,
  Danish,
  Greek,
  Finnish,
  Hebrew,
  Hungarian,
  Norwegian,
  Polish,
  Romanian,
  Bengali,
  Cantonese,
  Javanese,
  Gujarati,
  Persian,
  Bhojpuri,
  Hausa,
  Kannada,
  Yoruba,
  Malayalam,
  Odia,
  Burmese,
  Sundanese,
  Igbo,
  Uzbek,
  Sindhi,
  Tagalog,
  Amharic,
  Pashto,
  Khmer,
  Somali,
  Cebuano,
  Nepali,
  Assamese,
  Sinhala,
  Kurdish_Kurmanji,
  Kurdish_Sorani,
  Fulani,
  Azerbaijani,
  Kazakh,
  Kinyarwanda,
  Zulu,
  Uyghur,
  Afrikaans,
  Belarusian,
  Croatian,
  Estonian,
  Icelandic,
  Kyrgyz,
  Lao,
  Luxembourgish,
  Macedonian,
  Maltese,
  Mongolian,
  Slovenian,
  Swahili,
  Welsh,
  Meitei,
  Albanian,
  Dari,
  Armenian,
  Samoan,
  Papiamento,
  Bosnian,
  Unsupported,
};

template <>
struct CodedEnumTable<SupportedBaseLanguage> {
  static constexpr unsigned traits = kAllCases | kIdentity | kCoded;
  static constexpr std::array<CodedCase<SupportedBaseLanguage, std::string_view>, 95> cases{{
      {SupportedBaseLanguage::AllLanguages, "all_langauges"},
      {SupportedBaseLanguage::Arabic, "ar"},
      {SupportedBaseLanguage::Russian, "ru"},
      {SupportedBaseLanguage::Spanish, "es"},
      {SupportedBaseLanguage::English, "en"},
      {SupportedBaseLanguage::Turkish, "tr"},
      {SupportedBaseLanguage::Chinese, "zh"},
      {SupportedBaseLanguage::Chinese_Traditional, "zh_Hant"},
      {SupportedBaseLanguage::Chinese_Simplified, "zh_Hans"},
      {SupportedBaseLanguage::French, "fr"},
      {SupportedBaseLanguage::Japanese, "ja"},
      {SupportedBaseLanguage::Italian, "it"},
      {SupportedBaseLanguage::Hindi, "hi"},
      {SupportedBaseLanguage::Korean, "ko"},
      {SupportedBaseLanguage::Portuguese, "pt"},
      {SupportedBaseLanguage::Punjabi, "pa"},
      {SupportedBaseLanguage::Urdu, "ur"},
      {SupportedBaseLanguage::Marathi, "mr"},
      {SupportedBaseLanguage::Telugu, "te"},
      {SupportedBaseLanguage::German, "de"},
      {SupportedBaseLanguage::Vietnamese, "vi"},
      {SupportedBaseLanguage::Slovak, "sk"},
      {SupportedBaseLanguage::Ukranian, "uk"},
      {SupportedBaseLanguage::Serbian, "sr"},
      {SupportedBaseLanguage::Indonesian, "id"},
      {SupportedBaseLanguage::Malay, "ms"},
      {SupportedBaseLanguage::Dutch, "nl"},
      {SupportedBaseLanguage::Thai, "th"},
      {SupportedBaseLanguage::Filipino, "fil"},
      {SupportedBaseLanguage::Swedish, "sv"},
      {SupportedBaseLanguage::Bulgarian, "bg"},
      {SupportedBaseLanguage::Czech, "cs"},
      {SupportedBaseLanguage::Danish, "da"},
      {SupportedBaseLanguage::Greek, "el"},
      {SupportedBaseLanguage::Finnish, "fi"},
      {SupportedBaseLanguage::Hebrew, "he"},
      {SupportedBaseLanguage::Hungarian, "hu"},
      {SupportedBaseLanguage::Norwegian, "nb"},
      {SupportedBaseLanguage::Polish, "pl"},
      {SupportedBaseLanguage::Romanian, "ro"},
      {SupportedBaseLanguage::Bengali, "bn"},
      {SupportedBaseLanguage::Cantonese, "yue"},
      {SupportedBaseLanguage::Javanese, "jv"},
      {SupportedBaseLanguage::Gujarati, "gu"},
      {SupportedBaseLanguage::Persian, "fa"},
      {SupportedBaseLanguage::Bhojpuri, "bho"},
      {SupportedBaseLanguage::Hausa, "ha"},
      {SupportedBaseLanguage::Kannada, "kn"},
      {SupportedBaseLanguage::Yoruba, "yo"},
      {SupportedBaseLanguage::Malayalam, "ml"},
      {SupportedBaseLanguage::Odia, "or"},
      {SupportedBaseLanguage::Burmese, "my"},
      {SupportedBaseLanguage::Sundanese, "su"},
      {SupportedBaseLanguage::Igbo, "ig"},
      {SupportedBaseLanguage::Uzbek, "uz"},
      {SupportedBaseLanguage::Sindhi, "sd"},
      {SupportedBaseLanguage::Tagalog, "tl"},
      {SupportedBaseLanguage::Amharic, "am"},
      {SupportedBaseLanguage::Pashto, "ps"},
      {SupportedBaseLanguage::Khmer, "km"},
      {SupportedBaseLanguage::Somali, "so"},
      {SupportedBaseLanguage::Cebuano, "ceb"},
      {SupportedBaseLanguage::Nepali, "ne"},
      {SupportedBaseLanguage::Assamese, "as"},
      {SupportedBaseLanguage::Sinhala, "si"},
      {SupportedBaseLanguage::Kurdish_Kurmanji, "ku"},
      {SupportedBaseLanguage::Kurdish_Sorani, "ckb"},
      {SupportedBaseLanguage::Fulani, "ff"},
      {SupportedBaseLanguage::Azerbaijani, "az"},
      {SupportedBaseLanguage::Kazakh, "kk"},
      {SupportedBaseLanguage::Kinyarwanda, "rw"},
      {SupportedBaseLanguage::Zulu, "zu"},
      {SupportedBaseLanguage::Uyghur, "ug"},
      {SupportedBaseLanguage::Afrikaans, "af"},
      {SupportedBaseLanguage::Belarusian, "be"},
      {SupportedBaseLanguage::Croatian, "hr"},
      {SupportedBaseLanguage::Estonian, "et"},
      {SupportedBaseLanguage::Icelandic, "is"},
      {SupportedBaseLanguage::Kyrgyz, "ky"},
      {SupportedBaseLanguage::Lao, "lo"},
      {SupportedBaseLanguage::Luxembourgish, "lb"},
      {SupportedBaseLanguage::Macedonian, "mk"},
      {SupportedBaseLanguage::Maltese, "mt"},
      {SupportedBaseLanguage::Mongolian, "mn"},
      {SupportedBaseLanguage::Slovenian, "sl"},
      {SupportedBaseLanguage::Swahili, "sw"},
      {SupportedBaseLanguage::Welsh, "cy"},
      {SupportedBaseLanguage::Meitei, "mni"},
      {SupportedBaseLanguage::Albanian, "sq"},
      {SupportedBaseLanguage::Dari, "prs"},
      {SupportedBaseLanguage::Armenian, "hy"},
      {SupportedBaseLanguage::Samoan, "sm"},
      {SupportedBaseLanguage::Papiamento, "pap"},
      {SupportedBaseLanguage::Bosnian, "bs"},
      {SupportedBaseLanguage::Unsupported, "n/a"},
  }};
};

// The alpha-2 and alpha-3 codes of a country record ("_W"/"_WW" worldwide,
// "_U"/"_UK" unknown).
struct CountryCodes {
  std::string_view alpha2;
  std::string_view alpha3;
  friend bool operator==(const CountryCodes&, const CountryCodes&) = default;
};

// The categories in the order zero, one, two, few, many, other; a new list each call.
std::vector<PluralForm> pluralForms(SupportedBaseLanguage language);
// `one` when the language has it, else `other`.
PluralForm singularForm(SupportedBaseLanguage language);
// The country whose flag stands for the language when a locale has no region.
CountryCodes representativeCountry(SupportedBaseLanguage language);
// 0 to 26; chooses the plural-rule header of PO files.
int languageGroup(SupportedBaseLanguage language);
// The member's name, "Bangla" for Bengali; used only for ordering.
std::string_view englishName(SupportedBaseLanguage language);
// Ascending case-insensitive order of the English names.
bool englishNameLess(SupportedBaseLanguage a, SupportedBaseLanguage b);

// The base language of a locale identifier ("_" separated): the whole
// identifier, then with its last part removed, repeatedly; else Unsupported.
SupportedBaseLanguage resolveBaseLanguage(std::string_view localeId);

}  // namespace tavrine
