/*
 * Finds the native placeholders in a text by running the shared detector over this format's own
 * pattern table.
 */
#include "Tavrine/import/formats/AndroidStringsXmlPlaceholderPattern.h"

#include "Tavrine/translations/detection/BasePlaceholderDetector.h"

namespace tavrine {

std::vector<PlaceholderComponents> detectAndroidStylePlaceholders(std::string_view text) {
  return BasePlaceholderDetector<AndroidStringsXmlPlaceholderPattern>().detectPlaceholders(text);
}

}  // namespace tavrine
