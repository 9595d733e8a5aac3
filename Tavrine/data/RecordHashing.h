#pragma once
// Hashing the field types the record view models share (timestamps and
// colours), on top of the shared hash combiner.

#include <cstddef>

#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/TavrineAvatarSeed.h"
#include "platform/docdb/Timestamp.h"

namespace tavrine {

inline void hashCombine(std::size_t& seed, const platform::docdb::Timestamp& t) {
  hashCombine(seed, t.seconds());
  hashCombine(seed, t.nanoseconds());
}

inline void hashCombine(std::size_t& seed, const RgbaColor& c) {
  hashCombine(seed, c.red);
  hashCombine(seed, c.green);
  hashCombine(seed, c.blue);
  hashCombine(seed, c.alpha);
}

}  // namespace tavrine
