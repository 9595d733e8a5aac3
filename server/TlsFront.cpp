#include "server/TlsFront.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/local/stream_protocol.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/write.hpp>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/Log.h"
#include "server/Networks.h"
#include "server/PortAdmission.h"
#include "platform/sync/Mutex.h"

namespace tavrine::server {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using error_code = boost::system::error_code;

namespace {
constexpr size_t kPreface = 24;  // "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n"
constexpr uint8_t kDataFrame = 0, kHeadersFrame = 1, kRstStreamFrame = 3, kPushPromiseFrame = 5,
                  kWindowUpdateFrame = 8, kContinuationFrame = 9;
constexpr uint8_t kEndStream = 1, kEndHeaders = 4, kPadded = 8;
constexpr uint8_t kSettingsFrame = 4, kAck = 1;
constexpr uint32_t kNoError = 0, kFrameSizeError = 6, kCancel = 8, kEnhanceYourCalm = 0xb;
// The SETTINGS_MAX_FRAME_SIZE clients are told: HTTP/2's least.
constexpr size_t kMaxFrame = 16 << 10;
// A header block past this is no call's: gRPC takes 16 KiB of metadata.
constexpr size_t kMaxHeaderBlock = 256 << 10;
// Streams followed at once: gRPC allows at most maxStreamsPerConnection of them.
constexpr size_t kTrackedStreams = 4096;
constexpr size_t kChunk = 16 << 10;
constexpr size_t kLingerBytes = 256 << 10;
// A client's window grants smaller than a frame are summed to one before
// gRPC sees them, so that a window granted a byte at a time is not answered
// with a frame a byte; what is held goes after this time at the latest.
constexpr uint32_t kLeastGrant = kMaxFrame;
constexpr auto kGrantHold = std::chrono::milliseconds(100);

int eventThreads() { return int(std::clamp(std::thread::hardware_concurrency() / 4, 2u, 4u)); }
constexpr int kServedThreads = 2;
// A TLS record's header and the largest record.
constexpr size_t kHelloPeek = 5 + (16 << 10);
constexpr auto kHelloRecheck = std::chrono::milliseconds(10);
// A connection waiting for its network's place on trial is tried again
// this often, and refused after as long as a trial waits for its sign-in.
constexpr auto kWaitingRecheck = std::chrono::milliseconds(10);
constexpr auto kWaitForTrial = std::chrono::seconds(2);

// Whether the bytes begin a TLS ClientHello that offers to resume a session
// (a ticket); nothing while more of it is to come.
std::optional<bool> offersTicket(const unsigned char* p, size_t n) {
  if (n < 5) return std::nullopt;
  if (p[0] != 0x16) return false;
  const size_t record = (size_t(p[3]) << 8) | p[4];
  if (n < 5 + record) return std::nullopt;
  const unsigned char* hello = p + 5;
  if (record < 4 || hello[0] != 1) return false;
  const size_t length = std::min((size_t(hello[1]) << 16) | (size_t(hello[2]) << 8) | hello[3], record - 4);
  const unsigned char* body = hello + 4;
  size_t at = 2 + 32;
  auto skip = [&](size_t width) {
    if (at + width > length) return false;
    size_t n = 0;
    for (size_t i = 0; i < width; ++i) n = n << 8 | body[at + i];
    at += width + n;
    return at <= length;
  };
  if (!skip(1) || !skip(2) || !skip(1) || at + 2 > length) return false;  // session id, suites, compression
  at += 2;
  constexpr unsigned kPreSharedKey = 41, kSessionTicket = 35;
  while (at + 4 <= length) {
    const unsigned type = unsigned(body[at]) << 8 | body[at + 1];
    const size_t size = size_t(body[at + 2]) << 8 | body[at + 3];
    if (type == kPreSharedKey || (type == kSessionTicket && size > 0)) return true;
    at += 4 + size;
  }
  return false;
}

// The listener's ALPN: HTTP/2 only, as gRPC speaks nothing else.
int selectH2(SSL*, const unsigned char** out, unsigned char* outLength, const unsigned char* in, unsigned inLength,
             void*) {
  for (unsigned i = 0; i < inLength;) {
    const unsigned n = in[i];
    if (i + 1 + n > inLength) break;
    if (n == 2 && in[i + 1] == 'h' && in[i + 2] == '2') {
      *out = in + i + 1;
      *outLength = 2;
      return SSL_TLSEXT_ERR_OK;
    }
    i += 1 + n;
  }
  return SSL_TLSEXT_ERR_ALERT_FATAL;
}
}  // namespace

namespace {
using Clock = std::chrono::steady_clock;

int64_t steadyNs(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

// A ticket: a TLS session ticket the server gives the client of each
// connection once it carries an account's calls, holding "<account>\n<ms
// since 1970 when given>"; the client presents it at its next handshake. A
// new connection over the budget in all of new connections comes in with
// one (a program already served), at most so many a second per account,
// and is closed at its first message without one.
// What a connection's handshake says of its ticket (the SSL's ex data).
struct TicketCheck {
  bool probation = false;  // to come in with a ticket only
  std::string account;     // the ticket's
};
int ticketIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}
int64_t wallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

class Connection;
}  // namespace

struct TlsFront::Impl {
  Impl(const TlsFrontLimits& l, Hand h, Standing standing)
      : limits(l), hand(std::move(h)), admission(l, std::move(standing)) {}
  const TlsFrontLimits limits;
  Hand hand;
  PortAdmission admission;
  asio::ssl::context tls{asio::ssl::context::tls_server};
  int port = 0;

  std::vector<std::thread> threads;
  // Accepting has a thread of its own: while a flood's handshakes keep the
  // event threads busy, a newcomer would wait in the kernel's queue behind
  // them, and be dropped there once it is full.
  std::thread acceptThread;
  asio::io_context acceptIo{1};
  std::vector<unsigned char> peeked = std::vector<unsigned char>(kHelloPeek);  // the accept thread's
  // Freed before the members above, and with it the sessions it still holds.
  // A connection whose first message offers a ticket, or from an address
  // whose connections carried an account's calls lately, runs on threads
  // of their own: a program served before is never queued behind
  // strangers' handshakes.
  asio::io_context io{eventThreads()}, servedIo{kServedThreads};
  asio::executor_work_guard<asio::io_context::executor_type> servedWork = asio::make_work_guard(servedIo);
  std::unique_ptr<tcp::acceptor> acceptor;
  std::unique_ptr<asio::steady_timer> ticker;

