#pragma once
// Holds one replaceable disposable: setting a new one disposes the previous.
// After dispose() every new one is disposed at once. Thread-safe.

#include <memory>

#include "platform/rx/Disposable.h"

namespace platform::rx {

class SerialDisposable {
public:
    SerialDisposable();

    void set(Disposable d) const;
    void dispose() const;
    bool isDisposed() const;
    Disposable asDisposable() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace platform::rx
