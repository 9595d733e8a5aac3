/*
 * Hashes a placeholder's components by folding the hash of one field after another into a running
 * seed.
 */
#include "Tavrine/modules/translations/detection/PlaceholderComponents.h"

namespace {

// Mixing in shifted copies of the seed makes the result depend on order, so equal texts in two
// fields do not cancel out as they would under a plain xor.
void combine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

}  // namespace

std::size_t std::hash<tavrine::PlaceholderComponents>::operator()(const tavrine::PlaceholderComponents& p) const noexcept {
  std::size_t seed = 0;
  combine(seed, std::hash<std::string>()(p.placeholderText));
  combine(seed, std::hash<std::string>()(p.regex));
  combine(seed, std::hash<int>()(tavrine::toRaw(p.dataType)));
  combine(seed, std::hash<tavrine::TextRange>()(p.range));
  combine(seed, std::hash<tavrine::IntRange>()(p.intRange));
  combine(seed, std::hash<tavrine::Utf16Range>()(p.nsRange));
  combine(seed, std::hash<int>()(p.order));
  combine(seed, std::hash<int>()(p.decimalPlaces));
  combine(seed, std::hash<std::string>()(p.label));
  combine(seed, std::hash<std::string>()(p.originalDataTypeText));
  return seed;
}
