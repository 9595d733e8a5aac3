#pragma once
// Who the gRPC port lets in, and in whose place: the budgets of new
// connections (per network and in all, and the reserve of light spenders),
// the room of the port and of each address, the connections waiting on
// probation for their tickets and on trial for their first signed-in call,
// the ranking of a full port's holders, the budgets of streams reset, and
// the floods counted for the log. TlsFront keeps each connection (its TLS
// and its frames) and asks here; every rule stands in PortAdmission.cpp
// under one head, a named function for each reason a newcomer waits, is
// refused or takes a place.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "server/TlsFront.h"
#include "platform/sync/Mutex.h"

namespace tavrine::server {

// A connection the port may close to make room (TlsFront's).
class Displaceable {
 public:
  virtual ~Displaceable() = default;
  virtual void displace() = 0;
};
using Displaced = std::vector<std::weak_ptr<Displaceable>>;

// `rate` a second, twice as many at once.
struct Bucket {
  double tokens = -1;  // full, before the first
  std::chrono::steady_clock::time_point at;
  // `kept`: tokens left for other spenders.
  bool spend(double rate, std::chrono::steady_clock::time_point now, double kept = 0);
};

// What the log counts, a line a kind and interval.
enum Flood {
  kResetFlood,
  kReconnectFlood,
  kOverLimits,
  kFullPort,
  kNoDescriptors,
  kBadFrames,
  kIdle,
  kSlowRequests,
  kAccountConnections,
  kTicketed,
  kNotSignedIn,
  kOutranked,
  kGaveWay,
  kFloodKinds
};

// A ticket lives this long; a connection let in for its ticket alone must
// finish its handshake within kProbationHandshake.
constexpr auto kTicketLifetime = std::chrono::hours(24);
constexpr auto kProbationHandshake = std::chrono::seconds(2);
// Connections on trial over a full port, per network and (at most) in all.
constexpr size_t kTrialsPerNetwork = 4, kMostTrials = 512;
// What a holder of a full port stands to lose, from 0 (gives way first) to kRanks - 1.
constexpr int kRanks = 4;

// What the port knows of its connections and networks, as its rules read it.
namespace admission {

// What one spender (a network) or all together spent of a budget lately:
// this second's count and the last one's, weighed by the part of it still
// within a second of now.
struct Share {
  int64_t second = -1;
  double now = 0, before = 0;
  // One spent; true when it is the first of this second.
  bool add(double at);
  double rate(double at);
  // The count of distinct spenders (each counted once a second).
  double spenders(double at);

