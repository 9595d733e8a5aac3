#pragma once
// Work cut into slices run at once: on the process's background queue and on
// the calling thread, which takes slices too, so the call ends even while the
// queue is busy.

#include <cstddef>
#include <functional>

namespace tavrine {

// How many slices `items` items are worth: one per thousand or so, up to the
// cores (at most eight); one for a small count.
std::size_t slicesFor(std::size_t items);

// Runs slice(0) to slice(count - 1) and returns once all have ended,
// rethrowing the first one's exception.
void runSlices(std::size_t count, const std::function<void(std::size_t slice)>& slice);

}  // namespace tavrine
