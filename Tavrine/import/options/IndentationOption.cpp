/*
 * Finds the localized name of an indentation through a string key, which nameKey() also offers on
 * its own.
 */
#include "Tavrine/import/options/IndentationOption.h"

#include "platform/strings/Strings.h"

namespace tavrine {

std::string_view nameKey(IndentationOption option) {
  switch (option) {
    case IndentationOption::indentByTwoSpaces:
      return "indent_by_two_spaces";
    case IndentationOption::indentByFourSpaces:
      return "indent_by_four_spaces";
    case IndentationOption::indentByTab:
      return "indent_by_tab";
    case IndentationOption::minimizeFileSize:
      return "minimize_file_size";
    case IndentationOption::notApplicable:
      break;
  }
  // A value outside the enumeration ends here too, so name() has a key in each case.
  return "not_applicable";
}

std::string name(IndentationOption option) { return platform::strings::localized(nameKey(option)); }

}  // namespace tavrine
