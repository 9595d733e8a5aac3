#pragma once
// Reads what the user dropped or picked into memory: files as they are, and
// dropped folders walked for the localisation files they hold. A folder is
// walked without following any symbolic link inside it, for the files whose
// extension is of an import type (a README the desktop calls text is not
// taken), at most `maxDepth`
// levels deep and `maxFolderFiles` files; files above `maxFileBytes`, and
// any once `maxTotalBytes` were read, are left out. What cannot be read
// becomes an error row; it never stops the others. Safe on any thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/import/analysis/FileTypeIdentifier.h"
#include "Tavrine/translations/keys/LocalizableContentViewModel.h"

namespace tavrine {

struct DroppedItem {
  std::string path;  // a local file or folder
  std::string name;  // its name as shown
};

// A dropped item that did not become a file to import, and why.
struct ImportReadError {
  std::string name;
  std::string message;
  friend bool operator==(const ImportReadError&, const ImportReadError&) = default;
};

struct DroppedItemsReading {
  std::vector<DroppedFileHandle> files;
  std::vector<std::string> paths;  // where each of `files` was read from
  std::vector<ImportReadError> errors;
  // Picked files left out because they are not of an import type.
  int refusedPicks = 0;
};

class DroppedItemsReader {
 public:
  static constexpr std::size_t maxFileBytes = 32u << 20;
  static constexpr std::size_t maxTotalBytes = 256u << 20;
  static constexpr int maxFolderFiles = 500;
  static constexpr int maxDepth = 16;

  // The content type the desktop reports for a file; none when it cannot tell.
  using ContentTypeOf = std::function<std::optional<std::string>(const std::string& path)>;

  DroppedItemsReader(std::shared_ptr<const ImportFileTypeIdentifier> identifier, ContentTypeOf contentTypeOf);

  // Dropped items: every file is listed, whatever its type; folders are walked.
  DroppedItemsReading readDropped(const std::vector<DroppedItem>& items) const;
  // Picked files: those of no import type are refused (counted, not listed).
  DroppedItemsReading readPicked(const std::vector<DroppedItem>& items) const;

  // By the extension, else the content type the desktop reports unless
  // `byNameOnly`.
  SupportedFileUti typeOf(const std::string& path, bool byNameOnly = false) const;

 private:
  struct Budget;
  void readFile(const std::string& path, const std::string& name, bool insideFolder, Budget& budget,
                DroppedItemsReading& out) const;
  void walkFolder(const std::string& path, const std::string& name, Budget& budget, DroppedItemsReading& out) const;

  std::shared_ptr<const ImportFileTypeIdentifier> identifier_;
  ContentTypeOf contentTypeOf_;
};

}  // namespace tavrine
