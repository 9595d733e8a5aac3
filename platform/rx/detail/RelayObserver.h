#pragma once
// The observer side of a relay: values pass, the end of the bound stream is
// dropped because a relay never terminates.

#include "platform/rx/detail/SubjectCore.h"

namespace platform::rx::detail {

void reportErrorBoundToRelay(const std::exception_ptr& error);

template <class T>
class RelayObserver final : public Observer<T> {
public:
    explicit RelayObserver(std::shared_ptr<SubjectCore<T>> core);
    void onNext(const T& v) override;
    void onError(std::exception_ptr e) override;
    void onCompleted() override;

private:
    std::shared_ptr<SubjectCore<T>> core_;
};

template <class T>
RelayObserver<T>::RelayObserver(std::shared_ptr<SubjectCore<T>> core) : core_(std::move(core)) {}
template <class T>
void RelayObserver<T>::onNext(const T& v) {
    core_->onNext(v);
}
template <class T>
void RelayObserver<T>::onError(std::exception_ptr e) {
    reportErrorBoundToRelay(e);
}
template <class T>
void RelayObserver<T>::onCompleted() {}

#define PLATFORM_RX_RELAY_OBSERVER_INSTANCES(T, E) E template class RelayObserver<T>;
PLATFORM_RX_COMMON_TYPES(PLATFORM_RX_RELAY_OBSERVER_INSTANCES, extern)

}  // namespace platform::rx::detail
