/*
 * Turns a configured set of translation keys into export files and delivers them as a zip archive
 * or as a folder tree. The constructor sorts the keys once, and the methods after it are const and
 * read that one configuration. Both deliveries first generate all files in memory, then give each
 * file a path through relativePathOf, write it and note the outcome through recordFile. A file
 * that fails this way does not stop the others, while ExportError ends the whole export, for
 * instance when the archive cannot be moved into place.
 */
#include "Tavrine/modules/export/exporter/MasterExporter.h"
#include "Tavrine/shared/TextUtils.h"

#include <algorithm>
#include <fstream>

#include "Tavrine/modules/export/generators/AndroidXmlFileGenerator.h"
#include "Tavrine/modules/export/generators/CsvFileGenerator.h"
#include "Tavrine/modules/export/generators/JsonFileGenerator.h"
#include "Tavrine/modules/export/generators/PoFileGenerator.h"
#include "Tavrine/modules/export/generators/ReswFileGenerator.h"
#include "Tavrine/modules/export/generators/StringsDictFileGenerator.h"
#include "Tavrine/modules/export/generators/StringsFileGenerator.h"
#include "Tavrine/modules/export/generators/XliffFileGenerator.h"
#include "Tavrine/modules/export/model/ExportError.h"
#include "Tavrine/modules/export/paths/DynamicPathParser.h"
#include "platform/fs/SafePath.h"

