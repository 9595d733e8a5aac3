#pragma once
// The glossary's cells: the card of one term (name, description and a mark for
// translatable terms) and the editable row of one translation in the term form.
// GUI thread only.

#include "Tavrine/key/metadata/TermViewModel.h"
#include "Tavrine/translations/settings/adapters/CreateTermAdapter.h"
#include "Tavrine/settings/screens/EntityCard.h"

class QPlainTextEdit;

namespace tavrine {

class TermCell : public EntityCard {
  Q_OBJECT
 public:
  explicit TermCell(QWidget* parent = nullptr);
  QPointer<ImageView> translatabilityIndicator;
  std::optional<TermViewModel> viewModel;
  void configure(const TermViewModel& term, const UiState& state, std::weak_ptr<EntityInteractionDelegate2> delegate);
  // The card draws no selection of its own.
  void selectCell() override {}
  void deselectCell() override {}
};

class TermTranslationCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  explicit TermTranslationCell(QWidget* parent = nullptr);
  QPointer<TavrineLabel> languageLabel;
  QPointer<QPlainTextEdit> termTranslation;
  double textHeight = 0;
  std::optional<StatefulTermTranslation> viewModel;
  std::weak_ptr<TermTranslationChangedDelegate> delegate;
  void configure(const StatefulTermTranslation& row, std::weak_ptr<TermTranslationChangedDelegate> delegate);
  void prepareForReuse() override;
  QSize sizeHint() const override;

 private:
  double measuredHeight() const;
  void textDidChange();
  bool filling_ = false;
};

}  // namespace tavrine
