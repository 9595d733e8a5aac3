#pragma once
// A set of disposables disposed together. Adding to a disposed composite
// disposes the new member at once. Thread-safe.

#include <memory>
#include <vector>

#include "platform/rx/Disposable.h"

namespace platform::rx {

class CompositeDisposable {
public:
    CompositeDisposable();

    void add(Disposable d) const;
    // Disposes every member; later additions are disposed at once.
    void dispose() const;
    bool isDisposed() const;
    size_t count() const;
    // A handle that disposes the whole composite.
    Disposable asDisposable() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace platform::rx