  void accept();
  struct Arrival;
  // An admitted connection: waits for its first message.
  void begin(tcp::socket socket, std::string address, std::string network, tcp::endpoint::protocol_type protocol,
             const PortAdmission::Admitted& admitted);
  // Connections waiting, unadmitted, for their network's place on trial
  // over a full port (the accept thread's), tried again every moment.
  struct Waiting {
    tcp::socket socket;
    std::string address, network;
    tcp::endpoint::protocol_type protocol;
    PortAdmission::Admitted admitted;
    std::chrono::steady_clock::time_point since;
  };
  std::deque<Waiting> waiting;
  std::unique_ptr<asio::steady_timer> waitingTimer;
  void tryWaiting();
  // Waits for the first message of an admitted connection, then refuses it
  // or starts it on its threads.
  void awaitHello(const std::shared_ptr<Arrival>& arrival);
  void arrived(const std::shared_ptr<Arrival>& arrival, bool ticket);
  // The connection closed, or was closed, before its first message was
  // whole (`gone`: by its client, or at its deadline).
  void dropArrival(const std::shared_ptr<Arrival>& arrival, bool gone = false);
  // The floods counted since the last lines, logged; networks whose budgets are whole again dropped.
  void tick();
  // Gives the memory a flood left freed back to the system, a moment after
  // connections closed.
  void trimSoon() {
    if (trimPending.exchange(true)) return;
    auto timer = std::make_shared<asio::steady_timer>(io, std::chrono::seconds(1));
    timer->async_wait([this, timer](error_code ec) {
      trimPending = false;
      if (!ec) ::malloc_trim(0);
    });
  }
  std::atomic<bool> trimPending{false};
};

namespace {

class Connection : public Displaceable, public std::enable_shared_from_this<Connection> {
 public:
  Connection(TlsFront::Impl* owner, tcp::socket socket, std::string address, std::string network, uint64_t number,
             bool probation, std::shared_ptr<std::atomic<int64_t>> answerBytes,
             std::shared_ptr<std::atomic<int64_t>> idleSince)
      : owner_(owner),
        client_(std::move(socket), owner->tls),
        grpc_(client_.get_executor()),
        deadline_(client_.get_executor()),
        idle_(client_.get_executor()),
        frameDeadline_(client_.get_executor()),
        grantHold_(client_.get_executor()),
        requestDeadline_(client_.get_executor()),
        signInDeadline_(client_.get_executor()),
        address_(std::move(address)),
        network_(std::move(network)),
        number_(number),
        answerBytes_(std::move(answerBytes)),
        idleSinceNs_(std::move(idleSince)) {
    ticket_.probation = probation;
    SSL_set_ex_data(client_.native_handle(), ticketIndex(), &ticket_);
  }

  ~Connection() {
    if (owner_->admission.closed(number_)) owner_->trimSoon();
  }

  // Closed for a newer one (over a limit of connections).
  void displace() override {
    asio::post(client_.get_executor(), [self = shared_from_this()] { self->close(); });
  }

  // Gives the client a ticket naming `account`, sent with what goes to it next.
  // The ticket is made here, at once: left pending, it would be made by
  // whichever of the stream's read and write came first, and a read doing
  // so while a write was under way left the write's answer unsent.
  void giveTicket(std::string account) {
    asio::post(client_.get_executor(), [self = shared_from_this(), account = std::move(account)] {
      SSL* ssl = self->client_.native_handle();
      SSL_SESSION* session = SSL_get_session(ssl);
      const std::string data = account + "\n" + std::to_string(wallMs());
      if (session && SSL_SESSION_set1_ticket_appdata(session, data.data(), data.size()) == 1 &&
          SSL_new_session_ticket(ssl) == 1 && SSL_do_handshake(ssl) != 1)
        ERR_clear_error();
    });
  }

  void start() {
    asio::dispatch(client_.get_executor(), [self = shared_from_this()] {
      auto limit = std::chrono::milliseconds(self->owner_->limits.handshakeMs);
      if (self->ticket_.probation) limit = std::min<std::chrono::milliseconds>(limit, kProbationHandshake);
      self->deadline_.expires_after(limit);
      self->deadline_.async_wait([self](error_code ec) {
        if (!ec) self->close();
      });
      self->client_.async_handshake(asio::ssl::stream_base::server, [self](error_code ec) {
        self->deadline_.cancel();
        if (ec) return self->close();
        if (self->ticket_.probation) {
          if (self->ticket_.account.empty()) return self->close();
          self->owner_->admission.passedProbation(self->number_);
        }
        self->connect();
      });
    });
  }

 private:
  void connect() {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return close();
    ::fcntl(pair[1], F_SETFL, ::fcntl(pair[1], F_GETFL) | O_NONBLOCK);
    error_code ec;
    grpc_.assign(asio::local::stream_protocol(), pair[0], ec);
    if (ec) {
      ::close(pair[0]);
      ::close(pair[1]);
      return close();
    }
    owner_->admission.handedToGrpc(number_, pair[1]);
    owner_->hand(pair[1]);
    becameIdle();
    waitSignIn(std::chrono::milliseconds(owner_->limits.signInDeadlineMs), false);
    fromClient();
    fromGrpc();
  }

  // Capacity is held by programs that sign in: a connection that has
  // carried no account's call by its deadline goes, a sign-in under way
  // let finish for a grace more.
  void waitSignIn(Clock::duration wait, bool late) {
    signInDeadline_.expires_after(wait);
    signInDeadline_.async_wait([self = shared_from_this(), late](error_code ec) {
      if (ec || self->goingAway_) return;
      const auto state = self->owner_->admission.signInState(self->number_);
      if (state == PortAdmission::SignIn::done) return;
      if (state == PortAdmission::SignIn::underWay && !late)
        return self->waitSignIn(std::chrono::milliseconds(self->owner_->limits.signInGraceMs), true);
      self->goAway(kNotSignedIn, kNoError, "no sign-in");
    });
  }

  void fromClient() {
    reading_ = true;
    client_.async_read_some(asio::buffer(in_), [self = shared_from_this()](error_code ec, size_t n) {
      self->reading_ = false;
      if (ec) return self->close();
      if (self->goingAway_) return;  // a deadline's GOAWAY is on its way
      self->fromClient_.insert(self->fromClient_.end(), self->in_, self->in_ + n);
      switch (self->takeClientFrames()) {
        case Took::frames: break;
        case Took::tooManyResets: return self->overResets();
        case Took::oversizeFrame:
          return self->badFrame(kFrameSizeError, "a frame larger than the server's SETTINGS_MAX_FRAME_SIZE");
        case Took::oversizeHeaderBlock:
          return self->badFrame(kEnhanceYourCalm, "a header block larger than the server takes (" +
                                                      std::to_string(kMaxHeaderBlock >> 10) + " KiB)");
      }
      self->watchFrames();
      self->holdGrants();
      if (!self->inject_.empty()) self->pumpToClient();
      self->toGrpc();
    });
  }

  // Writes toGrpc_ to gRPC, one write at a time (the read loop's and the
  // held grants'), then reads the client again unless a read is waiting.
  void toGrpc() {
    if (grpcWriting_) return;
    if (toGrpc_.empty()) {
      if (!reading_ && !goingAway_) fromClient();
      return;
    }
    grpcWriting_ = true;
    auto bytes = std::make_shared<std::vector<unsigned char>>(std::move(toGrpc_));
    toGrpc_.clear();
    asio::async_write(grpc_, asio::buffer(*bytes), [self = shared_from_this(), bytes](error_code wrote, size_t) {
      self->grpcWriting_ = false;
      if (wrote) return self->close();
      self->toGrpc();
    });
  }

