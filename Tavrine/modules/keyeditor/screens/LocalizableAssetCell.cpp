/*
 * Shows one language's file in the key editor: either the file's name with a delete button, or an
 * area to drop or browse for one, beside a translation status dot. configure chooses between the
 * two from the value's content, and the cell keeps that value to decide what later clicks and
 * drops may do. Dropped files are filtered and read here, then handed to the receiving delegate,
 * which also gets the browse, open and remove requests. Two free functions, one reading documents
 * from paths and one saving a copy of a file, serve other code as well as the cell.
 */
#include "Tavrine/modules/keyeditor/screens/LocalizableAssetCell.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "Tavrine/import/analysis/FileTypeIdentifier.h"
#include "Tavrine/modules/keyeditor/screens/KeyEditorCells.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/shared/ui/PaletteColors.h"
#include "platform/strings/Strings.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

using platform::strings::localized;

namespace {

QString localizableAssetCellQs(const std::string& s) { return QString::fromStdString(s); }


// Keeps the order of the drag and leaves out URLs that are not local: a file dragged together with
// a web link gives one path. Missing mime data gives an empty list.
std::vector<std::string> localFiles(const QMimeData* mime) {
  std::vector<std::string> paths;
  if (!mime || !mime->hasUrls()) return paths;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  return paths;
}

}  // namespace

std::vector<DroppedFileHandle> readableDocuments(const std::vector<std::string>& paths) {
  std::vector<DroppedFileHandle> handles;
  const DocumentTypeIdentifierImpl identifier;
  for (const auto& path : paths) {
    // The type is judged from the extension alone, before the disk is touched, so unsupported
    // files are never opened.
    const SupportedFileUti type = identifier.identifyDocumentType(FileTypeQuery{FileTypeQuery::extensionOf(path), std::nullopt});
    if (type == SupportedFileUti::unsupported) continue;
    const QFileInfo info(localizableAssetCellQs(path));
    // Folders and missing paths fail isFile. A file of exactly maxFileBytes is still accepted. The
    // limit matters because the whole content is read into memory below.
    if (!info.isFile() || static_cast<std::size_t>(info.size()) > LocalizableAssetCell::maxFileBytes) continue;
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = file.readAll();
    handles.push_back(DroppedFileHandle{std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                        info.fileName().toStdString(), type});
  }
  // Files that cannot be used are skipped without an error, so the result may be shorter than the
  // input or empty, and its positions need not match those of the paths.
  return handles;
}

void saveFileCopy(BaseViewController& screen, const std::string& path) {
  const QString source = localizableAssetCellQs(path);
  platform::ui::FilePickerRequest request;
  request.mode = platform::ui::FilePickerRequest::Mode::save;
  request.suggestedName = QFileInfo(source).fileName().toStdString();
  const auto chosen = platform::ui::FilePicker::choose(screen.view(), request);
  // An empty choice means that the user cancelled, which is not reported as an error.
  if (chosen.empty()) return;
  const QString target = QString::fromStdString(chosen.front());
  // QFile::copy does not overwrite, so a file already at the chosen path is removed first.
  QFile::remove(target);
  if (!QFile::copy(source, target)) showErrorAlert(screen, std::make_exception_ptr(TavrineError::genericFileCannotBeSavedError()));
}

