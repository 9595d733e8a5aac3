#pragma once
// The observer side of a relay: values pass, the end of the bound stream is
// dropped because a relay never terminates.

#include "platform/rx/detail/SubjectCore.h"

namespace platform::rx::detail {

void reportErrorBoundToRelay(const std::exception_ptr& error);

template <class T>
class RelayObserver final : public Observer<T> {
public:
    explicit RelayObserver(std::shared_ptr<SubjectCore<T>> core) : core_(std::move(core)) {}
    void onNext(const T& v) override { core_->onNext(v); }
    void onError(std::exception_ptr e) override { reportErrorBoundToRelay(e); }
    void onCompleted() override {}

private:
    std::shared_ptr<SubjectCore<T>> core_;
};

}  // namespace platform::rx::detail
