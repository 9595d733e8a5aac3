/*
 * Builds the addresses of the help pages from one configurable site root, each made at its first
 * request and kept, so the returned references stay valid while the program runs.
 */
#include "Tavrine/app/SupportArticle.h"

#include "Tavrine/shared/BuildSettings.h"

namespace tavrine::SupportArticle {

namespace {

std::string article(const char* path) {
  // Read once; the path is appended as is, so it must bring its own leading slash.
  static const std::string site = BuildSettings::value("supportSiteUrl", "https://support.tavrine.io");
  return site + path;
}

}  // namespace

const std::string& batchTranslateHelp() {
  static const std::string url = article("/help/batch-translate");
  return url;
}
const std::string& supportedFileTypes() {
  static const std::string url = article("/help/supported-file-types");
  return url;
}
const std::string& apiKeysHelp() {
  static const std::string url = article("/help/api-keys");
  return url;
}
const std::string& verifyEmailHelp() {
  static const std::string url = article("/help/verify-email");
  return url;
}

}  // namespace tavrine::SupportArticle
