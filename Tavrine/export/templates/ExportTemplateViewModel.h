#pragma once
// Export templates: the options and delivery records nested in a template,
// the stored template and the in-app template with its JSON form. Records
// never fail to read (defaults stand in for what is missing or mistyped and
// unknown raw values are kept as read); JSON decoding is strict and throws
// DecodingError.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "Tavrine/filters/FilterDbModel.h"
#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/export/model/ExportFileOptions.h"
#include "Tavrine/projects/ExportFormats.h"
#include "Tavrine/export/model/ExportResults.h"
#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/shared/coded/KnownOS.h"
#include "platform/docdb/Value.h"

namespace tavrine {

class LanguageProvider;

template <>
struct CodedEnumTable<ExportFileDelivery> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<ExportFileDelivery, std::int64_t>, 3> cases{{
      {ExportFileDelivery::zipArchive, 97},
      {ExportFileDelivery::fileSystem, 44},
      {ExportFileDelivery::gitRepository, 70},
  }};
};

// The order in which deliveries are offered: folder, zip archive, Git.
int displayPosition(ExportFileDelivery delivery);
// By display position, not by raw value.
std::vector<ExportFileDelivery> deliveriesInDisplayOrder();
std::string deliveryName(ExportFileDelivery delivery);         // localized
std::string deliveryDescription(ExportFileDelivery delivery);  // localized
std::string_view deliveryIconName(ExportFileDelivery delivery);

std::int64_t pluralHandlingRaw(SupportedPluralHandling handling);
std::optional<SupportedPluralHandling> pluralHandlingFromRaw(std::int64_t raw);

bool isEmpty(const ExportFileSpecsViewModel& options);
bool isEmpty(const ExportFileDeliveryViewModel& delivery);

struct ExportFileSpecsDbModel {
  std::int64_t headerRow = 0;
  std::string delimiter;
  std::string defaultFileName;
  std::int64_t indentation = 0;
  std::string escapeChar;
  std::string encoding = "utf8";
  std::int64_t placeholder = 0;
  std::int64_t plural = 0;
  std::string version = "n/a";
  std::int64_t newLine = 1;

  static ExportFileSpecsDbModel fromViewModel(const ExportFileSpecsViewModel& options);
  platform::docdb::Map toDictionary() const;
  static ExportFileSpecsDbModel initFromDictionary(const platform::docdb::Map& map);
  ExportFileSpecsViewModel toViewModel() const;
  friend bool operator==(const ExportFileSpecsDbModel&, const ExportFileSpecsDbModel&) = default;
};

struct ExportFileDeliveryDbModel {
  std::int64_t fileDelivery = 97;
  std::string dynamicPath;
  std::optional<std::string> baseDynamicPath;

  static ExportFileDeliveryDbModel fromViewModel(const ExportFileDeliveryViewModel& delivery);
  platform::docdb::Map toDictionary() const;
  static ExportFileDeliveryDbModel initFromDictionary(const platform::docdb::Map& map);
  ExportFileDeliveryViewModel toViewModel() const;
  friend bool operator==(const ExportFileDeliveryDbModel&, const ExportFileDeliveryDbModel&) = default;
};

struct ExportTemplateViewModel;

// projects/{projectId}/exportTemplates/{id}
struct ExportTemplateDbModel {
  std::string id;
  std::string projectId;
  std::string name;
  std::int64_t fileFormat = 0;
  std::optional<FilterDbModel> filter;
  std::vector<std::string> localeIds;
  ExportFileSpecsDbModel exportOptions;
  ExportFileDeliveryDbModel fileDelivery;
  std::string os = "macOS";
  platform::docdb::Timestamp creationDate;
  platform::docdb::Timestamp modifiedDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  platform::docdb::Map toDictionary() const;
  static ExportTemplateDbModel initFromDictionary(const platform::docdb::Map& map);
  ExportTemplateViewModel toViewModel(const LanguageProvider& languages) const;
  // "-" read as "_"; the all-languages entry; the unknown language for an id no language has.
  static KnownLanguage languageForLocaleId(const std::string& localeId, const LanguageProvider& languages);
  friend bool operator==(const ExportTemplateDbModel&, const ExportTemplateDbModel&) = default;
};

struct ExportTemplateViewModel {
  using BackingDbModel = ExportTemplateDbModel;

  std::string id;
  std::string projectId;
  std::string name;
  SupportedExportFile fileFormat = SupportedExportFile::unsupported;
  std::optional<FilterViewModel> filter;
  std::unordered_set<KnownLanguage> languages;
  ExportFileSpecsViewModel exportOptions;
  ExportFileDeliveryViewModel fileDeliveryOptions;
  KnownOS os = KnownOS::macOS;
  platform::docdb::Timestamp creationDate;
  platform::docdb::Timestamp modifiedDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  // Both dates the same instant, taken once.
  static ExportTemplateViewModel initEmpty();
  bool isEmpty() const { return id.empty(); }
  ExportTemplateDbModel toDbModel() const;
  ExportTemplateViewModel markedDeleted(const std::string& userId) const;

  ExportTemplateViewModel() = default;
  // Defined once in the .cpp rather than in every unit that copies one.
  ExportTemplateViewModel(const ExportTemplateViewModel&);
  ExportTemplateViewModel(ExportTemplateViewModel&&) noexcept;
  ExportTemplateViewModel& operator=(const ExportTemplateViewModel&);
  ExportTemplateViewModel& operator=(ExportTemplateViewModel&&) noexcept;
  ~ExportTemplateViewModel();

  friend bool operator==(const ExportTemplateViewModel&, const ExportTemplateViewModel&);
};

// The current time to the microsecond: what the JSON form keeps of a date.
platform::docdb::Timestamp templateNow();

// The JSON form in which a template travels to the export window and inside
// a Git integration's export rule.
std::string encodeExportTemplate(const ExportTemplateViewModel& exportTemplate);
ExportTemplateViewModel decodeExportTemplate(const std::string& json);
std::string encodeExportOptions(const ExportFileSpecsViewModel& options);
ExportFileSpecsViewModel decodeExportOptions(const std::string& json);
std::string encodeFileDelivery(const ExportFileDeliveryViewModel& delivery);
ExportFileDeliveryViewModel decodeFileDelivery(const std::string& json);

}  // namespace tavrine

template <>
struct std::hash<tavrine::ExportFileSpecsViewModel> {
  std::size_t operator()(const tavrine::ExportFileSpecsViewModel& options) const;
};
template <>
struct std::hash<tavrine::ExportFileDeliveryViewModel> {
  std::size_t operator()(const tavrine::ExportFileDeliveryViewModel& delivery) const;
};
template <>
struct std::hash<tavrine::ExportTemplateViewModel> {
  std::size_t operator()(const tavrine::ExportTemplateViewModel& exportTemplate) const;
};
