#pragma once
// The handle of a snapshot listener. remove() stops delivery: no callback
// starts after it returns. Copies share the listener; safe from any thread,
// but not under a lock that the listener's executor takes: the removal and a
// delivery under way can then wait for each other.

#include <cstdint>
#include <memory>

namespace platform::docdb {

namespace internal {
class Client;
}

class ListenerRegistration {
 public:
  ListenerRegistration() = default;
  ListenerRegistration(std::weak_ptr<internal::Client> client, uint64_t id) : client_(std::move(client)), id_(id) {}
  void remove() const;

 private:
  std::weak_ptr<internal::Client> client_;
  uint64_t id_ = 0;
};

}  // namespace platform::docdb
