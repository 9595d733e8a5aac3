#pragma once
// The kinds of one placeholder pattern enumeration compiled once, and the
// detection that runs them over a text. Immutable after construction; safe for
// concurrent use. The detectors build one per pattern enum on first use.

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "Tavrine/translations/detection/PlaceholderComponents.h"
#include "Tavrine/translations/detection/PlaceholderPattern.h"

namespace tavrine::detail {

class CompiledPlaceholderKinds {
 public:
  CompiledPlaceholderKinds(std::span<const PlaceholderKind> kinds, PlaceholderStyleRules rules);
  ~CompiledPlaceholderKinds();
  CompiledPlaceholderKinds(const CompiledPlaceholderKinds&) = delete;
  CompiledPlaceholderKinds& operator=(const CompiledPlaceholderKinds&) = delete;

  // The placeholders of `text`, last first, without overlaps: where two found
  // ranges overlap, the one that starts first (the outer one) is kept.
  std::vector<PlaceholderComponents> detect(std::string_view text) const;

 private:
  struct Impl;
  std::unique_ptr<const Impl> impl_;
};

}  // namespace tavrine::detail
