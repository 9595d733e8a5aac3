#pragma once
// The program's own export and import of a project's keys, which the backend
// serves to the holders of an API key: the program's generators and
// importers over the records.

#include <string>
#include <vector>

namespace platform::backend {

class BackendStore;

struct ExportedKeys {
  std::string fileName;
  std::string contentType;
  std::string content;
};

// What an import did to the project's keys.
struct ImportedKeys {
  int inserted = 0;
  int updated = 0;
  std::vector<std::string> skipped;  // keys the records refused, with why
};

class KeyTransfer {
 public:
  virtual ~KeyTransfer() = default;
  // The project's keys in `format` ("strings", "xcstrings", "json", "csv",
  // "po", "xml", "resx", "xliff") for `languages` (locale ids; none: all the
  // project's), one file or a zip archive of several. Throws
  // std::invalid_argument for a format or language it does not know.
  virtual ExportedKeys exportKeys(BackendStore& store, const std::string& projectId, const std::string& format,
                                  const std::vector<std::string>& languages) const = 0;
  // Reads `content` as the program's import does (`format` as above, and
  // "stringsdict"; `language` the file's locale id, none for a format that
  // names its languages) and merges its keys into the project's, as `userId`.
  // Throws std::invalid_argument for what it cannot read, std::runtime_error
  // when the records cannot be written.
  virtual ImportedKeys importKeys(BackendStore& store, const std::string& projectId, const std::string& format,
                                  const std::string& language, const std::string& content,
                                  const std::string& userId) const = 0;
};

}  // namespace platform::backend
