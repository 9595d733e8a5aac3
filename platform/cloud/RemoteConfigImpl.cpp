/*
 * Holds values in three maps: defaults, fetched and active. A fetch fills `fetched`, an activation
 * moves that map into `active`, and a lookup tries `active` before `defaults`. Activations and new
 * defaults both go through changeValues, which compares each followed key before and after and
 * then calls the listeners. One mutex guards the maps, the listeners and the fetch times, and it
 * is released before a listener, a completion or the source is called. The state sits behind a
 * shared pointer so that a fetch still under way can finish after the config object is gone.
 */
#include "platform/cloud/RemoteConfigImpl.h"

#include <plist/plist.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>

#include "platform/sync/Mutex.h"

namespace platform::cloud {

namespace detail {
// An empty view counts as a missing resource: the parser below turns it into nullopt.
std::string_view embeddedResource(std::string_view name);
}

namespace {

using Listener = std::function<void(const RemoteConfigValue&)>;

// Gives nullopt for node types that have no case here, such as arrays and nested dictionaries; the
// caller then leaves their key out. Structured defaults therefore have to be stored as JSON text
// in a string node.
std::optional<std::string> plistScalarText(plist_t node) {
  switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
      // libplist hands out an allocated copy, which has to be freed here once it is in `out`.
      char* text = nullptr;
      plist_get_string_val(node, &text);
      std::string out = text ? text : "";
      free(text);
      return out;
    }
    case PLIST_BOOLEAN: {
      uint8_t value = 0;
      plist_get_bool_val(node, &value);
      return std::string(value ? "true" : "false");
    }
    case PLIST_UINT: {
      // An integer of -4 arrives as 18446744073709551612, and the cast to a signed type makes it
      // "-4" again.
      uint64_t value = 0;
      plist_get_uint_val(node, &value);
      // libplist keeps negative integers as their two's complement.
      return std::to_string(static_cast<int64_t>(value));
    }
    case PLIST_REAL: {
      double value = 0;
      plist_get_real_val(node, &value);
      char buffer[64];
      // 17 significant digits let any double be read back exactly: 0.5 gives "0.5", 0.1 gives
      // "0.10000000000000001".
      std::snprintf(buffer, sizeof buffer, "%.17g", value);
      return std::string(buffer);
    }
    case PLIST_DATA: {
      char* data = nullptr;
      uint64_t length = 0;
      plist_get_data_val(node, &data, &length);
      // The explicit length keeps zero bytes inside the data, where a plain C string would end at
      // the first one.
      std::string out(data ? data : "", data ? length : 0);
      free(data);
      return out;
    }
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<RemoteConfigValues> remoteConfigValuesFromPlist(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  plist_t root = nullptr;
  plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
  if (!root) return std::nullopt;
  std::optional<RemoteConfigValues> out;
  if (plist_get_node_type(root) == PLIST_DICT) {
    // From here on the result has a value, so an empty dictionary gives an empty map and not a
    // failure.
    out.emplace();
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(root, &it);
    for (;;) {
      char* key = nullptr;
      plist_t value = nullptr;
      plist_dict_next_item(root, it, &key, &value);
      // A null key marks the end of the dictionary. The key is a copy to be freed on each round,
      // while the value still belongs to `root` and goes with plist_free.
      if (!key) break;
      if (auto text = plistScalarText(value)) (*out)[key] = *text;
      free(key);
    }
    free(it);
  }
  plist_free(root);
  return out;
}

// `source` and `clock` are set in the constructor and not changed afterwards, so they need no
// guard; the other members are read and written under `mutex`.
struct RemoteConfigImpl::State {
  std::shared_ptr<RemoteConfigSource> source;
  Clock clock;

