#pragma once
// share(replay): subscribers share one subscription of the source while at
// least one is attached; the last one to leave disposes it, and the next
// subscriber starts a new one. New subscribers get the last `replay` values
// of the current subscription. A source that ends also ends the sharing.

#include "platform/rx/detail/SubjectCore.h"

namespace platform::rx {
namespace detail {

template <class T>
class ShareState final : public std::enable_shared_from_this<ShareState<T>> {
public:
    ShareState(Observable<T> source, size_t replay) : source_(std::move(source)), replay_(replay) {}

    Disposable subscribe(const ObserverPtr<T>& observer) {
        std::shared_ptr<Connection> conn;
        bool connect = false;
        {
            SpinGuard g(lock_);
            if (!current_) {
                current_ = std::make_shared<Connection>(replay_);
                connect = true;
            }
            conn = current_;
            ++conn->count;
        }
        auto sub = conn->subject->subscribe(observer);
        if (connect) {
            conn->upstream.set(source_.subscribeRaw(std::make_shared<Feed>(this->shared_from_this(), conn)));
        }
        return Disposable::create([self = this->shared_from_this(), conn, sub] {
            sub.dispose();
            self->leave(conn);
        });
    }

private:
    struct Connection {
        explicit Connection(size_t replay) : subject(std::make_shared<SubjectCore<T>>(replay)) {}
        std::shared_ptr<SubjectCore<T>> subject;
        SingleAssignmentDisposable upstream;
        size_t count = 0;
    };
    // Ends the connection before passing the end on, so that a subscriber
    // arriving after the end starts afresh.
    class Feed final : public Observer<T> {
    public:
        Feed(std::shared_ptr<ShareState> s, std::shared_ptr<Connection> c) : s_(std::move(s)), c_(std::move(c)) {}
        void onNext(const T& v) override { c_->subject->onNext(v); }
        void onError(std::exception_ptr e) override {
            s_->detach(c_);
            c_->subject->onError(e);
        }
        void onCompleted() override {
            s_->detach(c_);
            c_->subject->onCompleted();
        }

    private:
        std::shared_ptr<ShareState> s_;
        std::shared_ptr<Connection> c_;
    };

    void detach(const std::shared_ptr<Connection>& conn) {
        SpinGuard g(lock_);
        if (current_ == conn) {
            current_.reset();
        }
    }
    void leave(const std::shared_ptr<Connection>& conn) {
        bool last = false;
        {
            SpinGuard g(lock_);
            last = --conn->count == 0;
            if (last && current_ == conn) {
                current_.reset();
            }
        }
        if (last) {
            conn->upstream.dispose();
        }
    }

    Observable<T> source_;
    size_t replay_;
    SpinLock lock_;
    std::shared_ptr<Connection> current_;
};

template <class T>
class ShareSource final : public ObservableSource<T> {
public:
    ShareSource(Observable<T> source, size_t replay) : state_(std::make_shared<ShareState<T>>(std::move(source), replay)) {}
    Disposable subscribe(const ObserverPtr<T>& observer) const override { return state_->subscribe(observer); }

private:
    std::shared_ptr<ShareState<T>> state_;
};

}  // namespace detail

template <class T>
auto Observable<T>::share(size_t replay) const {
    return Observable<T>(std::make_shared<detail::ShareSource<T>>(*this, replay));
}

}  // namespace platform::rx