 private:
  bool roll(double at);
};
// A budget in all that is spent is charged to those who spent the most of
// it lately: a spender under half of the average share goes free (and one
// that spends under a tenth of its own budget and was not refused nor
// closed for it lately, from a reserve as large as the budget in all).
struct Shared {
  Share spent, spenders;
  // Counts one spent by a spender whose share was `own` before it (`first`:
  // its first this second); whether the spender is among the light ones.
  bool light(double at, double own, bool first);
  double average(double at);
};
struct Session {
  std::weak_ptr<Displaceable> connection;
  std::string address;
  std::string network;  // the address's, as its budgets count it
  std::string wide, mid;  // its /16 and /24 (an IPv6 address's /32 and /48), as a full port ranks it
  std::string holder;     // its address (an IPv6 address's /48), as a full port counts strangers
  std::string account;  // whose calls it carries, if any's
  int standing = -1;    // its account's rank (in `ranked`), 0 standing to lose least
  TlsFront::HolderStanding held;  // what the rank was made of
  bool trial = false;   // over a full port until its first call names its account
  bool outranked = false;  // on trial, its account standing to lose less than every holder's
  std::chrono::steady_clock::time_point opened;
  int signingIn = 0;  // identity calls under way on it
  bool carried = false;  // an account's calls, ever
  bool served = false;   // past its first message, let in for itself (not for a ticket it might show)
  int grpcFd = -1;
  bool probation = false;  // in over the budget in all, until its ticket is seen
  bool fromReserve = false;  // in from the reserve of the light spenders
  // DATA written to the client, by its connection (which may outlive the entry).
  std::shared_ptr<std::atomic<int64_t>> answerBytes = std::make_shared<std::atomic<int64_t>>(0);
  // Since when no call of it is open (the steady clock's ns; the most while one is), by its connection.
  std::shared_ptr<std::atomic<int64_t>> idleSince = std::make_shared<std::atomic<int64_t>>(0);
};
// Signed-in connections of one standing by the networks they come from,
// the widest first, each with its count.
struct Mid {
  size_t count = 0;
  std::map<std::string, std::set<uint64_t>> narrow;
};
struct Wide {
  size_t count = 0;
  std::map<std::string, Mid> mid;
};
struct Account {
  std::set<uint64_t> sessions;  // the connections carrying its calls, the oldest first
};
// A network (an IPv4 address, an IPv6 /64) and its budgets.
struct Peer {
  std::set<uint64_t> sessions, notSignedIn;  // its connections (and those carrying no account's calls), the oldest first
  size_t probation = 0, trials = 0;
  size_t waiting = 0;  // its newcomers waiting, unadmitted, for one of its places on trial
  Bucket connections, resets;
  Share connecting, resetting;  // new connections tried lately, streams reset
  Share reserveTaken;  // as a widest network, new connections its networks took from the reserve's half for newcomers
  // When one of its connections was last closed for its resets, and one
  // refused for the budgets of new connections, if ever.
  std::optional<std::chrono::steady_clock::time_point> overResets, refusedAt;
  // When a connection of its closed having carried no account's call (a
  // stranger's: a program's carry its sign-in), if ever.
  std::optional<std::chrono::steady_clock::time_point> unsignedAt;
  // When a connection of its last carried an account's call, if ever, and
  // each account its connections carried lately, when they last did.
  std::optional<std::chrono::steady_clock::time_point> carriedAt;
  std::map<std::string, std::chrono::steady_clock::time_point> carriedAccounts;
  std::chrono::steady_clock::time_point seen;
  std::optional<double> since;  // when it first tried a new connection, in seconds
};
struct Tally {
  int64_t count = 0;
  std::map<std::string, int64_t> byAddress;
};

}  // namespace admission

class PortAdmission {
 public:
  using Clock = std::chrono::steady_clock;
  PortAdmission(const TlsFrontLimits& limits, TlsFront::Standing standing);
  PortAdmission(const PortAdmission&) = delete;
  PortAdmission& operator=(const PortAdmission&) = delete;

  // The port's room: connections at once, and those on trial over them at most.
  void setRoom(size_t maxConnections, size_t trialRoom);

  struct Admitted {
    uint64_t number = 0;
    bool probation = false;  // to come in with a ticket only
    bool carried = false;    // a connection of its address carries an account's calls, or did lately
    // Over a full port with its network's places on trial all taken: not
    // admitted yet (no number), it waits for one (enterWaiting), without a
    // word to its client, rather than be refused while its network's
    // programs sign in (an office's programs starting together).
    bool waits = false;
  };
  // Whether a connection from `address` (of `network`) may open now; the
  // connections it displaces go to `displaced` either way.
  std::optional<Admitted> admit(const std::string& address, const std::string& network, Displaced& displaced);
  // A connection that waits (Admitted::waits, as admit gave it), tried
  // again: admitted, waiting still, or refused. Its budgets were spent when it came.
  std::optional<Admitted> enterWaiting(const std::string& address, const std::string& network, const Admitted& waiting,
                                       Displaced& displaced);
  // A connection that waits gave up: its client went away, or it waited
  // its time (`refused`: counted as the full port's refusal).
  void stopWaiting(const std::string& network, bool refused);
  // The admitted connection's first message came: its connection, made by
  // `make` from the counters it shares with the port, when it is still
  // admitted (`served`: let in for itself, not for a ticket it might show).
  using Make = std::function<std::shared_ptr<Displaceable>(std::shared_ptr<std::atomic<int64_t>> answerBytes,
                                                           std::shared_ptr<std::atomic<int64_t>> idleSince)>;
  std::shared_ptr<Displaceable> arrived(uint64_t number, bool served, const Make& make);
  // It closed before its first message was whole (`gone`: by its client, or at its deadline).
  void dropped(uint64_t number, const std::string& network, bool gone);
  // Its decrypted end is gRPC's `fd` from now.
  void handedToGrpc(uint64_t number, int fd);
  // It closed; false once the port stops.
  bool closed(uint64_t number);
  // Accepting ran out of file descriptors: a connection gives way.
  void outOfDescriptors(Displaced& displaced);