  mutable Mutex mutex;
  std::chrono::seconds minimumFetchInterval GUARDED_BY(mutex){std::chrono::hours(12)};
  RemoteConfigValues defaults GUARDED_BY(mutex);
  RemoteConfigValues active GUARDED_BY(mutex);
  std::optional<RemoteConfigValues> fetched GUARDED_BY(mutex);  // not yet activated
  // Set only when the source delivers values. Throttled and failed fetches leave it alone, so
  // neither extends the interval.
  std::optional<std::chrono::system_clock::time_point> lastSuccessfulFetch GUARDED_BY(mutex);
  RemoteConfigFetchStatus status GUARDED_BY(mutex) = RemoteConfigFetchStatus::noFetchYet;
  std::map<RemoteConfigListenerId, std::pair<std::string, Listener>> listeners GUARDED_BY(mutex);
  RemoteConfigListenerId nextId GUARDED_BY(mutex) = 1;

  // Presence decides, not content: an active value of "" still hides the default.
  RemoteConfigValue valueLocked(const std::string& key) const EXCLUSIVE_LOCKS_REQUIRED(mutex) {
    if (auto it = active.find(key); it != active.end()) return {it->second, RemoteConfigSourceKind::remoteValue};
    if (auto it = defaults.find(key); it != defaults.end()) return {it->second, RemoteConfigSourceKind::defaultValue};
    return {};
  }

  // Applies `change` and tells the listeners whose key's value it changed.
  template <class Change>
  void changeValues(Change&& change) {
    // Listeners and values are copied here under the lock and called after it is released, so a
    // listener may read values or add listeners without a deadlock. A call already collected is
    // still made if its listener is removed meanwhile.
    std::vector<std::pair<Listener, RemoteConfigValue>> calls;
    {
      MutexLock lock(mutex);
      std::map<std::string, RemoteConfigValue> before;
      // Listeners on the same key share one snapshot, as emplace ignores a key that is already
      // there.
      for (const auto& [id, entry] : listeners) before.emplace(entry.first, valueLocked(entry.first));
      change();
      for (const auto& [id, entry] : listeners) {
        auto now = valueLocked(entry.first);
        // Equality covers the source as well as the text, so a key going from default "false" to
        // remote "false" counts as a change.
        if (!(now == before[entry.first])) calls.emplace_back(entry.second, now);
      }
    }
    for (auto& [listener, value] : calls) listener(value);
  }

  bool activate() {
    bool activated = false;
    changeValues([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex) {
      if (!fetched) return;
      // Has to be compared before the move below empties `fetched`. Fetched values equal to the
      // active ones are used up too, but give false.
      activated = *fetched != active;
      // The whole map is replaced, not merged, so a key absent from the new values falls back to
      // its default.
      active = std::move(*fetched);
      fetched.reset();
    });
    return activated;
  }

  void setDefaults(RemoteConfigValues values) {
    changeValues([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex) { defaults = std::move(values); });
  }

