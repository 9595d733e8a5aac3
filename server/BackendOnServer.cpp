#include "server/BackendOnServer.h"

#include <httplib.h>
#include <openssl/pem.h>

#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <thread>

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
#include "server/DocumentStorage.h"
#include "docdb.pb.h"
#include "platform/json/ParseJson.h"

namespace tavrine::server {

namespace {

namespace wire = platform::docdb::wire;

constexpr std::size_t kMaxBody = 8 * 1024 * 1024;
// What the listener reads at most of a body it then refuses for its size.
constexpr std::size_t kMaxDrained = 64 * 1024 * 1024;
namespace internal = platform::docdb::internal;
using platform::backend::StoredDocument;

// The team's records as the backend's own flows read and write them: as the
// server's service, past the clients' rules (the backend checks its callers itself).
class StorageBackendStore final : public platform::backend::BackendStore {
 public:
  explicit StorageBackendStore(std::shared_ptr<DocumentStorage> documents) : documents_(std::move(documents)) {}

  std::optional<Map> get(const std::string& path) override {
    wire::GetRequest request;
    internal::encodePath(ResourcePath::parse(path), request.mutable_path());
    wire::GetResponse response;
    check(documents_->get(service(), request, &response));
    if (!response.result().exists()) return std::nullopt;
    return fieldsOf(response.result().document());
  }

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
      batch.push_back(std::move(x));
    }
    // Batch 0: no client's sequence to keep; each write sets what it sets.
    check(documents_->commit(service(), internal::encodeCommitRecord("tavrine-backend", 0, batch)));
  }

 private:
  static Caller service() {
    Caller caller;
    caller.service = true;
    return caller;
  }
  static Map fieldsOf(const wire::Document& d) {
    Map fields;
    if (!internal::decodeFields(d.fields(), fields)) throw std::runtime_error("unreadable stored document");
    return fields;
  }
  static void check(const Outcome& outcome) {
    if (!outcome.ok()) throw std::runtime_error("the records are unavailable: " + outcome.message);
  }
  std::shared_ptr<DocumentStorage> documents_;
};

std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

platform::http::Method methodOf(const std::string& name) {
  using M = platform::http::Method;
  if (name == "POST") return M::post;
  if (name == "PUT") return M::put;
  if (name == "PATCH") return M::patch;
  if (name == "DELETE") return M::del;
  if (name == "HEAD") return M::head;
  return M::get;
}

}  // namespace

std::optional<BackendServerConfig> BackendServerConfig::fromFile(const std::filesystem::path& file) {
  auto j = platform::parseJsonOrDiscarded(readText(file));
  if (!j.is_object()) throw std::runtime_error("the settings file " + file.string() + " is not a JSON object");
  auto it = j.find("backend");
  if (it == j.end() || it->is_null()) return std::nullopt;
  if (!it->is_object()) throw std::runtime_error("the settings' \"backend\" must be an object");
  BackendServerConfig c;
  if (auto l = it->find("listen"); l != it->end()) {
    if (!l->is_string()) throw std::runtime_error("the backend's \"listen\" must be text");
    c.listen = l->get<std::string>();
  }
  auto s = it->find("settingsFile");
  if (s == it->end() || !s->is_string())
    throw std::runtime_error("the backend needs \"settingsFile\": its providers' keys, readable by the server's user only");
  c.settingsFile = s->get<std::string>();
  return c;
}

struct BackendServer::Impl {
  std::shared_ptr<platform::backend::Backend> backend;
  std::unique_ptr<platform::backend::OutboxSender> sender;
  std::unique_ptr<httplib::SSLServer> https;
  std::thread listener;
  int port = 0;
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
  services.deleteAccount = [identity](const std::string& token) { identity->deleteAccount(token); };
  services.store = std::make_shared<StorageBackendStore>(std::move(documents));
  services.http = http;
  services.keyTransfer = std::make_shared<tavrine::ProgramKeyTransfer>();
  if (!config.filesFolder.empty())
    services.files = std::make_shared<platform::filestore::FileStoreImpl>(config.filesFolder, "tavrine-team");
  if (!config.outboxFolder.empty()) {
    impl_->sender = std::make_unique<platform::backend::OutboxSender>(settings, http, config.outboxFolder,
                                                                      platform::backend::OutboxSender::Options{});
    if (impl_->sender->canSendEmail() || impl_->sender->canSendSms()) impl_->sender->start(std::chrono::seconds(5));
  }
  impl_->backend = std::make_shared<platform::backend::Backend>(std::move(settings), std::move(services));

