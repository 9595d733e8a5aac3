/*
 * Answers from a table: the language picks a row of six numbers and the plural form the column.
 * Languages without a row of their own share the default one.
 */
#include "Tavrine/modules/keyeditor/PluralsExampleGenerator.h"

#include <array>

namespace tavrine {
namespace {

using L = SupportedBaseLanguage;
// zero, one, two, few, many, other
using Row = std::array<double, 6>;

// The columns must keep the order of pluralFormIndex. Forms a language lacks hold a filler, so
// Polish zero gives 1.5.
Row rowFor(L language) {
  switch (language) {
    case L::Arabic: return {0, 1, 2, 5, 20, 100};
    case L::Welsh: return {0, 1, 2, 3, 6, 20};
    // Polish puts fractions under other, Czech under many, hence 1.5 in different columns.
    case L::Russian: case L::Ukranian: case L::Polish: case L::Belarusian: return {1.5, 1, 1.5, 2, 5, 1.5};
    case L::Slovak: case L::Czech: return {5, 1, 5, 2, 1.5, 5};
    case L::Serbian: case L::Croatian: case L::Bosnian: return {5, 1, 5, 2, 5, 5};
    case L::Slovenian: return {5, 1, 2, 3, 5, 5};
    case L::Romanian: return {20, 1, 20, 2, 20, 20};
    case L::Maltese: return {20, 1, 20, 2, 15, 20};
    case L::Hebrew: return {3, 1, 2, 3, 20, 3};
    case L::Filipino: case L::Tagalog: case L::Cebuano: return {4, 3, 4, 4, 4, 4};
    case L::Chinese: case L::Chinese_Traditional: case L::Chinese_Simplified: case L::Cantonese: case L::Japanese:
    case L::Korean: case L::Vietnamese: case L::Indonesian: case L::Malay: case L::Javanese: case L::Sundanese:
    case L::Thai: case L::Khmer: case L::Lao: case L::Yoruba: case L::Igbo:
      return {15, 15, 15, 15, 15, 15};
    default: return {2, 1, 2, 2, 2, 2};
  }
}

}  // namespace

double PluralsExampleGeneratorImpl::exampleNumber(SupportedBaseLanguage language, PluralForm form) const {
  // std::array does not check the index, which must stay within 0 to 5.
  return rowFor(language)[pluralFormIndex(form)];
}

}  // namespace tavrine
