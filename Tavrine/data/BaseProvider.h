#pragma once
// The base of the listener-based record providers: per-key caches of live
// database listeners and of the shared streams fed by them, so asking twice
// for one key gives the same stream fed by one listener. The three
// operations that other code reaches through the base stop the program
// unless a provider supplies them. signOutCleanUp() removes every listener
// and forgets every cached stream. The maps are guarded; safe from any thread.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/docdb/ListenerRegistration.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/Observable.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/Single.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

template <class ProviderData>
class BaseProvider {
 public:
  using Records = std::vector<ProviderData>;

  explicit BaseProvider(std::shared_ptr<platform::rx::DispatchQueue> networkQueue)
      : networkQueue(std::move(networkQueue)) {}
  virtual ~BaseProvider() = default;

  virtual platform::rx::Observable<Records> observeCollection(const std::string& /*key*/, const ProviderData& /*selector*/) {
    mustOverride();
  }
  virtual platform::rx::Single<ProviderData> save(const ProviderData& /*record*/) { mustOverride(); }
  virtual platform::rx::Single<ProviderData> deleteRecord(const ProviderData& /*record*/) { mustOverride(); }

  // Removes every listener and empties the caches of streams.
  void signOutCleanUp() {
    std::map<std::string, platform::docdb::ListenerRegistration> listeners;
    {
      platform::MutexLock lock(mutex_);
      listeners.swap(identifiableFirestoreListeners);
      identifiableCollectionObservables.clear();
      // Kept streams would be dead after the clean-up; forget them too.
      identifiableEntityObservables.clear();
    }
    for (auto& [key, registration] : listeners) registration.remove();
  }

  std::size_t listenerCount() const {
    platform::MutexLock lock(mutex_);
    return identifiableFirestoreListeners.size();
  }

  const std::shared_ptr<platform::rx::DispatchQueue> networkQueue;

 protected:
  // The stream of records under `key`: the cached one, or a replay-1 subject
  // fed by the listener `listen` registers (it gets the subject's feed).
  platform::rx::Observable<Records> keyedCollection(
      const std::string& key,
      const std::function<platform::docdb::ListenerRegistration(std::function<void(const Records&)>)>& listen) {
    platform::MutexLock lock(mutex_);
    if (auto it = identifiableCollectionObservables.find(key); it != identifiableCollectionObservables.end()) {
      return it->second;
    }
    platform::rx::ReplaySubject<Records> subject(1);
    identifiableFirestoreListeners[key] = listen([subject](const Records& records) { subject.onNext(records); });
    auto stream = subject.asObservable();
    identifiableCollectionObservables.emplace(key, stream);
    return stream;
  }

  std::map<std::string, platform::docdb::ListenerRegistration> identifiableFirestoreListeners GUARDED_BY(mutex_);
  std::map<std::string, platform::rx::Observable<Records>> identifiableCollectionObservables GUARDED_BY(mutex_);
  std::map<std::string, platform::rx::Observable<std::optional<ProviderData>>> identifiableEntityObservables GUARDED_BY(mutex_);
  mutable platform::Mutex mutex_;

 private:
  [[noreturn]] static void mustOverride() {
    std::fputs("sub classes must override the BaseProvider\n", stderr);
    std::abort();
  }
};

}  // namespace tavrine
