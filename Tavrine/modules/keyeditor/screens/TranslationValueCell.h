#pragma once
// The cells of one translation value: TranslationValueCell in the key editor
// (caption, a text view that grows with the text, status icon, lock, and the
// notices under the text), BaseTranslationValueCell in the create-key form
// (caption and text only). A cell keeps the key id, value, state and delegate
// of its last configuration and reports every edit and tap with them; a cell
// without a value ignores the user. GUI thread only.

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
class QHBoxLayout;

namespace tavrine {

class GrowingTextView;
class RoundedRowView;

// Cells whose text the screen re-highlights in place.
class ContainsHighlightableText {
 public:
  virtual ~ContainsHighlightableText() = default;
  virtual void updateHighlightedText(const AttributedText& text) = 0;
};

class TranslationValueCell : public BaseCollectionViewCell, public ContainsHighlightableText {
  Q_OBJECT
 public:
  QPointer<QLabel> pluralLanguageLabel;
  QPointer<QWidget> pluralLanguageLabelContainer;
  QPointer<QLabel> translationLabel;
  QPointer<QWidget> translationLabelContainer;
  QPointer<GrowingTextView> translationText;
  QPointer<QLabel> translationStatus;
  QPointer<RoundedRowView> roundedRectView;
  QPointer<QWidget> translationTextSpacer;
  QPointer<QWidget> translationStatusContainer;
  QPointer<QWidget> notificationContainer;
  QPointer<QLabel> characterCountLabel;
  QPointer<QLabel> termErrorLabel;
  QPointer<QLabel> taskNotificationsLabel;
  QPointer<QPushButton> taskCompleteActionButton;
  QPointer<QWidget> taskNotificationContainer;
  QPointer<QLabel> lockStatus;
  QPointer<QWidget> translationTextBlocker;
  // Another member's text of this value, saved while the user was in it, and
  // the choice of taking it or keeping one's own.
  QPointer<QWidget> colleagueChangeContainer;
  QPointer<QLabel> colleagueChangeLabel;
  QPointer<QPushButton> takeColleagueChangeButton, keepOwnTextButton;
  // A status the user just chose shows at once, before the adapter's reload brings it,
  // so the status button the keyboard comes back to is heard by it.
  void showChosenStatus(const std::optional<StatusViewModel>& status);
  // The user typed here since the last configuration; until then the adapter's texts win.
  bool typedSinceConfigure = false;
  // The texts this row handed on while being typed in: a reload that brings one
  // of them back is an echo of the typing, older than what the row shows.
  std::vector<std::string> typedEchoes;
  int textHeight = 0;
  std::string _key;
  std::optional<TranslationValueViewModel> _viewModel;
  std::optional<UiState> _uiState;
  bool configuredForLeftToRight = true;
  bool configuredForSingular = true;
  std::weak_ptr<TranslationValueChangedDelegate> delegate;
  std::weak_ptr<TranslationStatusChangedDelegate> statusDelegate;
  // Where the screen shows the answer to this row's reports; none: nowhere in particular.
  std::shared_ptr<ReportAnchor> reportAnchor;

  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  void configure(const std::string& keyId, const TranslationValueViewModel& value, bool isPlural, const UiState& state,
                 std::weak_ptr<TranslationValueChangedDelegate> delegate,
                 std::weak_ptr<TranslationStatusChangedDelegate> statusDelegate = {}, bool leadsItsVariant = true);
  void updateState(const UiState& state);
  void updateHighlightedText(const AttributedText& text) override;
  void showNotification(const TranslationNotificationViewModel& notification);
  bool isLocked() const { return translationTextBlocker && translationTextBlocker->isVisibleTo(this); }

  // Actions.
  Q_INVOKABLE void didClickOnTranslationStatus();
  Q_INVOKABLE void didClickWhileBlocked();
  Q_INVOKABLE void didClickOnActionButton();
  void textViewShouldBeginEditing();
  void textViewDidChange();
  void textViewDidEndEditing();
  // A click on a link of the text; term links are reported, others opened.
  void didClickOnLink(const QString& href, const QRect& rect);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void configureForSingular(const TranslationValueViewModel& value);
  void configureForPlural(const TranslationValueViewModel& value, bool leadsItsVariant);
  void applyLock(UserInteractionStatus status);
  void applyDirection(bool rightToLeft);
  void updateStatusIcon();
  int measuredTextHeight() const;
  QHBoxLayout* row_ = nullptr;
  bool rightToLeft_ = false;
};

class BaseTranslationValueCell : public BaseCollectionViewCell, public ContainsHighlightableText {
  Q_OBJECT
 public:
  QPointer<QLabel> languageLabel;
  QPointer<GrowingTextView> translationText;
  int textHeight = 0;
  std::optional<TranslationValueViewModel> _viewModel;
  std::optional<UiState> _uiState;
  std::string _key;
  std::weak_ptr<TranslationValueChangedDelegate> delegate;

  void buildLayout();
  void awakeFromNib() override;
  void prepareForReuse() override;
  void configure(const std::string& keyId, const TranslationValueViewModel& value, const UiState& state,
                 std::weak_ptr<TranslationValueChangedDelegate> delegate);
  void updateHighlightedText(const AttributedText& text) override;
  void textViewShouldBeginEditing();
  void textViewDidChange();
};

// The address prefix of glossary-term links in a value's text.
std::string termLinkPrefix();

}  // namespace tavrine
