#pragma once
// What a drag-out area shows and who supplies its file: plain values and
// interfaces, so that adapters offer files without widgets.

#include <cstddef>
#include <memory>
#include <string>

class QMimeData;

namespace tavrine {

// Supplies the file a drag takes out of a drag-out area (the data of one drag).
class FileDragInteraction {
 public:
  virtual ~FileDragInteraction() = default;
  virtual QMimeData* mimeDataForDrag() = 0;
};

struct DraggableFileViewModel {
  std::string title;
  std::string dragAndDropNotice;
  std::shared_ptr<FileDragInteraction> fileDragInteraction;
  // The same texts over another drag object are another item.
  bool operator==(const DraggableFileViewModel&) const = default;
};

class DraggableFileDelegate {
 public:
  virtual ~DraggableFileDelegate() = default;
  virtual void didRequestToBrowse() = 0;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::DraggableFileViewModel> {
  std::size_t operator()(const tavrine::DraggableFileViewModel& m) const {
    std::size_t h = std::hash<std::string>()(m.title);
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(std::hash<std::string>()(m.dragAndDropNotice));
    mix(std::hash<const void*>()(m.fileDragInteraction.get()));
    return h;
  }
};
