#pragma once
// Helpers of the exporter tests: languages and keys.

#include <zip.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Tavrine/export/model/SerializedExportFile.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/projects/LanguageProvider.h"

namespace tavrine::test {

inline KnownLanguage exportLanguage(const std::string& localeId) {
  return LanguageProviderImpl::shared().allKnownLanguages().at(localeId);
}

// A key with one value per (locale, form, text) row.
struct ValueRow {
  std::string localeId;
  PluralForm form = PluralForm::other;
  std::string text;
};

inline TranslationKeyViewModel exportKey(std::string id, std::vector<ValueRow> values, bool plural = false) {
  TranslationKeyViewModel key;
  key.id = std::move(id);
  key.key = AttributedText(key.id);
  key.isPlural = plural;
  for (auto& row : values) {
    TranslationValueViewModel value;
    value.localeId = row.localeId;
    value.language = exportLanguage(row.localeId);
    value.pluralForm = row.form;
    value.phrase = AttributedText(row.text);
    key.translationValues[translationValueId(row.localeId, toRaw(row.form))] = std::move(value);
  }
  return key;
}

// A generated file's text or bytes.
inline std::string contentOf(const SerializedExportFile& file) {
  return file.serializedContent ? *file.serializedContent : file.dataContent.value_or(std::string());
}

// The stored expected file of an exporter's table row, beside the others of its format.
inline std::string storedOutput(const std::string& format, const std::string& name) {
  return "Tavrine/export/testdata/" + format + "/" + name;
}

// The entries of an archive, by name, from a file or from its bytes.
inline std::map<std::string, std::string> readZipEntries(zip_t* zip) {
  std::map<std::string, std::string> entries;
  if (!zip) return entries;
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat);
    if (std::string_view(stat.name).ends_with('/')) continue;  // a folder entry
    std::string bytes(stat.size, '\0');
    zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
    zip_fread(file, bytes.data(), stat.size);
    zip_fclose(file);
    entries[stat.name] = bytes;
  }
  zip_close(zip);
  return entries;
}

inline std::map<std::string, std::string> readArchive(const std::filesystem::path& path) {
  int error = 0;
  return readZipEntries(zip_open(path.c_str(), ZIP_RDONLY, &error));
}

inline std::map<std::string, std::string> readArchiveBytes(const std::string& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (!zip && source) zip_source_free(source);
  zip_error_fini(&error);
  return readZipEntries(zip);
}

}  // namespace tavrine::test