  // Grants held (by stream, 0 the connection's) go once kLeastGrant or at kGrantHold.
  void holdGrants() {
    if (grants_.empty() || grantWaiting_) return;
    grantWaiting_ = true;
    grantHold_.expires_after(kGrantHold);
    grantHold_.async_wait([self = shared_from_this()](error_code ec) {
      self->grantWaiting_ = false;
      if (ec || self->goingAway_) return;
      for (const auto& [stream, bytes] : self->grants_) self->passGrant(stream, bytes);
      self->grants_.clear();
      self->toGrpc();
    });
  }
  void passGrant(uint32_t stream, uint64_t bytes) {
    frameHeader(toGrpc_, 4, kWindowUpdateFrame, 0, stream);
    word(toGrpc_, uint32_t(std::min<uint64_t>(bytes, 0x7fffffff)));
  }

  void fromGrpc() {
    const size_t had = out_.size();
    out_.resize(had + kChunk);
    grpcReading_ = true;
    grpc_.async_read_some(asio::buffer(out_.data() + had, kChunk), [self = shared_from_this(), had](error_code ec, size_t n) {
      self->grpcReading_ = false;
      self->out_.resize(had + n);
      if (ec) return self->goingAway_ ? void() : self->close();
      self->pumpToClient();
    });
  }

  // Writes to the client what is ready: frames of its own first (refusals,
  // window updates), then gRPC's whole frames, whole header blocks only,
  // so that what this front adds falls between frames; reads gRPC again
  // once nothing waits.
  void pumpToClient() {
    if (writing_) return;
    if (goingAway_) return writeGoAway();
    if (!inject_.empty()) {
      writing_ = true;
      auto bytes = std::make_shared<std::vector<unsigned char>>(std::move(inject_));
      inject_.clear();
      asio::async_write(client_, asio::buffer(*bytes), [self = shared_from_this(), bytes](error_code wrote, size_t) {
        self->writing_ = false;
        if (wrote) return self->close();
        self->pumpToClient();
      });
      return;
    }
    if (grpcReading_) return;
    const size_t whole = wholeFrames();
    if (whole == 0) return fromGrpc();
    const int64_t answered = noteServerFrames(whole);
    writing_ = true;
    asio::async_write(client_, asio::buffer(out_.data(), whole), [self = shared_from_this(), whole, answered](error_code wrote, size_t) {
      self->writing_ = false;
      if (wrote) return self->close();
      *self->answerBytes_ += answered;
      self->out_.erase(self->out_.begin(), self->out_.begin() + std::ptrdiff_t(whole));
      self->pumpToClient();
    });
  }

  // The bytes of out_ that end a frame and no header block midway; frames
  // of streams this front refused are dropped on the way (the client has
  // their end already).
  size_t wholeFrames() {
    size_t at = 0, blockStart = 0;
    bool inBlock = false;
    while (out_.size() - at >= 9) {
      const size_t length = (size_t(out_[at]) << 16) | (size_t(out_[at + 1]) << 8) | size_t(out_[at + 2]);
      if (out_.size() - at < 9 + length) break;
      const uint8_t type = out_[at + 3], flags = out_[at + 4];
      const uint32_t stream = streamOf(&out_[at]);
      if (!inBlock && refused_.count(stream) && type != kContinuationFrame && !(type == kHeadersFrame && !(flags & 4))) {
        out_.erase(out_.begin() + std::ptrdiff_t(at), out_.begin() + std::ptrdiff_t(at + 9 + length));
        continue;
      }
      if ((type == kHeadersFrame || type == kPushPromiseFrame) && !(flags & kEndHeaders)) {
        inBlock = true;
        blockStart = at;
      } else if (type == kContinuationFrame && (flags & kEndHeaders)) {
        inBlock = false;
      }
      at += 9 + length;
    }
    return inBlock ? blockStart : at;
  }

  static uint32_t streamOf(const unsigned char* header) {
    return ((uint32_t(header[5]) & 0x7f) << 24) | (uint32_t(header[6]) << 16) | (uint32_t(header[7]) << 8) |
           uint32_t(header[8]);
  }

  static void frameHeader(std::vector<unsigned char>& out, size_t length, uint8_t type, uint8_t flags, uint32_t stream) {
    out.insert(out.end(), {uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length), type, flags,
                           uint8_t((stream >> 24) & 0x7f), uint8_t(stream >> 16), uint8_t(stream >> 8), uint8_t(stream)});
  }
  static void word(std::vector<unsigned char>& out, uint32_t v) {
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
  }

  enum class Took { frames, tooManyResets, oversizeFrame, oversizeHeaderBlock };

  // The client's whole frames, followed: a frame over the size the server
  // announced ends the connection before it is buffered; resets of streams
  // the server has not answered counted against the budgets; a call whose
  // message is over maxMessageBytes refused here, in words that name the
  // setting, before gRPC reads it.
  Took takeClientFrames() {
    size_t at = 0;
    if (prefaceLeft_ > 0) {
      at = std::min(prefaceLeft_, fromClient_.size());
      prefaceLeft_ -= at;
      toGrpc_.insert(toGrpc_.end(), fromClient_.begin(), fromClient_.begin() + std::ptrdiff_t(at));
    }
    uint64_t credit = 0;
    while (prefaceLeft_ == 0 && fromClient_.size() - at >= 9) {
      const unsigned char* f = &fromClient_[at];
      const size_t length = (size_t(f[0]) << 16) | (size_t(f[1]) << 8) | size_t(f[2]);
      if (length > kMaxFrame) return Took::oversizeFrame;
      // A header block over the cap ends the connection at the frame that
      // passes it, before that frame is held.
      if (f[3] == kContinuationFrame && inBlock_ && blockBytes_ + length > kMaxHeaderBlock)
        return Took::oversizeHeaderBlock;
      if (fromClient_.size() - at < 9 + length) break;
      const uint8_t type = f[3], flags = f[4];
      const uint32_t stream = streamOf(f);
      bool forward = true;
      ++framesTaken_;
      if (type == kHeadersFrame || type == kContinuationFrame) followHeaderBlock(type, flags, length);
      if (type == kHeadersFrame && stream > lastStream_) {
        lastStream_ = stream;
        openStream(stream, flags & kEndStream);
      } else if (type == kHeadersFrame && (flags & kEndStream)) {
        requestWhole(stream);  // the request's trailers
      }
      if (type == kRstStreamFrame) {
        if (endedUnanswered(stream) && !spendReset()) return Took::tooManyResets;
        messages_.erase(stream);
        grants_.erase(stream);
        forward = !refused_.count(stream);
      }
      if (type == kDataFrame) {
        if (refused_.count(stream)) {
          forward = false;
        } else if (auto big = oversizeMessage(stream, f + 9, length, flags)) {
          refuse(stream, *big);
          forward = false;
        }
        if (!forward) credit += length;
        if (forward && wholeStreams_ == 0 && streams_.count(stream)) idleSince_ = Clock::now();  // a request on its way
        if (flags & kEndStream) {
          messages_.erase(stream);
          requestWhole(stream);
        }
      }
      if (type == kWindowUpdateFrame && length == 4 && forward) {
        const uint32_t bytes = ((uint32_t(f[9]) & 0x7f) << 24) | (uint32_t(f[10]) << 16) | (uint32_t(f[11]) << 8) |
                               uint32_t(f[12]);
        // A grant of 0 is the client's error, for gRPC to answer.
        if (bytes > 0 && (bytes < kLeastGrant || grants_.count(stream)) &&
            (grants_.count(stream) || grants_.size() < kTrackedStreams)) {
          forward = false;
          uint64_t& held = grants_[stream];
          held += bytes;
          if (held >= kLeastGrant) {
            passGrant(stream, held);
            grants_.erase(stream);
          }
        }
      }
      if (forward) toGrpc_.insert(toGrpc_.end(), f, f + 9 + length);
      at += 9 + length;
    }
    fromClient_.erase(fromClient_.begin(), fromClient_.begin() + std::ptrdiff_t(at));
    if (credit > 0) {
      // The connection's window the dropped bytes took, given back: gRPC never saw them.
      frameHeader(inject_, 4, kWindowUpdateFrame, 0, 0);
      word(inject_, uint32_t(std::min<uint64_t>(credit, 0x7fffffff)));
    }
    return Took::frames;
  }

