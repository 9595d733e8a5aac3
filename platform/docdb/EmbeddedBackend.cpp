/*
 * Owns one BackendServer and forwards every switch to it, keeping no state of its own.
 */
#include "platform/docdb/EmbeddedBackend.h"

#include "platform/docdb/internal/BackendServer.h"

namespace platform::docdb {

EmbeddedBackend::EmbeddedBackend(std::unique_ptr<internal::BackendServer> server) : server_(std::move(server)) {}
// Defined here, where BackendServer is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
EmbeddedBackend::~EmbeddedBackend() = default;

std::shared_ptr<EmbeddedBackend> EmbeddedBackend::open(const std::filesystem::path& folder) {
  // The constructor is private, so std::make_shared could not call it; a server that throws while
  // being built leaves no backend behind.
  return std::shared_ptr<EmbeddedBackend>(new EmbeddedBackend(std::make_unique<internal::BackendServer>(folder)));
}

void EmbeddedBackend::setOffline(bool offline) { server_->setOffline(offline); }
bool EmbeddedBackend::isOffline() const { return server_->isOffline(); }
void EmbeddedBackend::setRejectWrites(bool reject) { server_->setRejectWrites(reject); }
void EmbeddedBackend::setDelayAcknowledgements(bool delay) { server_->setDelayAcknowledgements(delay); }
void EmbeddedBackend::setClock(std::function<Timestamp()> clock) { server_->setClock(std::move(clock)); }
void EmbeddedBackend::setHoldWatchEvents(bool hold) { server_->setHoldWatchEvents(hold); }
void EmbeddedBackend::setQueriesAnswered(int count) { server_->setQueriesAnswered(count); }
void EmbeddedBackend::setWriteRules(std::shared_ptr<const WriteRules> rules) { server_->setWriteRules(std::move(rules)); }

}  // namespace platform::docdb
