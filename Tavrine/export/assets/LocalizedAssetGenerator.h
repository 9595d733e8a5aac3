#pragma once
// Exports the documents of an asset project: every key's document of every
// target language, fetched from storage and written byte for byte into a
// new zip archive (the zip delivery) or as files under the path template.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/export/model/ExportProgress.h"
#include "Tavrine/export/model/ExportResults.h"
#include "Tavrine/export/paths/DynamicPathParser.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/projects/ProjectViewModel.h"

namespace tavrine {

class EmptyTranslationsGenerator;
class ZipArchiveWriter;

// The stored bytes of a document; none when it cannot be fetched (missing,
// too large, no network).
class LocalizableDocumentSource {
 public:
  virtual ~LocalizableDocumentSource() = default;
  virtual std::optional<std::string> download(const LocalizableContentViewModel& document) = 0;
};

class LocalizedAssetGenerator {
 public:
  virtual ~LocalizedAssetGenerator() = default;
  // Throws TavrineError: jobCanceled when the progress was cancelled,
  // zipFileCannotBeCreated / couldNotCreateZipFileAtUrl when the archive
  // cannot be made. Single documents that fail are results, not errors.
  virtual LocalizableContentExportResult exportLocalizedAssets(const std::vector<TranslationKeyViewModel>& keys,
                                                               const std::vector<KnownLanguage>& languages,
                                                               const ProjectViewModel& project,
                                                               const ExportFileDeliveryViewModel& delivery,
                                                               ExportProgress& progress) = 0;
  // Where the zip delivery leaves its archive.
  virtual std::filesystem::path temporaryArchivePath() const = 0;
};

class LocalizedAssetGeneratorImpl : public LocalizedAssetGenerator {
 public:
  // `tempFolder` holds the archive of a zip delivery. File-system deliveries
  // write below the literal folder of the template (the user's documents
  // folder for the default names).
  LocalizedAssetGeneratorImpl(std::shared_ptr<LocalizableDocumentSource> source,
                              std::shared_ptr<const EmptyTranslationsGenerator> emptyTranslationsGenerator,
                              std::filesystem::path tempFolder, DynamicPathParserImpl parser = DynamicPathParserImpl());

  LocalizableContentExportResult exportLocalizedAssets(const std::vector<TranslationKeyViewModel>& keys,
                                                       const std::vector<KnownLanguage>& languages,
                                                       const ProjectViewModel& project,
                                                       const ExportFileDeliveryViewModel& delivery,
                                                       ExportProgress& progress) override;
  std::filesystem::path temporaryArchivePath() const override;

  const std::shared_ptr<LocalizableDocumentSource>& documentSource() const { return source_; }
  const std::shared_ptr<const EmptyTranslationsGenerator>& emptyTranslationsGenerator() const {
    return emptyTranslationsGenerator_;
  }

  // The key id, a backslash, the language tag and the document's extension.
  static std::string defaultAssetFileName(const TranslationKeyViewModel& key, const TranslationValueViewModel& value);
  std::string assetFilePath(const TranslationKeyViewModel& key, const TranslationValueViewModel& value,
                            const ProjectViewModel& project, const std::string& pathTemplate) const;

 private:
  SingleContentExportResult writeToFileSystem(const std::string& data, const std::string& pathTemplate,
                                              const std::string& path) const;

  std::shared_ptr<LocalizableDocumentSource> source_;
  std::shared_ptr<const EmptyTranslationsGenerator> emptyTranslationsGenerator_;
  std::filesystem::path tempFolder_;
  DynamicPathParserImpl parser_;
};

}  // namespace tavrine