  // A header block's bytes, from its HEADERS to the CONTINUATION that ends it.
  void followHeaderBlock(uint8_t type, uint8_t flags, size_t length) {
    if (type == kHeadersFrame) {
      blockBytes_ = 0;
      blockSince_ = Clock::now();
    }
    blockBytes_ += length;
    inBlock_ = !(flags & kEndHeaders);
  }

  // The client's streams open (answered or not), for the resets that count,
  // for the idle deadline and for the requests' deadline. Only a call whose
  // request is whole keeps the connection from being idle.
  void openStream(uint32_t stream, bool whole) {
    if (streams_.size() >= kTrackedStreams) endStream(streams_.begin()->first);
    streams_[stream] = OpenStream{false, false, Clock::now()};
    if (whole) requestWhole(stream);
    else waitRequests();
  }
  void requestWhole(uint32_t stream) {
    auto it = streams_.find(stream);
    if (it == streams_.end() || it->second.whole) return;
    it->second.whole = true;
    if (++wholeStreams_ == 1) *idleSinceNs_ = INT64_MAX;
  }
  void endStream(uint32_t stream) {
    grants_.erase(stream);
    auto it = streams_.find(stream);
    if (it == streams_.end()) return;
    const bool whole = it->second.whole;
    streams_.erase(it);
    if (whole && --wholeStreams_ == 0) becameIdle();
  }
  // Whether this stream was open and unanswered; it is ended either way.
  bool endedUnanswered(uint32_t stream) {
    auto it = streams_.find(stream);
    if (it == streams_.end()) return false;
    const bool unanswered = !it->second.answered;
    endStream(stream);
    return unanswered;
  }

  // Calls whose requests are not whole within the setting's time are ended,
  // the oldest first.
  void waitRequests() {
    if (requestWaiting_) return;
    const auto limit = std::chrono::milliseconds(owner_->limits.requestTimeoutMs);
    auto due = Clock::time_point::max();
    for (const auto& [stream, open] : streams_)
      if (!open.whole) due = std::min(due, open.opened + limit);
    if (due == Clock::time_point::max()) return;
    requestWaiting_ = true;
    requestDeadline_.expires_at(due);
    requestDeadline_.async_wait([self = shared_from_this(), limit](error_code ec) {
      self->requestWaiting_ = false;
      if (ec || self->goingAway_) return;
      const auto now = Clock::now();
      std::vector<uint32_t> late;
      for (const auto& [stream, open] : self->streams_)
        if (!open.whole && now >= open.opened + limit) late.push_back(stream);
      for (uint32_t stream : late)
        self->endCall(stream, 4,
                      "the call's request was not sent whole within " + std::to_string(limit.count()) +
                          " ms (the setting \"requestTimeoutMs\")");
      if (!late.empty()) {
        self->owner_->admission.count(kSlowRequests, self->network_, late.size());
        self->pumpToClient();
        self->toGrpc();
      }
      self->waitRequests();
    });
  }

  // gRPC's SETTINGS_MAX_FRAME_SIZE (it grows it with the connection's
  // throughput, to 4 MiB) said to the client as HTTP/2's least, so that a
  // client's frame this front holds until it is whole stays small.
  void announceFrameSize(size_t at, size_t length) {
    for (size_t i = 0; i + 6 <= length; i += 6) {
      unsigned char* p = &out_[at + 9 + i];
      if (((p[0] << 8) | p[1]) != 5) continue;
      for (int b = 0; b < 4; ++b) p[2 + b] = uint8_t(kMaxFrame >> (8 * (3 - b)));
    }
  }

  // What gRPC sends the client, followed before it goes: the streams it
  // answered and those it ended. The bytes of DATA among it.
  int64_t noteServerFrames(size_t whole) {
    int64_t data = 0;
    for (size_t at = 0; at + 9 <= whole;) {
      const unsigned char* f = &out_[at];
      const size_t length = (size_t(f[0]) << 16) | (size_t(f[1]) << 8) | size_t(f[2]);
      const uint8_t type = f[3], flags = f[4];
      const uint32_t stream = streamOf(f);
      if (type == kSettingsFrame && stream == 0 && !(flags & kAck)) {
        announceFrameSize(at, length);
      } else if (stream != 0) {
        if (type == kHeadersFrame)
          if (auto it = streams_.find(stream); it != streams_.end()) it->second.answered = true;
        if (type == kDataFrame) data += int64_t(length);
        if (type == kRstStreamFrame || ((type == kHeadersFrame || type == kDataFrame) && (flags & kEndStream)))
          endStream(stream);
      }
      at += 9 + length;
    }
    return data;
  }

  // A connection without a stream open is idle: ended after the setting's time.
  void becameIdle() {
    idleSince_ = Clock::now();
    *idleSinceNs_ = steadyNs(idleSince_);
    if (!idleWaiting_) waitIdle(std::chrono::milliseconds(owner_->limits.sessionIdleTimeoutMs));
  }
  void waitIdle(Clock::duration wait) {
    idleWaiting_ = true;
    idle_.expires_after(wait);
    idle_.async_wait([self = shared_from_this()](error_code ec) {
      self->idleWaiting_ = false;
      if (ec || self->goingAway_ || self->wholeStreams_ > 0) return;
      const auto due = self->idleSince_ + std::chrono::milliseconds(self->owner_->limits.sessionIdleTimeoutMs);
      if (Clock::now() < due) return self->waitIdle(due - Clock::now());
      self->goAway(kIdle, kNoError, "idle");
    });
  }

