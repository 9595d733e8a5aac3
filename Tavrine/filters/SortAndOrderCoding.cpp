/*
 * Gives the sort choice its display names and hash, and codes it as a keyed pair of raw integers.
 * Decoding looks each integer up through caseOf, which throws for an unknown one, so bad stored
 * data is reported and not quietly replaced here.
 */
#include "Tavrine/filters/SortAndOrderCoding.h"

#include "Tavrine/shared/HashCombine.h"
#include "platform/strings/Strings.h"

namespace tavrine {

std::string localizedName(SortOption option) {
  switch (option) {
    case SortOption::alphabetically: return platform::strings::localized("title_alphabetically");
    case SortOption::creationDate: return platform::strings::localized("title_created_date");
    case SortOption::modifiedDate: return platform::strings::localized("title_modified_date");
  }
  return {};
}

std::string localizedName(OrderOption option) {
  // Whatever is not ascending is named as descending.
  return platform::strings::localized(option == OrderOption::ascending ? "order_ascending" : "order_descending");
}

std::size_t hashOf(const SortAndOrder& choice) {
  std::size_t seed = 0;
  hashCombine(seed, toRaw(choice.sort));
  hashCombine(seed, toRaw(choice.order));
  return seed;
}

}  // namespace tavrine

namespace platform::plist {

namespace {
// The key is passed in only for the message: a stored sort of 7 gives "no case for 7 at sort".
template <class E>
E caseOf(std::int64_t raw, const char* key) {
  if (auto value = tavrine::fromRaw<E>(raw)) return *value;
  throw DecodingError(DecodingError::Kind::dataCorrupted,
                      std::string("no case for ") + std::to_string(raw) + " at " + key);
}
}  // namespace

Value Coding<tavrine::SortAndOrder>::encode(const tavrine::SortAndOrder& choice) {
  KeyedEncoder e;
  e.encode("sort", tavrine::toRaw(choice.sort));
  e.encode("order", tavrine::toRaw(choice.order));
  return std::move(e).finish();
}

tavrine::SortAndOrder Coding<tavrine::SortAndOrder>::decode(const Value& value) {
  KeyedDecoder d(value);
  // Braces evaluate left to right, so when both entries are bad the error is the one for "sort".
  return {caseOf<tavrine::SortOption>(d.decode<std::int64_t>("sort"), "sort"),
          caseOf<tavrine::OrderOption>(d.decode<std::int64_t>("order"), "order")};
}

}  // namespace platform::plist
