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

// The base of a wiring that hands its screens closures over itself. `held()`
// keeps the wiring and its owner alive: the factory whose inputs it reads, as
// every navigation closure keeps the factory; `weakly()` keeps neither (a
// wiring the factory made lives as long as the factory).
template <class Wiring>
class HeldWiring : public std::enable_shared_from_this<Wiring> {
 protected:
  explicit HeldWiring(std::weak_ptr<const void> owner) : owner_(std::move(owner)) {}

  std::shared_ptr<const Wiring> held() const {
    auto wiring = this->shared_from_this();
    auto owner = owner_.lock();
    if (!owner) return wiring;
    auto both = std::make_shared<const std::pair<std::shared_ptr<const void>, std::shared_ptr<const Wiring>>>(
        std::move(owner), wiring);
    return std::shared_ptr<const Wiring>(both, wiring.get());
  }
  std::weak_ptr<const Wiring> weakly() const { return this->weak_from_this(); }

 private:
  std::weak_ptr<const void> owner_;
};

}  // namespace tavrine
