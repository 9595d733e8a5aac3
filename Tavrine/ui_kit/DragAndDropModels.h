#pragma once
// The values of the drop area row and the interfaces through which it reports
// dropped images and files. Free of QtWidgets: the forms put these values into
// their snapshots; the cell in DragAndDropCell.h is filled from them.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "Tavrine/ui_kit/ImageReceiving.h"
#include "platform/rx/PublishRelay.h"
#include "platform/ui/DropInteraction.h"

namespace tavrine {

struct DragAndDropViewModel {
  std::string dragAndDropAreaText;
  std::string fileAcceptedIconName = "icon_drag_and_drop_accept";
  std::string fileRejectedIconName = "icon_rejected";
  std::string browseFilesText;
  bool shouldShowBrowseFileButton = true;
  // The browse text is the localized "common_browse_files".
  static DragAndDropViewModel make(std::string dropText, bool showBrowseButton);
  bool operator==(const DragAndDropViewModel&) const = default;
};

class ImportFileReceivingDelegate {
 public:
  virtual ~ImportFileReceivingDelegate() = default;
  virtual const platform::rx::PublishRelay<std::vector<platform::ui::DroppedFile>>& processDroppedFilesRelay() const = 0;
  virtual const platform::rx::PublishRelay<bool>& didIndicateToBrowseForFile() const = 0;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::DragAndDropViewModel> {
  std::size_t operator()(const tavrine::DragAndDropViewModel& m) const {
    return std::hash<std::string>()(m.dragAndDropAreaText) ^ (m.shouldShowBrowseFileButton ? 1u : 0u);
  }
};
