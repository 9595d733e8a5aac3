#pragma once
// The backend's export and import of a project's keys for API-key holders,
// made by the program's own exporter and importer over the records the
// backend reads and writes: the same files the export and import screens
// handle. No Qt here.

#include "platform/backend/KeyTransfer.h"

namespace tavrine {

class ProgramKeyTransfer final : public platform::backend::KeyTransfer {
 public:
  // A zip archive of the files the format makes for the languages.
  platform::backend::ExportedKeys exportKeys(platform::backend::BackendStore& store, const std::string& projectId,
                                             const std::string& format,
                                             const std::vector<std::string>& languages) const override;
  // Through the program's own importer, merging with the existing keys.
  platform::backend::ImportedKeys importKeys(platform::backend::BackendStore& store, const std::string& projectId,
                                             const std::string& format, const std::string& language,
                                             const std::string& content, const std::string& userId) const override;
};

}  // namespace tavrine
