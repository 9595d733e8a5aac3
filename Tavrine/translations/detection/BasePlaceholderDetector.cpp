#include "Tavrine/translations/detection/BasePlaceholderDetector.h"

#include "Tavrine/translations/detection/IcuPlaceholderPattern.h"
#include "Tavrine/translations/detection/PrintfPlaceholderPattern.h"
#include "Tavrine/translations/detection/StringsFilePlaceholderPattern.h"
#include "Tavrine/translations/detection/TavrinePlaceholderPattern.h"

namespace tavrine {

std::vector<PlaceholderComponents> detectTavrineStylePlaceholders(std::string_view text) {
  return BasePlaceholderDetector<TavrinePlaceholderPattern>().detectPlaceholders(text);
}

std::vector<PlaceholderComponents> detectStringsFileStylePlaceholders(std::string_view text) {
  return BasePlaceholderDetector<StringsFilePlaceholderPattern>().detectPlaceholders(text);
}

std::vector<PlaceholderComponents> detectPrintfStylePlaceholders(std::string_view text) {
  return BasePlaceholderDetector<PrintfPlaceholderPattern>().detectPlaceholders(text);
}

std::vector<PlaceholderComponents> detectIcuStylePlaceholders(std::string_view text) {
  return BasePlaceholderDetector<IcuPlaceholderPattern>().detectPlaceholders(text);
}

}  // namespace tavrine
