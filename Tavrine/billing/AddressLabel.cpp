/*
 * Turns an address label into a string-table key and looks up the title under that key.
 */
#include "Tavrine/billing/AddressLabel.h"

#include <cctype>

#include "platform/strings/Strings.h"

namespace tavrine {

std::string titleKey(AddressLabel label) {
  if (label == AddressLabel::street1) return "address_line_1";
  if (label == AddressLabel::street2) return "address_line_2";
  std::string key = "address_label_";
  // A raw value of the form "fooBar" would give "address_label_foo_bar". The casts matter because
  // std::isupper and std::tolower are undefined for negative char values.
  for (char c : toRaw(label)) {
    if (std::isupper(static_cast<unsigned char>(c))) {
      key += '_';
      key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else {
      key += c;
    }
  }
  return key;
}

std::string localizedTitle(AddressLabel label) { return platform::strings::localized(titleKey(label)); }

}  // namespace tavrine
