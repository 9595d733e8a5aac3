#pragma once
// What every format generator shares: rewriting the application's bracketed
// placeholders ('[%1$s:name]') into the style the export options ask for,
// and applying a key's capitalization. Stateless.

#include <string>
#include <string_view>

#include "Tavrine/modules/export/model/ExportFileOptions.h"
#include "Tavrine/shared/coded/CapitalizationOption.h"

namespace tavrine {

class BaseFileGeneratorImpl {
 public:
  virtual ~BaseFileGeneratorImpl() = default;
  // Placeholders are rewritten one at a time from the start of the text;
  // tavrineStyle and noPattern leave the text as it is.
  std::string convertPlaceholders(std::string text, const ExportFileSpecsViewModel& options) const;
  // Applies the capitalization option outside placeholders, in `locale`.
  std::string capitalize(std::string_view text, CapitalizationOption option, std::string_view locale) const;
};

}  // namespace tavrine
