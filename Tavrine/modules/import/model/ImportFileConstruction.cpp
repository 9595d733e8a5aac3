/*
 * Builds the view model of an import file from its name, type and contents. The format is settled
 * first because the line ending, version and language analysers all take it as input, and it also
 * selects the default options that the findings are then written into.
 */
#include "Tavrine/modules/import/model/ImportFileConstruction.h"

#include <cstdio>

#include "Tavrine/modules/import/analysis/UtiText.h"
#include "Tavrine/modules/import/model/ImportFormats.h"
#include "platform/crypto/Crypto.h"
#include "platform/strings/Strings.h"

namespace tavrine {

// Sets the marks of a version 4 UUID: the high half of byte 6 becomes 4 and the top two bits of
// byte 8 become 10. So 0xAB turns into 0x4B at byte 6, and 0xFF into 0xBF at byte 8. Hyphens
// before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits.
std::string newImportFileId() {
  auto bytes = platform::crypto::randomBytes(16);
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  std::string out;
  char hex[3];
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(bytes[i]));
    out += hex;
  }
  return out;
}

ImportFileViewModel makeImportFile(const DroppedFileHandle& dropped, const ImportAnalysers& analysers,
                                   int importOrder) {
  ImportFileViewModel file;
  const auto format = analysers.fileType.analyze(
      {dropped.dataContents, dropped.fullName, std::string(typeIdentifierOf(dropped.fileUti))});
  const auto newLine = analysers.lineEndings.analyze(format, dropped.dataContents);
  const auto version = analysers.version.analyze(format, dropped.dataContents);
  auto specs = defaultFileSpecs(format);
  // Only formats whose defaults carry a table name take one from the file name. The cut is at the
  // last dot, so "Main.de.strings" gives "Main.de".
  if (!specs.tableNameOption.isNotApplicable()) {
    const auto dot = dropped.fullName.rfind('.');
    const auto stem = dot == std::string::npos ? dropped.fullName : dropped.fullName.substr(0, dot);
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
  // An unknown language leaves selectedLanguage as it was constructed.
  if (!language.isUnknown()) file.selectedLanguage = language;
  file.status = ImportFileStatus::notYetImported();
  file.importOrder = importOrder;
  return file;
}

// The options are replaced as a whole, including the version, line ending and table name found
// earlier; id, contents, language and status stay.
ImportFileViewModel withFormat(ImportFileViewModel file, SupportedImportFile format) {
  file.supportedImportFile = format;
  file.fileSpecs = defaultFileSpecs(format);
  return file;
}

std::string importOptionsButtonTitle(const ImportFileViewModel& file) {
  switch (file.supportedImportFile) {
    case SupportedImportFile::androidXmlStrings: return platform::strings::localized("common_inspect");
    case SupportedImportFile::unsupported: return platform::strings::localized("not_available");
    default: return platform::strings::localized("title_configure");
  }
}

}  // namespace tavrine
