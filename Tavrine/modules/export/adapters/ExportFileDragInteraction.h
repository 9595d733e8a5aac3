#pragma once
// What the run screen's drag area hands out: the zip archive of an exporter
// of its own, configured by the run adapter. A file manager takes a dropped
// file by its address, so each drag writes the archive as "tavrine.zip" into
// a new private folder of its own and hands out that file; nothing is
// generated before a drag starts. Threads: one drag at a time, on the caller's
// thread; the exporter is only configured between drags.

#include <filesystem>
#include <memory>

#include "Tavrine/export/exporter/MasterFileExporter.h"

namespace tavrine {

class ExportFileDragInteraction {
 public:
  // `dragFolder` holds the folders of the drags; the system's temporary folder when empty.
  explicit ExportFileDragInteraction(std::shared_ptr<MasterFileExporter> masterFileExporter,
                                     std::filesystem::path dragFolder = {});

  // The archive of one drag, written now. Throws what the zip export throws.
  std::filesystem::path archiveForDrag() const;

  const std::shared_ptr<MasterFileExporter> masterFileExporter;
  const std::filesystem::path dragFolder;
};

}  // namespace tavrine
