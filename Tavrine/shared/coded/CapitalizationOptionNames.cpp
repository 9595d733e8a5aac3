/*
 * Maps each capitalisation option to a title key, a fixed list id and a localized title. In both
 * switches original breaks out to the final return, which also serves a value outside the
 * enumeration. There is no default label, so a compiler can warn when a new option is left out.
 */
#include "Tavrine/shared/coded/CapitalizationOptionNames.h"

#include "platform/strings/Strings.h"

namespace tavrine {

std::string_view nameKey(CapitalizationOption option) {
  switch (option) {
    case CapitalizationOption::lowerCase:
      return "title_capitalization_lower_case";
    case CapitalizationOption::upperCase:
      return "title_capitalization_upper_case";
    case CapitalizationOption::capitalizeEachWord:
      return "title_capitalization_capitalize_each_word";
    case CapitalizationOption::original:
      break;
  }
  return "title_capitalization_original";
}

// These ids are unrelated to the stored raw values: lowerCase is 10 in a key record but has this
// text id in lists.
std::string_view optionId(CapitalizationOption option) {
  switch (option) {
    case CapitalizationOption::lowerCase:
      return "MvTluXkQRDvnyrWCuI1k";
    case CapitalizationOption::upperCase:
      return "3A6jJvvDL2AR8GaoqDY2";
    case CapitalizationOption::capitalizeEachWord:
      return "lAE8OIc1mE2QBmDPIw66";
    case CapitalizationOption::original:
      break;
  }
  return "S1V9jYCiUdA11nw8a36I";
}

std::string name(CapitalizationOption option) { return platform::strings::localized(nameKey(option)); }

}  // namespace tavrine
