/*
 * Reads each web page address from the build settings on first use and keeps it for the life of
 * the process, so a later change of the setting has no effect.
 */
#include "Tavrine/shared/Constants.h"

#include "Tavrine/shared/BuildSettings.h"

namespace tavrine {

const std::string& downloadsPageUrl() {
  static const std::string url = BuildSettings::value("downloadsPageUrl", "https://tavrine.io/downloads");
  return url;
}

const std::string& contactFormUrl() {
  static const std::string url = BuildSettings::value("contactFormUrl", "https://tavrine.io/contact");
  return url;
}

const std::string& reviewPageUrl() {
  static const std::string url = BuildSettings::value("reviewPageUrl", "https://tavrine.io/review");
  return url;
}

}  // namespace tavrine
