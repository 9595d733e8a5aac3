#include "server/tests/RawCalls.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "platform/docdb/internal/Codec.h"
#include "platform/docdb/internal/WireFormat.h"
#include "server/tests/ServerTestSupport.h"

namespace tavrine::server::test {

namespace wire = platform::docdb::wire;
using platform::docdb::internal::Write;

RawDocuments::RawDocuments(int port, std::string idToken) : token_(std::move(idToken)) {
  grpc::SslCredentialsOptions ssl;
  ssl.pem_root_certs = TestTls::get().certificate;
  grpc::ChannelArguments args;
  args.SetSslTargetNameOverride("localhost");
  channel_ = grpc::CreateCustomChannel("127.0.0.1:" + std::to_string(port), grpc::SslCredentials(ssl), args);
  stub_ = wire::DocumentService::NewStub(channel_);
  generic_ = std::make_unique<grpc::GenericStub>(channel_);
}

RawDocuments::RawDocuments(std::shared_ptr<grpc::Channel> channel, std::string idToken)
    : channel_(std::move(channel)), token_(std::move(idToken)) {
  stub_ = wire::DocumentService::NewStub(channel_);
  generic_ = std::make_unique<grpc::GenericStub>(channel_);
}

void RawDocuments::prepare(grpc::ClientContext& ctx, std::chrono::milliseconds deadline) const {
  if (!token_.empty()) ctx.AddMetadata("authorization", "Bearer " + token_);
  ctx.set_deadline(std::chrono::system_clock::now() + deadline);
}

grpc::Status RawDocuments::get(const std::string& path, wire::GetResponse* out, std::chrono::milliseconds deadline) {
  grpc::ClientContext ctx;
  prepare(ctx, deadline);
  wire::GetRequest req;
  platform::docdb::internal::encodePath(platform::docdb::ResourcePath::parse(path), req.mutable_path());
  wire::GetResponse resp;
  grpc::Status st = stub_->GetDocument(&ctx, req, &resp);
  if (out) *out = resp;
  return st;
}

grpc::Status RawDocuments::commit(const std::string& clientId, int64_t batchId, const std::vector<Write>& writes,
                                  wire::CommitOutcome* outcome) {
  grpc::ClientContext ctx;
  prepare(ctx, std::chrono::seconds(10));
  wire::CommitBatches req;
  req.add_batches(platform::docdb::internal::encodeCommitRecord(clientId, batchId, writes));
  wire::CommitOutcomes resp;
  grpc::Status st = stub_->Commit(&ctx, req, &resp);
  if (outcome && resp.outcomes_size()) *outcome = resp.outcomes(0);
  return st;
}

grpc::Status RawDocuments::raw(const std::string& method, const std::string& request, std::string* response) {
  grpc::ClientContext ctx;
  prepare(ctx, std::chrono::seconds(10));
  grpc::Slice slice(request);
  grpc::ByteBuffer in(&slice, 1), out;
  std::promise<grpc::Status> done;
  generic_->UnaryCall(&ctx, method, grpc::StubOptions(), &in, &out, [&](grpc::Status st) { done.set_value(st); });
  grpc::Status st = done.get_future().get();
  if (response) {
    std::vector<grpc::Slice> slices;
    response->clear();
    if (st.ok() && out.Dump(&slices).ok())
      for (auto& s : slices) response->append(reinterpret_cast<const char*>(s.begin()), s.size());
  }
  return st;
}

struct RawDocuments::Watch::State {
  grpc::ClientContext ctx;
  std::unique_ptr<grpc::ClientReader<wire::WatchEvent>> reader;
  std::mutex mu;
  std::condition_variable cv;
  std::deque<wire::WatchEvent> events;
  bool done = false;
  grpc::Status status;
  std::thread thread;
};

std::unique_ptr<RawDocuments::Watch> RawDocuments::watch(const std::string& clientId) {
  auto w = std::make_unique<Watch>();
  w->state_ = std::make_shared<Watch::State>();
  auto& s = *w->state_;
  prepare(s.ctx, std::chrono::minutes(5));
  wire::WatchRequest req;
  req.set_client_id(clientId);
  s.reader = stub_->Watch(&s.ctx, req);
  s.thread = std::thread([state = w->state_] {
    wire::WatchEvent e;
    while (state->reader->Read(&e)) {
      std::lock_guard lock(state->mu);
      state->events.push_back(e);
      state->cv.notify_all();
    }
    grpc::Status status = state->reader->Finish();
    std::lock_guard lock(state->mu);
    state->status = status;
    state->done = true;
    state->cv.notify_all();
  });
  return w;
}

bool RawDocuments::Watch::next(wire::WatchEvent* event, std::chrono::milliseconds within) {
  std::unique_lock lock(state_->mu);
  if (!state_->cv.wait_for(lock, within, [&] { return !state_->events.empty(); })) return false;
  *event = state_->events.front();
  state_->events.pop_front();
  return true;
}

bool RawDocuments::Watch::ended(std::chrono::milliseconds within, grpc::Status* status) {
  std::unique_lock lock(state_->mu);
  if (!state_->cv.wait_for(lock, within, [&] { return state_->done; })) return false;
  if (status) *status = state_->status;
  return true;
}

RawDocuments::Watch::~Watch() {
  state_->ctx.TryCancel();
  state_->thread.join();
}

Write setWrite(const std::string& path, platform::docdb::Map fields) {
  Write w;
  w.path = platform::docdb::ResourcePath::parse(path);
  w.fields = std::move(fields);
  return w;
}

Write deleteWrite(const std::string& path) {
  Write w;
  w.kind = Write::Kind::Delete;
  w.path = platform::docdb::ResourcePath::parse(path);
  return w;
}

}  // namespace tavrine::server::test