namespace tavrine {

namespace {

// Lowers byte by byte. The unsigned char parameter matters, because std::tolower is undefined for
// negative values, which bytes above 127 become where char is signed.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Puts the project folder in front of a path template. With rest "/src/a.po", the file system
// gives "~/Documents/{project_name}/src/a.po", other non-zip deliveries give
// "/{project_name}/src/a.po", and a zip gets rest unchanged. The placeholder is left in place for
// the path parser to expand.
std::string prefixed(ExportFileDelivery delivery, const std::string& rest) {
  if (delivery == ExportFileDelivery::zipArchive) return rest;
  return (delivery == ExportFileDelivery::fileSystem ? "~/Documents/" : "/") + std::string("{project_name}") + rest;
}

// Files must enter the result through here, so that the two counters add up to the number of files
// and the statistics agree with them. The counting comes before the move, since file is not to be
// read afterwards.
void recordFile(EditableTextExportResult& result, ExportedFile file) {
  ++result.statistics[file.result];
  if (file.result == FileExportResult::success) {
    ++result.numberOfFilesWithoutIssues;
  } else {
    ++result.numberOfFilesWithIssues;
  }
  result.files.push_back(std::move(file));
}

}  // namespace

// The template for a language's files, with placeholders still unexpanded. An unsupported format
// gives an empty string. The switch has no default label, so compilers that check enum switches
// can point out a format added later without a template.
std::string defaultPathTemplate(SupportedExportFile format, ExportFileDelivery delivery) {
  const bool zip = delivery == ExportFileDelivery::zipArchive;
  switch (format) {
    case SupportedExportFile::appleStrings:
      return zip ? "/{language_tag}.lproj/{table_name}.strings" : prefixed(delivery, "/src/{language_tag}.lproj/{table_name}.strings");
    case SupportedExportFile::xcodeStringCatalog:
      // The template has no language placeholder because one catalog holds all languages;
      // expectedFileCount likewise counts one file per table for this format.
      return zip ? "/i18n/{table_name}.xcstrings" : prefixed(delivery, "/src/i18n/{table_name}.xcstrings");
    case SupportedExportFile::json:
      return zip ? "/{project_name}/{locale_id}.json" : prefixed(delivery, "/src/{table_name}/{locale_id}.json");
    case SupportedExportFile::csv:
      return zip ? "/{project_name}/{table_name}/{locale_id}.csv" : prefixed(delivery, "/src/{table_name}/{locale_id}.csv");
    case SupportedExportFile::unrealEnginePo:
      return zip ? "/{project_name}/{language_tag}.po" : prefixed(delivery, "/src/{language_tag}.po");
    case SupportedExportFile::androidXml:
      return zip ? "/res/values-{android_language_tag}/{table_name}.xml"
                 : prefixed(delivery, "/src/res/values-{android_language_tag}/{table_name}.xml");
    case SupportedExportFile::visualStudioResources:
      return zip ? "/Strings/{language_tag}/{table_name}.resw" : prefixed(delivery, "/src/Strings/{language_tag}/{table_name}.resw");
    case SupportedExportFile::unityXliff:
      return zip ? "/{project_name}{locale_id}.xliff" : prefixed(delivery, "/src/Strings/{table_name}/{locale_id}.xliff");
    case SupportedExportFile::variousLocalizableDocument:
      return zip ? "/{project_name}/{key}/{file_name}.{locale_id}.{file_extension}"
                 : prefixed(delivery, "/{key}/{file_name}.{locale_id}.{file_extension}");
    case SupportedExportFile::unsupported:
      break;
  }
  return {};
}

// The counterpart for the base language, mostly with the language part dropped: Android's
// "values-{android_language_tag}" becomes plain "values", the folder Android falls back to when no
// language matches. relativePathOf does not come here when the base path is blank; it uses the
// general path instead.
std::string defaultBasePathTemplate(SupportedExportFile format, ExportFileDelivery delivery) {
  const bool zip = delivery == ExportFileDelivery::zipArchive;
  switch (format) {
    case SupportedExportFile::appleStrings:
      return zip ? "/Base.lproj/{table_name}.strings" : prefixed(delivery, "/src/Base.lproj/{table_name}.strings");
    case SupportedExportFile::xcodeStringCatalog:
      return zip ? "/i18n/{table_name}.xcstrings" : prefixed(delivery, "/src/i18n/{table_name}.xcstrings");
    case SupportedExportFile::json:
      return zip ? "/{project_name}/base.json" : prefixed(delivery, "/src/{table_name}/base.json");
    case SupportedExportFile::csv:
      return zip ? "/{project_name}/{table_name}.csv" : prefixed(delivery, "/src/{table_name}.csv");
    case SupportedExportFile::unrealEnginePo:
      return zip ? "/{project_name}/{table_name}.po" : prefixed(delivery, "/src/{table_name}.po");
    case SupportedExportFile::androidXml:
      return zip ? "/res/values/{table_name}.xml" : prefixed(delivery, "/src/res/values/{table_name}.xml");
    case SupportedExportFile::visualStudioResources:
      return zip ? "/Strings/{table_name}.resw" : prefixed(delivery, "/src/Strings/{table_name}.resw");
    case SupportedExportFile::unityXliff:
      return zip ? "/{project_name}/{table_name}.xliff" : prefixed(delivery, "/src/Strings/{table_name}.xliff");
    case SupportedExportFile::variousLocalizableDocument:
      return zip ? "/{project_name}/{key}/{file_name}.{file_extension}" : prefixed(delivery, "/{key}/{file_name}.{file_extension}");
    case SupportedExportFile::unsupported:
      break;
  }
  return {};
}

MasterExporter::MasterExporter(ExportConfiguration configuration) : config_(std::move(configuration)) {
  // Sorting ignores case, and the sort is stable, so ids that differ only in case, such as "Title"
  // and "title", keep the order they came in. Every generator is handed keys in this order.
  std::stable_sort(config_.keys.begin(), config_.keys.end(),
                   [](const auto& a, const auto& b) { return lower(a.id) < lower(b.id); });
}

// The name for keys without a table of their own. A configured name wins unless it is blank;
// otherwise the format decides. JSON, CSV and Android reach the default label and get "strings",
// while PO takes the project name if there is one.
std::string MasterExporter::defaultTableName() const {
  const auto& name = config_.options.defaultTableNameOption.rawValue();
  if (!isBlank(name)) return name;
  switch (config_.format) {
    case SupportedExportFile::appleStrings:
    case SupportedExportFile::xcodeStringCatalog:
      return "Localizable";
    case SupportedExportFile::unrealEnginePo:
      return isBlank(config_.projectName) ? "localizable" : config_.projectName;
    case SupportedExportFile::visualStudioResources:
      return "Resources";
    case SupportedExportFile::unityXliff:
      return "string_assets";
    default:
      return "strings";
  }
}

// Distinct table names in sorted order. Without keys the set is empty, and then
// perLanguageAndTable in generateExportFiles makes no calls.
std::set<std::string> MasterExporter::tableNames() const {
  std::set<std::string> names;
  const auto fallback = defaultTableName();
  for (const auto& key : config_.keys) names.insert(tableNameOf(key, fallback));
  return names;
}

// Works out the number of files from the configuration without generating them. It has to stay in
// step with generateExportFiles when a format changes how it splits its output.
std::size_t MasterExporter::expectedFileCount() const {
  const auto tables = tableNames();
  const auto languages = config_.targetLanguages.size();
  if (config_.format == SupportedExportFile::appleStrings) {
    const auto fallback = defaultTableName();
    std::set<std::string> singular, plural;
    // Singular and plural keys go to separate files, so a table holding both counts twice. With
    // singular keys in tables A and B, plural keys in B and two languages, the result is 2 * (2 +
    // 1) = 6.
    for (const auto& key : config_.keys) (key.isPlural ? plural : singular).insert(tableNameOf(key, fallback));
    return languages * (singular.size() + plural.size());
  }
  if (config_.format == SupportedExportFile::xcodeStringCatalog) return tables.size();
  if (config_.format == SupportedExportFile::variousLocalizableDocument ||
      config_.format == SupportedExportFile::unsupported)
    return 0;
  return tables.size() * languages;
}

// Runs the generator for the configured format and returns its files in memory. Most generators
// are called once per language and table and append to files; CSV and Android take all languages
// and tables in one call and return the full list.
std::vector<SerializedExportFile> MasterExporter::generateExportFiles(ExportProgress* progress) const {
  std::vector<SerializedExportFile> files;
  const auto& keys = config_.keys;
  const auto& options = config_.options;
  const auto tables = tableNames();
  // Languages form the outer loop, so the calls run de/A, de/B, fr/A, fr/B and the files of one
  // language stay together.
  const auto perLanguageAndTable = [&](auto&& call) {
    for (const auto& language : config_.targetLanguages) {
      for (const auto& table : tables) call(language, table);
    }
  };
  switch (config_.format) {
    case SupportedExportFile::appleStrings: {
      std::vector<TranslationKeyViewModel> singular, plural;
      for (const auto& key : keys) (key.isPlural ? plural : singular).push_back(key);
      const StringsFileGeneratorImpl strings;
      const StringsDictFileGeneratorImpl dict;
      // The table list covers keys of both kinds, so a table with only plural keys is passed to
      // the strings generator too, with no matching key in singular. The guard only avoids the
      // calls when there are no singular keys at all.
      if (!singular.empty()) {
        perLanguageAndTable([&](const auto& l, const auto& t) { strings.generateTable(t, singular, options, l, progress, files); });
      }
      if (!plural.empty()) {
        perLanguageAndTable([&](const auto& l, const auto& t) { dict.generateStringsDictFile(t, plural, options, l, progress, files); });
      }
      break;
    }
    case SupportedExportFile::json: {
      const JsonFileGeneratorImpl json;
      perLanguageAndTable([&](const auto& l, const auto& t) { json.generateTable(t, keys, options, l, progress, files); });
      break;
    }
    case SupportedExportFile::csv:
      files = CsvFileGeneratorImpl().generate(keys, config_.targetLanguages, tables, options, progress);
      break;
    case SupportedExportFile::unrealEnginePo: {
      const PoFileGeneratorImpl po;
      const auto fallback = defaultTableName();
      perLanguageAndTable([&](const auto& l, const auto& t) { po.generatePoFile(t, fallback, options, l, keys, progress, files); });
      break;
    }
    case SupportedExportFile::androidXml:
      files = AndroidXmlFileGeneratorImpl().generateAndroidXmlFiles(keys, config_.targetLanguages, tables, options, progress);
      break;
    case SupportedExportFile::visualStudioResources: {
      const ReswFileGeneratorImpl resw;
      perLanguageAndTable([&](const auto& l, const auto& t) { resw.generateTable(t, keys, options, l, progress, files); });
      break;
    }
    case SupportedExportFile::unityXliff: {
      const XliffFileGeneratorImpl xliff;
      perLanguageAndTable([&](const auto& l, const auto& t) {
        xliff.generateXliffDocument(t, options, config_.baseLanguage, l, keys, progress, files);
      });
      break;
    }
    case SupportedExportFile::xcodeStringCatalog:
      throw ExportError("string catalog export is not available yet");
    case SupportedExportFile::variousLocalizableDocument:
    case SupportedExportFile::unsupported:
      break;
  }
  return files;
}

// Chooses a template, expands it for the file's language and table, and hands the outcome to
// relativeExportPath. An empty optional means there is no usable path, and callers then report the
// text in why.
std::optional<std::string> MasterExporter::relativePathOf(const SerializedExportFile& file, ExportFileDelivery delivery,
                                                          std::string* why) const {
  // The base path applies only if it is filled in. With a blank one, base language files follow
  // dynamicPath like any other language.
  const bool base = file.targetLanguage == config_.baseLanguage && !isBlank(config_.baseDynamicPath);
  std::string pathTemplate = base ? config_.baseDynamicPath : config_.dynamicPath;
  if (isBlank(pathTemplate)) {
    // The folder delivery writes relative to the chosen folder, so the
    // archive layout serves both.
    pathTemplate = defaultPathTemplate(config_.format, ExportFileDelivery::zipArchive);
  }
  (void)delivery;
  const DynamicPathParserImpl parser("/");
  std::string path = parser.expand(pathTemplate, std::nullopt, config_.projectName, file.targetLanguage, nullptr,
                                   nullptr, file.targetTableName);
  // A companion expands to the same path as the file it belongs to, as both share language and
  // table. pluralDictionaryPath gives it a path of its own; when it returns nothing, the expanded
  // path stays.
  if (file.associatedExportFile) {
    if (auto companion = pluralDictionaryPath(path, file.targetFileFormat)) path = *companion;
  }
  return relativeExportPath(path, why);
}

// Writes all files into tavrine.zip in the folder, creating the folder if needed. A file without a
// usable path or one the archive refuses is recorded with its error, and the archive is still
// finished with the rest.
EditableTextExportResult MasterExporter::exportZipArchive(const std::filesystem::path& folder,
                                                          ExportProgress* progress) const {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw ExportError("cannot create the folder " + folder.string() + ": " + ec.message());
  // Generation runs before the archive is opened, so an ExportError from a generator leaves no
  // partial archive behind.
  const auto files = generateExportFiles(progress);
  const auto location = folder / "tavrine.zip";
  // Written beside the final name and moved over it, so a failed export keeps the earlier archive.
  const auto partial = folder / "tavrine.zip.partial";
  EditableTextExportResult result;
  result.fileDelivery = ExportFileDelivery::zipArchive;
  {
    ZipArchiveWriter archive(partial);
    const ZipFileArchiverImpl archiver;
    for (const auto& file : files) {
      ExportedFile exported{file.targetLanguage, file.targetFileFormat, file.associatedExportFile, {}, {}, {}};
      std::string why;
      const auto path = relativePathOf(file, ExportFileDelivery::zipArchive, &why);
      if (!path) {
        exported.result = FileExportResult::fileEncodingFailed;
        exported.error = why;
      } else {
        exported.path = *path;
        const auto added = archiver.addSerializedExportFile(archive, file, *path, progress);
        // Success and encoding failures map to their namesakes; any other result counts as a file
        // that cannot be added.
        exported.result = added.result == SingleContentExportResult::success ? FileExportResult::success
                          : added.result == SingleContentExportResult::fileEncodingFailed
                              ? FileExportResult::fileEncodingFailed
                              : FileExportResult::fileCannotBeAddedToZipArchive;
        exported.error = added.error;
      }
      recordFile(result, std::move(exported));
    }
    // The archive is complete only after close(), and the writer is destroyed at the end of this
    // block, so the rename below moves a finished file that is no longer in use.
    archive.close();
  }
  std::filesystem::rename(partial, location, ec);
  if (ec) throw ExportError("cannot move the archive to " + location.string() + ": " + ec.message());
  return result;
}

// Writes each file below the folder on its own. Unlike the zip export there is no common final
// step: files already written stay when a later one fails, and the result tells which is which.
EditableTextExportResult MasterExporter::exportToFolder(const std::filesystem::path& folder,
                                                        ExportProgress* progress) const {
  const auto files = generateExportFiles(progress);
  EditableTextExportResult result;
  result.fileDelivery = ExportFileDelivery::fileSystem;
  for (const auto& file : files) {
    ExportedFile exported{file.targetLanguage, file.targetFileFormat, file.associatedExportFile, {}, {}, {}};
    std::string why;
    const auto relative = relativePathOf(file, ExportFileDelivery::fileSystem, &why);
    // The expanded path is checked against the chosen folder before anything is created on disk.
    // confinePath can refuse it and put its reason in why.
    const auto target = relative ? platform::fs::confinePath(folder, *relative, &why) : std::nullopt;
    const auto content = encodedContent(file);
    if (!target || !content) {
      exported.result = FileExportResult::fileEncodingFailed;
      // A path problem takes precedence: if both the path and the encoding fail, why is reported.
      exported.error = target ? "the file cannot be converted to its encoding" : why;
      recordFile(result, std::move(exported));
      continue;
    }
    exported.path = *relative;
    std::error_code ec;
    std::filesystem::create_directories(target->parent_path(), ec);
    // The partial file lies in the target's own folder, so the rename stays within one file system
    // and an existing target is untouched until the new content is fully written.
    const auto partial = target->string() + ".partial";
    {
      std::ofstream out(partial, std::ios::binary | std::ios::trunc);
      out << *content;
      // The explicit flush brings write errors to light here, since the destructor would drop
      // them. It also catches a stream that never opened: if the parent folder could not be
      // created, that error is replaced by io_error.
      if (!out.flush()) ec = std::make_error_code(std::errc::io_error);
    }
    // Runs after the block above has closed the stream, and only if the content was written.
    if (!ec) std::filesystem::rename(partial, *target, ec);
    if (ec) {
      // Removal gets its own error code so that ec still holds the original failure for the
      // message below.
      std::error_code ignored;
      std::filesystem::remove(partial, ignored);
      exported.result = FileExportResult::fileCannotBeWritten;
      exported.error = ec.message();
    }
    if (progress) progress->advance();
    recordFile(result, std::move(exported));
  }
  return result;
}

}  // namespace tavrine