  // A frame begun, or a header block, must be whole within the setting's time.
  void watchFrames() {
    const auto now = Clock::now();
    if (fromClient_.empty()) partialSince_.reset();
    else if (!partialSince_ || framesTaken_ != framesAtPartial_) partialSince_ = now;
    framesAtPartial_ = framesTaken_;
    if (frameWaiting_ || (!partialSince_ && !inBlock_)) return;
    const auto limit = std::chrono::milliseconds(owner_->limits.frameTimeoutMs);
    auto due = Clock::time_point::max();
    if (partialSince_) due = *partialSince_ + limit;
    if (inBlock_) due = std::min(due, blockSince_ + limit);
    frameWaiting_ = true;
    frameDeadline_.expires_at(due);
    frameDeadline_.async_wait([self = shared_from_this(), limit](error_code ec) {
      self->frameWaiting_ = false;
      if (ec || self->goingAway_) return;
      const auto at = Clock::now();
      const bool frameLate = self->partialSince_ && at >= *self->partialSince_ + limit;
      if (frameLate || (self->inBlock_ && at >= self->blockSince_ + limit))
        return self->badFrame(kEnhanceYourCalm, "a frame or header block not sent whole in time");
      self->watchFrames();
    });
  }

  // The length a message of this DATA frame declares, when it is over the limit.
  std::optional<uint64_t> oversizeMessage(uint32_t stream, const unsigned char* payload, size_t length, uint8_t flags) {
    size_t from = 0, to = length;
    if (flags & kPadded) {
      if (length == 0 || payload[0] >= length) return std::nullopt;  // gRPC refuses it as malformed
      from = 1;
      to = length - payload[0];
    }
    if (!messages_.count(stream) && messages_.size() >= kTrackedStreams) messages_.erase(messages_.begin());
    Message& m = messages_[stream];
    for (size_t i = from; i < to;) {
      if (m.left > 0) {
        const size_t skip = size_t(std::min<uint64_t>(m.left, to - i));
        m.left -= skip;
        i += skip;
        continue;
      }
      m.prefix[m.have++] = payload[i++];
      if (m.have < 5) continue;
      m.have = 0;
      m.left = (uint64_t(m.prefix[1]) << 24) | (uint64_t(m.prefix[2]) << 16) | (uint64_t(m.prefix[3]) << 8) |
               uint64_t(m.prefix[4]);
      if (int64_t(m.left) > owner_->limits.maxMessageBytes) return m.left;
    }
    return std::nullopt;
  }

  void refuse(uint32_t stream, uint64_t bytes) {
    const std::string why = "the message of " + std::to_string(bytes) + " bytes is larger than the server takes (" +
                            std::to_string(owner_->limits.maxMessageBytes) + " bytes, the setting \"maxMessageBytes\")";
    logLine("refused a call from " + address_ + ": " + why);
    endCall(stream, 8, why);  // RESOURCE_EXHAUSTED
  }

  // The call ends for its client with this gRPC status (a response of
  // trailers alone, its header fields literal: no table of the connection's
  // changes) and for gRPC with a reset.
  void endCall(uint32_t stream, int status, const std::string& why) {
    auto open = streams_.find(stream);
    if (open != streams_.end() && open->second.answered) {
      // gRPC's response began: only a reset ends it for the client.
      refused_.insert(stream);
      endStream(stream);
      messages_.erase(stream);
      frameHeader(inject_, 4, kRstStreamFrame, 0, stream);
      word(inject_, kCancel);
      frameHeader(toGrpc_, 4, kRstStreamFrame, 0, stream);
      word(toGrpc_, kCancel);
      return;
    }
    refused_.insert(stream);
    endStream(stream);
    messages_.erase(stream);
    if (refused_.size() > kTrackedStreams) refused_.erase(refused_.begin());
    std::vector<unsigned char> block;
    auto field = [&](const std::string& name, const std::string& value) {
      block.push_back(0);
      hpackLength(block, name.size());
      block.insert(block.end(), name.begin(), name.end());
      hpackLength(block, value.size());
      block.insert(block.end(), value.begin(), value.end());
    };
    field(":status", "200");
    field("content-type", "application/grpc");
    field("grpc-status", std::to_string(status));
    field("grpc-message", why);
    frameHeader(inject_, block.size(), kHeadersFrame, kEndStream | kEndHeaders, stream);
    inject_.insert(inject_.end(), block.begin(), block.end());
    frameHeader(inject_, 4, kRstStreamFrame, 0, stream);
    word(inject_, 0);  // NO_ERROR: the answer is whole; send no more
    frameHeader(toGrpc_, 4, kRstStreamFrame, 0, stream);
    word(toGrpc_, kCancel);
  }

  static void hpackLength(std::vector<unsigned char>& out, size_t n) {
    if (n < 127) {
      out.push_back(uint8_t(n));
      return;
    }
    out.push_back(127);
    n -= 127;
    while (n >= 128) {
      out.push_back(uint8_t(n % 128 + 128));
      n /= 128;
    }
    out.push_back(uint8_t(n));
  }

  // The connection's budget, then its address's and that of all.
  bool spendReset() {
    if (!resets_.spend(owner_->limits.streamResetsPerSecond, Clock::now())) {
      owner_->admission.overResets(network_);
      return false;
    }
    return owner_->admission.spendReset(network_);
  }

  void overResets() {
    owner_->admission.closedForResets();
    goAway(kResetFlood, kEnhanceYourCalm, "too many streams reset");
  }

  void badFrame(uint32_t code, std::string why) {
    owner_->admission.closedForFrames();
    goAway(kBadFrames, code, std::move(why));
  }

  // GOAWAY, and the connection closed: gRPC sees its end close at once (and
  // ends the connection's calls); nothing more of the client reaches it.
  void goAway(Flood kind, uint32_t code, std::string text) {
    if (goingAway_) return;
    goingAway_ = true;
    goAwayCode_ = code;
    goAwayText_ = std::move(text);
    owner_->admission.count(kind, network_);
    error_code ignored;
    grpc_.close(ignored);
    fromClient_ = {};
    pumpToClient();
  }

  void writeGoAway() {
    if (goAwaySent_) return;
    goAwaySent_ = true;
    const uint32_t length = uint32_t(8 + goAwayText_.size());
    std::vector<unsigned char> frame;
    frameHeader(frame, length, 7, 0, 0);
    for (uint32_t v : {lastStream_, goAwayCode_})
      for (int shift = 24; shift >= 0; shift -= 8) frame.push_back(uint8_t(v >> shift));
    frame.insert(frame.end(), goAwayText_.begin(), goAwayText_.end());
    auto bytes = std::make_shared<std::vector<unsigned char>>(std::move(frame));
    asio::async_write(client_, asio::buffer(*bytes), [self = shared_from_this(), bytes](error_code ec, size_t) {
      // A read still pending (a deadline's GOAWAY) cannot be joined by the lingering one.
      if (ec || self->reading_) return self->close();
      self->linger();
    });
  }

  // The client's bytes still coming are read and dropped for a moment: a
  // socket closed with bytes unread resets the connection, and the client
  // would lose the GOAWAY. A moment, and a few frames' worth: a flood's
  // client would have its fill of the replica's time.
  void linger() {
    error_code ignored;
    client_.lowest_layer().shutdown(tcp::socket::shutdown_send, ignored);
    deadline_.expires_after(std::chrono::seconds(1));
    deadline_.async_wait([self = shared_from_this()](error_code ec) {
      if (!ec) self->close();
    });
    discard();
  }

