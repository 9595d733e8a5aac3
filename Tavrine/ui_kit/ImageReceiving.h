#pragma once
// What a drop area tells of the images dragged over it and dropped, and what
// a drop-area row hands its form. Free of QtWidgets: forms implement these.

#include <QImage>
#include <optional>
#include <string>

namespace tavrine {

// What a drop area hears while images are dragged over it and dropped.
class DropFileInteractionDelegate {
 public:
  virtual ~DropFileInteractionDelegate() = default;
  virtual void dropSessionDidEnter() {}
  virtual void dropSessionDidExit() {}
  virtual void dropSessionDidEnd() {}
  virtual void didDropImage(const QImage& /*image*/, const std::optional<std::string>& /*suggestedName*/) {}
};

// What a drop-area row hands its form: a request to browse, or the dropped image.
class ImageFileReceivingDelegate {
 public:
  virtual ~ImageFileReceivingDelegate() = default;
  virtual void didRequestToBrowseImageFiles() {}
  virtual void didReceiveImageFile(const QImage& image) = 0;
};

}  // namespace tavrine
