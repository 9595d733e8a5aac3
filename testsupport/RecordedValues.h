#pragma once
// Records every value a stream sends, from any thread. The handler holds the
// state: a value already on its way when the subscription is disposed must not
// write into a freed object.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/rx/Observable.h"

namespace tavrine::test {

template <class T>
struct Recorded {
  struct State {
    std::mutex mutex;
    std::vector<T> values;
  };
  explicit Recorded(const platform::rx::Observable<T>& stream)
      : state(std::make_shared<State>()), subscription(stream.subscribe([state = state](const T& v) {
          std::lock_guard lock(state->mutex);
          state->values.push_back(v);
        })) {}
  ~Recorded() { subscription.dispose(); }
  // A copy taken under the lock, for values sent from another thread.
  std::vector<T> snapshot() {
    std::lock_guard lock(state->mutex);
    return state->values;
  }
  std::shared_ptr<State> state;
  std::mutex& mutex = state->mutex;
  std::vector<T>& values = state->values;
  platform::rx::Disposable subscription;
};

}  // namespace tavrine::test
