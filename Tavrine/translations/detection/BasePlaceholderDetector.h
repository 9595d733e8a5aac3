#pragma once
// The placeholder detector over a pattern enumeration: tries every kind in
// order over the whole text; a later kind matching the same range wins.
// Stateless; the expressions are compiled once per process. Safe for
// concurrent use.

#include <string_view>
#include <vector>

#include "Tavrine/translations/detection/CompiledPlaceholderKinds.h"
#include "Tavrine/translations/detection/PlaceholderDetector.h"

namespace tavrine {

template <PlaceholderPattern P>
class BasePlaceholderDetector : public PlaceholderDetector<P> {
 public:
  std::vector<PlaceholderComponents> detectPlaceholders(std::string_view text) const override {
    static const detail::CompiledPlaceholderKinds compiled(placeholderKinds<P>(), PlaceholderPatternTraits<P>::rules);
    return compiled.detect(text);
  }
};

enum class TavrinePlaceholderPattern : int;
enum class StringsFilePlaceholderPattern : int;
enum class PrintfPlaceholderPattern : int;
enum class IcuPlaceholderPattern : int;

// The flavours, one per pattern enumeration.
std::vector<PlaceholderComponents> detectTavrineStylePlaceholders(std::string_view text);
std::vector<PlaceholderComponents> detectStringsFileStylePlaceholders(std::string_view text);
std::vector<PlaceholderComponents> detectPrintfStylePlaceholders(std::string_view text);
std::vector<PlaceholderComponents> detectIcuStylePlaceholders(std::string_view text);

}  // namespace tavrine
