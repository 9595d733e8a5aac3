// Lets a widget accept dropped files and images, reporting to callbacks. The widget
// keeps the interaction (it is a child QObject). GUI thread only.
#pragma once

#include <QImage>
#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QMimeData;
class QWidget;

namespace platform::ui {

struct DroppedFile {
  std::string path;  // a local file (or folder, where folders are taken)
  std::string name;  // its file name
};

class DropInteraction : public QObject {
  Q_OBJECT
 public:
  explicit DropInteraction(QWidget* widget);

  // Which drops are taken: image files or image data, any local files, or both.
  bool acceptsImages = true;
  bool acceptsFiles = true;
  // Whether local folders count as dropped files (off: folders are refused).
  bool acceptsFolders = false;
  std::function<void()> dragEntered, dragExited, dragEnded;
  std::function<void(const QImage&, const std::string& suggestedName)> imageDropped;
  std::function<void(const std::vector<DroppedFile>&)> filesDropped;

  bool canHandle(const QMimeData& data) const;
  // What a drop of this data does (also the path tests take).
  void performDrop(const QMimeData& data);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Starts dragging local files (or text) out of a widget; returns when the drag ends.
void startDrag(QWidget* source, const std::vector<std::string>& filePaths, const std::string& text = {});

}  // namespace platform::ui
