#pragma once
// What every wiring's inputs have in common: a member the factory builds on its
// first read is handed on as the read itself, and the screens' closures keep
// the wiring alive through `HeldWiring::held()`.

#include <functional>
#include <memory>
#include <utility>

namespace tavrine {

// A member the factory builds on its first read: the wiring reads it when it
// builds a screen, so making the wiring builds nothing yet.
template <class T>
using OnFirstRead = std::function<std::shared_ptr<T>()>;

// A weak hold on a wiring whose lock also holds its owner, as `held()` does:
// none once either is gone.
template <class Wiring>
class WeakHeldWiring {
 public:
  WeakHeldWiring(std::weak_ptr<const Wiring> wiring, std::weak_ptr<const void> owner, bool owned)
      : wiring_(std::move(wiring)), owner_(std::move(owner)), owned_(owned) {}

  std::shared_ptr<const Wiring> lock() const {
    auto wiring = wiring_.lock();
    if (!wiring || !owned_) return wiring;
    auto owner = owner_.lock();
    if (!owner) return nullptr;
    auto both = std::make_shared<const std::pair<std::shared_ptr<const void>, std::shared_ptr<const Wiring>>>(
        std::move(owner), wiring);
    return std::shared_ptr<const Wiring>(both, wiring.get());
  }

 private:
  std::weak_ptr<const Wiring> wiring_;
  std::weak_ptr<const void> owner_;
  bool owned_;
};

// The base of a wiring that hands its screens closures over itself. `held()`
// keeps the wiring and its owner alive: the factory whose inputs it reads, as
// every navigation closure keeps the factory; `weakly()` keeps neither (a
// wiring the factory made lives as long as the factory).
template <class Wiring>
class HeldWiring : public std::enable_shared_from_this<Wiring> {
 protected:
  explicit HeldWiring(std::weak_ptr<const void> owner) : owner_(std::move(owner)), owned_(!owner_.expired()) {}

  std::shared_ptr<const Wiring> held() const { return weakly().lock(); }
  WeakHeldWiring<Wiring> weakly() const { return {this->weak_from_this(), owner_, owned_}; }

 private:
  std::weak_ptr<const void> owner_;
  bool owned_;
};

}  // namespace tavrine
