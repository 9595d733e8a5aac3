#pragma once
// The rows most forms are made of: separators, the small label, description and
// settings cells, section headers, footers, save and delete rows, text entry, names and
// ids. Each cell builds its layout once ("from its nib"), is configured from its view
// model with weakly held delegates, reports taps and edits only while it holds a view
// model and a live delegate, and clears what it shows on reuse. GUI thread.

#include <QLineEdit>
#include <QPointer>
#include <memory>
#include <optional>

#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/StyledTextInput.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace tavrine {

class TextHighlighter;

// A label that offers a copy menu; with a highlighter it highlights its whole text
// while the menu shows.
class InteractableLabel : public TavrineLabel {
  Q_OBJECT
 public:
  using TavrineLabel::TavrineLabel;
  std::shared_ptr<const TextHighlighter> textHighlighter;
  bool menuEnabled = false;  // a tap opens the copy menu
  Q_INVOKABLE void showContextMenu();
  Q_INVOKABLE void didHideContextMenu();
  Q_INVOKABLE void copy();
  bool isHighlighted() const { return highlighted_; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool highlighted_ = false;
};

// A line field whose placeholder floats above the text once there is one.
class FloatingLabelTextField : public QWidget {
  Q_OBJECT
 public:
  explicit FloatingLabelTextField(QWidget* parent = nullptr);
  QPointer<QLabel> floatingLabel;
  QPointer<QLineEdit> field;
  void setPlaceholder(const QString& text);
  QString text() const;
  void setText(const QString& text);
  void setInteractionEnabled(bool enabled);

 private:
  void updateFloatingLabel();
};

// Cuts edits to the field's first `limit` characters, keeping the selection; below 1
// removes the limit.
void setMaxLength(QLineEdit* field, std::int64_t limit);
std::int64_t maxLength(const QLineEdit* field);

// ---- separators

class SeparatorCCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<QWidget> separatorLine;
  std::optional<SeparatorAlignment> verticalConstraint;  // where the line is placed now
  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  void setSeparatorAlignment(SeparatorAlignment alignment);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeLine();
};

class SeparatorTCell : public SeparatorCCell {
  Q_OBJECT
};

// ---- label, description and settings cells

class LabelCCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<TavrineLabel> label;
  QPointer<TavrineView> labelContainer;
  QPointer<QToolButton> dismissLabelButton;
  std::weak_ptr<LabelCellDelegate> delegate;
  void buildLayout();
  // The four margins around the label.
  void setLabelMargins(int top, int right, int bottom, int left);
  Q_INVOKABLE void didTapDismissLabel();
};

class DescriptionCell : public BaseTableViewCell {
  Q_OBJECT
 public:
  QPointer<TavrineLabel> descriptionLabel;
  void buildLayout();
  void prepareForReuse() override;
};

class SettingsCell : public BaseTableViewCell {
  Q_OBJECT
 public:
  void buildLayout() {}
};

// ---- section headers

// One header family: the flags say which buttons a view of the family has.
class HeaderCCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<TavrineLabel> headerTitle;
  QPointer<TavrineButton> infoButton;
  QPointer<QWidget> cellSeperator;
  QPointer<QPushButton> headerButton;
  std::weak_ptr<HeaderInfoDelegate> delegate;
  std::optional<HeaderWithTitleViewModel> viewModel;
  bool hasInfoButton = true, hasSectionButton = true, keepsState = true;
  int imageInset = 0;

  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  void configure(const HeaderWithTitleViewModel& model, std::weak_ptr<HeaderInfoDelegate> delegate = {});
  Q_INVOKABLE void didTapOnInfoButton();
  Q_INVOKABLE void didTapOnHeaderButton();

 protected:
  int titlePointSize = 0;  // 0: the style's
  QMargins padding;
};

class PaddedHeaderCCell : public HeaderCCell {
  Q_OBJECT
 public:
  PaddedHeaderCCell();
};

class HeaderReusableView : public PaddedHeaderCCell {
  Q_OBJECT
};

class JumboHeaderCCell : public HeaderCCell {
  Q_OBJECT
 public:
  JumboHeaderCCell();
  void configure(const HeaderWithTitleViewModel& model);
};

class LearnMoreHeaderView : public HeaderCCell {
  Q_OBJECT
 public:
  LearnMoreHeaderView();
};

class MiniLearnMoreHeaderView : public LearnMoreHeaderView {
  Q_OBJECT
 public:
  MiniLearnMoreHeaderView();
};

// ---- footers

class FooterCCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<InteractableLabel> calloutLabel;
  QPointer<QWidget> footerTextContainer;
  QPointer<TavrineButton2> copyButton;
  QPointer<QWidget> topPadding, bottomPadding;
  bool widthConstraintActive = true;  // the text keeps its fixed width
  std::optional<FooterViewModel> viewModel;
  std::weak_ptr<FooterInteractionDelegate> delegate;
  std::weak_ptr<CopyToClipboardDelegate> copyToClipboardDelegate;
  StackAlignment alignment = StackAlignment::center;

  void buildLayout();
  void prepareForReuse() override;
  void configure(const FooterViewModel& model, std::weak_ptr<FooterInteractionDelegate> delegate = {},
                 std::weak_ptr<CopyToClipboardDelegate> copyDelegate = {});
  Q_INVOKABLE void didClickOnCallOutLabel();
  Q_INVOKABLE void didClickOnCopyButton();
  bool calloutIsClickable() const { return calloutTap_; }

 private:
  void applyLayout();
  QHBoxLayout* textRow_ = nullptr;
  bool calloutTap_ = false;
};

