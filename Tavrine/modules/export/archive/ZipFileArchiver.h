#pragma once
// Puts generated files into a zip archive. Entry names come from the path
// templates and are confined: no leading "/", no "..", no backslash.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Tavrine/modules/export/model/ExportProgress.h"
#include "Tavrine/modules/export/model/SerializedExportFile.h"

namespace tavrine {

enum class SingleContentExportResult { success, fileCannotBeAddedToZipArchive, fileEncodingFailed };

struct ZipAddResult {
  SingleContentExportResult result = SingleContentExportResult::success;
  std::string error;  // empty on success
};

// An archive being written; the file appears complete at `path` on close().
class ZipArchiveWriter {
 public:
  // Throws ExportError when the archive cannot be created.
  explicit ZipArchiveWriter(const std::filesystem::path& path);
  ~ZipArchiveWriter();
  ZipArchiveWriter(const ZipArchiveWriter&) = delete;
  ZipArchiveWriter& operator=(const ZipArchiveWriter&) = delete;

  // False with the reason in `why` when the entry cannot be added.
  bool add(const std::string& entryName, std::string bytes, std::string* why);
  // Throws ExportError when the archive cannot be written.
  void close();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The bytes of a generated file: its data, else its text in the file's encoding.
std::optional<std::string> encodedContent(const SerializedExportFile& file);

class ZipFileArchiverImpl {
 public:
  ZipAddResult addSerializedExportFile(ZipArchiveWriter& archive, const SerializedExportFile& file,
                                       const std::string& pathWithinArchive, ExportProgress* progress) const;
};

}  // namespace tavrine
