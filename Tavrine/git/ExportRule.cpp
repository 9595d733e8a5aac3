#include "Tavrine/git/ExportRule.h"

#include "Tavrine/filters/FilterDbModel.h"
#include "Tavrine/modules/export/model/ExportFormats.h"

namespace tavrine {

using platform::docdb::Map;

namespace {

std::int64_t integerOr(const Map& map, const std::string& key, std::int64_t fallback) {
  auto it = map.find(key);
  return it != map.end() && it->second.ifInteger() ? *it->second.ifInteger() : fallback;
}

const Map* mapAt(const Map& map, const std::string& key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : it->second.ifMap();
}

SupportedPluralHandling pluralHandlingOf(std::int64_t raw) {
  switch (raw) {
    case 76: return SupportedPluralHandling::iosStrings;
    case 48: return SupportedPluralHandling::iosStringsDict;
    case 81: return SupportedPluralHandling::xcodeStringCatalog;
    case 6: return SupportedPluralHandling::android;
    case 15: return SupportedPluralHandling::json;
    case 29: return SupportedPluralHandling::icu;
    case 52: return SupportedPluralHandling::po;
    default: return SupportedPluralHandling::none;
  }
}

ExportFileSpecsViewModel optionsOf(const Map& m) {
  ExportFileSpecsViewModel o;
  const auto header = integerOr(m, "headerRow", 0);
  o.headerRowOption = header < 0 ? HeaderRowOption::notApplicable() : HeaderRowOption::canHaveHeaderRow(int(header));
  o.delimiterOption = DelimiterOption(record::text(m, "delimiter"));
  o.defaultTableNameOption = TableNameOption(record::text(m, "defaultFileName"));
  o.indentationOption =
      fromRaw<IndentationOption>(int(integerOr(m, "indentation", 0))).value_or(IndentationOption::notApplicable);
  o.optionalEscapeCharacter = OptionalEscapeCharacter(record::text(m, "escapeChar"));
  o.fileEncoding = fromRaw<SupportedFileEncoding>(record::text(m, "encoding", "utf8")).value_or(SupportedFileEncoding::utf8);
  o.placeHolderPattern = fromRaw<SupportedPlaceholderPattern>(int(integerOr(m, "placeholder", 0)))
                             .value_or(SupportedPlaceholderPattern::noPattern);
  o.pluralHandling = pluralHandlingOf(integerOr(m, "plural", 0));
  o.fileVersion =
      fromRaw<SupportedFileVersion>(record::text(m, "version", "n/a")).value_or(SupportedFileVersion::notApplicable);
  const auto newLine = integerOr(m, "newLine", 1);
  o.newLine = newLine == 0 ? NewLine::doesntMatter : newLine == 2 ? NewLine::windowsStyle : NewLine::unixStyle;
  return o;
}

ExportFileDeliveryViewModel deliveryOf(const Map& m) {
  ExportFileDeliveryViewModel d;
  switch (integerOr(m, "fileDelivery", 97)) {
    case 44: d.fileDelivery = ExportFileDelivery::fileSystem; break;
    case 70: d.fileDelivery = ExportFileDelivery::gitRepository; break;
    default: d.fileDelivery = ExportFileDelivery::zipArchive; break;
  }
  d.dynamicPath = record::text(m, "dynamicPath");
  d.baseDynamicPath = record::optionalText(m, "baseDynamicPath");
  return d;
}

}  // namespace

ExportRuleSettings exportRuleSettings(const ExportTemplateViewModel& rule) {
  const Map& m = rule.fields.map();
  ExportRuleSettings s;
  if (const Map* filter = mapAt(m, "filter")) s.filter = FilterDbModel::initFromDictionary(*filter).toViewModel();
  if (auto it = m.find("localeIds"); it != m.end() && it->second.ifArray()) {
    for (const auto& v : *it->second.ifArray()) {
      if (!v.ifString()) {
        s.localeIds.clear();
        break;
      }
      s.localeIds.push_back(*v.ifString());
    }
  }
  s.fileFormat = fromRaw<SupportedExportFile>(integerOr(m, "fileFormat", 0)).value_or(SupportedExportFile::unsupported);
  const Map* options = mapAt(m, "exportOptions");
  s.exportOptions = optionsOf(options ? *options : Map{});
  const Map* delivery = mapAt(m, "fileDelivery");
  s.fileDeliveryOptions = deliveryOf(delivery ? *delivery : Map{});
  return s;
}

}  // namespace tavrine