  void discard() {
    client_.next_layer().async_read_some(asio::buffer(in_), [self = shared_from_this()](error_code ec, size_t n) {
      self->discarded_ += n;
      if (ec || self->discarded_ > kLingerBytes) return self->close();
      self->discard();
    });
  }

  void close() {
    error_code ignored;
    deadline_.cancel();
    idle_.cancel();
    frameDeadline_.cancel();
    grantHold_.cancel();
    requestDeadline_.cancel();
    signInDeadline_.cancel();
    grpc_.close(ignored);
    client_.lowest_layer().shutdown(tcp::socket::shutdown_both, ignored);
    client_.lowest_layer().close(ignored);
  }

  TlsFront::Impl* owner_;
  asio::ssl::stream<tcp::socket> client_;
  asio::local::stream_protocol::socket grpc_;
  asio::steady_timer deadline_, idle_, frameDeadline_, grantHold_, requestDeadline_, signInDeadline_;
  std::string address_, network_;  // the client's, and its network's (the budgets')
  uint64_t number_;
  std::shared_ptr<std::atomic<int64_t>> answerBytes_;  // DATA written to the client
  std::shared_ptr<std::atomic<int64_t>> idleSinceNs_;  // told the port, for its ranking
  TicketCheck ticket_;
  unsigned char in_[kChunk];
  std::vector<unsigned char> fromClient_, toGrpc_;  // the client's frames not yet whole; what gRPC is to get
  std::vector<unsigned char> out_;                  // gRPC's frames for the client
  std::vector<unsigned char> inject_;               // this front's frames for the client
  bool writing_ = false, grpcReading_ = false, goingAway_ = false, goAwaySent_ = false;
  size_t prefaceLeft_ = kPreface;
  uint32_t lastStream_ = 0;
  struct Message {
    unsigned char prefix[5] = {};
    size_t have = 0;
    uint64_t left = 0;  // of the message's bytes still to come
  };
  std::map<uint32_t, Message> messages_;  // by stream, the oldest first
  std::set<uint32_t> refused_;
  struct OpenStream {
    bool answered = false;  // gRPC's response began
    bool whole = false;     // the client's request is
    Clock::time_point opened;
  };
  std::map<uint32_t, OpenStream> streams_;  // the client's open streams
  size_t wholeStreams_ = 0;  // of them, those whose request is whole
  bool requestWaiting_ = false;
  std::map<uint32_t, uint64_t> grants_;  // window granted and not yet passed to gRPC, by stream
  bool grpcWriting_ = false, grantWaiting_ = false;
  Bucket resets_;
  uint32_t goAwayCode_ = kNoError;
  std::string goAwayText_;
  bool reading_ = false, idleWaiting_ = false, frameWaiting_ = false, inBlock_ = false;
  Clock::time_point idleSince_, blockSince_;
  std::optional<Clock::time_point> partialSince_;
  size_t blockBytes_ = 0, discarded_ = 0;
  uint64_t framesTaken_ = 0, framesAtPartial_ = 0;
};

}  // namespace

