#pragma once
// Base of single-source operator sinks: forwards the end of the stream once.

#include "platform/rx/Observable.h"

namespace platform::rx::detail {

template <class In, class Out>
class OpSink : public Observer<In> {
public:
    explicit OpSink(ObserverPtr<Out> down) : down_(std::move(down)) {}
    void onError(std::exception_ptr e) override { fail(std::move(e)); }
    void onCompleted() override { complete(); }

protected:
    void fail(std::exception_ptr e) {
        if (!done_) {
            done_ = true;
            down_->onError(std::move(e));
        }
    }
    void complete() {
        if (!done_) {
            done_ = true;
            down_->onCompleted();
        }
    }
    ObserverPtr<Out> down_;
    bool done_ = false;
};

// A source made of an upstream and a sink factory: subscribing subscribes
// upstream with make(downstream).
template <class In, class Out, class Make>
class LiftSource final : public ObservableSource<Out> {
public:
    LiftSource(Observable<In> up, Make make) : up_(std::move(up)), make_(std::move(make)) {}
    Disposable subscribe(const ObserverPtr<Out>& down) const override { return up_.subscribeRaw(make_(down)); }

private:
    Observable<In> up_;
    Make make_;
};

template <class Out, class In, class Make>
Observable<Out> lift(const Observable<In>& up, Make make) {
    return Observable<Out>(std::make_shared<LiftSource<In, Out, Make>>(up, std::move(make)));
}

}  // namespace platform::rx::detail
