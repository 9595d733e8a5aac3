#pragma once
// The support site's articles that help buttons open in the browser. The site
// is the deployment's setting "supportSiteUrl". Safe from any thread.

#include <string>

namespace tavrine::SupportArticle {

const std::string& batchTranslateHelp();
const std::string& supportedFileTypes();
const std::string& apiKeysHelp();
const std::string& verifyEmailHelp();

}  // namespace tavrine::SupportArticle
