#pragma once
// Forward declarations, for headers that only name rx types in signatures.

namespace platform::rx {
class Disposable;
class DisposeBag;
class CompositeDisposable;
class SerialDisposable;
class Scheduler;
class DispatchQueue;
struct Unit;
template <class T> class Observer;
template <class T> class Observable;
template <class T> class Single;
template <class T> class Maybe;
class Completable;
template <class T> class PublishSubject;
template <class T> class BehaviorSubject;
template <class T> class ReplaySubject;
template <class T> class PublishRelay;
template <class T> class BehaviorRelay;
}  // namespace platform::rx