  // Whether the connection carries an account's calls, or a sign-in is under way on it.
  enum class SignIn { none, underWay, done };
  SignIn signInState(uint64_t number);
  // A connection of `account`'s ticket past the budgets in all: whether within the account's rate.
  bool spendTicket(const std::string& account);
  // The connection on probation showed its ticket.
  void passedProbation(uint64_t number);

  // What TlsFront::signedIn answers, and the connection that now carries
  // the account's calls (to be given its ticket).
  struct SignedIn {
    std::string refused;
    std::weak_ptr<Displaceable> served;
  };
  SignedIn signedIn(int fd, const std::string& account, bool anonymous, Displaced& displaced);
  void signingIn(int fd, bool begun);
  // These accounts' writes were read by another account: their connections
  // ranked again (a rank 0 stays: it shares no organisation).
  void writesRead(const std::vector<std::string>& accounts);
  std::string addressOf(int fd) const;
  int64_t answerBytesSent(int fd) const;

  // A reset of a connection of `network`; false when it is over the budgets.
  bool spendReset(const std::string& network);
  // A connection of `network` went over its own budget of resets (and is closed).
  void overResets(const std::string& network);
  void count(Flood kind, const std::string& network, size_t times = 1);
  void closedForResets();
  void closedForFrames();

  size_t openConnections() const;
  int64_t closedForResetsCount() const;
  int64_t refusedConnections() const;
  int64_t closedForFramesCount() const;

  // The lines of the floods counted since the last ones, when they are due;
  // networks whose budgets are whole again forgotten.
  std::vector<std::string> tick();
  // The last lines; from now nothing is admitted. None when it stopped before.
  std::optional<std::vector<std::string>> stop();

 private:
  using Session = admission::Session;
  using Peer = admission::Peer;
  using Share = admission::Share;
  using Shared = admission::Shared;
  using Wide = admission::Wide;
  using Mid = admission::Mid;
  using Account = admission::Account;
  using Tally = admission::Tally;

