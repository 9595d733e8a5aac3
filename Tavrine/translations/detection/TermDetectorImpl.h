#pragma once
// TermDetector that searches each term as literal text, case-sensitively and
// without word boundaries. Each term's search is capped by the engine's match
// time limit, so that no term or text can hang the editor. Stateless; safe
// for concurrent use.

#include "Tavrine/translations/detection/TermDetector.h"

namespace tavrine {

class TermDetectorImpl : public TermDetector {
 public:
  // In steps of the regular-expression engine; a literal search of a couple of
  // million characters fits, far beyond any translation value.
  static constexpr int defaultMatchTimeLimit = 200;

  TermDetectorImpl() = default;
  explicit TermDetectorImpl(int matchTimeLimit) : matchTimeLimit_(matchTimeLimit) {}

  std::vector<TermComponents> detectTerms(std::string_view text, bool isBaseValue, const KnownLanguage& language,
                                          const std::vector<TermViewModel>& terms) const override;

 private:
  int matchTimeLimit_ = defaultMatchTimeLimit;
};

}  // namespace tavrine
