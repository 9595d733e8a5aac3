#pragma once
// Owns subscriptions: destroying the bag, or assigning a new bag to it,
// disposes everything it holds. insert() is thread-safe.

#include <vector>

#include "platform/rx/Disposable.h"
#include "platform/rx/detail/SpinLock.h"

namespace platform::rx {

class DisposeBag {
public:
    DisposeBag() = default;
    ~DisposeBag();
    DisposeBag(const DisposeBag&) = delete;
    DisposeBag& operator=(const DisposeBag&) = delete;
    // Replacing a bag disposes what it held (the usual "bag = DisposeBag()").
    DisposeBag(DisposeBag&& other) noexcept;
    DisposeBag& operator=(DisposeBag&& other) noexcept;

    void insert(Disposable d);
    size_t count() const;

private:
    void disposeAll();
    mutable detail::SpinLock lock_;
    std::vector<Disposable> items_;
};

}  // namespace platform::rx
