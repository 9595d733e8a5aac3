/*
 * Builds the help articles' addresses by joining the deployment's site and a fixed path. The site
 * and each address are function statics, made on first use and kept, so a later change of the
 * setting isn't seen and the returned references stay valid.
 */
#include "Tavrine/ui_kit/SupportArticle.h"

#include "Tavrine/shared/BuildSettings.h"

namespace tavrine::SupportArticle {

namespace {

std::string supportArticleUrl(const char* path) {
  static const std::string site = BuildSettings::value("supportSiteUrl", "https://support.tavrine.io");
  return site + path;
}

}  // namespace

const std::string& batchTranslateHelp() {
  static const std::string url = supportArticleUrl("/help/batch-translate");
  return url;
}
const std::string& supportedFileTypes() {
  static const std::string url = supportArticleUrl("/help/supported-file-types");
  return url;
}
const std::string& apiKeysHelp() {
  static const std::string url = supportArticleUrl("/help/api-keys");
  return url;
}
const std::string& verifyEmailHelp() {
  static const std::string url = supportArticleUrl("/help/verify-email");
  return url;
}

}  // namespace tavrine::SupportArticle