void LocalizableAssetCell::buildLayout() {
  drawsSelection = false;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 4);
  auto* column = new QVBoxLayout;
  topLanguageLabel = new QLabel(this);
  topLanguageLabel->setObjectName("assetLanguage");
  column->addWidget(topLanguageLabel);

  // The file row and the drop row share one column. showFile and showDropArea switch between them,
  // so at most one is visible after configure.
  fileNameAndTypeStack = new QWidget(this);
  auto* fileRow = new QHBoxLayout(fileNameAndTypeStack);
  fileRow->setContentsMargins(0, 0, 0, 0);
  fileTypeIndicator = new QLabel(fileNameAndTypeStack);
  fileTypeIndicator->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(18, 18));
  fileNameLink = new QLabel(fileNameAndTypeStack);
  fileNameLink->setObjectName("assetFileName");
  fileNameAndTypeStack->setCursor(Qt::PointingHandCursor);
  fileRow->addWidget(fileTypeIndicator);
  fileRow->addWidget(fileNameLink, 1);
  column->addWidget(fileNameAndTypeStack);

  dragAndDropOrBrowseStack = new QWidget(this);
  auto* dropRow = new QHBoxLayout(dragAndDropOrBrowseStack);
  dropRow->setContentsMargins(0, 0, 0, 0);
  dragAndDropArea = new QWidget(dragAndDropOrBrowseStack);
  dragAndDropArea->setObjectName("assetDropArea");
  // Lets the style sheet paint this plain widget, so that the dashed border appears.
  dragAndDropArea->setAttribute(Qt::WA_StyledBackground);
  // The selector names the widget, which keeps the border off the labels inside it. It has to
  // match the object name set above.
  dragAndDropArea->setStyleSheet(
      QStringLiteral("#assetDropArea { border: 1px dashed %1; border-radius: 4px; }").arg(markLineColor().name()));
  auto* areaRow = new QHBoxLayout(dragAndDropArea);
  areaRow->setContentsMargins(8, 4, 8, 4);
  dragAndDropAreaDescription = new QLabel(dragAndDropArea);
  dragAndDropAreaDescription->setForegroundRole(QPalette::PlaceholderText);
  dropStatus = new QLabel(dragAndDropArea);
  // Reserves the size of the check mark shown during a drag, so that the description does not
  // shift when the mark appears.
  dropStatus->setFixedSize(18, 18);
  areaRow->addWidget(dragAndDropAreaDescription, 1);
  areaRow->addWidget(dropStatus);
  browseFilesButton = new QPushButton(dragAndDropOrBrowseStack);
  browseFilesButton->setObjectName("browseFilesButton");
  dropRow->addWidget(dragAndDropArea, 1);
  dropRow->addWidget(browseFilesButton);
  column->addWidget(dragAndDropOrBrowseStack);
  row->addLayout(column, 1);

  deleteButtonStack = new QWidget(this);
  auto* deleteRow = new QHBoxLayout(deleteButtonStack);
  deleteRow->setContentsMargins(0, 0, 0, 0);
  deleteButton = new QToolButton(deleteButtonStack);
  deleteButton->setObjectName("removeAssetFile");
  deleteButton->setIcon(platform::ui::symbolIcon("trash"));
  deleteButton->setToolTip(localizableAssetCellQs(localized("common_delete")));
  deleteButton->setAutoRaise(true);
  deleteRow->addWidget(deleteButton);
  row->addWidget(deleteButtonStack, 0, Qt::AlignVCenter);

  translationStatusContainer = new QWidget(this);
  translationStatusContainer->setFixedWidth(30);
  translationStatusContainer->setCursor(Qt::PointingHandCursor);
  auto* statusColumn = new QVBoxLayout(translationStatusContainer);
  statusColumn->setContentsMargins(0, 0, 0, 0);
  translationStatus = new QLabel(translationStatusContainer);
  statusColumn->addWidget(translationStatus, 0, Qt::AlignCenter);
  row->addWidget(translationStatusContainer, 0);
}

void LocalizableAssetCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  topLanguageLabel->setText(localizableAssetCellQs(localized("base_document")));
  browseFilesButton->setText(localizableAssetCellQs(localized("title_browse")));
  dragAndDropAreaDescription->setText(localizableAssetCellQs(localized("asset_drag_area_description")));
  dropStatus->clear();
  connect(browseFilesButton, &QPushButton::clicked, this, [this] { browseForFile(); });
  connect(deleteButton, &QToolButton::clicked, this, [this] { removeFile(); });
  // These containers are plain widgets with no clicked signal, so eventFilter turns mouse releases
  // on them into openFile and requestStatusChange.
  fileNameAndTypeStack->installEventFilter(this);
  translationStatusContainer->installEventFilter(this);
}

void LocalizableAssetCell::prepareForReuse() {
  // Clears what could flash up from the former row. The stored value and key stay as they were
  // until configure replaces them.
  translationStatus->clear();
  topLanguageLabel->clear();
  // A file dropped while the cell showed another language is not this one's.
  temporaryDroppedFileReference.reset();
}

