/*
 * Gives the line endings their localized names.
 */
#include "Tavrine/import/options/NewLine.h"

#include "platform/strings/Strings.h"

namespace tavrine {

std::string name(NewLine newLine) {
  switch (newLine) {
    case NewLine::unixStyle:
      return platform::strings::localized("unix_style_new_line_indicator");
    case NewLine::windowsStyle:
      return platform::strings::localized("windows_style_new_line_indicator");
    case NewLine::doesntMatter:
      // doesntMatter has no name, so the result is an empty text and no string is looked up.
      break;
  }
  return {};
}

}  // namespace tavrine
