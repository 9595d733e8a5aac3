/*
 * Turns the language code a file declares into a known language. determineLanguage takes the
 * format's row from the import table, lets the row's reader find the code, and then looks it up. A
 * format without a reader, a missing code or an error in the reader all end in the unknown
 * language.
 */
#include "Tavrine/import/analysis/FileLanguageAnalyzer.h"

#include <algorithm>
#include <memory>

#include "Tavrine/import/importers/ImportFormatTable.h"
#include "Tavrine/import/support/ExceptionCatcher.h"
#include "Tavrine/shared/BlankText.h"

namespace tavrine {
namespace {

std::string dashesToUnderscores(std::string text) {
  std::replace(text.begin(), text.end(), '-', '_');
  return text;
}

}  // namespace

// The provider is held by reference and must outlive the analyzer; the version analyzer is shared.
FileLanguageAnalyzerImpl::FileLanguageAnalyzerImpl(const LanguageProvider& languageProvider,
                                                   std::shared_ptr<const FileVersionAnalyzer> fileVersionAnalyzer)
    : languageProvider_(languageProvider), fileVersionAnalyzer_(std::move(fileVersionAnalyzer)) {}

std::optional<KnownLanguage> FileLanguageAnalyzerImpl::lookUp(const std::string& localeId) const {
  if (localeId == KnownLanguage::allLanguagesLocaleId) return KnownLanguage::makeAllLanguages();
  return languageProvider_.knownLanguage(localeId);
}

KnownLanguage FileLanguageAnalyzerImpl::language(std::string_view code) const {
  if (isBlank(code)) return KnownLanguage::makeUnknown();
  // Lookups use underscores, so "de-DE" is sought as "de_DE".
  const auto localeId = dashesToUnderscores(std::string(code));
  if (auto found = lookUp(localeId)) return *found;
  // Cuts at the first underscore: "zh_Hans_CN" falls back to "zh", not to "zh_Hans".
  if (const auto underscore = localeId.find('_'); underscore != std::string::npos) {
    if (auto found = lookUp(localeId.substr(0, underscore))) return *found;
  }
  return KnownLanguage::makeUnknown();
}

KnownLanguage FileLanguageAnalyzerImpl::determineLanguage(SupportedImportFile format, std::string_view contents) const {
  KnownLanguage answer = KnownLanguage::makeUnknown();
  const auto* row = importFormatRow(format);
  if (!row || !row->languageIn) return answer;
  std::optional<CaughtError> error;
  // The version is worked out only if the reader calls for it. A caught error is dropped and
  // leaves the answer as it stood.
  ExceptionCatcher::catchException(
      [&] {
        const auto declared =
            row->languageIn(contents, [&] { return fileVersionAnalyzer_->analyze(format, contents); });
        if (!declared) return;
        if (declared->orItsBaseLanguage) {
          answer = language(declared->code);
        } else if (auto found = lookUp(dashesToUnderscores(declared->code)); found && !found->isUnknown()) {
          answer = *found;
        }
      },
      error);
  return answer;
}

}  // namespace tavrine
