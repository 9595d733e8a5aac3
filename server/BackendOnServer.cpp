/*
 * Runs the team backend inside the server process, behind an HTTPS listener of its own. The
 * settings are parsed and range-checked first; the constructor then joins the backend to the
 * identity service, the document storage, an HTTP client and, where folders are configured, files
 * and an outbox of messages. A request passes a check of its head, is translated into the
 * backend's form, handled, and its answer translated back for the listener. The backend's records
 * go through an adapter that turns plain maps into the storage's wire messages and failed outcomes
 * into exceptions.
 */
#include "server/BackendOnServer.h"

#include <algorithm>

#include <fstream>
#include <grpcpp/support/status_code_enum.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "Tavrine/backend/keys/ProgramKeyTransfer.h"
#include "platform/backend/Backend.h"
#include "platform/backend/BackendStore.h"
#include "platform/backend/OutboxSender.h"
#include "platform/docdb/internal/Codec.h"
#include "platform/docdb/internal/WireFormat.h"
#include "platform/docdb/internal/Write.h"
#include "platform/filestore/FileStoreImpl.h"
#include "platform/http/HttpClientImpl.h"
#include "platform/identity/IdentityService.h"
#include "platform/identity/MessageOutbox.h"
#include "server/DocumentStorage.h"
#include "docdb.pb.h"
#include "platform/json/ParseJson.h"

namespace tavrine::server {

namespace {

namespace wire = platform::docdb::wire;

namespace internal = platform::docdb::internal;
using platform::backend::StoredDocument;

// The team's records as the backend's own flows read and write them: as the
// server's service, past the clients' rules (the backend checks its callers itself).
class StorageBackendStore final : public platform::backend::BackendStore {
 public:
  explicit StorageBackendStore(std::shared_ptr<DocumentStorage> documents) : documents_(std::move(documents)) {}

  // An absent document is nullopt, while a read that failed throws from check, so a caller never
  // takes an outage for a missing record.
  std::optional<Map> get(const std::string& path) override {
    wire::GetRequest request;
    internal::encodePath(ResourcePath::parse(path), request.mutable_path());
    wire::GetResponse response;
    check(documents_->get(service(), request, &response));
    if (!response.result().exists()) return std::nullopt;
    return fieldsOf(response.result().document());
  }

  // Matches text values only, by equality on one top-level field. Each result carries the last
  // segment of its path as its id, so users/abc comes back as abc, without the collection.
  std::vector<StoredDocument> where(const std::string& collection, const std::string& field,
                                    const std::string& value) override {
    wire::StructuredQuery query;
    internal::encodePath(ResourcePath::parse(collection), query.mutable_collection());
    auto* filter = query.add_filters();
    filter->add_field(field);
    filter->set_op(wire::Filter::EQUAL);
    filter->mutable_value()->set_string_value(value);
    wire::QueryResponse response;
    check(documents_->query(service(), query, &response));
    std::vector<StoredDocument> out;
    for (const auto& d : response.documents()) {
      const auto path = internal::decodePath(d.path());
      out.push_back({path.lastSegment(), fieldsOf(d)});
    }
    return out;
  }

  // All the writes travel in one commit record, so they are accepted or refused by a single
  // storage call. The path and kind are settled per write: no data means a delete, whatever merge
  // says; with data, merge chooses between Merge and Set.
  void commit(std::vector<Write> writes) override {
    std::vector<internal::Write> batch;
    for (auto& w : writes) {
      internal::Write x;
      x.path = ResourcePath::parse(w.path);
      if (!w.data) {
        x.kind = internal::Write::Kind::Delete;
      } else {
        x.kind = w.merge ? internal::Write::Kind::Merge : internal::Write::Kind::Set;
        x.fields = std::move(*w.data);
      }
      // Checked in the commit's transaction, with the documents locked.
      for (auto& [field, value] : w.seen) x.seen.emplace_back(platform::docdb::FieldPath(std::vector<std::string>{field}), value);
      // The data has been moved out of w by now, so the caller's vector, taken by value, is spent
      // once this loop ends.
      batch.push_back(std::move(x));
    }
    // Batch 0: no client's sequence to keep; each write sets what it sets.
    const Outcome outcome = documents_->commit(service(), internal::encodeCommitRecord("tavrine-backend", 0, batch));
    // Tested before the general check, which would turn a conflict into a plain runtime_error.
    // Both the code and the message text must match: another failed precondition is reported as
    // unavailable records, not as a StoreConflict that a caller could answer by reading again.
    if (outcome.code == grpc::StatusCode::FAILED_PRECONDITION &&
        outcome.message.find(internal::kChangedSinceSeen) != std::string::npos)
      throw platform::backend::StoreConflict(outcome.message);
    check(outcome);
  }

