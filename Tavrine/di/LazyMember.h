#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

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

// An input that reads `member` of what `owner` (a weak pointer, or a wiring's
// weak hold) points to only when asked, with the arguments it is asked with:
// the input keeps its owner alive no longer than the read, and once the owner
// is gone it gives the member's empty value (a null pointer).
template <class Weak, class Member>
auto lazyRead(Weak owner, Member member) {
  return [owner = std::move(owner), member](auto&&... args) {
    const auto held = owner.lock();
    using Result = std::invoke_result_t<Member, decltype(*held), decltype(args)...>;
    if (!held) return Result{};
    return std::invoke(member, *held, std::forward<decltype(args)>(args)...);
  };
}

// The same through one more member: `member` of what `via` of the owner gives
// (`self->wizardSteps().makeProjectLangsViewController()`).
template <class Weak, class Via, class Member>
auto lazyRead(Weak owner, Via via, Member member) {
  return [owner = std::move(owner), via, member](auto&&... args) {
    const auto held = owner.lock();
    using Hop = std::invoke_result_t<Via, decltype(*held)>;
    using Result = std::invoke_result_t<Member, Hop, decltype(args)...>;
    if (!held) return Result{};
    return std::invoke(member, std::invoke(via, *held), std::forward<decltype(args)>(args)...);
  };
}

}  // namespace tavrine
