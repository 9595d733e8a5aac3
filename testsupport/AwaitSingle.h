#pragma once
// Blocks the test thread until a single delivers, and hands back its value or
// rethrows its error. A single that never ends fails the test after a while
// instead of hanging the run.

#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <stdexcept>

#include "platform/rx/Single.h"

namespace tavrine::test {

template <class T>
T await(const platform::rx::Single<T>& single, std::chrono::seconds limit = std::chrono::seconds(20)) {
  // Shared, so a late answer after a time-out has somewhere to go.
  auto done = std::make_shared<std::promise<T>>();
  auto future = done->get_future();
  auto subscription = single.subscribe([done](const T& v) { done->set_value(v); },
                                       [done](std::exception_ptr e) { done->set_exception(e); });
  if (future.wait_for(limit) != std::future_status::ready) {
    subscription.dispose();
    throw std::runtime_error("the single did not end in time");
  }
  return future.get();
}

}  // namespace tavrine::test