 private:
  static Caller service() {
    Caller caller;
    caller.service = true;
    return caller;
  }
  static Map fieldsOf(const wire::Document& d) {
    Map fields;
    // A document that does not decode throws rather than being returned with part of its fields,
    // which a later write could otherwise store back as if they were the whole.
    if (!internal::decodeFields(d.fields(), fields)) throw std::runtime_error("unreadable stored document");
    return fields;
  }
  static void check(const Outcome& outcome) {
    if (!outcome.ok()) throw std::runtime_error("the records are unavailable: " + outcome.message);
  }
  std::shared_ptr<DocumentStorage> documents_;
};

// Opened in binary mode so that the bytes reach the parser as stored, with no newline translation
// on any platform.
std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Names are compared exactly, so "get" in lower case is as unknown as "OPTIONS". Unknown gives
// nullopt, which the request handler answers with 405.
std::optional<platform::http::Method> methodOf(const std::string& name) {
  using M = platform::http::Method;
  if (name == "GET") return M::get;
  if (name == "POST") return M::post;
  if (name == "PUT") return M::put;
  if (name == "PATCH") return M::patch;
  if (name == "DELETE") return M::del;
  if (name == "HEAD") return M::head;
  return std::nullopt;
}

// A path's %XX escapes decoded ('+' stays: it is no space in a path).
std::string decodedPath(const std::string& path) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    // An escape needs two hex digits after the percent sign; otherwise the sign is copied as it
    // stands. "%41" gives 4 * 16 + 1 = 65, the letter A, while a trailing "%4" stays "%4". The
    // result is not scanned again: "%2541" becomes "%41" and no further.
    if (path[i] == '%' && i + 2 < path.size() && hex(path[i + 1]) >= 0 && hex(path[i + 2]) >= 0) {
      out += char(hex(path[i + 1]) * 16 + hex(path[i + 2]));
      i += 2;
    } else {
      out += path[i];
    }
  }
  return out;
}

// The backend's request of a listener's, without its headers and body.
platform::backend::BackendRequest requestOf(platform::http::Method method, const HttpsRequest& req) {
  platform::backend::BackendRequest in;
  in.method = method;
  // The target is split before decoding, so an escaped question mark (%3F) stays part of the path.
  // With no '?' q is npos and substr takes the whole target. The query is handed on still encoded.
  const auto q = req.target.find('?');
  in.path = decodedPath(req.target.substr(0, q));
  if (q != std::string::npos) in.query = req.target.substr(q + 1);
  in.remoteAddress = req.remoteAddress;
  return in;
}

HttpsAnswer answerOf(platform::backend::BackendResponse out) {
  HttpsAnswer res;
  res.status = out.status;
  bool typed = false;
  for (auto& [name, value] : out.headers) {
    // Looked up before the pair is moved from on the next line. An answer that names no type is
    // sent as JSON.
    typed = typed || platform::http::findHeader({{name, value}}, "Content-Type");
    res.headers.emplace_back(std::move(name), std::move(value));
  }
  if (!typed) res.headers.emplace_back("Content-Type", "application/json");
  res.body = std::move(out.body);
  return res;
}

}  // namespace