  BIO* certBio = BIO_new_mem_buf(config.certificatePem.data(), static_cast<int>(config.certificatePem.size()));
  BIO* keyBio = BIO_new_mem_buf(config.privateKeyPem.data(), static_cast<int>(config.privateKeyPem.size()));
  X509* cert = certBio ? PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr) : nullptr;
  EVP_PKEY* key = keyBio ? PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr) : nullptr;
  BIO_free(certBio);
  BIO_free(keyBio);
  if (!cert || !key) {
    X509_free(cert);
    EVP_PKEY_free(key);
    throw std::runtime_error("the backend cannot read the server's certificate or key");
  }
  impl_->https = std::make_unique<httplib::SSLServer>(cert, key);
  X509_free(cert);
  EVP_PKEY_free(key);
  if (!impl_->https->is_valid()) throw std::runtime_error("the backend cannot set up TLS");
  impl_->https->set_payload_max_length(kMaxDrained);
  impl_->https->set_read_timeout(30, 0);
  impl_->https->set_write_timeout(30, 0);
  auto serve = [backend = impl_->backend](const httplib::Request& req, std::string body, httplib::Response& res) {
    platform::backend::BackendRequest in;
    in.method = methodOf(req.method);
    in.path = req.path;
    if (auto q = req.target.find('?'); q != std::string::npos) in.query = req.target.substr(q + 1);
    for (const auto& [name, value] : req.headers) in.headers.emplace_back(name, value);
    in.body = std::move(body);
    in.remoteAddress = req.remote_addr;
    auto out = backend->handle(in);
    res.status = out.status;
    std::string type = "application/json";
    for (const auto& [name, value] : out.headers) {
      if (platform::http::findHeader({{name, value}}, "Content-Type")) {
        type = value;
      } else {
        res.set_header(name, value);
      }
    }
    res.set_content(out.body, type);
  };
  auto handler = [serve](const httplib::Request& req, httplib::Response& res) { serve(req, req.body, res); };
  // Bodies are read here, within the payload limit: the HTTP server's own
  // reading refuses a form over 8 KB, and the human-translation service's job
  // callbacks are forms that carry the job's texts.
  auto reading = [serve](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
    std::string body;
    std::size_t received = 0;
    // A body over the cap is read to its end (up to the drain's own bound)
    // and refused as such, so that its sender reads the answer: never served
    // cut short.
    const bool whole = read([&](const char* data, std::size_t size) {
      received += size;
      if (received <= kMaxBody) body.append(data, size);
      return received <= kMaxDrained;
    });
    if (!whole || received > kMaxBody) {
      res.status = 413;
      res.set_content(R"j({"errorNumber":413,"errorCode":"requestTooLarge","errorMessage":"the request is larger than the backend takes (8 MB)"})j",
                      "application/json");
      return;
    }
    serve(req, std::move(body), res);
  };
  impl_->https->Get(".*", handler);
  impl_->https->Post(".*", reading);
  impl_->https->Delete(".*", handler);
  impl_->https->Put(".*", reading);
  impl_->https->Patch(".*", reading);

  const auto colon = config.listen.rfind(':');
  if (colon == std::string::npos) throw std::runtime_error("the backend's \"listen\" must be host:port");
  const std::string host = config.listen.substr(0, colon);
  const int wanted = std::stoi(config.listen.substr(colon + 1));
  impl_->port = wanted == 0 ? impl_->https->bind_to_any_port(host) : (impl_->https->bind_to_port(host, wanted) ? wanted : -1);
  if (impl_->port <= 0) throw std::runtime_error("the backend cannot listen on " + config.listen);
  impl_->listener = std::thread([https = impl_->https.get()] { https->listen_after_bind(); });
}

BackendServer::~BackendServer() { shutdown(); }

int BackendServer::port() const { return impl_->port; }

void BackendServer::shutdown() {
  if (impl_->https) impl_->https->stop();
  if (impl_->listener.joinable()) impl_->listener.join();
  if (impl_->sender) impl_->sender->stop();
}

}  // namespace tavrine::server
