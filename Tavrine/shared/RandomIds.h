#pragma once
// Random identifiers; safe from any thread (each thread draws from its own generator).

#include <cstddef>
#include <string>

namespace tavrine {

// `length` characters drawn uniformly from A-Z, a-z, 0-9 by a fast generator
// seeded from the secure source: fit for ids, not for secrets.
std::string randomAlphanumericString(std::size_t length);
// 20 such characters: the form of a database document id.
std::string randomDocumentId();

}  // namespace tavrine
