#include "platform/ui/FilePicker.h"

#include <QApplication>
#include <QFileDialog>
#include <filesystem>
#include <system_error>
#include <QPointer>
#include <QStringList>

namespace platform::ui {

namespace {
std::function<std::vector<std::string>(const FilePickerRequest&)>& responder() {
  static std::function<std::vector<std::string>(const FilePickerRequest&)> r;
  return r;
}

// A file dialog that gives the keyboard back to the window it was opened over.
// The name field's completion list is a popup window of its own, and Return on a
// typed name closes the dialog under it: while a popup is open Qt drops the window
// system's activation of the window below, so that window would stay inactive,
// with no focus and deaf to keys, once the popup went.
class FileDialog final : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;

  void done(int result) override {
    for (int i = 0; i < 8; ++i) {
      QWidget* popup = QApplication::activePopupWidget();
      if (!popup) break;
      popup->hide();
    }
    QPointer<QWidget> below = parentWidget() ? parentWidget()->window() : nullptr;
    QFileDialog::done(result);
    if (below && below->isVisible() && !below->isActiveWindow()) below->activateWindow();
  }
};

QFileDialog* makeDialog(QWidget* parent, const FilePickerRequest& request) {
  auto* dialog = new FileDialog(parent, QString::fromStdString(request.title));
  switch (request.mode) {
    case FilePickerRequest::Mode::openFiles:
      dialog->setFileMode(request.allowsMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
      break;
    case FilePickerRequest::Mode::openFolder:
      dialog->setFileMode(QFileDialog::Directory);
      dialog->setOption(QFileDialog::ShowDirsOnly);
      break;
    case FilePickerRequest::Mode::save:
      dialog->setAcceptMode(QFileDialog::AcceptSave);
      dialog->selectFile(QString::fromStdString(request.suggestedName));
      break;
  }
  if (!request.startFolder.empty()) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::path(request.startFolder).lexically_normal();
    while (folder.has_relative_path() && !std::filesystem::is_directory(folder, error)) folder = folder.parent_path();
    if (folder.is_absolute() && std::filesystem::is_directory(folder, error))
      dialog->setDirectory(QString::fromStdString(folder.string()));
  }
  if (!request.allowedExtensions.empty()) {
    QStringList patterns;
    for (const auto& e : request.allowedExtensions) patterns << QStringLiteral("*.") + QString::fromStdString(e);
    if (request.typeName.empty()) {
      dialog->setNameFilter(patterns.join(' '));
    } else {
      dialog->setNameFilters({QString::fromStdString(request.typeName) + QStringLiteral(" (") + patterns.join(' ') + ')',
                              QFileDialog::tr("All Files (*)")});
    }
  }
  return dialog;
}

std::vector<std::string> pathsOf(const QFileDialog& dialog, int code) {
  std::vector<std::string> paths;
  if (code == QDialog::Accepted)
    for (const QString& f : dialog.selectedFiles()) paths.push_back(f.toStdString());
  return paths;
}
}  // namespace

void FilePicker::setResponder(std::function<std::vector<std::string>(const FilePickerRequest&)> r) {
  responder() = std::move(r);
}

void FilePicker::present(QWidget* parent, const FilePickerRequest& request, Result result) {
  if (responder()) {
    result(responder()(request));
    return;
  }
  QFileDialog* dialog = makeDialog(parent, request);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(dialog, &QFileDialog::finished, dialog,
                   [dialog, result](int code) { result(pathsOf(*dialog, code)); });
  dialog->open();
}

std::vector<std::string> FilePicker::choose(QWidget* parent, const FilePickerRequest& request) {
  if (responder()) return responder()(request);
  QPointer<QFileDialog> dialog = makeDialog(parent, request);
  const int code = dialog->exec();
  if (!dialog) return {};
  auto paths = pathsOf(*dialog, code);
  delete dialog.data();
  return paths;
}

}  // namespace platform::ui
