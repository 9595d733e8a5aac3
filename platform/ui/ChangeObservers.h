// A small list of change callbacks for model objects that a widget renders.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace platform::ui {

class ChangeObservers {
 public:
  int add(std::function<void()> f) {
    list_.emplace_back(next_, std::move(f));
    return next_++;
  }
  void remove(int id) {
    std::erase_if(list_, [id](const auto& o) { return o.first == id; });
  }
  void notify() const {
    auto copy = list_;  // a callback may add or remove observers
    for (auto& entry : copy) entry.second();
  }

 private:
  std::vector<std::pair<int, std::function<void()>>> list_;
  int next_ = 1;
};

}  // namespace platform::ui