namespace {
// A connection on probation whose first message presents no ticket is
// closed there, before any of the handshake's work.
int onClientHello(SSL* ssl, int* alert, void*) {
  const auto* check = static_cast<const TicketCheck*>(SSL_get_ex_data(ssl, ticketIndex()));
  if (!check || !check->probation) return SSL_CLIENT_HELLO_SUCCESS;
  const unsigned char* ext = nullptr;
  size_t length = 0;
  constexpr unsigned kPreSharedKey = 41, kSessionTicket = 35;
  if (SSL_client_hello_get0_ext(ssl, kPreSharedKey, &ext, &length) == 1 ||
      (SSL_client_hello_get0_ext(ssl, kSessionTicket, &ext, &length) == 1 && length > 0))
    return SSL_CLIENT_HELLO_SUCCESS;
  *alert = SSL_AD_HANDSHAKE_FAILURE;
  return SSL_CLIENT_HELLO_ERROR;
}

// A ticket presented: its account when it is this server's, unexpired.
SSL_TICKET_RETURN onTicket(SSL* ssl, SSL_SESSION* session, const unsigned char*, size_t, SSL_TICKET_STATUS status,
                           void* arg) {
  auto* check = static_cast<TicketCheck*>(SSL_get_ex_data(ssl, ticketIndex()));
  std::string account;
  if (status == SSL_TICKET_SUCCESS || status == SSL_TICKET_SUCCESS_RENEW) {
    void* data = nullptr;
    size_t length = 0;
    if (SSL_SESSION_get0_ticket_appdata(session, &data, &length) == 1 && data && length > 0) {
      const std::string text(static_cast<const char*>(data), length);
      const auto newline = text.find('\n');
      int64_t given = -1;
      if (newline != std::string::npos && newline > 0) {
        try {
          given = std::stoll(text.substr(newline + 1));
        } catch (const std::exception&) {
        }
      }
      const int64_t now = wallMs(), lifetime = std::chrono::duration_cast<std::chrono::milliseconds>(kTicketLifetime).count();
      if (given >= 0 && given <= now + 60'000 && now - given <= lifetime) account = text.substr(0, newline);
    }
  }
  if (check && check->probation) {
    if (account.empty() || !static_cast<TlsFront::Impl*>(arg)->admission.spendTicket(account)) return SSL_TICKET_RETURN_ABORT;
    check->account = account;
  }
  if (account.empty()) return status == SSL_TICKET_SUCCESS || status == SSL_TICKET_SUCCESS_RENEW
                                  ? SSL_TICKET_RETURN_IGNORE
                                  : SSL_TICKET_RETURN_IGNORE_RENEW;
  return SSL_TICKET_RETURN_USE;
}

// The tickets' keys, from the server's private key: every replica with the
// same key takes the others' tickets, and a restart keeps them.
bool setTicketKeys(SSL_CTX* ctx, const std::string& privateKeyPem) {
  unsigned char keys[80] = {};
  unsigned char part[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  size_t filled = 0;
  for (char label = '1'; filled < sizeof keys; ++label) {
    const std::string input = std::string("tavrine session tickets ") + label + "\n" + privateKeyPem;
    if (EVP_Digest(input.data(), input.size(), part, &length, EVP_sha256(), nullptr) != 1) return false;
    const size_t n = std::min<size_t>(length, sizeof keys - filled);
    std::memcpy(keys + filled, part, n);
    filled += n;
  }
  const bool set = SSL_CTX_set_tlsext_ticket_keys(ctx, keys, sizeof keys) == 1;
  OPENSSL_cleanse(keys, sizeof keys);
  OPENSSL_cleanse(part, sizeof part);
  return set;
}
}  // namespace

struct TlsFront::Impl::Arrival {
  Arrival(tcp::socket s, asio::io_context& io) : socket(std::move(s)), deadline(io), recheck(io) {}
  tcp::socket socket;
  asio::steady_timer deadline, recheck;
  std::string address, network;
  uint64_t number = 0;
  bool probation = false, late = false, carried = false;
  tcp::endpoint::protocol_type protocol = tcp::v4();
};

void TlsFront::Impl::accept() {
  // The new socket is the accept thread's until its first message is whole,
  // as are its timers and `peeked`: one thread waits for, reads, drops or
  // hands on each arrival. Another's thread cancelling or closing a socket
  // that one is waiting on corrupts the reactor's state.
  acceptor->async_accept(acceptIo, [self = this](error_code ec, tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (ec) {
      // Out of file descriptors, say: a connection not signed in makes room,
      // and accepting waits a moment rather than spin.
      Displaced displaced;
      if (ec == asio::error::no_descriptors || ec.value() == ENFILE) self->admission.outOfDescriptors(displaced);
      for (auto& d : displaced)
        if (auto c = d.lock()) c->displace();
      auto timer = std::make_shared<asio::steady_timer>(self->acceptIo, std::chrono::milliseconds(100));
      timer->async_wait([self, timer](error_code waited) {
        if (!waited) self->accept();
      });
      return;
    }
    error_code peerError;
    const auto peer = socket.remote_endpoint(peerError);
    std::string address = peerError ? std::string() : peer.address().to_string();
    const std::string network = networkOf(address);
    Displaced displaced;
    if (const auto admitted = self->admission.admit(address, network, displaced)) {
      if (admitted->waits) {
        self->waiting.push_back({std::move(socket), std::move(address), network, peer.protocol(), *admitted,
                                 std::chrono::steady_clock::now()});
        if (self->waiting.size() == 1) self->tryWaiting();
      } else {
        self->begin(std::move(socket), std::move(address), network, peer.protocol(), *admitted);
      }
    } else {
      socket.close(peerError);
    }
    for (auto& d : displaced)
      if (auto c = d.lock()) c->displace();
    self->accept();
  });
}

void TlsFront::Impl::begin(tcp::socket socket, std::string address, std::string network,
                           tcp::endpoint::protocol_type protocol, const PortAdmission::Admitted& admitted) {
  error_code ignored;
  socket.set_option(tcp::no_delay(true), ignored);
  auto arrival = std::make_shared<Arrival>(std::move(socket), acceptIo);
  arrival->address = std::move(address);
  arrival->network = std::move(network);
  arrival->number = admitted.number;
  arrival->probation = admitted.probation;
  arrival->carried = admitted.carried;
  arrival->protocol = protocol;
  auto limit = std::chrono::milliseconds(limits.handshakeMs);
  if (admitted.probation) limit = std::min<std::chrono::milliseconds>(limit, kProbationHandshake);
  arrival->deadline.expires_after(limit);
  arrival->deadline.async_wait([arrival](error_code waited) {
    if (waited) return;
    arrival->late = true;
    error_code ignored;
    arrival->socket.cancel(ignored);
    arrival->recheck.cancel();
  });
  awaitHello(arrival);
}

void TlsFront::Impl::tryWaiting() {
  // In the order they came; each at most as long as a trial waits for its sign-in.
  const auto now = std::chrono::steady_clock::now();
  Displaced displaced;
  std::deque<Waiting> still;
  for (auto& w : waiting) {
    pollfd gone{w.socket.native_handle(), POLLRDHUP, 0};
    const bool left = ::poll(&gone, 1, 0) == 1 && (gone.revents & (POLLRDHUP | POLLHUP | POLLERR));
    if (left || now - w.since >= kWaitForTrial) {
      admission.stopWaiting(w.network, !left);
      error_code ignored;
      w.socket.close(ignored);
      continue;
    }
    const auto admitted = admission.enterWaiting(w.address, w.network, w.admitted, displaced);
    if (admitted && admitted->waits) {
      still.push_back(std::move(w));
    } else if (admitted) {
      begin(std::move(w.socket), std::move(w.address), std::move(w.network), w.protocol, *admitted);
    } else {
      error_code ignored;
      w.socket.close(ignored);
    }
  }
  waiting = std::move(still);
  for (auto& d : displaced)
    if (auto c = d.lock()) c->displace();
  if (waiting.empty()) return;
  if (!waitingTimer) waitingTimer = std::make_unique<asio::steady_timer>(acceptIo);
  waitingTimer->expires_after(kWaitingRecheck);
  waitingTimer->async_wait([this](error_code ec) {
    if (!ec) tryWaiting();
  });
}

void TlsFront::Impl::awaitHello(const std::shared_ptr<Arrival>& arrival) {
  arrival->socket.async_wait(tcp::socket::wait_read, [this, arrival](error_code ec) {
    if (ec || arrival->late) return dropArrival(arrival, arrival->late);
    const ssize_t n =
        ::recv(arrival->socket.native_handle(), peeked.data(), peeked.size(), MSG_PEEK | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return awaitHello(arrival);
    if (n <= 0) return dropArrival(arrival, true);
    if (const auto ticket = offersTicket(peeked.data(), size_t(n))) return arrived(arrival, *ticket);
    // Part of it, and its client gone: what came stays readable, which hides the close.
    pollfd closed{arrival->socket.native_handle(), POLLRDHUP, 0};
    if (::poll(&closed, 1, 0) == 1 && (closed.revents & (POLLRDHUP | POLLHUP | POLLERR))) return dropArrival(arrival, true);
    // Part of it: what came stays readable, so look again in a moment.
    arrival->recheck.expires_after(kHelloRecheck);
    arrival->recheck.async_wait([this, arrival](error_code waited) {
      if (waited || arrival->late) return dropArrival(arrival, arrival->late);
      awaitHello(arrival);
    });
  });
}

void TlsFront::Impl::arrived(const std::shared_ptr<Arrival>& arrival, bool ticket) {
  arrival->deadline.cancel();
  // Let in only for a ticket, and offering none: no TLS work for it at all.
  if (arrival->probation && !ticket) return dropArrival(arrival);
  error_code ec;
  const int fd = arrival->socket.release(ec);
  if (ec) return dropArrival(arrival);
  // A program starting where one signed in lately is not queued behind
  // strangers' handshakes either, though it has no ticket yet.
  tcp::socket moved(asio::make_strand(ticket || arrival->carried ? servedIo : io));
  moved.assign(arrival->protocol, fd, ec);
  if (ec) {
    ::close(fd);
    return dropArrival(arrival);
  }
  const auto connection = admission.arrived(arrival->number, !arrival->probation, [&](auto answerBytes, auto idleSince) {
    return std::make_shared<Connection>(this, std::move(moved), arrival->address, arrival->network, arrival->number,
                                        arrival->probation, std::move(answerBytes), std::move(idleSince));
  });
  if (connection) static_cast<Connection&>(*connection).start();
}

void TlsFront::Impl::dropArrival(const std::shared_ptr<Arrival>& arrival, bool gone) {
  arrival->deadline.cancel();
  arrival->recheck.cancel();
  error_code ignored;
  arrival->socket.close(ignored);
  admission.dropped(arrival->number, arrival->network, gone);
}

void TlsFront::Impl::tick() {
  const std::vector<std::string> lines = admission.tick();
  for (auto& line : lines) logLine(line);
  // What calls and streams freed (thousands of listeners gone at once) goes
  // back to the system too, not only what closed connections freed.
  ::malloc_trim(0);
  ticker->expires_after(std::chrono::milliseconds(std::min(limits.logIntervalMs, 5'000)));
  ticker->async_wait([this](error_code ec) {
    if (!ec) tick();
  });
}

TlsFront::TlsFront(const std::string& certificatePem, const std::string& privateKeyPem, const std::string& host,
                   int port, TlsFrontLimits limits, Hand hand, Standing standing)
    : impl_(std::make_unique<Impl>(limits, std::move(hand), std::move(standing))) {
  auto& tls = impl_->tls;
  tls.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                  asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
  try {
    tls.use_certificate_chain(asio::buffer(certificatePem));
    tls.use_private_key(asio::buffer(privateKeyPem), asio::ssl::context::pem);
  } catch (const std::exception&) {
    throw std::runtime_error("the server cannot use its certificate or key");
  }
  SSL_CTX_set_alpn_select_cb(tls.native_handle(), selectH2, nullptr);
  // An idle connection holds no TLS record buffers (some 34 kB each).
  SSL_CTX_set_mode(tls.native_handle(), SSL_MODE_RELEASE_BUFFERS);
  // Tickets only for connections that carried an account's calls (given then).
  SSL_CTX* ctx = tls.native_handle();
  SSL_CTX_set_num_tickets(ctx, 0);
  SSL_CTX_set_timeout(ctx, long(std::chrono::duration_cast<std::chrono::seconds>(kTicketLifetime).count()));
  if (!setTicketKeys(ctx, privateKeyPem)) throw std::runtime_error("the server cannot make its session tickets' keys");
  SSL_CTX_set_client_hello_cb(ctx, onClientHello, nullptr);
  SSL_CTX_set_session_ticket_cb(ctx, nullptr, onTicket, impl_.get());
  error_code ec;
  tcp::resolver resolver(impl_->io);
  const auto found =
      resolver.resolve(host, std::to_string(port), tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec || found.empty()) throw std::runtime_error("cannot listen on " + host + ": no such address");
  const tcp::endpoint endpoint = found.begin()->endpoint();
  impl_->acceptor = std::make_unique<tcp::acceptor>(impl_->acceptIo);
  impl_->acceptor->open(endpoint.protocol(), ec);
  // SO_REUSEADDR alone (a restart need not wait out old connections); never
  // SO_REUSEPORT, so a second server on the port fails to bind.
  if (!ec) impl_->acceptor->set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) impl_->acceptor->bind(endpoint, ec);
  if (!ec) impl_->acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + " (" + ec.message() + ")");
  impl_->port = impl_->acceptor->local_endpoint().port();
  // Three files a connection (its socket and the pair to gRPC), and room for the rest of the process.
  // Those on trial over a full port too.
  size_t maxConnections = limits.maxConnections;
  size_t trialRoom = std::clamp<size_t>(limits.maxConnections / 10, kTrialsPerNetwork, kMostTrials);
  rlimit files{};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    const size_t fit = files.rlim_cur > 400 ? size_t(files.rlim_cur - 200) / 3 : 64;
    if (fit < maxConnections + trialRoom) {
      trialRoom = std::min(trialRoom, std::max<size_t>(1, fit / 11));
      maxConnections = std::min(maxConnections, fit - trialRoom);
      logLine("the gRPC port holds at most " + std::to_string(maxConnections) + " connections and " +
              std::to_string(trialRoom) + " more waiting for their sign-ins (\"maxConnections\" is " +
              std::to_string(limits.maxConnections) + "): the process may open " + std::to_string(files.rlim_cur) +
              " files");
    }
  }
  impl_->admission.setRoom(maxConnections, trialRoom);
  impl_->accept();
  impl_->ticker = std::make_unique<asio::steady_timer>(impl_->io);
  impl_->tick();
  for (int i = 0; i < eventThreads(); ++i) impl_->threads.emplace_back([impl = impl_.get()] { impl->io.run(); });
  for (int i = 0; i < kServedThreads; ++i) impl_->threads.emplace_back([impl = impl_.get()] { impl->servedIo.run(); });
  impl_->acceptThread = std::thread([impl = impl_.get()] { impl->acceptIo.run(); });
}

TlsFront::~TlsFront() { stop(); }

int TlsFront::port() const { return impl_->port; }

namespace {
// gRPC's name of a connection ("fd:<n>"): the fd; -1 for another.
int fdOf(const std::string& peer) {
  if (peer.rfind("fd:", 0) != 0) return -1;
  try {
    return std::stoi(peer.substr(3));
  } catch (const std::exception&) {
    return -1;
  }
}
}  // namespace

std::string TlsFront::addressOf(const std::string& peer) const {
  const int fd = fdOf(peer);
  return fd < 0 ? std::string() : impl_->admission.addressOf(fd);
}

void TlsFront::writesRead(const std::vector<std::string>& accounts) { impl_->admission.writesRead(accounts); }

std::string TlsFront::signedIn(const std::string& peer, const std::string& account, bool anonymous) {
  const int fd = fdOf(peer);
  if (fd < 0 || account.empty()) return {};
  Displaced displaced;
  const auto outcome = impl_->admission.signedIn(fd, account, anonymous, displaced);
  for (auto& d : displaced)
    if (auto c = d.lock()) c->displace();
  if (!outcome.refused.empty()) return outcome.refused;
  // A program served now is told apart from strangers at its next connection.
  if (auto connection = outcome.served.lock()) static_cast<Connection&>(*connection).giveTicket(account);
  return {};
}

void TlsFront::signingIn(const std::string& peer, bool begun) {
  if (const int fd = fdOf(peer); fd >= 0) impl_->admission.signingIn(fd, begun);
}

int64_t TlsFront::answerBytesSent(const std::string& peer) const {
  const int fd = fdOf(peer);
  return fd < 0 ? -1 : impl_->admission.answerBytesSent(fd);
}

size_t TlsFront::openConnections() const { return impl_->admission.openConnections(); }
int64_t TlsFront::refusedConnections() const { return impl_->admission.refusedConnections(); }
int64_t TlsFront::closedForFrames() const { return impl_->admission.closedForFramesCount(); }
int64_t TlsFront::closedForResets() const { return impl_->admission.closedForResetsCount(); }

void TlsFront::stop() {
  const auto lines = impl_->admission.stop();
  if (!lines) return;
  for (auto& line : *lines) logLine(line);
  impl_->acceptIo.stop();
  if (impl_->acceptThread.joinable()) impl_->acceptThread.join();
  impl_->io.stop();
  impl_->servedIo.stop();
  for (auto& t : impl_->threads) t.join();
  impl_->threads.clear();
  impl_->acceptor.reset();
}

}  // namespace tavrine::server
