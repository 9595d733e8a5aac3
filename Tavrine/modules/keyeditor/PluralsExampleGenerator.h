#pragma once
// The number a variable of a plural source phrase stands for in one plural
// variant, named in the comment for human translators. Stateless; any thread.

#include "Tavrine/projects/SupportedBaseLanguage.h"
#include "Tavrine/shared/coded/PluralForm.h"

namespace tavrine {

class PluralsExampleGenerator {
 public:
  virtual ~PluralsExampleGenerator() = default;
  // Every pair has an answer, also forms the language does not use.
  virtual double exampleNumber(SupportedBaseLanguage language, PluralForm form) const = 0;
};

class PluralsExampleGeneratorImpl final : public PluralsExampleGenerator {
 public:
  double exampleNumber(SupportedBaseLanguage language, PluralForm form) const override;
};

}  // namespace tavrine
