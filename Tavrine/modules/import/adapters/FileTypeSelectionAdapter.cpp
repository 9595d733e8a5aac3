/*
 * Offers the import formats as rows sorted by description and publishes the registered file with
 * the format of the row picked. The list is constant after construction, so a row number from
 * preselectedRow means the same in selectFileType.
 */
#include "Tavrine/modules/import/adapters/FileTypeSelectionAdapter.h"

#include <algorithm>

#include "Tavrine/import/model/ImportFileConstruction.h"
#include "Tavrine/import/model/ImportFormats.h"

namespace tavrine {
namespace {

std::vector<SupportedImportFile> sortedFormats() {
  auto formats = importableFormats();
  auto lower = [](std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  // Descriptions equal but for case keep the order importableFormats gave them.
  std::stable_sort(formats.begin(), formats.end(), [&](SupportedImportFile a, SupportedImportFile b) {
    return lower(description(a)) < lower(description(b));
  });
  return formats;
}

}  // namespace

FileTypeSelectionAdapter::FileTypeSelectionAdapter() : availableFileTypes(sortedFormats()) {}

std::optional<int> FileTypeSelectionAdapter::preselectedRow() const {
  if (!registeredImportFile) return std::nullopt;
  const auto it = std::find(availableFileTypes.begin(), availableFileTypes.end(), registeredImportFile->supportedImportFile);
  if (it == availableFileTypes.end()) return std::nullopt;
  return static_cast<int>(it - availableFileTypes.begin());
}

void FileTypeSelectionAdapter::selectFileType(int row) {
  // Checked before the cast below, which would turn row -1 into a huge index.
  if (!registeredImportFile || row < 0 || row >= static_cast<int>(availableFileTypes.size())) return;
  fileTypeSelectionRelay.accept(withFormat(*registeredImportFile, availableFileTypes[static_cast<std::size_t>(row)]));
}

}  // namespace tavrine
