#pragma once
// The key editor's own rows besides the values: the description, the plural
// switch, the character limit, machine translation, and the custom
// attributes with their column titles. Each shows what it was configured
// with, reports to its delegate (held weakly) and ignores the user until it
// holds a model. A locked row lies under a blocker that takes the clicks;
// only locks of pending work report them. GUI thread only.

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <memory>
#include <optional>

#include "Tavrine/modules/keyeditor/KeyEditorDelegates.h"
#include "Tavrine/modules/keyeditor/screens/ReportAnchor.h"
#include "Tavrine/ui_kit/BaseCells.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace tavrine {

class GrowingTextView;
class RoundedRowView;

// A transparent cover over a cell that takes its clicks.
class CellBlocker : public QWidget {
  Q_OBJECT
 public:
  explicit CellBlocker(QWidget* cell);
  bool tappable = false;
  std::function<void()> tapped;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

class TranslationDescriptionCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<GrowingTextView> descriptionText;
  QPointer<RoundedRowView> descriptionContainer;
  std::weak_ptr<TranslationDescriptionChangedDelegate> delegate;
  std::optional<TranslationDescriptionViewModel> viewModel;
  int textHeight = 0;

  void buildLayout();
  void awakeFromNib() override;
  void configure(const TranslationDescriptionViewModel& model, std::weak_ptr<TranslationDescriptionChangedDelegate> d);
  void textViewShouldBeginEditing();
  void textViewDidChange();
  void textViewDidEndEditing();
};

class PluralSettingCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<QLabel> pluralDescription;
  QPointer<QCheckBox> checkBox;
  QPointer<QLabel> lockStatus;
  QPointer<CellBlocker> translationTextBlocker;
  std::optional<PluralSettingsViewModel> viewModel;
  std::weak_ptr<PluralSettingDelegate> delegate;

  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  void configure(const PluralSettingsViewModel& model, std::weak_ptr<PluralSettingDelegate> d);
  void installBlocker(bool tappable);
  Q_INVOKABLE void didChangePluralSetting();
  Q_INVOKABLE void didClickWhileBlocked();
};

class CharacterLimitCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<QLineEdit> charLimitText;
  QPointer<QLabel> lockStatus;
  QPointer<CellBlocker> translationTextBlocker;
  std::optional<CharacterLimitViewModel> viewModel;
  std::weak_ptr<CharacterLimitDelegate> delegate;

  void buildLayout();
  void awakeFromNib() override;
  void configure(const CharacterLimitViewModel& model, std::weak_ptr<CharacterLimitDelegate> d);
  void placeBlocker(bool tappable);
  // Digits only; a deletion (an empty replacement) always passes.
  static bool mayChange(const QString& replacement);
  void textFieldDidEndEditing();
  Q_INVOKABLE void didClickWhileBlocked();
};

class AutoTranslateCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<QToolButton> autoTranslateInfo;
  QPointer<QPushButton> machineTranslateButton;
  // The engine: a push button with its menu, wide enough for the name and the menu's arrow.
  QPointer<QPushButton> providerSelectorButton;
  QPointer<QMenu> providerMenu;
  std::weak_ptr<AutoTranslateDelegate> delegate;

  void buildLayout();
  void awakeFromNib() override;
  // Marks `selected` in the provider menu.
  void configure(MachineTranslationProvider selected, std::weak_ptr<AutoTranslateDelegate> d);
  std::vector<QAction*> providerActions() const;
  Q_INVOKABLE void didClickOnTranslate();
  Q_INVOKABLE void didClickOnAutoTranslateInfo();
  void didChooseProvider(const std::string& identifier);
};

class CustomAttributesCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<QLineEdit> keyTextField;
  QPointer<QLineEdit> valueTextField;
  QPointer<QToolButton> removeButton;
  QPointer<QToolButton> requiredAttributeButton;
  std::weak_ptr<CustomAttributesDelegate> delegate;
  std::shared_ptr<ReportAnchor> reportAnchor;
  std::optional<CustomAttributesViewModel> viewModel;

  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  void configure(const CustomAttributesViewModel& model, std::weak_ptr<CustomAttributesDelegate> d);
  // The stored row with the fields' texts, none before the first configuration.
  std::optional<CustomAttributesViewModel> currentViewModel() const;
  Q_INVOKABLE void didChangeKeyField();
  Q_INVOKABLE void didRequestToRemoveCustomAttribute();
  Q_INVOKABLE void didClickOnRequiredButton();
};

class CustomAttributesHeaderCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<QLabel> keyTitle, valueTitle;
  void buildLayout();
  void awakeFromNib() override;
};

// The lock drawn on locked rows.
QPixmap lockIcon(int size);
// The round mark of a translation status in its colour, drawn over `background`: on a
// dark palette a colour too close to the row's gets a ring that stands out from it.
QPixmap statusDot(const RgbaColor& color, int size, const QColor& background);
QPixmap statusDot(const QColor& color, int size, const QColor& background);
// The mark of a value without a status.
QColor noStatusColor();

}  // namespace tavrine
