#pragma once
// Two rows of the key forms: the key's name (editable while it may change,
// else a static name with copy and information buttons and a copy menu) and
// the icon-only page switch of the key editor. They show what they are
// configured with and report to their delegates; GUI thread only.

#include <QPixmap>
#include <QPointer>
#include <memory>
#include <optional>

#include "Tavrine/translations/keys/TranslationKeyIdViewModel.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/UpdateKeyPage.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

namespace tavrine {

class SegmentedControl;

class TranslationKeyNameCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  using BaseCollectionViewCell::BaseCollectionViewCell;

  QPointer<QLabel> keyTitle;
  QPointer<QLineEdit> keyName;
  QPointer<QLabel> staticKeyNameLabel;
  QPointer<QToolButton> additionalInfo;
  QPointer<QToolButton> copyToClipboardButton;
  std::weak_ptr<EntityNameDelegate> delegate;
  std::weak_ptr<CopyToClipboardDelegate> copyToClipboardDelegate;

  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  void configure(const TranslationKeyIdViewModel& model, std::weak_ptr<EntityNameDelegate> formDelegate,
                 std::weak_ptr<CopyToClipboardDelegate> copyDelegate = {});

  Q_INVOKABLE void didChangeKeyName(QObject* sender);
  Q_INVOKABLE void didClickAdditionalInfo(QObject* sender = nullptr);
  Q_INVOKABLE void didClickOnCopyToClipboard(QObject* sender = nullptr);
  // Copies the static name itself, with or without a copy delegate.
  Q_INVOKABLE void didRightClickCopyFromContextMenu(QObject* sender = nullptr);
  // The static name's menu: one "title_copy" command; the caller owns it.
  QMenu* makeCopyMenu(QWidget* parent);

 private:
  void didChangeKeyNameText(QLineEdit* sender);
  void copyKeyName();
};

class KeySegmentCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  using BaseCollectionViewCell::BaseCollectionViewCell;

  QPointer<SegmentedControl> segmentedControl;
  std::weak_ptr<UpdateKeyPageDelegate> delegate;

  void buildLayout();
  void awakeFromNib() override;
  static const char* imageName(UpdateKeyPage page);
  // The segment image: `image` redrawn `width` wide, its height keeping the aspect ratio.
  static QPixmap segmentImage(const QPixmap& image, int width);
  Q_INVOKABLE void didChangeSegment();

 private:
  void buildSegments();
};

}  // namespace tavrine
