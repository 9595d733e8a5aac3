/*
 * Holds the memberwise copies, moves, destructor and equality of the type; a new field joins them
 * by itself, but not the header's hash.
 */
#include "Tavrine/shared/AttributedText.h"

namespace tavrine {

AttributedText::AttributedText(const AttributedText&) = default;
AttributedText::AttributedText(AttributedText&&) noexcept = default;
AttributedText& AttributedText::operator=(const AttributedText&) = default;
AttributedText& AttributedText::operator=(AttributedText&&) noexcept = default;
AttributedText::~AttributedText() = default;
bool operator==(const AttributedText&, const AttributedText&) = default;

}  // namespace tavrine
