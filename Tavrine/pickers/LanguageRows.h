#pragma once
// Language rows: the picker's row (flag, name, check mark; a tap toggles it and
// reports the choice) and the language card of collection lists, whose image is a
// selection circle, a delete image or nothing by the screen's workflow. GUI thread.

#include <QPointer>
#include <memory>
#include <optional>

#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/shared/UiState.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/EntityInteractionDelegate.h"
#include "Tavrine/ui_kit/EntityInteractionDelegate2.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/pickers/adapters/LanguageSelectionAdapter.h"
#include "Tavrine/pickers/PickerTable.h"
#include "Tavrine/pickers/StatefulLanguage.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

class QLabel;

namespace tavrine {

// The flag of a language: its region's, else its base language's representative
// country's; the worldwide image for all languages; null when there is none.
QImage languageFlagImage(const KnownLanguage& language);

class LanguageTCell : public BaseTableViewCell, public PickerRow {
  Q_OBJECT
 public:
  explicit LanguageTCell(QWidget* parent = nullptr);

  QPointer<QWidget> contentView;
  QPointer<ImageView> selectedStatus;
  QPointer<ImageView> countryFlag;
  QPointer<QLabel> languageName;
  QPointer<QWidget> cellSeparator;
  std::optional<LanguageSelectionViewModel> languageSelectionInfo;
  std::weak_ptr<SingleLanguageSelectionDelegate> delegate;

  void configure(const LanguageSelectionViewModel& model, std::weak_ptr<SingleLanguageSelectionDelegate> delegate);
  void markAsNotSelected();
  void prepareForReuse() override;
  void activate() override { didTapOnThisLanguage(); }
  // Return or Space on the row where its list chooses nothing itself (a form's languages).
  bool pressByKeyboard() override;
  // Shows the tick (seen and heard) without reporting it.
  void showSelected(bool selected);
  Q_INVOKABLE void didTapOnThisLanguage();

 protected:
  // Space and Return on the focused row tick or untick it, as a click does.
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // A click anywhere on the row taps it.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

class LanguageCCell : public BaseCollectionViewCell, public SelectableCell {
  Q_OBJECT
 public:
  explicit LanguageCCell(QWidget* parent = nullptr);

  QPointer<ImageView> multiPurposeButton;
  QPointer<TavrineLabel> languageTitle;
  QPointer<QWidget> cardBackground;
  std::weak_ptr<EntityInteractionDelegate> delegate;
  std::weak_ptr<EntityInteractionDelegate2> delegate2;
  std::optional<StatefulLanguage> viewModel1;
  std::optional<KnownLanguage> viewModel2;
  UiState _uiState{false, ViewWorkflow::manageEntity, UserInteractionStatus::interactionEnabled, std::nullopt, true};
  bool isLanguageSelected = false;

  void configure(const KnownLanguage& language, const UiState& state,
                 std::weak_ptr<EntityInteractionDelegate2> delegate2 = {});
  void markAsSelected();
  void markAsNotSelected();
  void selectCell() override { markAsSelected(); }
  void deselectCell() override { markAsNotSelected(); }
  void prepareForReuse() override;
  // The card's one command: remove, only while linked entities may be edited.
  bool offersRemoveCommand() const;

  Q_INVOKABLE void didRequestToSelectLanguage();
  Q_INVOKABLE void didRequestToRemoveEntity();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void showCircle(bool selected);
};

}  // namespace tavrine
