/*
 * Exports the documents of an asset project, one for each key and language, into a zip archive or
 * into folders. For each pair the loop finds the value, downloads its document, works out the path
 * and hands the bytes to the archive or to a confined write on disk. Problems with a single
 * document become outcomes counted in the result and the run goes on; a cancel once a key is under
 * way, an unusable archive and a Git delivery end it with an exception. The archive is complete
 * only after the close at the end.
 */
#include "Tavrine/export/assets/LocalizedAssetGenerator.h"

#include "Tavrine/export/paths/DynamicPathHelper.h"
#include "Tavrine/projects/PluralCategories.h"

#include <set>

#include "Tavrine/export/archive/ZipFileArchiver.h"
#include "Tavrine/export/generators/BaseFileGenerator.h"
#include "Tavrine/export/model/ExportError.h"
#include "Tavrine/export/model/LocalizableContent.h"
#include "Tavrine/translations/keys/LocalizableContentViewModel.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/projects/SupportedBaseLanguage.h"
#include "Tavrine/shared/BlankText.h"
#include "platform/fs/SafePath.h"

namespace tavrine {

namespace {

// The value standing in for a language the key has no value in.
TranslationValueViewModel blankValue(const EmptyTranslationsGenerator* generator, const KnownLanguage& language,
                                     const std::string& id) {
  // The base value is looked up before the target values, so it wins if both hold the id. Without
  // a generator or a match, a bare value with just its language is returned, which the export
  // counts as having no document.
  if (generator) {
    for (const auto& values : {generator->blankBaseValue(), generator->blankTargetValues()}) {
      if (const auto it = values.find(id); it != values.end()) return it->second;
    }
  }
  TranslationValueViewModel value;
  value.localeId = language.localeId;
  value.language = language;
  return value;
}

}  // namespace

LocalizedAssetGeneratorImpl::LocalizedAssetGeneratorImpl(
    std::shared_ptr<LocalizableDocumentSource> source,
    std::shared_ptr<const EmptyTranslationsGenerator> emptyTranslationsGenerator, std::filesystem::path tempFolder,
    DynamicPathParserImpl parser)
    : source_(std::move(source)),
      emptyTranslationsGenerator_(std::move(emptyTranslationsGenerator)),
      tempFolder_(std::move(tempFolder)),
      parser_(std::move(parser)) {}

std::filesystem::path LocalizedAssetGeneratorImpl::temporaryArchivePath() const {
  return tempFolder_ / "temp_localizable_file_exports.zip";
}

std::string LocalizedAssetGeneratorImpl::defaultAssetFileName(const TranslationKeyViewModel& key,
                                                              const TranslationValueViewModel& value) {
  // One folder per key: "/" where a backslash would be no separator in an
  // archive or on this platform, and the key name a single component.
  std::string name = platform::fs::sanitizeComponent(key.id) + "/" + languageTag(value.localeId);
  // Without a document the name stays without an extension; with one, id k1, tag pt-BR and
  // extension pdf give k1/pt-BR.pdf.
  if (value.localizableContent) {
    if (const auto extension = fileExtension(*value.localizableContent)) name += "." + *extension;
  }
  return name;
}

std::string LocalizedAssetGeneratorImpl::assetFilePath(const TranslationKeyViewModel& key,
                                                       const TranslationValueViewModel& value,
                                                       const ProjectViewModel& project,
                                                       const std::string& pathTemplate) const {
  if (isBlank(pathTemplate)) return defaultAssetFileName(key, value);
  const LocalizableContentViewModel* document = value.localizableContent ? &*value.localizableContent : nullptr;
  return parser_.expand(pathTemplate, key.id, project.name, value.language, document, &key.customAttributes(), std::nullopt);
}

// `path` is already expanded by assetFilePath(). The template goes along because the confinement
// check takes both; for a blank one the documents prefix takes the template's place and is put
// before the default name, so that the two still belong together.
SingleContentExportResult LocalizedAssetGeneratorImpl::writeToFileSystem(const std::string& data,
                                                                         const std::string& pathTemplate,
                                                                         const std::string& path) const {
  // A default name is placed in the documents folder.
  const std::string documents = DynamicPathHelperImpl::desktopDocumentsPrefix();
  const std::string effectiveTemplate = isBlank(pathTemplate) ? documents : pathTemplate;
  const std::string expanded = isBlank(pathTemplate) ? parser_.expand(documents, std::nullopt, {}, {}, nullptr,
                                                                      nullptr, std::nullopt) + path
                                                     : path;
  const auto target = confinedTemplateTarget(parser_, effectiveTemplate, expanded);
  if (!target) return SingleContentExportResult::couldNotWriteToLocalDisk;
  return writeConfined(*target, data);
}

LocalizableContentExportResult LocalizedAssetGeneratorImpl::exportLocalizedAssets(
    const std::vector<TranslationKeyViewModel>& keys, const std::vector<KnownLanguage>& languages,
    const ProjectViewModel& project, const ExportFileDeliveryViewModel& delivery, ExportProgress& progress) {
  if (delivery.fileDelivery == ExportFileDelivery::gitRepository) {
    throw ExportError("Git repository integration does not work when project type is asset.");
  }
  std::unique_ptr<ZipArchiveWriter> archive;
  if (delivery.fileDelivery == ExportFileDelivery::zipArchive) {
    std::error_code ec;
    std::filesystem::create_directories(tempFolder_, ec);
    // The archive's name is the same for each run, so the last one's is removed first and cannot
    // be taken for the result of a run that throws. Errors of these two calls are not looked at;
    // an unusable folder shows when the archive is opened or closed.
    std::filesystem::remove(temporaryArchivePath(), ec);
    try {
      archive = std::make_unique<ZipArchiveWriter>(temporaryArchivePath());
    } catch (const ExportError& e) {
      throw TavrineError::couldNotCreateZipFileAtUrl(e.what());
    }
  }
  std::set<std::string> targets;
  for (const auto& language : languages) targets.insert(language.localeId);
  const ZipFileArchiverImpl archiver;

  LocalizableContentExportResult result;
  result.fileDelivery = delivery.fileDelivery;
  for (const auto& key : keys) {
    // Cancelled before the first key: nothing was started, so nothing fails.
    if (progress.isCancelled()) {
      // The archive is still closed below, so a zip delivery ends with an empty but valid one.
      if (result.keysWithExportResults.empty()) break;
      // The writer is destroyed unclosed, so its archive is not written; files already written
      // into folders stay there.
      throw TavrineError::jobCanceled();
    }
    KeyWithExportResults keyResult{key, {}, false};
    for (const auto& language : languages) {
      // Documents are looked up under the singular form only, even for a language with more plural
      // forms.
      const std::string id = translationValueId(language.localeId, toRaw(singularForm(language)));
      const auto found = key.translationValues.find(id);
      const TranslationValueViewModel value = found != key.translationValues.end()
                                                  ? found->second
                                                  : blankValue(emptyTranslationsGenerator_.get(), language, id);
      // Compares the locale the value itself carries, not the one it was looked up for. A skipped
      // value gets no outcome and does not advance the progress.
      if (!targets.contains(value.localeId)) {
        if (progress.isCancelled()) throw TavrineError::jobCanceled();
        continue;
      }
      if (progress.isCancelled()) throw TavrineError::jobCanceled();
      SingleContentExportResult outcome;
      if (!value.localizableContent) {
        outcome = SingleContentExportResult::noLocalizableContent;
        progress.advance();
      } else {
        auto data = source_ ? source_->download(*value.localizableContent) : std::nullopt;
        // Asked again after the download, so that a cancel during it ends the job and is not
        // recorded as a failed download.
        if (progress.isCancelled()) throw TavrineError::jobCanceled();
        if (!data) {
          outcome = SingleContentExportResult::couldNotDownloadFromRemote;
          progress.advance();
        } else {
          const auto path = assetFilePath(key, value, project, delivery.dynamicPath);
          if (archive) {
            // The archiver advances the progress itself, on failure too; a second advance here
            // would count the document twice.
            outcome = archiver.addLocalizableDocument(archive.get(), std::move(*data), path, &progress);
          } else {
            outcome = writeToFileSystem(*data, delivery.dynamicPath, path);
            progress.advance();
          }
        }
      }
      // A locale met twice keeps its last outcome, while `hasIssues` still remembers an earlier
      // problem.
      keyResult.exportResults.insert_or_assign(value.localeId, outcome);
      keyResult.hasIssues = keyResult.hasIssues || outcome != SingleContentExportResult::success;
    }
    (keyResult.hasIssues ? result.numberOfKeysWithIssues : result.numberOfKeysWithoutIssues) += 1;
    // Counts outcomes, not keys: a key with de written and fr without a document adds one to each
    // of those two outcomes, but only one to the keys with issues.
    for (const auto& [locale, outcome] : keyResult.exportResults) ++result.statistics[outcome];
    result.keysWithExportResults.push_back(std::move(keyResult));
  }
  if (archive) {
    try {
      archive->close();
    } catch (const ExportError& e) {
      throw TavrineError::couldNotCreateZipFileAtUrl(e.what());
    }
  }
  return result;
}

}  // namespace tavrine