void LocalizableAssetCell::configure(const std::string& keyId, const TranslationValueViewModel& value,
                                     bool showsTranslationStatus, UserInteractionStatus status,
                                     std::weak_ptr<LocalizableContentReceivingDelegate> receiving,
                                     std::weak_ptr<TranslationStatusChangedDelegate> statusDelegate) {
  // A drop survives when the same value is configured again, but not when the cell moves to a
  // value with another id. The comparison needs the old value, so _viewModel is replaced at the
  // end of this method.
  if (_viewModel && _viewModel->id() != value.id()) temporaryDroppedFileReference.reset();
  documentReceivingDelegate = std::move(receiving);
  translationStatusDelegate = std::move(statusDelegate);
  _cachedInteractionStatus = status;
  if (!value.localizableContent) {
    showDropArea(status);
  } else {
    const auto& content = *value.localizableContent;
    // A file that still has a temporary reference is shown under that reference's name; otherwise
    // the stored content's name is used. Both appear as links, since openFile can handle either.
    if (content.tempFileReference) showFile(content.tempFileReference->fullName, content.tempFileReference->fileUti, true);
    else showFile(content.fileName, content.uti, true);
    // showFile leaves the delete button alone, so its visibility is decided here: a locked value
    // shows its file but cannot lose it.
    deleteButtonStack->setVisible(!locked());
  }
  translationStatusContainer->setVisible(showsTranslationStatus);
  topLanguageLabel->setText(localizableAssetCellQs(value.language.get().localizedNameAndCountry));
  // Drops only while the value may change.
  setAcceptDrops(!locked());
  // The base colour is passed as the background behind the dot. A value without a status gets a
  // dot in noStatusColor instead of an empty space.
  const QColor behind = QApplication::palette().color(QPalette::Base);
  translationStatus->setPixmap(value.translationStatus ? statusDot(value.translationStatus->statusColor, 20, behind)
                                                      : statusDot(noStatusColor(), 20, behind));
  // Named afresh on every change: a reader hears the status the row shows now.
  const QString statusName = localizableAssetCellQs(value.translationStatus ? value.translationStatus->name
                                                                        : localized("common_none"));
  translationStatusContainer->setToolTip(statusName);
  translationStatusContainer->setAccessibleName(localizableAssetCellQs(localized("common_translation_status")) +
                                                QStringLiteral(": ") + statusName);
  translationStatusContainer->setCursor(locked() ? Qt::ArrowCursor : Qt::PointingHandCursor);
  _viewModel = value;
  _key = keyId;
}

void LocalizableAssetCell::showDropArea(UserInteractionStatus status) {
  fileNameAndTypeStack->hide();
  deleteButtonStack->hide();
  // When interaction is not enabled, the drop row is hidden as well, and a value without a file
  // shows just its language and, if requested, its status.
  dragAndDropOrBrowseStack->setVisible(status == UserInteractionStatus::interactionEnabled);
}

void LocalizableAssetCell::showFile(const std::string& name, SupportedFileUti, bool asLink) {
  // Escaped for the rich text link alone: a name such as a&b.txt becomes a&amp;b.txt there and is
  // displayed correctly, while plain text takes the raw name. The link's target is a placeholder,
  // because eventFilter does the opening.
  const QString text = localizableAssetCellQs(name).toHtmlEscaped();
  fileNameLink->setTextFormat(asLink ? Qt::RichText : Qt::PlainText);
  fileNameLink->setText(asLink ? QStringLiteral("<a href=\"#\">%1</a>").arg(text) : localizableAssetCellQs(name));
  fileNameAndTypeStack->show();
  dragAndDropOrBrowseStack->hide();
}

void LocalizableAssetCell::receiveDroppedDocument(const DroppedFileHandle& file) {
  // One value holds one file, so a drop on a value that already has content is ignored, as is a
  // drop before the first configure.
  if (!_viewModel || _viewModel->localizableContent) return;
  temporaryDroppedFileReference = file;
  if (auto d = documentReceivingDelegate.lock()) d->didReceiveFile(file, _viewModel->localeId, false);
  // Shown as plain text and not as a link, because the stored value still has no content and
  // openFile would do nothing. It can become a link when configure brings a value that has
  // content.
  showFile(file.fullName, file.fileUti, false);
  deleteButtonStack->show();
}

