#pragma once
// Binds an adapter's relays and subjects to its screen: each value is handled
// on the GUI thread, and only while the screen and its view are still there.
//   auto on = bindOnMain(weakScreen, disposeBag);
//   on(adapter.infoAlert, [](Screen& self, const InfoAlert& a) { ... });

#include <memory>
#include <utility>

#include "platform/rx/DisposeBag.h"
#include "platform/rx/MainScheduler.h"

namespace tavrine {

template <class Screen>
class MainThreadBinder {
 public:
  MainThreadBinder(std::weak_ptr<Screen> screen, platform::rx::DisposeBag& bag)
      : screen_(std::move(screen)), bag_(bag) {}

  template <class Source, class Handler>
  void operator()(const Source& source, Handler handler) const {
    source.asObservable()
        .observeOn(platform::rx::MainScheduler::instance())
        .subscribe([weak = screen_, handler = std::move(handler)](const auto& value) {
          auto self = weak.lock();
          if (self && self->isViewLoaded()) handler(*self, value);
        })
        .disposed(bag_);
  }

 private:
  std::weak_ptr<Screen> screen_;
  platform::rx::DisposeBag& bag_;
};

template <class Screen>
MainThreadBinder<Screen> bindOnMain(std::weak_ptr<Screen> screen, platform::rx::DisposeBag& bag) {
  return MainThreadBinder<Screen>(std::move(screen), bag);
}

}  // namespace tavrine
