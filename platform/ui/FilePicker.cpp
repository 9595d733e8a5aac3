#include "platform/ui/FilePicker.h"

#include <QFileDialog>
#include <QStringList>

namespace platform::ui {

namespace {
std::function<std::vector<std::string>(const FilePickerRequest&)>& responder() {
  static std::function<std::vector<std::string>(const FilePickerRequest&)> r;
  return r;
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
  auto* dialog = new QFileDialog(parent, QString::fromStdString(request.title));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  switch (request.mode) {
    case FilePickerRequest::Mode::openFiles:
      dialog->setFileMode(request.allowsMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
      break;
    case FilePickerRequest::Mode::openFolder: dialog->setFileMode(QFileDialog::Directory); break;
    case FilePickerRequest::Mode::save:
      dialog->setAcceptMode(QFileDialog::AcceptSave);
      dialog->selectFile(QString::fromStdString(request.suggestedName));
      break;
  }
  if (!request.allowedExtensions.empty()) {
    QStringList patterns;
    for (const auto& e : request.allowedExtensions) patterns << QStringLiteral("*.") + QString::fromStdString(e);
    dialog->setNameFilter(patterns.join(' '));
  }
  QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, result](int code) {
    std::vector<std::string> paths;
    if (code == QDialog::Accepted)
      for (const QString& f : dialog->selectedFiles()) paths.push_back(f.toStdString());
    result(paths);
  });
  dialog->open();
}

}  // namespace platform::ui