void LocalizableAssetCell::browseForFile() {
  if (!_viewModel) return;
  // The delegate does the choosing; the cell itself changes nothing here.
  if (auto d = documentReceivingDelegate.lock()) d->didRequestToBrowseForFile(_viewModel->localeId);
}

void LocalizableAssetCell::openFile() {
  if (!_viewModel || !_viewModel->localizableContent) return;
  auto d = documentReceivingDelegate.lock();
  if (!d) return;
  const auto& content = *_viewModel->localizableContent;
  // A file with a temporary reference is requested by that handle, and stored content by its own
  // record.
  if (content.tempFileReference) d->didRequestToDownloadFile(*content.tempFileReference);
  else d->didRequestToOpenFile(content);
}

void LocalizableAssetCell::removeFile() {
  if (!_viewModel) return;
  std::optional<DroppedFileHandle> handle;
  std::optional<LocalizableContentViewModel> content;
  // Looks for what to remove in order: a file just dropped, then the content's temporary
  // reference, then the stored content. The delegate therefore receives either a handle or a
  // content, never both, and with none of the three nothing happens.
  if (temporaryDroppedFileReference) {
    handle = temporaryDroppedFileReference;
  } else if (!_viewModel->localizableContent) {
    return;
  } else if (_viewModel->localizableContent->tempFileReference) {
    handle = _viewModel->localizableContent->tempFileReference;
  } else {
    content = *_viewModel->localizableContent;
  }
  if (auto d = documentReceivingDelegate.lock()) d->didRequestToRemoveFile(_viewModel->localeId, handle, content);
  // The cell returns to the drop area at once, without waiting for a new configure. Clearing the
  // content in its copy of the value is what lets receiveDroppedDocument accept the next file.
  temporaryDroppedFileReference.reset();
  _viewModel = _viewModel->withLocalizableContent(std::nullopt);
  showDropArea(_cachedInteractionStatus);
}

void LocalizableAssetCell::requestStatusChange() {
  if (!_viewModel || locked()) return;
  // Set before the delegate is asked, so that the dot is already known as the anchor when the
  // delegate acts.
  if (reportAnchor) reportAnchor->set(translationStatus);
  if (auto d = translationStatusDelegate.lock()) d->didRequestToChangeTranslationStatus(_key, *_viewModel);
}

bool LocalizableAssetCell::eventFilter(QObject* watched, QEvent* event) {
  // The type is checked before the cast, as other events are not mouse events. The event is not
  // consumed: it goes on to the base class after the action.
  if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == fileNameAndTypeStack) openFile();
    else if (watched == translationStatusContainer) requestStatusChange();
  }
  return BaseCollectionViewCell::eventFilter(watched, event);
}

void LocalizableAssetCell::dragEnterEvent(QDragEnterEvent* event) {
  // Without acceptance Qt delivers no drop, so a locked cell and a drag without local files end
  // here. File types and sizes are not examined until the drop, which is when the files are read.
  if (locked() || localFiles(event->mimeData()).empty()) return;
  dropStatus->setPixmap(platform::ui::symbolIcon("checkmark.circle").pixmap(18, 18));
  event->acceptProposedAction();
}

void LocalizableAssetCell::dragLeaveEvent(QDragLeaveEvent*) { dropStatus->clear(); }

void LocalizableAssetCell::dropEvent(QDropEvent* event) {
  dropStatus->clear();
  // Checked again because the cell may have been configured as locked since the drag entered.
  if (locked()) return;
  // Filtering comes before the first file is taken: if an unsupported file is dropped together
  // with two readable ones, the first readable one is used.
  const auto files = readableDocuments(localFiles(event->mimeData()));
  if (files.empty()) return;
  event->acceptProposedAction();
  // One language holds one file.
  receiveDroppedDocument(files.front());
}

}  // namespace tavrine
