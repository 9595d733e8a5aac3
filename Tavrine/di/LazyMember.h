#pragma once

#include <atomic>
#include <memory>
#include <mutex>

namespace tavrine {

// One built-once slot; reading it from several threads builds it once.
template <class T>
class LazyMember {
 public:
  template <class Build>
  const std::shared_ptr<T>& get(Build&& build) const {
    std::call_once(once_, [&] {
      value_ = build();
      built_ = true;
    });
    return value_;
  }
  bool isBuilt() const { return built_; }

 private:
  mutable std::once_flag once_;
  mutable std::shared_ptr<T> value_;
  mutable std::atomic<bool> built_{false};
};

}  // namespace tavrine