// Plain table header and footer views with a title.
class HeaderWithCalloutTableCell : public BaseTableViewCell {
  Q_OBJECT
 public:
  QPointer<TavrineLabel> headerTitle;
  QPointer<QWidget> containerView;
  void buildLayout();
  void prepareForReuse() override;
};

class FooterWithCalloutTableCell : public HeaderWithCalloutTableCell {
  Q_OBJECT
};

// ---- save and delete rows

// Both save cells: the Mac button shows; the touch-idiom one is dropped once woken.
class EntitySaveCCell : public BaseCollectionViewCell, public SaveButtonsCell {
  Q_OBJECT
 public:
  QPointer<TavrineButton> saveButton;
  QPointer<QPushButton> saveButtonMac;
  std::weak_ptr<EntityTransactionDelegate> delegate;
  TransactionMode savePurpose = TransactionMode::create;
  void buildLayout();
  void awakeFromNib() override;
  void configure(const EntitySaveViewModel& model, std::weak_ptr<EntityTransactionDelegate> delegate);
  void setSaveButtonsEnabled(bool enabled) override;
  Q_INVOKABLE void didTapOnSave();
};

class EntitySaveTCell : public EntitySaveCCell {
  Q_OBJECT
 public:
  void buildLayout();
  void prepareForReuse() override;
};

class EntityDeleteCCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<TavrineButton> deleteButton;
  QPointer<QPushButton> deleteButtonMac;
  QPointer<TavrineLabel> deleteWarning;
  QPointer<QWidget> cellSeparator;
  std::weak_ptr<EntityTransactionDelegate> transactionDelegate;
  std::weak_ptr<WizardInteractionDelegate> cancelDelegate;
  void buildLayout();
  void awakeFromNib() override;
  void configure(const EntityDeleteViewModel& model, std::weak_ptr<EntityTransactionDelegate> delegate);
  void configureForCancel(const WizardCancelViewModel& model, std::weak_ptr<WizardInteractionDelegate> delegate);
  Q_INVOKABLE void didTapOnDelete();

 protected:
  bool tableVariant = false;
};

class EntityDeleteCell : public EntityDeleteCCell {
  Q_OBJECT
 public:
  EntityDeleteCell() { tableVariant = true; }
};

// ---- text entry

class FreeFormCCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<QLineEdit> freeFormText;
  QPointer<TavrineLabel> descriptionLabel;
  QPointer<TavrineLabel> errorLabel;
  QPointer<QWidget> container;
  std::int64_t textFieldIdentifier = -1;
  std::int64_t maxNumberOfChars = 0;
  std::weak_ptr<FormTextEntryDelegate> delegate;
  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  void configure(const TextEntryViewModel& model, std::weak_ptr<FormTextEntryDelegate> delegate);
  Q_INVOKABLE void didFormChange();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

class DoubleFreeFormCCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<QLineEdit> freeFormText1, freeFormText2;
  QPointer<TavrineLabel> errorLabel;
  std::int64_t textFieldIdentifier1 = -1, textFieldIdentifier2 = -1;
  std::weak_ptr<FormTextEntryDelegate> delegate;
  void buildLayout();
  void prepareForReuse() override;
  // Each field reports its own identifier.
  void configure(const TextEntryViewModel& first, const TextEntryViewModel& second,
                 std::weak_ptr<FormTextEntryDelegate> delegate);
};

class EditableTextAreaCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<TavrineTextView> textArea;
  double textHeight = 0;
  std::weak_ptr<TextAreaDelegate> delegate;
  std::string placeholderText;
  void buildLayout();
  void awakeFromNib() override;
  void configure(const TextEntryViewModel& model, std::weak_ptr<TextAreaDelegate> delegate);
  bool showsPlaceholder() const;
  void textViewShouldBeginEditing();
  void textViewDidChange();
  void textViewDidEndEditing();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  double fittedHeight() const;
  void showPlaceholder();
  bool changing_ = false;
};

// ---- names and ids

class EntityNameCCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<FloatingLabelTextField> entityName;
  std::weak_ptr<EntityNameDelegate> delegate;
  std::optional<EntityNameViewModel> viewModel;
  void buildLayout();
  void prepareForReuse() override;
  void configure(const EntityNameViewModel& model, std::weak_ptr<EntityNameDelegate> delegate);
  Q_INVOKABLE void didChangeKeyName();
};

class EntityNameCell : public BaseTableViewCell {
  Q_OBJECT
 public:
  QPointer<FloatingLabelTextField> entityName;
  std::weak_ptr<EntityNameDelegate> delegate;
  TextFieldPurpose purpose = TextFieldPurpose::name;
  void buildLayout();
  void prepareForReuse() override;
  Q_INVOKABLE void textDidChange();
};

class SemanticNameCCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<FloatingLabelTextField> majorTextField, minorTextField, patchTextField;
  std::weak_ptr<SemanticNameDelegate> delegate;
  void buildLayout();
  void prepareForReuse() override;
  void configure(const SemanticNameViewModel& model, std::weak_ptr<SemanticNameDelegate> delegate);
  Q_INVOKABLE void didProvideVersionInfo();
};

class EntityIdCCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<FloatingLabelTextField> entityId;
  QPointer<QPushButton> copyButton;
  std::weak_ptr<CopyToClipboardDelegate> delegate;
  std::optional<EntityIdViewModel> viewModel;
  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  void configure(const EntityIdViewModel& model, std::weak_ptr<CopyToClipboardDelegate> delegate);
  Q_INVOKABLE void didClickToCopy();
};

class EntityIdTCell : public EntityIdCCell {
  Q_OBJECT
};

}  // namespace tavrine
