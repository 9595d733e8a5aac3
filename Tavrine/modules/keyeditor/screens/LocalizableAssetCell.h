#pragma once
// One language of a key whose values are files: the language, the attached
// file (its name opens it) or a drop area with a browse button, a delete
// button and, in the key editor, the value's status. The cell keeps nothing:
// each request goes to its delegates. A locked cell takes no drops and offers
// neither the drop area nor the delete button. GUI thread only.

#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/modules/keyeditor/KeyEditorDelegates.h"
#include "Tavrine/modules/keyeditor/screens/ReportAnchor.h"
#include "Tavrine/ui_kit/BaseCells.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace tavrine {

class BaseViewController;

// The files among `paths` that can be read and are of a known document type, in order.
std::vector<DroppedFileHandle> readableDocuments(const std::vector<std::string>& paths);
// Asks where to put a copy of the file at `path`; a copy that fails is shown on `screen`.
void saveFileCopy(BaseViewController& screen, const std::string& path);

class LocalizableAssetCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  // Larger files are not read.
  static constexpr std::size_t maxFileBytes = 200u * 1024u * 1024u;

  QPointer<QLabel> topLanguageLabel, fileNameLink, fileTypeIndicator, dragAndDropAreaDescription, dropStatus, translationStatus;
  QPointer<QWidget> fileNameAndTypeStack, dragAndDropArea, translationStatusContainer, deleteButtonStack,
      dragAndDropOrBrowseStack;
  QPointer<QPushButton> browseFilesButton;
  QPointer<QToolButton> deleteButton;
  std::weak_ptr<LocalizableContentReceivingDelegate> documentReceivingDelegate;
  std::weak_ptr<TranslationStatusChangedDelegate> translationStatusDelegate;
  std::shared_ptr<ReportAnchor> reportAnchor;
  std::optional<TranslationValueViewModel> _viewModel;
  std::string _key;
  UserInteractionStatus _cachedInteractionStatus = UserInteractionStatus::notAllowed;
  std::optional<DroppedFileHandle> temporaryDroppedFileReference;

  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  void configure(const std::string& keyId, const TranslationValueViewModel& value, bool showsTranslationStatus,
                 UserInteractionStatus status, std::weak_ptr<LocalizableContentReceivingDelegate> receiving,
                 std::weak_ptr<TranslationStatusChangedDelegate> statusDelegate);
  void showDropArea(UserInteractionStatus status);
  // A file dropped on the cell (or given as if dropped).
  void receiveDroppedDocument(const DroppedFileHandle& file);
  Q_INVOKABLE void browseForFile();
  Q_INVOKABLE void openFile();
  Q_INVOKABLE void removeFile();
  Q_INVOKABLE void requestStatusChange();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool locked() const { return _cachedInteractionStatus != UserInteractionStatus::interactionEnabled; }
  void showFile(const std::string& name, SupportedFileUti type, bool asLink);
};

}  // namespace tavrine
