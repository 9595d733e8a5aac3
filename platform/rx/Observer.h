#pragma once
// The receiving side of a stream. A source calls onNext any number of times,
// then at most one of onError/onCompleted, never two calls at once.

#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace platform::rx {

// The element type of streams that carry no value (Completable, signals).
struct Unit {
    bool operator==(const Unit&) const = default;
};

// The element types that most of the program's streams carry. The library
// compiles its per-element classes for these once (explicit instantiation);
// their headers declare them `extern template`, so a file that uses them does
// not compile them again. Their member bodies therefore stay out of the class
// definitions: an inline body would still be compiled in every file.
// X(type, E) is expanded with E `extern` here and empty in CommonInstances.cpp.
#define PLATFORM_RX_COMMON_TYPES(X, E)   \
    X(bool, E)                           \
    X(::platform::rx::Unit, E)           \
    X(int, E)                            \
    X(::std::string, E)                  \
    X(::std::optional<::std::string>, E) \
    X(::std::exception_ptr, E)

template <class T>
class Observer {
public:
    virtual ~Observer() = default;
    virtual void onNext(const T& value) = 0;
    // A value the sender no longer needs: operators that keep values for
    // later (observeOn, flatMap under contention) take it over instead of
    // copying it. Delivered as a copy unless the observer overrides it.
    virtual void onNext(T&& value);
    virtual void onError(std::exception_ptr error) = 0;
    virtual void onCompleted() = 0;
};

template <class T>
void Observer<T>::onNext(T&& value) {
    onNext(static_cast<const T&>(value));
}

#define PLATFORM_RX_OBSERVER_INSTANCES(T, E) E template class Observer<T>;
PLATFORM_RX_COMMON_TYPES(PLATFORM_RX_OBSERVER_INSTANCES, extern)

template <class T>
using ObserverPtr = std::shared_ptr<Observer<T>>;

// The observer handed to Observable::create: copyable, drops events after the
// first terminal event or after the subscription is disposed.
template <class T>
class AnyObserver {
public:
    AnyObserver() = default;
    explicit AnyObserver(ObserverPtr<T> o) : o_(std::move(o)) {}
    void onNext(const T& value) const { o_->onNext(value); }
    void onNext(T&& value) const { o_->onNext(std::move(value)); }
    void onError(std::exception_ptr error) const { o_->onError(std::move(error)); }
    void onCompleted() const { o_->onCompleted(); }
    const ObserverPtr<T>& observer() const { return o_; }

private:
    ObserverPtr<T> o_;
};

}  // namespace platform::rx