// Returns nullopt when "backend" is absent or null, and throws for anything malformed. Only the
// listen address, the settings file and the limits are filled in here; the certificate, private
// key and the two folders that the constructor also reads are left as they were
// default-constructed.
std::optional<BackendServerConfig> BackendServerConfig::fromFile(const std::filesystem::path& file) {
  auto j = platform::parseJsonOrDiscarded(readText(file));
  if (!j.is_object()) throw std::runtime_error("the settings file " + file.string() + " is not a JSON object");
  auto it = j.find("backend");
  if (it == j.end() || it->is_null()) return std::nullopt;
  if (!it->is_object()) throw std::runtime_error("the settings' \"backend\" must be an object");
  static const char* const kKnown[] = {"listen",
                                       "settingsFile",
                                       "handshakeTimeoutMs",
                                       "requestHeadTimeoutMs",
                                       "maxConnections",
                                       "maxConnectionsPerAddress",
                                       "minBodyBytesPerSecond",
                                       "maxBodyBytesInAll"};
  // An unknown key stops the start, so a misspelt limit is not silently replaced by its default. A
  // new setting must be added to kKnown as well as read below.
  for (const auto& item : it->items()) {
    const std::string& key = item.key();
    if (std::find_if(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return key == k; }) == std::end(kKnown))
      throw std::runtime_error("unknown setting \"" + key + "\" in the settings' \"backend\"");
  }
  BackendServerConfig c;
  if (auto l = it->find("listen"); l != it->end()) {
    if (!l->is_string()) throw std::runtime_error("the backend's \"listen\" must be text");
    c.listen = l->get<std::string>();
  }
  auto s = it->find("settingsFile");
  if (s == it->end() || !s->is_string())
    throw std::runtime_error("the backend needs \"settingsFile\": its providers' keys, readable by the server's user only");
  c.settingsFile = s->get<std::string>();
  // Reads an optional whole number, both bounds included. An absent key leaves the default already
  // in out; a JSON 2.0 is refused because the parser holds it as a floating-point number. For
  // example, maxConnections of 0 throws, 1 is accepted. The final cast narrows to the field's own
  // type after the range check.
  auto whole = [&](const char* key, int64_t low, int64_t high, auto& out) {
    auto v = it->find(key);
    if (v == it->end()) return;
    if (!v->is_number_integer() || v->get<int64_t>() < low || v->get<int64_t>() > high)
      throw std::runtime_error(std::string("the backend's \"") + key + "\" must be a whole number from " +
                               std::to_string(low) + " to " + std::to_string(high));
    out = static_cast<std::remove_reference_t<decltype(out)>>(v->get<int64_t>());
  };
  whole("handshakeTimeoutMs", 100, 600'000, c.limits.handshakeMs);
  whole("requestHeadTimeoutMs", 100, 600'000, c.limits.requestHeadMs);
  whole("maxConnections", 1, 1'000'000, c.limits.maxConnections);
  whole("maxConnectionsPerAddress", 1, 1'000'000, c.limits.maxConnectionsPerAddress);
  whole("minBodyBytesPerSecond", 1, int64_t(1) << 30, c.limits.minBodyBytesPerSecond);
  // From 8 MiB (8 << 20 = 8388608 bytes) to 1 TiB. The floor matches the largest single body the
  // listener takes, so the shared allowance can hold at least one.
  whole("maxBodyBytesInAll", int64_t(8) << 20, int64_t(1) << 40, c.limits.maxBodyBytesInAll);
  return c;
}

// Members are destroyed in reverse order: the listener first, then the sender, then this reference
// to the backend. The listener's handlers hold references of their own.
struct BackendServer::Impl {
  std::shared_ptr<platform::backend::Backend> backend;
  std::unique_ptr<platform::backend::OutboxSender> sender;
  std::unique_ptr<HttpsListener> https;
};

BackendServer::BackendServer(BackendServerConfig config, std::shared_ptr<platform::identity::IdentityService> identity,
                             std::shared_ptr<DocumentStorage> documents)
    : impl_(std::make_unique<Impl>()) {
  if (!std::filesystem::exists(config.settingsFile))
    throw std::runtime_error("the backend's settings file " + config.settingsFile.string() + " does not exist");
  auto settings = platform::backend::loadBackendSettings(config.settingsFile);
  auto http = std::make_shared<platform::http::HttpClientImpl>();
  platform::backend::BackendServices services;
  services.verifyIdToken = [identity](const std::string& token) { return identity->verifyIdToken(token).uid; };
  // An address that is missing or not verified comes back as an empty string, so the backend sees
  // no difference between the two.
  services.verifiedEmail = [identity](const std::string& token) {
    const auto account = identity->lookup(token);
    return account.emailVerified && account.email ? *account.email : std::string();
  };
  services.deleteAccount = [identity](const std::string& token) { identity->deleteAccount(token); };
  services.store = std::make_shared<StorageBackendStore>(std::move(documents));
  services.http = http;
  services.keyTransfer = std::make_shared<tavrine::ProgramKeyTransfer>();
  if (!config.filesFolder.empty())
    services.files = std::make_shared<platform::filestore::FileStoreImpl>(config.filesFolder, "tavrine-team");
  if (!config.outboxFolder.empty()) {
    // The invitations and task notices the backend writes wait beside the
    // identity service's messages, for the same sender.
    services.keepMessage = [folder = config.outboxFolder](const platform::backend::OutgoingMessage& m) {
      using Kind = platform::identity::OutboxMessage::Kind;
      platform::identity::OutboxMessage message;
      // Any kind other than "taskNotice" is stored as an invitation; a new kind of message needs
      // its own case here.
      message.kind = m.kind == "taskNotice" ? Kind::taskNotice : Kind::invitation;
      message.recipient = m.recipient;
      message.text = m.text;
      message.createdAtMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
      platform::identity::FolderMessageOutbox(folder).send(message);
    };
    // Built while settings is still whole: it is moved into the backend further down, so this must
    // stay ahead of that line.
    impl_->sender = std::make_unique<platform::backend::OutboxSender>(settings, http, config.outboxFolder,
                                                                      platform::backend::OutboxSender::Options{});
    // With neither email nor SMS configured the sender is not started, and messages are still
    // written to the folder.
    if (impl_->sender->canSendEmail() || impl_->sender->canSendSms()) impl_->sender->start(std::chrono::seconds(5));
  }
  impl_->backend = std::make_shared<platform::backend::Backend>(std::move(settings), std::move(services));

  // Bodies over 8 MB are refused by the listener (read to their end, up to
  // 64 MB, so that their senders read the refusal); a form of the
  // human-translation service's job callbacks carries the job's texts.
  auto serve = [backend = impl_->backend](HttpsRequest& req) {
    auto method = methodOf(req.method);
    if (!method) {
      HttpsAnswer res;
      res.status = 405;
      return res;
    }
    auto in = requestOf(*method, req);
    in.headers = std::move(req.headers);
    in.body = std::move(req.body);
    // Between provider requests the backend asks whether its caller still waits.
    in.callerGone = req.callerGone;
    return answerOf(backend->handle(in));
  };
  // The caller is checked on the request's head, before its body costs memory.
  auto headCheck = [backend = impl_->backend](const HttpsRequest& req) -> std::optional<HttpsAnswer> {
    auto method = methodOf(req.method);
    // Let through on purpose: the request handler gives the 405 for an unknown method, so that
    // answer is made in one place.
    if (!method) return std::nullopt;
    auto in = requestOf(*method, req);
    // Copied, not moved as in the handler above: the request is const here and its headers are
    // needed again once the body has arrived.
    in.headers = req.headers;
    if (auto refused = backend->refuseHead(in)) return answerOf(std::move(*refused));
    return std::nullopt;
  };

  // The last colon is the separator, since an IPv6 host has colons itself: "[::1]:8443" splits
  // into "[::1]" and 8443, and the brackets are then taken off to leave "::1".
  const auto colon = config.listen.rfind(':');
  if (colon == std::string::npos) throw std::runtime_error("the backend's \"listen\" must be host:port");
  std::string host = config.listen.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  // Stays -1 when the port is not a number or overflows an int, so those cases fall into the range
  // check below and give the same message. Port 0 passes it.
  int wanted = -1;
  try {
    wanted = std::stoi(config.listen.substr(colon + 1));
  } catch (const std::exception&) {
  }
  if (wanted < 0 || wanted > 65535) throw std::runtime_error("the backend's \"listen\" must be host:port");
  try {
    impl_->https = std::make_unique<HttpsListener>(config.certificatePem, config.privateKeyPem, host, wanted,
                                                   config.limits, serve, headCheck);
  } catch (...) {
    // A constructor that throws never reaches the destructor, so the sender started above has to
    // be stopped here before the exception goes on.
    if (impl_->sender) impl_->sender->stop();
    throw;
  }
}

BackendServer::~BackendServer() { shutdown(); }

// Asks the listener rather than the configuration, so it reports the port the listener itself
// gives. The pointer is set in any object whose constructor finished, and shutdown keeps it.
int BackendServer::port() const { return impl_->https->port(); }

size_t BackendServer::openConnections() const { return impl_->https->openConnections(); }

int64_t BackendServer::refusedConnections() const { return impl_->https->refusedConnections(); }

// The listener stops first, so requests end before the sender that carries their messages does.
// The destructor calls this too, so after an explicit shutdown both stops run a second time. There
// is no sender when no outbox folder was configured.
void BackendServer::shutdown() {
  if (impl_->https) impl_->https->stop();
  if (impl_->sender) impl_->sender->stop();
}

}  // namespace tavrine::server
