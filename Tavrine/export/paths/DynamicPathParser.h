#pragma once
// Expands export path templates ("{locale_id}.lproj/{table_name}.strings")
// into the path of one file. Token values come from key names, table names,
// attributes and file names, so each one is made a single safe path
// component: it can never add a separator, a ".." or an absolute path.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Tavrine/export/model/ExportResults.h"
#include "Tavrine/projects/SupportedExportFile.h"
#include "Tavrine/projects/KnownLanguage.h"

namespace tavrine {

struct LocalizableContentViewModel;

struct PathTokens {
  static constexpr std::string_view localeId = "{locale_id}";
  static constexpr std::string_view fileName = "{file_name}";
  static constexpr std::string_view fileExtension = "{file_extension}";
  static constexpr std::string_view projectName = "{project_name}";
  static constexpr std::string_view key = "{key}";
  static constexpr std::string_view languageTag = "{language_tag}";
  static constexpr std::string_view androidLanguageTag = "{android_language_tag}";
  static constexpr std::string_view androidLocaleId = "{android_locale_id}";
  static constexpr std::string_view tableName = "{table_name}";
};

class DynamicPathParserImpl {
 public:
  // `home` replaces a leading "~"; the process's home folder when empty.
  explicit DynamicPathParserImpl(std::string home = {});

  std::string expand(std::string_view pathTemplate, const std::optional<std::string>& key,
                     std::string_view projectName, const KnownLanguage& language,
                     const LocalizableContentViewModel* document,
                     const std::map<std::string, std::string>* customAttributes,
                     const std::optional<std::string>& tableName) const;

  // The folder named by the template's leading components without tokens.
  std::filesystem::path fixedFolderUrl(std::string_view pathTemplate) const;
  // A leading "~" (or "~user") as the home folder.
  std::string expandHome(std::string text) const;

 private:
  std::string home_;
};

// The .stringsdict companion of an Apple strings file; none for other formats.
std::optional<std::string> pluralDictionaryPath(std::string_view path, SupportedExportFile format);

// The relative form of an expanded path for a zip entry or a delivery folder:
// components joined by "/", with no leading "/", no empty or "." component.
// None (with the reason in `why`) when a component is "..", holds a backslash
// or NUL, or nothing is left.
std::optional<std::string> relativeExportPath(std::string_view expanded, std::string* why = nullptr);

// The folder a template's files are confined to: the literal leading folders
// of the template. Its last component names the file, never a folder, so a
// template without tokens (a fixed path) is confined to the folder it names.
std::filesystem::path confinementFolder(const DynamicPathParserImpl& parser, std::string_view pathTemplate);

// Where an expanded path goes in the file system: below the folder named by
// the literal leading components of its template (a relative template is
// read from the root), never outside it. None, with the reason, otherwise.
std::optional<std::filesystem::path> confinedTemplatePath(const DynamicPathParserImpl& parser,
                                                          std::string_view pathTemplate, std::string expanded,
                                                          std::string* why = nullptr);

// The same as the folder and the relative path below it, for writing the file
// without following links out of the folder (platform::fs::writeFileBelow).
struct ConfinedTarget {
  std::filesystem::path folder;
  std::string relative;
  std::filesystem::path path() const { return folder / relative; }
};
std::optional<ConfinedTarget> confinedTemplateTarget(const DynamicPathParserImpl& parser, std::string_view pathTemplate,
                                                     std::string expanded, std::string* why = nullptr);

// Writes the file there (never through a link out of the folder, never over
// anything but a file) and says how that went.
SingleContentExportResult writeConfined(const ConfinedTarget& target, std::string_view content);

}  // namespace tavrine
