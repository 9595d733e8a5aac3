/*
 * Turns dropped files into import files and works out the names their rows show. makeImportFile
 * finds the format first, because the line endings, version, default options and language are all
 * asked for with it, and then lays what was found over the format's defaults. withFormat goes back
 * to plain defaults when another format is chosen. distinctFileNames works on whole lists of names
 * and paths, apart from the import files themselves.
 */
#include "Tavrine/import/model/ImportFileConstruction.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

#include "Tavrine/import/analysis/UtiText.h"
#include "Tavrine/import/importers/ImportFormatTable.h"
#include "Tavrine/import/model/ImportFormats.h"
#include "platform/crypto/Crypto.h"
#include "platform/strings/Strings.h"

namespace tavrine {

// Sixteen random bytes become 32 hex digits and four dashes, 36 characters in all.
std::string newImportFileId() {
  auto bytes = platform::crypto::randomBytes(16);
  // The high half of byte 6 holds the UUID version, 4 for a random one: 0xA7 becomes 0x47.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  // The top two bits of byte 8 hold the variant, binary 10: 0xC5 becomes 0x85.
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  std::string out;
  char hex[3];
  for (std::size_t i = 0; i < 16; ++i) {
    // Dashes before these bytes give the usual groups of 8-4-4-4-12 digits.
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(bytes[i]));
    out += hex;
  }
  return out;
}

namespace {

// The last part of a name shown with its folders ("values-de/strings.xml").
std::string ownName(const std::string& shown) {
  const auto slash = shown.rfind('/');
  return slash == std::string::npos ? shown : shown.substr(slash + 1);
}

// Empty parts are dropped, so a leading or doubled slash adds nothing: "/p/de.po" gives "p" and
// "de.po".
std::vector<std::string> pathParts(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    // Without a further slash, find gives npos and min cuts it to the end of the path; start then
    // passes the size and the loop ends.
    const auto end = std::min(path.find('/', start), path.size());
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The last `count` parts joined, or none when the path has fewer.
std::optional<std::string> lastParts(const std::vector<std::string>& parts, std::size_t count) {
  // None differs from every real suffix, so a path that is too short never counts as a clash.
  if (count > parts.size()) return std::nullopt;
  std::string out;
  for (auto i = parts.size() - count; i < parts.size(); ++i) out += (out.empty() ? "" : "/") + parts[i];
  return out;
}

}  // namespace

std::vector<std::string> distinctFileNames(const std::vector<std::string>& names,
                                           const std::vector<std::string>& paths) {
  std::map<std::string, std::vector<std::size_t>> byName;
  for (std::size_t i = 0; i < names.size(); ++i) byName[names[i]].push_back(i);
  std::vector<std::string> out = names;
  for (const auto& [name, sharing] : byName) {
    if (sharing.size() < 2) continue;
    std::vector<std::vector<std::string>> parts;
    for (auto i : sharing) parts.push_back(i < paths.size() ? pathParts(paths[i]) : std::vector<std::string>{});
    // A name may already show folders, so growth starts from its own number of parts:
    // "drop/values/strings.xml" starts at 3 and first tries 4.
    const auto least = pathParts(name).size();
    for (std::size_t a = 0; a < sharing.size(); ++a) {
      if (parts[a].size() <= least) continue;
      // The fewest folders that no other file with this name shares; else the
      // whole path, unless it is listed twice.
      bool found = false;
      // For /a/app/values/strings.xml and /b/lib/values/strings.xml, two parts give
      // "values/strings.xml" twice, and three parts tell them apart.
      for (auto count = least + 1; count <= parts[a].size() && !found; ++count) {
        const auto mine = lastParts(parts[a], count);
        bool unique = true;
        for (std::size_t b = 0; b < sharing.size() && unique; ++b)
          if (b != a && lastParts(parts[b], count) == mine) unique = false;
        if (unique) out[sharing[a]] = *mine;
        found = unique;
      }
      const bool twice = std::count(parts.begin(), parts.end(), parts[a]) > 1;
      if (!found && !twice) out[sharing[a]] = paths[sharing[a]];
    }
  }
  return out;
}

ImportFileViewModel makeImportFile(const DroppedFileHandle& dropped, const ImportAnalysers& analysers,
                                   int importOrder) {
  ImportFileViewModel file;
  // A name shown with its folders is analysed by the file's own name.
  const auto name = ownName(dropped.fullName);
  const auto format = analysers.fileType.analyze(
      {dropped.dataContents, name, std::string(typeIdentifierOf(dropped.fileUti))});
  const auto newLine = analysers.lineEndings.analyze(format, dropped.dataContents);
  const auto version = analysers.version.analyze(format, dropped.dataContents);
  auto specs = defaultFileSpecs(format);
  // Only a format whose defaults carry a table name takes one from the file. The last dot ends it:
  // "a.b.strings" gives "a.b", and a name without a dot is used whole.
  if (!specs.tableNameOption.isNotApplicable()) {
    const auto dot = name.rfind('.');
    const auto stem = dot == std::string::npos ? name : name.substr(0, dot);
    specs.tableNameOption = TableNameOption::hasTableName(stem);  // "" is notApplicable
  }
  specs.fileVersion = version;
  specs.newLine = newLine;
  const auto language = analysers.language.determineLanguage(format, dropped.dataContents);
  file.id = newImportFileId();
  file.fileName = dropped.fullName;
  file.fileContents = dropped.dataContents;
  file.fileSpecs = specs;
  file.supportedImportFile = format;
  // An unknown language leaves the selection unset, so the two cases stay distinct for the caller.
  if (!language.isUnknown()) file.selectedLanguage = language;
  file.status = ImportFileStatus::notYetImported();
  file.importOrder = importOrder;
  return file;
}

// Replaces the options as a whole, so the table name, version and line endings found in the file
// give way to defaults; id, contents, language and status stay.
ImportFileViewModel withFormat(ImportFileViewModel file, SupportedImportFile format) {
  file.supportedImportFile = format;
  file.fileSpecs = defaultFileSpecs(format);
  return file;
}

std::string importOptionsButtonTitle(const ImportFileViewModel& file) {
  const auto* row = importFormatRow(file.supportedImportFile);
  return platform::strings::localized(row ? row->optionsButtonTitle : std::string_view("not_available"));
}

}  // namespace tavrine