  Session* sessionOfFd(int fd) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  // Whether every network wider than the address's spends lightly too (each counted a try).
  bool widerNetworksSpendLightly(const std::string& address, double at, Clock::time_point now)
      EXCLUSIVE_LOCKS_REQUIRED(mu_);
  // The oldest connection in the port's room that carried no account's
  // call within its grace (and has no sign-in under way); else, for a
  // newcomer of `holder`, the oldest of the holder holding most such
  // connections when that is more than the newcomer's would hold with it;
  // forgotten.
  bool displaceStranger(Displaced& displaced, const std::string* holder = nullptr) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  void unlistStranger(uint64_t number, const Session& session) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  // A connection on trial that gives its place to a newer one, if any.
  std::optional<uint64_t> staleTrial(Clock::time_point now) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  // The signed-in connection in the port's room whose account stands to
  // lose least, of a rank up to `most`: of the widest network holding most
  // of them, its narrower one holding most, the one idle longest.
  std::optional<uint64_t> lowestRanked(int most) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  void rank(uint64_t number, Session& session, int standing) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  void unrank(uint64_t number, Session& session) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  // Connections in the port's room (those on trial are over it).
  size_t roomTaken() const EXCLUSIVE_LOCKS_REQUIRED(mu_) { return sessions_.size() - onTrial_.size(); }
  void endTrial(uint64_t number, Session& session) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  // A connection past the budgets enters: in the port's room, on trial
  // over a full port, waiting for its network's place on trial (where
  // `mayWait`), or refused.
  std::optional<Admitted> enter(const std::string& address, const std::string& network, Peer& peer, Admitted admitted,
                                bool fromReserve, bool mayWait, Clock::time_point now, Displaced& displaced)
      EXCLUSIVE_LOCKS_REQUIRED(mu_);
  // One of the peer's own connections: its oldest carrying no account's
  // calls, else the oldest of the account holding the most; forgotten.
  bool displaceWithin(Peer& peer, Displaced& displaced) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  void displaceSession(uint64_t number, Displaced& displaced) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  void forget(uint64_t number) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  // The session carries no account's calls from now.
  void leaveAccount(uint64_t number, Session& session) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  void countLocked(Flood kind, const std::string& network) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  std::vector<std::string> floodLines(Clock::time_point now) EXCLUSIVE_LOCKS_REQUIRED(mu_);
  // "; the accounts holding most: ..." of the connections open.
  std::string heaviestAccounts() EXCLUSIVE_LOCKS_REQUIRED(mu_);

  const TlsFrontLimits limits_;
  const TlsFront::Standing standing_;
  mutable platform::Mutex mu_;
  size_t maxConnections_ GUARDED_BY(mu_) = 0;  // the setting, or fewer when the process may open fewer files
  size_t trialRoom_ GUARDED_BY(mu_) = 0;       // connections on trial over maxConnections, at most
  std::map<uint64_t, Session> sessions_ GUARDED_BY(mu_);  // by number, the oldest first
  std::map<int, uint64_t> sessionByFd_ GUARDED_BY(mu_);   // gRPC's fd: the session's number
  std::map<std::string, Peer> peers_ GUARDED_BY(mu_);     // by network
  std::map<std::string, Wide> ranked_[kRanks] GUARDED_BY(mu_);  // by standing
  std::set<uint64_t> onTrial_ GUARDED_BY(mu_);            // the oldest first
  // The port's connections carrying no account's calls, by holder, the oldest first.
  std::map<std::string, std::set<uint64_t>> strangers_ GUARDED_BY(mu_);
  // Connections carrying no account's calls and no sign-in under way, the oldest first.
  std::set<uint64_t> unproven_ GUARDED_BY(mu_);
  std::map<std::string, Account> accounts_ GUARDED_BY(mu_);
  Bucket allConnections_ GUARDED_BY(mu_), allResets_ GUARDED_BY(mu_);
  Shared connectionShares_ GUARDED_BY(mu_), resetShares_ GUARDED_BY(mu_);
  Bucket spareConnections_ GUARDED_BY(mu_), spareResets_ GUARDED_BY(mu_);  // the reserves of the light spenders
  uint64_t lastSession_ GUARDED_BY(mu_) = 0;
  size_t probation_ GUARDED_BY(mu_) = 0;
  size_t waiting_ GUARDED_BY(mu_) = 0;  // connections waiting for their network's place on trial
  std::map<std::string, Bucket> ticketsSpent_ GUARDED_BY(mu_);  // by account
  int64_t closedForResets_ GUARDED_BY(mu_) = 0, refused_ GUARDED_BY(mu_) = 0, closedForFrames_ GUARDED_BY(mu_) = 0;
  Tally tallies_[kFloodKinds] GUARDED_BY(mu_);
  // Who gave its place to whom lately, and why (a few an interval, for the log).
  std::vector<std::string> gaveWay_ GUARDED_BY(mu_);
  Clock::time_point logged_ GUARDED_BY(mu_) = Clock::now();
  bool stopping_ GUARDED_BY(mu_) = false;
};

}  // namespace tavrine::server
