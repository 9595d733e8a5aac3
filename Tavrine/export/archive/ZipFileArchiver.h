#pragma once
// Puts generated files into a zip archive. Entry names come from the path
// templates and are confined: no leading "/", no "..", no backslash.
// Threads: the archiver holds no state; an archive being written is used from one
// thread at a time.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Tavrine/export/model/ExportProgress.h"
#include "Tavrine/export/model/ExportResults.h"
#include "Tavrine/export/model/SerializedExportFile.h"
#include "Tavrine/shared/TavrineError.h"

namespace tavrine {

struct ZipAddResult {
  SingleContentExportResult result = SingleContentExportResult::success;
  std::optional<TavrineError> error;  // none on success
};

// An archive being written, to a file (complete at `path` on close()) or in memory.
class ZipArchiveWriter {
 public:
  // Throws ExportError when the archive cannot be created.
  explicit ZipArchiveWriter(const std::filesystem::path& path);
  // An archive in memory; closeToBytes() hands it over.
  ZipArchiveWriter();
  ~ZipArchiveWriter();
  ZipArchiveWriter(const ZipArchiveWriter&) = delete;
  ZipArchiveWriter& operator=(const ZipArchiveWriter&) = delete;

  // False with the reason in `why` when the entry cannot be added.
  bool add(const std::string& entryName, std::string bytes, std::string* why);
  // Throws ExportError when the archive cannot be written.
  void close();
  // The archive's bytes; only for an archive in memory. Throws ExportError.
  std::string closeToBytes();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

bool isWellFormedUtf8(std::string_view text);

// The bytes of a generated file: its data, else its text in the file's encoding.
std::optional<std::string> encodedContent(const SerializedExportFile& file);

class ZipFileArchiverImpl {
 public:
  ZipAddResult addSerializedExportFile(ZipArchiveWriter& archive, const SerializedExportFile& file,
                                       const std::string& pathWithinArchive, ExportProgress* progress) const;
  // A document of an asset project, added unchanged. Without an archive (a
  // delivery into folders) nothing is added and the result is success.
  // Advances the progress by one in every case.
  SingleContentExportResult addLocalizableDocument(ZipArchiveWriter* archive, std::string documentData,
                                                   const std::string& pathWithinArchive, ExportProgress* progress) const;
};

}  // namespace tavrine
