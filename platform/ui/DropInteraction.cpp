/*
 * Turns drag events on a widget into callbacks, and starts outgoing drags. The event filter asks
 * canHandle on entry; later moves and the drop are accepted without asking again. performDrop then
 * reports either one image or the list of files, using the same localFiles filter as canHandle.
 */
#include "platform/ui/DropInteraction.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace platform::ui {

namespace {
// The format is detected by reading the file, so each call touches the disk.
bool isImageFile(const QString& path) { return !QImageReader::imageFormat(path).isEmpty(); }

std::vector<QString> localFiles(const QMimeData& data, bool folders) {
  std::vector<QString> files;
  for (const QUrl& url : data.urls()) {
    if (!url.isLocalFile()) continue;
    const QFileInfo info(url.toLocalFile());
    // A path that no longer exists is neither file nor folder and is left out.
    if (info.isFile() || (folders && info.isDir())) files.push_back(url.toLocalFile());
  }
  return files;
}
}  // namespace

DropInteraction::DropInteraction(QWidget* widget) : QObject(widget) {
  widget->setAcceptDrops(true);
  widget->installEventFilter(this);
}

bool DropInteraction::canHandle(const QMimeData& data) const {
  if (acceptsImages && data.hasImage()) return true;
  auto files = localFiles(data, acceptsFolders);
  if (files.empty()) return false;
  if (acceptsFiles) return true;
  // With plain files refused, one image among them is enough to take the whole drag.
  return acceptsImages && std::any_of(files.begin(), files.end(), isImageFile);
}

void DropInteraction::performDrop(const QMimeData& data) {
  auto files = localFiles(data, acceptsFolders);
  if (acceptsImages && imageDropped) {
    // Image data is used only when no local file came with it; otherwise the file supplies the
    // image and its real name.
    if (data.hasImage() && files.empty()) {
      imageDropped(qvariant_cast<QImage>(data.imageData()), "image.png");
      return;
    }
    // The first image that decodes is reported and ends the drop: notes.txt, a.png, b.png gives
    // a.png alone. If none decodes, the files go to filesDropped below.
    for (const QString& f : files)
      if (isImageFile(f)) {
        QImage img(f);
        if (!img.isNull()) {
          imageDropped(img, QFileInfo(f).fileName().toStdString());
          return;
        }
      }
  }
  if (acceptsFiles && filesDropped && !files.empty()) {
    std::vector<DroppedFile> list;
    for (const QString& f : files) list.push_back({f.toStdString(), QFileInfo(f).fileName().toStdString()});
    filesDropped(list);
  }
}

bool DropInteraction::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter: {
      auto* e = static_cast<QDragEnterEvent*>(event);
      if (!canHandle(*e->mimeData())) return false;
      // Forcing a copy, whatever the source proposed, keeps a source that offers a move from
      // removing its original.
      e->setDropAction(Qt::CopyAction);
      e->accept();
      if (dragEntered) dragEntered();
      return true;
    }
    case QEvent::DragMove: {
      auto* e = static_cast<QDragMoveEvent*>(event);
      e->setDropAction(Qt::CopyAction);
      e->accept();
      return true;
    }
    case QEvent::DragLeave:
      if (dragExited) dragExited();
      return true;
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      e->setDropAction(Qt::CopyAction);
      e->accept();
      performDrop(*e->mimeData());
      // Qt sends no leave event after a drop, so this call, made after the drop callbacks, closes
      // what dragEntered began.
      if (dragEnded) dragEnded();
      return true;
    }
    default: return QObject::eventFilter(watched, event);
  }
}

void startDrag(QWidget* source, const std::vector<std::string>& filePaths, const std::string& text) {
  auto* data = new QMimeData;
  QList<QUrl> urls;
  for (const auto& p : filePaths) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
  if (!urls.isEmpty()) data->setUrls(urls);
  if (!text.empty()) data->setText(QString::fromStdString(text));
  auto* drag = new QDrag(source);
  // The drag takes ownership of the data, so it is not deleted here.
  drag->setMimeData(data);
  drag->exec(Qt::CopyAction);
}

}  // namespace platform::ui
