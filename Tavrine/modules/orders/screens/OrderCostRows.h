#pragma once
// The cells of the order review's cost lines (the total, a language's line and
// the column header above them). GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>

#include "Tavrine/orders/adapters/OrderCostLines.h"
#include "Tavrine/ui_kit/BaseCells.h"

class QToolButton;

namespace tavrine {

class TavrineLabel;
class TavrineView;

class TotalCostCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  explicit TotalCostCell(QWidget* parent = nullptr);
  QPointer<TavrineView> background;
  QPointer<TavrineLabel> totalCost;
  // The foot of the cost table curves its bottom corners; a stand-alone total all four.
  void roundCorners(TotalCostPurpose purpose);
  void prepareForReuse() override;
};

class LanguageCostCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  explicit LanguageCostCell(QWidget* parent = nullptr);
  QPointer<TavrineLabel> explanation, cost;
  QPointer<QToolButton> infoButton;
  std::weak_ptr<LanguageCostDelegate> delegate;
  void configure(const LanguageCostViewModel& line, std::weak_ptr<LanguageCostDelegate> delegate);
  void configure(const LanguageWithoutCostViewModel& line, std::weak_ptr<LanguageCostDelegate> delegate);
  void configure(const SkippedLanguageCostViewModel& line, std::weak_ptr<LanguageCostDelegate> delegate);
  void prepareForReuse() override;

 private:
  void describeInfo(const std::string& language, const std::string& sentence);
  std::function<void()> info_;
};

class OrderHeaderCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  explicit OrderHeaderCell(QWidget* parent = nullptr);
  QPointer<TavrineLabel> languageTitle, costTitle;
};

}  // namespace tavrine
