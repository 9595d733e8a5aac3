/*
 * Hashes the same ten fields that the defaulted operator== compares, so equal components hash
 * alike; the data type enters as its raw value.
 */
#include "Tavrine/translations/detection/PlaceholderComponents.h"

#include "Tavrine/shared/HashCombine.h"

std::size_t std::hash<tavrine::PlaceholderComponents>::operator()(const tavrine::PlaceholderComponents& p) const noexcept {
  return tavrine::hashOf(p.placeholderText, p.regex, tavrine::toRaw(p.dataType), p.range, p.intRange, p.nsRange, p.order,
                         p.decimalPlaces, p.label, p.originalDataTypeText);
}
