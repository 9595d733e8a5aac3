#pragma once
// The character count and the missing-glossary-term lines under a translation
// value in the key editor. Stateless; any thread.

#include <memory>

#include "Tavrine/translations/notifications/RealtimeNotification.h"

namespace tavrine {

class TermDetector;

class TranslationErrorDetectorImpl final : public TranslationErrorDetector {
 public:
  explicit TranslationErrorDetectorImpl(std::shared_ptr<const TermDetector> termDetector);

  // "count/limit" style text; the count in the error colour when over the limit.
  std::optional<AttributedText> characterCountText(const TranslationValueViewModel& value, bool showWithinLimit,
                                                   std::int64_t limit) const override;
  // One line per term of the reference's text that the value lacks.
  std::optional<AttributedText> glossaryTermText(const TranslationValueViewModel& value,
                                                 const TranslationValueViewModel& reference,
                                                 const std::vector<TermViewModel>& terms) const override;

 private:
  std::shared_ptr<const TermDetector> termDetector_;
};

}  // namespace tavrine
