#pragma once
// The rows of the order scope sheet: a key with its base value or reason, an
// ordered translation (the key name only on its first plural row, the plural
// category, the base phrase and the words) and a translation left out (the
// same with the reason). GUI thread only.

#include <QPointer>
#include <optional>

#include "Tavrine/orders/adapters/OrderScopeAdapter.h"
#include "Tavrine/ui_kit/BaseCells.h"

class QLabel;

namespace tavrine {

class TavrineLabel;

class OrderScopeItemCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  explicit OrderScopeItemCell(QWidget* parent = nullptr);
  QPointer<TavrineLabel> excludedKeyName, exclusionReason;
  std::optional<OrderScopeItemViewModel> viewModel;
  void configure(const OrderScopeItemViewModel& model);
  void prepareForReuse() override;
};

class IncludedTranslationCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  explicit IncludedTranslationCell(QWidget* parent = nullptr);
  QPointer<TavrineLabel> translationKey, pluralLabel, wordCount, exclusionReason;
  QPointer<QLabel> translationText;
  int translationKeyHeight = 0;
  void configure(const IncludedTranslationViewModel& model);
  void prepareForReuse() override;

 protected:
  // Shows the key name on the first plural row of a key only.
  void showKeyLine(const AttributedText& key, bool isPlural, PluralForm form, const KnownLanguage& language);
  void showCommon(PluralForm form, const AttributedText& basePhrase);
};

class ExcludedTranslationCell : public IncludedTranslationCell {
  Q_OBJECT
 public:
  explicit ExcludedTranslationCell(QWidget* parent = nullptr);
  void configure(const ExcludedTranslationViewModel& model);
};

}  // namespace tavrine
