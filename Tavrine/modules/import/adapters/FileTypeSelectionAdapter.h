#pragma once
// The choice of a file's format: the ten formats by description, the file's
// current one ticked; a choice hands back the file with that format and its
// default options.

#include <optional>
#include <vector>

#include "Tavrine/import/model/ImportFileViewModel.h"
#include "Tavrine/scope/BaseNonSpecializedAdapter.h"
#include "platform/rx/PublishRelay.h"

namespace tavrine {

class FileTypeSelectionAdapter : public BaseNonSpecializedAdapter {
 public:
  FileTypeSelectionAdapter();

  const platform::rx::PublishRelay<ImportFileViewModel> fileTypeSelectionRelay;
  // The formats in the order shown (by description, ignoring case).
  const std::vector<SupportedImportFile> availableFileTypes;
  std::optional<ImportFileViewModel> registeredImportFile;

  // The row of the file's current format, none when it has none listed.
  std::optional<int> preselectedRow() const;
  // Nothing without a registered file or for a row out of range.
  void selectFileType(int row);
};

}  // namespace tavrine
