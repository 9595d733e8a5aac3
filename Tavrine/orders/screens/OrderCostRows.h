#pragma once
// The cost lines of the order review: the total, a priced language (its
// explanation, the words and the amount), a language shown by its words only
// (for members who may not see prices), a language that reuses another's
// translation, and the column header above them; the delegate of their info
// buttons. GUI thread only for the cells; the view models are plain values.

#include <QPointer>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/ui_kit/BaseCells.h"

class QToolButton;

namespace tavrine {

class TavrineLabel;
class TavrineView;

enum class TotalCostPurpose { totalCost, costBreakdown };

struct TotalCostViewModel {
  std::string totalCostText;
  TotalCostPurpose purpose = TotalCostPurpose::totalCost;
  bool operator==(const TotalCostViewModel&) const = default;
};

struct LanguageCostViewModel {
  KnownLanguage language;
  std::string translationLineItemExplanation;
  std::string translationCostText;
  std::string lineItemDescription;
  std::string quantity;
  std::string pricePerUnit;
  bool operator==(const LanguageCostViewModel&) const = default;
  // By the language's locale id alone: lines of one language are neither less nor greater.
  friend bool operator<(const LanguageCostViewModel& a, const LanguageCostViewModel& b) {
    return a.language.localeId < b.language.localeId;
  }
};

struct LanguageWithoutCostViewModel {
  KnownLanguage language;
  std::string translationLineItemExplanation;
  std::string numberOfWordsText;
  bool operator==(const LanguageWithoutCostViewModel&) const = default;
  friend bool operator<(const LanguageWithoutCostViewModel& a, const LanguageWithoutCostViewModel& b) {
    return a.language.localeId < b.language.localeId;
  }
};

struct SkippedLanguageCostViewModel {
  KnownLanguage language;
  std::string translationLineItemExplanation;
  std::string includedText;
  bool operator==(const SkippedLanguageCostViewModel&) const = default;
};

class LanguageCostDelegate {
 public:
  virtual ~LanguageCostDelegate() = default;
  virtual void didRequestLanguageCostInfo(const LanguageCostViewModel& line) = 0;
  virtual void didRequestLanguageWithoutCostInfo(const LanguageWithoutCostViewModel& line) = 0;
  virtual void didRequestSkippedLanguageInfo(const SkippedLanguageCostViewModel& line) = 0;
};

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
  std::function<void()> info_;
};

class OrderHeaderCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  explicit OrderHeaderCell(QWidget* parent = nullptr);
  QPointer<TavrineLabel> languageTitle, costTitle;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::TotalCostViewModel> {
  std::size_t operator()(const tavrine::TotalCostViewModel& v) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, v.totalCostText);
    tavrine::hashMix(h, static_cast<std::size_t>(v.purpose));
    return h;
  }
};
template <>
struct std::hash<tavrine::LanguageCostViewModel> {
  std::size_t operator()(const tavrine::LanguageCostViewModel& v) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, v.language);
    tavrine::hashCombine(h, v.translationLineItemExplanation);
    tavrine::hashCombine(h, v.translationCostText);
    tavrine::hashCombine(h, v.lineItemDescription);
    tavrine::hashCombine(h, v.quantity);
    tavrine::hashCombine(h, v.pricePerUnit);
    return h;
  }
};
template <>
struct std::hash<tavrine::LanguageWithoutCostViewModel> {
  std::size_t operator()(const tavrine::LanguageWithoutCostViewModel& v) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, v.language);
    tavrine::hashCombine(h, v.numberOfWordsText);
    return h;
  }
};
template <>
struct std::hash<tavrine::SkippedLanguageCostViewModel> {
  std::size_t operator()(const tavrine::SkippedLanguageCostViewModel& v) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, v.language);
    tavrine::hashCombine(h, v.includedText);
    return h;
  }
};
