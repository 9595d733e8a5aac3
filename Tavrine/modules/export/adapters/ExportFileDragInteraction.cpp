/*
 * Writes a zip archive on demand for a drag, in a fresh folder under dragFolder, and returns the
 * address the exporter reports.
 */
#include "Tavrine/modules/export/adapters/ExportFileDragInteraction.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "Tavrine/shared/TavrineError.h"

namespace tavrine {

ExportFileDragInteraction::ExportFileDragInteraction(std::shared_ptr<MasterFileExporter> masterFileExporter,
                                                     std::filesystem::path dragFolder)
    : masterFileExporter(std::move(masterFileExporter)),
      dragFolder(dragFolder.empty() ? std::filesystem::temp_directory_path() : std::move(dragFolder)) {}

std::filesystem::path ExportFileDragInteraction::archiveForDrag() const {
  std::error_code ec;
  // The error code is not read here: if the parent folder is still missing, mkdtemp fails below
  // and the method throws.
  std::filesystem::create_directories(dragFolder, ec);
  // A folder only this process made and owns (mode 0700), so that nothing
  // planted beforehand is written through.
  std::string pattern = (dragFolder / "tavrine-drag-XXXXXX").string();
  // mkdtemp replaces the trailing X characters in place, so it needs a writable, null-terminated
  // buffer instead of the string itself.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) throw TavrineError::zipFileCannotBeCreated();
  const std::filesystem::path folder(name.data());
  return masterFileExporter->exportZipArchivedTextFiles(folder, nullptr).fileUrl;
}

}  // namespace tavrine