  // With an interval of 60 s, a fetch 30 s after the last success is throttled and one at exactly
  // 60 s is not. Before the first success nothing is throttled.
  bool throttled() const EXCLUSIVE_LOCKS_REQUIRED(mutex) {
    return lastSuccessfulFetch && clock() - *lastSuccessfulFetch < minimumFetchInterval;
  }
};

RemoteConfigImpl::RemoteConfigImpl(std::shared_ptr<RemoteConfigSource> source, Clock clock)
    : state_(std::make_shared<State>()) {
  state_->source = std::move(source);
  state_->clock = clock ? std::move(clock) : [] { return std::chrono::system_clock::now(); };
}

RemoteConfigImpl::~RemoteConfigImpl() = default;

void RemoteConfigImpl::setMinimumFetchInterval(std::chrono::seconds interval) {
  MutexLock lock(state_->mutex);
  state_->minimumFetchInterval = interval;
}

void RemoteConfigImpl::setDefaults(RemoteConfigValues defaults) {
  state_->setDefaults(std::move(defaults));
}

bool RemoteConfigImpl::setDefaultsFromResource(const std::string& name) {
  auto values = remoteConfigValuesFromPlist(detail::embeddedResource(name));
  if (!values) return false;
  setDefaults(std::move(*values));
  return true;
}

void RemoteConfigImpl::fetch(std::function<void(RemoteConfigFetchStatus, std::exception_ptr)> done) {
  // This copy, also captured by the completion below, keeps the state alive whatever happens to
  // the config object.
  auto state = state_;
  bool throttled;
  {
    MutexLock lock(state->mutex);
    throttled = state->throttled();
    // Served from the last fetch: what it left unactivated stays so.
    if (throttled) state->status = RemoteConfigFetchStatus::success;
  }
  if (throttled) {
    if (done) done(RemoteConfigFetchStatus::success, nullptr);
    return;
  }
  // Called without the lock because a source may complete on this very thread, and the completion
  // locks the same mutex.
  state->source->fetch([state, done](std::optional<RemoteConfigValues> values, std::exception_ptr error) {
    RemoteConfigFetchStatus status;
    {
      MutexLock lock(state->mutex);
      if (values && !error) {
        // Replaces earlier fetched values that were never activated. The interval starts at this
        // completion, not at the request.
        state->fetched = std::move(*values);
        state->lastSuccessfulFetch = state->clock();
        status = RemoteConfigFetchStatus::success;
      } else {
        // A source that gives neither values nor an error still has to yield an error, since
        // callers are promised one with each failure.
        if (!error) error = std::make_exception_ptr(std::runtime_error("remote config fetch gave no values"));
        status = RemoteConfigFetchStatus::failure;
      }
      state->status = status;
    }
    if (done) done(status, status == RemoteConfigFetchStatus::failure ? error : nullptr);
  });
}

bool RemoteConfigImpl::activate() { return state_->activate(); }

void RemoteConfigImpl::fetchAndActivate(
    std::function<void(RemoteConfigFetchAndActivateStatus, std::exception_ptr)> done) {
  auto state = state_;
  bool throttled;
  {
    MutexLock lock(state->mutex);
    // Read before the fetch, only to tell afterwards which kind of success to report.
    throttled = state->throttled();
  }
  fetch([state, done, throttled](RemoteConfigFetchStatus status, std::exception_ptr error) {
    if (status == RemoteConfigFetchStatus::failure) {
      if (done) done(RemoteConfigFetchAndActivateStatus::error, error);
      return;
    }
    // Runs for a throttled fetch too, so values left over from an earlier plain fetch become
    // active now. Its result is ignored: success does not mean that a value changed.
    state->activate();
    if (done) {
      done(throttled ? RemoteConfigFetchAndActivateStatus::successUsingPreFetchedData
                     : RemoteConfigFetchAndActivateStatus::successFetchedFromRemote,
           nullptr);
    }
  });
}

RemoteConfigFetchStatus RemoteConfigImpl::lastFetchStatus() const {
  MutexLock lock(state_->mutex);
  return state_->status;
}

RemoteConfigValue RemoteConfigImpl::configValue(const std::string& key) const {
  MutexLock lock(state_->mutex);
  return state_->valueLocked(key);
}

std::vector<std::string> RemoteConfigImpl::allKeys() const {
  MutexLock lock(state_->mutex);
  // The set merges keys found in both maps and sorts them. Fetched values that are not yet active
  // add no keys.
  std::set<std::string> keys;
  for (const auto& [key, value] : state_->defaults) keys.insert(key);
  for (const auto& [key, value] : state_->active) keys.insert(key);
  return {keys.begin(), keys.end()};
}

RemoteConfigListenerId RemoteConfigImpl::addListener(const std::string& key, Listener listener) {
  RemoteConfigListenerId id;
  RemoteConfigValue current;
  {
    // Registering and reading the current value under one lock leaves no gap in which a change
    // could be missed.
    MutexLock lock(state_->mutex);
    id = state_->nextId++;
    state_->listeners[id] = {key, listener};
    current = state_->valueLocked(key);
  }
  // Runs before the id is returned, so the listener cannot yet know its own id in this first call.
  listener(current);
  return id;
}

void RemoteConfigImpl::removeListener(RemoteConfigListenerId id) {
  MutexLock lock(state_->mutex);
  // An unknown or already removed id has no effect.
  state_->listeners.erase(id);
}

}  // namespace platform::cloud
