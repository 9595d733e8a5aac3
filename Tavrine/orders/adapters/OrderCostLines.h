#pragma once
// The cost lines of the order review: the total, a priced language (its
// explanation, the words and the amount), a language shown by its words only
// (for members who may not see prices), a language that reuses another's
// translation; and the delegate of their info buttons. Plain values.

#include <cstddef>
#include <string>

#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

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
