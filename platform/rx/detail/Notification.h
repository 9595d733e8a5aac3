#pragma once

#include <exception>
#include <optional>

#include "platform/rx/Observer.h"

namespace platform::rx::detail {

// One event kept for later delivery.
template <class T>
struct Notification {
    std::optional<T> value;      // next when set
    std::exception_ptr error;    // error when set, else completed
    void deliver(Observer<T>& o) const {
        if (value) {
            o.onNext(*value);
        } else if (error) {
            o.onError(error);
        } else {
            o.onCompleted();
        }
    }
    // The same, handing the value over.
    void deliverMoving(Observer<T>& o) {
        if (value) {
            o.onNext(std::move(*value));
        } else {
            deliver(o);
        }
    }
    bool isTerminal() const { return !value; }
};

}  // namespace platform::rx::detail
