#pragma once
// The language a file declares: the XLIFF target language, the PO
// "Language" header, the string catalog's source language. The unknown
// language when the format declares none or the code is not known.

#include <memory>
#include <string>
#include <string_view>

#include "Tavrine/import/analysis/FileVersionAnalyzer.h"
#include "Tavrine/projects/LanguageProvider.h"

namespace tavrine {

class FileLanguageAnalyzer {
 public:
  virtual ~FileLanguageAnalyzer() = default;
  virtual KnownLanguage determineLanguage(SupportedImportFile format, std::string_view contents) const = 0;
  virtual KnownLanguage language(std::string_view code) const = 0;
};

class FileLanguageAnalyzerImpl : public FileLanguageAnalyzer {
 public:
  FileLanguageAnalyzerImpl(const LanguageProvider& languageProvider,
                           std::shared_ptr<const FileVersionAnalyzer> fileVersionAnalyzer);
  KnownLanguage determineLanguage(SupportedImportFile format, std::string_view contents) const override;
  KnownLanguage language(std::string_view code) const override;

 private:
  std::optional<KnownLanguage> lookUp(const std::string& localeId) const;

  const LanguageProvider& languageProvider_;
  std::shared_ptr<const FileVersionAnalyzer> fileVersionAnalyzer_;
};

}  // namespace tavrine
