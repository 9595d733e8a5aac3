#include "Tavrine/import/analysis/FileLanguageAnalyzer.h"

#include <unicode/regex.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include "Tavrine/import/support/ExceptionCatcher.h"
#include "Tavrine/import/support/TextDecoding.h"
#include "Tavrine/import/support/Xml.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "platform/json/ParseJson.h"

namespace tavrine {
namespace {

std::string dashesToUnderscores(std::string text) {
  std::replace(text.begin(), text.end(), '-', '_');
  return text;
}

// The first match of `regex` (case-insensitive) in `text`; none when there is
// none or the expression does not compile (logged).
std::optional<std::string> firstMatch(const std::string& regex, const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError;
  std::unique_ptr<icu::RegexPattern> pattern(
      icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(regex), UREGEX_CASE_INSENSITIVE, parseError, status));
  if (U_FAILURE(status)) {
    logEvent(LogEvent::fileParsingError, nullptr,
             "we were searching for the occurrance of msgid in a po file within file language analyzer", __FILE__,
             __func__, __LINE__);
    return std::nullopt;
  }
  const auto input = icu::UnicodeString::fromUTF8(text);  // the matcher keeps a reference to it
  std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(input, status));
  if (U_FAILURE(status) || !matcher->find(status)) return std::nullopt;
  std::string out;
  matcher->group(status).toUTF8String(out);
  return out;
}

}  // namespace

FileLanguageAnalyzerImpl::FileLanguageAnalyzerImpl(const LanguageProvider& languageProvider,
                                                   std::shared_ptr<const FileVersionAnalyzer> fileVersionAnalyzer)
    : languageProvider_(languageProvider), fileVersionAnalyzer_(std::move(fileVersionAnalyzer)) {}

std::optional<KnownLanguage> FileLanguageAnalyzerImpl::lookUp(const std::string& localeId) const {
  if (localeId == KnownLanguage::allLanguagesLocaleId) return KnownLanguage::makeAllLanguages();
  return languageProvider_.knownLanguage(localeId);
}

KnownLanguage FileLanguageAnalyzerImpl::language(std::string_view code) const {
  if (isBlank(code)) return KnownLanguage::makeUnknown();
  const auto localeId = dashesToUnderscores(std::string(code));
  if (auto found = lookUp(localeId)) return *found;
  if (const auto underscore = localeId.find('_'); underscore != std::string::npos) {
    if (auto found = lookUp(localeId.substr(0, underscore))) return *found;
  }
  return KnownLanguage::makeUnknown();
}

KnownLanguage FileLanguageAnalyzerImpl::determineLanguage(SupportedImportFile format, std::string_view contents) const {
  KnownLanguage answer = KnownLanguage::makeUnknown();
  std::optional<CaughtError> error;
  ExceptionCatcher::catchException(
      [&] {
        switch (format) {
          case SupportedImportFile::xliff: {
            pugi::xml_document document;
            if (!loadXml(document, contents)) return;
            const auto root = document.document_element();
            std::string code;
            switch (fileVersionAnalyzer_->analyze(format, contents)) {
              case SupportedFileVersion::version1_2: code = root.child("file").attribute("target-language").value(); break;
              case SupportedFileVersion::version2_0: code = root.attribute("trgLang").value(); break;
              default: break;
            }
            answer = language(code);
            return;
          }
          case SupportedImportFile::poFile: {
            auto text = decodeUtf8(contents);
            if (!text) text = decodeUtf16(contents, false);
            if (!text) text = decodeUtf16(contents, true);
            if (!text || isBlank(*text)) return;
            const auto header = firstMatch(R"(\"\s*Language\s*:\s*(?:[a-z)]|\-|\_|[0-9])+\s*\\n\s*\")", *text);
            if (!header) return;
            const auto code = firstMatch(R"(:\s*(?:[a-z)]|\-|\_|[0-9])+\s*)", *header);
            if (!code) return;
            answer = language(trimWhitespace(std::string_view(*code).substr(1)));
            return;
          }
          case SupportedImportFile::xcodeStringCatalog: {
            const auto json = platform::parseJsonOrDiscarded(contents);
            if (!json.is_object()) return;
            const auto it = json.find("sourceLanguage");
            if (it == json.end() || !it->is_string()) return;
            if (auto found = lookUp(dashesToUnderscores(it->get<std::string>()))) {
              if (!found->isUnknown()) answer = *found;
            }
            return;
          }
          default:
            return;
        }
      },
      error);
  return answer;
}

}  // namespace tavrine
