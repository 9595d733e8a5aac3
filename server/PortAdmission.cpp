#include "server/PortAdmission.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "server/Log.h"
#include "server/Networks.h"

namespace tavrine::server {

using Clock = std::chrono::steady_clock;
using admission::Peer;
using admission::Session;

bool Bucket::spend(double rate, Clock::time_point now, double kept) {
  const double refill = rate * std::chrono::duration<double>(now - at).count();
  tokens = tokens < 0 ? 2 * rate : std::min(2 * rate, tokens + refill);
  at = now;
  if (tokens < 1 + kept) return false;
  tokens -= 1;
  return true;
}

namespace admission {

bool Share::add(double at) {
  const bool first = roll(at) || now == 0;
  now += 1;
  return first;
}
double Share::rate(double at) {
  roll(at);
  return now + before * (1 - (at - double(second)));
}
double Share::spenders(double at) {
  roll(at);
  return std::max(now, before);
}
bool Share::roll(double at) {
  const auto s = int64_t(at);
  if (s == second) return false;
  before = s == second + 1 ? now : 0;
  now = 0;
  second = s;
  return true;
}

bool Shared::light(double at, double own, bool first) {
  if (first) spenders.add(at);
  spent.add(at);
  return 2 * own < average(at);
}
double Shared::average(double at) { return spent.rate(at) / std::max(1.0, spenders.spenders(at)); }

}  // namespace admission

namespace {
double secondsOf(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

// Addresses named in a flood's count; beyond, their connections are only counted.
constexpr size_t kTalliedAddresses = 1000;
// How long a refusal, or a connection closed for its resets, counts against its address.
constexpr auto kMarked = std::chrono::seconds(10);
bool lately(const std::optional<Clock::time_point>& at, Clock::time_point now) { return at && now - *at <= kMarked; }
// How long a connection that closed without carrying an account's call
// keeps its address out of the reserve of new connections.
constexpr auto kUnsignedMarked = std::chrono::seconds(60);
// How long a connection that carried an account's call keeps its address
// among those the reserve of new connections holds half of itself for.
constexpr auto kCarriedMarked = std::chrono::minutes(10);
// Connections waiting to show a ticket, per network and in all.
constexpr size_t kProbationPerNetwork = 4, kProbationInAll = 512;
// A connection on trial that has not begun a sign-in this long gives its
// place to a newer one.
constexpr auto kTrialHold = std::chrono::seconds(2);

// ---- Why a newcomer waits, is refused or takes a place ----
//
// New connections spend their network's budget and that of all, which a
// reconnect does not refill. All of it spent, a network that tried few
// lately still comes in, from a reserve as large: a light spender (under
// half the average share), or one that tries under a tenth of its own
// budget and was not refused lately. Past the budgets, a program served
// before waits on probation for its ticket. A full port takes the newcomer
// in the place of a stranger's connection, else it waits on trial until
// its first call names its account, and then takes the place of whoever
// stands to lose least, or is refused.

// Refused: its network tried more than its own budget of new connections.
bool withinItsOwnBudget(Peer& peer, double perSecond, Clock::time_point now) {
  return peer.connections.spend(perSecond, now);
}
// Kept from the reserve: a connection of its network was closed for its
// resets lately (a flood's clients, reconnecting as seldom as a member
// does once refused, are not to spend what the members' connections need).
bool closedForResetsLately(const Peer& peer, Clock::time_point now) { return lately(peer.overResets, now); }
// Kept from the reserve: its connections came in lately and never signed
// in (a flood of networks connecting now and then would share the reserve
// with a starting program, which has no ticket yet).
bool aStrangersNetwork(const Peer& peer, Clock::time_point now) {
  return peer.unsignedAt && now - *peer.unsignedAt <= kUnsignedMarked;
}
// Takes from the reserve: under half the average share, or under a tenth of
// its own budget and not refused lately.
bool spendsLightly(const Peer& peer, bool light, bool few, Clock::time_point now) {
  return light || (few && !lately(peer.refusedAt, now));
}
// Kept from the reserve: its widest network (an IPv4 /8, an IPv6 /32) took
// half of what the reserve refills in a second lately, to newcomers that
// carried nothing lately. Each of a rotator's fresh networks is as light as
// a program at its first try; faster than the reserve refills (a quiet
// machine's rotator), it would take every token as it came, and a
// newcomer of another network would find none.
bool itsWidestNetworkTookItsShare(admission::Share& taken, double at, double rate) {
  return taken.rate(at) >= rate / 2;
}
// Half the reserve is kept for networks whose connections carried an
// account's calls lately: each network of a flood starting now is as light
// as a program at its first try, and until each came in once they would
// take all of it.
bool carriedLately(const Peer& peer, Clock::time_point now) {
  return (peer.carriedAt && now - *peer.carriedAt <= kCarriedMarked) ||
         peer.sessions.size() > peer.notSignedIn.size();
}
// Past the budgets, within its own: waits for its ticket, while there is room to wait.
bool mayWaitForItsTicket(const Peer& peer, bool within, size_t waitingInAll) {
  return within && waitingInAll < kProbationInAll && peer.probation < kProbationPerNetwork;
}
// Refused, or in the place of one of its network's own: its network holds
// "maxConnectionsPerAddress".
bool itsNetworkIsFull(const Peer& peer, const TlsFrontLimits& limits) {
  return peer.sessions.size() >= limits.maxConnectionsPerAddress;
}
// Refused on a full port: its network has as many waiting on trial as it
// may, 2 more for each account its connections carried lately (an office's
// programs coming back at once are not queued behind each other).
constexpr size_t kMostCarriedAccounts = 64;
size_t trialsOfItsNetwork(const Peer& peer) { return kTrialsPerNetwork + 2 * peer.carriedAccounts.size(); }
bool itsNetworksTrialsAreFull(const Peer& peer) { return peer.trials >= trialsOfItsNetwork(peer); }
// Waits for one of its network's places on trial, unadmitted (it costs a
// socket, no handshake), rather than be refused: up to eight times as many
// as it has places (a dozen programs of an office starting in one moment),
// within the port's room on trial.
constexpr size_t kWaitingPerTrial = 8;
bool itsNetworkMayWait(const Peer& peer, size_t waitingInAll) {
  return peer.waiting < kWaitingPerTrial * trialsOfItsNetwork(peer) && waitingInAll < kMostTrials;
}
// What a holder stands to lose, read from what the server has seen of its
// account, not from its network: anonymous or of no organisation another
// account shares gives way first; then a member first seen in the last
// hours whose organisations were made in the last hours; a member seen
// before, of an organisation made before, last. One whose writes another
// account read works with its team: as if seen before.
int rankOf(bool anonymous, const TlsFront::HolderStanding& s) {
  if (anonymous || !s.member) return 0;
  return 1 + (s.seenBefore || s.writesRead ? 1 : 0) + (s.organisationBefore ? 1 : 0);
}
// Why a holder of this rank gave its place to a newcomer of `to`, for the log.
std::string whyItGaveWay(int rank, int to) {
  static const char* const kWhy[kRanks] = {
      "anonymous, or of no organisation another account shares",
      "first seen in the last hours, its writes read by no other account, of organisations made in the last hours",
      "first seen, or of organisations made, in the last hours", "seen before, of an organisation made before"};
  std::string why = kWhy[std::clamp(rank, 0, kRanks - 1)];
  if (rank >= to) why += "; an equal's, of the network holding most, idle longest";
  return why;
}
// On trial, gives its place to a newer one: outranked, or no sign-in begun within a moment.
bool givesItsTrialWay(const Session& s, Clock::time_point now) {
  return s.outranked || (s.signingIn == 0 && now - s.opened >= kTrialHold);
}
// A stranger's connection past its grace gives way to any newcomer.
bool pastItsGrace(const Session& s, Clock::time_point now, const TlsFrontLimits& limits) {
  return now - s.opened >= std::chrono::milliseconds(limits.signInGraceMs);
}
// A call refused: its account holds "maxConnectionsPerAccount" other connections.
bool itsAccountIsFull(const admission::Account& a, const TlsFrontLimits& limits) {
  return a.sessions.size() >= limits.maxConnectionsPerAccount;
}
}  // namespace

PortAdmission::PortAdmission(const TlsFrontLimits& limits, TlsFront::Standing standing)
    : limits_(limits), standing_(std::move(standing)) {}

void PortAdmission::setRoom(size_t maxConnections, size_t trialRoom) {
  platform::MutexLock lock(mu_);
  maxConnections_ = maxConnections;
  trialRoom_ = trialRoom;
}

bool PortAdmission::widerNetworksSpendLightly(const std::string& address, double at, Clock::time_point now) {
  // An IPv6 address's /48 and /32 must each be light, or under a tenth of
  // a network's budget, as well: a flood from a fresh /64 at each try would
  // be light at every try, and leave a starting program a sliver of the
  // reserve.
  const double perAddress = limits_.newConnectionsPerSecondPerAddress;
  bool light = true;
  for (const std::string& name : widerNetworksOf(address)) {
    Peer& wider = peers_[name];
    wider.seen = now;
    const double spent = wider.connecting.rate(at);
    wider.connecting.add(at);
    light = light && (2 * spent < connectionShares_.average(at) || spent < perAddress / 10);
  }
  return light;
}

std::optional<uint64_t> PortAdmission::staleTrial(Clock::time_point now) {
  if (onTrial_.size() < trialRoom_) return std::nullopt;
  for (uint64_t waiting : onTrial_)
    if (const auto it = sessions_.find(waiting); it != sessions_.end() && givesItsTrialWay(it->second, now)) return waiting;
  return std::nullopt;
}

std::optional<PortAdmission::Admitted> PortAdmission::admit(const std::string& address, const std::string& network,
                                                            Displaced& displaced) {
  const auto now = Clock::now();
  platform::MutexLock lock(mu_);
  if (stopping_) return std::nullopt;
  Peer& peer = peers_[network];
  peer.seen = now;
  const double at = secondsOf(now);
  // A network seen for less than a second has tried at the rate of its
  // tries so far: a flood's clients starting together are not all light.
  if (!peer.since) peer.since = at;
  double own = peer.connecting.rate(at);
  if (const double young = at - *peer.since; young < 1) own = std::max(own, own / std::max(young, 0.1));
  const bool light = connectionShares_.light(at, own, peer.connecting.add(at));
  const double perAddress = limits_.newConnectionsPerSecondPerAddress;
  const bool few = own < perAddress / 10;
  bool spare = !closedForResetsLately(peer, now) && !aStrangersNetwork(peer, now) && spendsLightly(peer, light, few, now);
  spare = widerNetworksSpendLightly(address, at, now) && spare;
  Admitted admitted;
  admitted.carried = carriedLately(peer, now);
  const bool within = withinItsOwnBudget(peer, perAddress, now);
  bool fromBudget = false, fromReserve = false;
  if (within) {
    const double rate = limits_.newConnectionsPerSecond;
    fromBudget = allConnections_.spend(rate, now);
    if (!fromBudget && spare) {
      Peer& widest = peers_[prefixOf(address, 32, 8)];
      widest.seen = now;
      fromReserve = (admitted.carried || !itsWidestNetworkTookItsShare(widest.reserveTaken, at, rate)) &&
                    spareConnections_.spend(rate, now, admitted.carried ? 0 : rate);
      if (fromReserve && !admitted.carried) widest.reserveTaken.add(at);
    }
  }
  if (!fromBudget && !fromReserve) {
    if (!within || !few) peer.refusedAt = now;
    // A program that was served before shows it by its ticket; it takes
    // nobody's place before it has.
    admitted.probation = mayWaitForItsTicket(peer, within, probation_);
    if (!admitted.probation) {
      ++refused_;
      countLocked(kReconnectFlood, network);
      return std::nullopt;
    }
  }
  return enter(address, network, peer, admitted, fromReserve, true, now, displaced);
}

std::optional<PortAdmission::Admitted> PortAdmission::enterWaiting(const std::string& address,
                                                                   const std::string& network,
                                                                   const Admitted& waiting, Displaced& displaced) {
  const auto now = Clock::now();
  platform::MutexLock lock(mu_);
  Peer& peer = peers_[network];
  peer.seen = now;
  if (peer.waiting > 0) --peer.waiting;
  if (waiting_ > 0) --waiting_;
  if (stopping_) return std::nullopt;
  Admitted admitted = waiting;
  admitted.waits = false;
  admitted.carried = carriedLately(peer, now);
  return enter(address, network, peer, admitted, false, true, now, displaced);
}

void PortAdmission::stopWaiting(const std::string& network, bool refused) {
  platform::MutexLock lock(mu_);
  if (auto p = peers_.find(network); p != peers_.end() && p->second.waiting > 0) --p->second.waiting;
  if (waiting_ > 0) --waiting_;
  if (!refused) return;
  ++refused_;
  countLocked(kFullPort, network);
}

std::optional<PortAdmission::Admitted> PortAdmission::enter(const std::string& address, const std::string& network,
                                                            Peer& peer, Admitted admitted, bool fromReserve,
                                                            bool mayWait, Clock::time_point now,
                                                            Displaced& displaced) {
  if (itsNetworkIsFull(peer, limits_) && (admitted.probation || !displaceWithin(peer, displaced))) {
    ++refused_;
    countLocked(admitted.probation ? kReconnectFlood : kOverLimits, network);
    return std::nullopt;
  }
  // A full port: who the newcomer is is not known before its first call
  // names its account, which is ranked then (signedIn).
  bool trial = false;
  const std::string holder = holderOf(address);
  if (roomTaken() >= maxConnections_ && !displaceStranger(displaced, &holder)) {
    const std::optional<uint64_t> stale = staleTrial(now);
    if (itsNetworksTrialsAreFull(peer) && mayWait && itsNetworkMayWait(peer, waiting_) &&
        (onTrial_.size() < trialRoom_ || stale)) {
      // Its network's own trials end within moments (their programs sign
      // in at once, or give way): it waits for one of their places.
      ++peer.waiting;
      ++waiting_;
      admitted.waits = true;
      return admitted;
    }
    if (itsNetworksTrialsAreFull(peer) || (onTrial_.size() >= trialRoom_ && !stale)) {
      ++refused_;
      countLocked(kFullPort, network);
      return std::nullopt;
    }
    if (stale) displaceSession(*stale, displaced);
    trial = true;
  }
  const uint64_t number = admitted.number = ++lastSession_;
  Session& session = sessions_[number];
  session.address = address;
  session.network = network;
  session.wide = prefixOf(address, 32, 16);
  session.mid = prefixOf(address, 48, 24);
  session.holder = holder;
  session.opened = now;
  session.probation = admitted.probation;
  session.fromReserve = fromReserve;
  session.trial = trial;
  if (trial) {
    onTrial_.insert(number);
    ++peer.trials;
  } else {
    strangers_[holder].insert(number);
  }
  unproven_.insert(number);
  if (admitted.probation) {
    ++probation_;
    ++peer.probation;
  }
  peer.sessions.insert(number);
  peer.notSignedIn.insert(number);
  return admitted;
}

bool PortAdmission::spendTicket(const std::string& account) {
  const auto now = Clock::now();
  platform::MutexLock lock(mu_);
  return ticketsSpent_[account].spend(std::max(1.0, limits_.newConnectionsPerSecondPerAddress / 10.0), now);
}

PortAdmission::SignIn PortAdmission::signInState(uint64_t number) {
  platform::MutexLock lock(mu_);
  auto it = sessions_.find(number);
  if (it == sessions_.end()) return SignIn::none;
  return !it->second.account.empty() ? SignIn::done : it->second.signingIn > 0 ? SignIn::underWay : SignIn::none;
}

void PortAdmission::passedProbation(uint64_t number) {
  platform::MutexLock lock(mu_);
  auto it = sessions_.find(number);
  if (it == sessions_.end() || !it->second.probation) return;
  it->second.probation = false;
  --probation_;
  if (auto p = peers_.find(it->second.network); p != peers_.end()) --p->second.probation;
  countLocked(kTicketed, it->second.network);
}

bool PortAdmission::displaceStranger(Displaced& displaced, const std::string* holder) {
  const auto now = Clock::now();
  for (uint64_t number : unproven_) {
    const auto it = sessions_.find(number);
    if (it == sessions_.end() || it->second.trial) continue;
    if (!pastItsGrace(it->second, now, limits_)) break;  // the rest are younger
    displaceSession(number, displaced);
    return true;
  }
  if (!holder) return false;
  const auto own = strangers_.find(*holder);
  const size_t below = (own == strangers_.end() ? 0 : own->second.size()) + 1;
  const std::set<uint64_t>* most = nullptr;
  for (const auto& [name, held] : strangers_)
    if (held.size() > below && (!most || held.size() > most->size())) most = &held;
  if (!most) return false;
  for (uint64_t number : *most)
    if (const auto it = sessions_.find(number); it != sessions_.end() && it->second.signingIn == 0) {
      displaceSession(number, displaced);
      return true;
    }
  return false;
}

void PortAdmission::unlistStranger(uint64_t number, const Session& session) {
  if (auto it = strangers_.find(session.holder); it != strangers_.end() && it->second.erase(number) && it->second.empty())
    strangers_.erase(it);
}

std::optional<uint64_t> PortAdmission::lowestRanked(int most) {
  for (int standing = 0; standing <= most; ++standing) {
    // At each width the networks holding most; among networks that tie,
    // the one idle longest of all of them.
    size_t top = 0;
    std::vector<const Wide*> wides;
    for (const auto& [name, wide] : ranked_[standing]) {
      if (wide.count > top) wides.clear();
      if (wide.count >= top) {
        top = wide.count;
        wides.push_back(&wide);
      }
    }
    top = 0;
    std::vector<const Mid*> mids;
    for (const Wide* wide : wides)
      for (const auto& [name, mid] : wide->mid) {
        if (mid.count > top) mids.clear();
        if (mid.count >= top) {
          top = mid.count;
          mids.push_back(&mid);
        }
      }
    top = 0;
    std::vector<const std::set<uint64_t>*> narrows;
    for (const Mid* mid : mids)
      for (const auto& [name, narrow] : mid->narrow) {
        if (narrow.size() > top) narrows.clear();
        if (narrow.size() >= top) {
          top = narrow.size();
          narrows.push_back(&narrow);
        }
      }
    std::optional<uint64_t> idlest;
    int64_t since = 0;
    for (const auto* narrow : narrows)
      for (uint64_t number : *narrow) {
        const auto it = sessions_.find(number);
        const int64_t idle = it == sessions_.end() ? INT64_MIN : int64_t(*it->second.idleSince);
        if (!idlest || idle < since) {
          idlest = number;
          since = idle;
        }
      }
    if (idlest) return idlest;
  }
  return std::nullopt;
}

void PortAdmission::rank(uint64_t number, Session& session, int standing) {
  session.standing = standing;
  Wide& wide = ranked_[standing][session.wide];
  ++wide.count;
  Mid& mid = wide.mid[session.mid];
  ++mid.count;
  mid.narrow[session.network].insert(number);
}

void PortAdmission::endTrial(uint64_t number, Session& session) {
  if (!session.trial) return;
  session.trial = false;
  onTrial_.erase(number);
  if (auto p = peers_.find(session.network); p != peers_.end() && p->second.trials > 0) --p->second.trials;
}

bool PortAdmission::displaceWithin(Peer& peer, Displaced& displaced) {
  if (peer.sessions.empty()) return false;
  if (!peer.notSignedIn.empty()) {
    displaceSession(*peer.notSignedIn.begin(), displaced);
    return true;
  }
  uint64_t victim = *peer.sessions.begin();
  size_t most = 0;
  for (uint64_t number : peer.sessions) {
    auto s = sessions_.find(number);
    auto a = s == sessions_.end() ? accounts_.end() : accounts_.find(s->second.account);
    if (a != accounts_.end() && a->second.sessions.size() > most) {
      most = a->second.sessions.size();
      victim = number;
    }
  }
  displaceSession(victim, displaced);
  return true;
}

void PortAdmission::displaceSession(uint64_t number, Displaced& displaced) {
  auto it = sessions_.find(number);
  if (it == sessions_.end()) {
    // Not open: no longer counted anywhere.
    for (auto& [name, p] : peers_) {
      p.sessions.erase(number);
      p.notSignedIn.erase(number);
    }
    for (auto& [name, a] : accounts_) a.sessions.erase(number);
    unproven_.erase(number);
    onTrial_.erase(number);
    for (auto& [name, held] : strangers_) held.erase(number);
    return;
  }
  ++refused_;
  countLocked(kOverLimits, it->second.network);
  displaced.push_back(it->second.connection);
  forget(number);
}

void PortAdmission::forget(uint64_t number) {
  auto it = sessions_.find(number);
  if (it == sessions_.end()) return;
  if (auto p = peers_.find(it->second.network); p != peers_.end()) {
    p->second.sessions.erase(number);
    p->second.notSignedIn.erase(number);
    if (it->second.probation) --p->second.probation;
    // A stranger's: one refused at its first message (it showed no ticket)
    // is a refusal, not a connection it had.
    if (it->second.served && !it->second.carried) p->second.unsignedAt = Clock::now();
  }
  endTrial(number, it->second);
  unlistStranger(number, it->second);
  unproven_.erase(number);
  if (it->second.probation) {
    // Closed without a ticket: refused for the budget in all after all.
    --probation_;
    ++refused_;
    countLocked(kReconnectFlood, it->second.network);
  }
  if (auto fd = sessionByFd_.find(it->second.grpcFd); fd != sessionByFd_.end() && fd->second == number)
    sessionByFd_.erase(fd);
  leaveAccount(number, it->second);
  sessions_.erase(it);
}

void PortAdmission::leaveAccount(uint64_t number, Session& session) {
  unrank(number, session);
  if (session.account.empty()) return;
  auto a = accounts_.find(session.account);
  if (a != accounts_.end()) {
    a->second.sessions.erase(number);
    if (a->second.sessions.empty()) accounts_.erase(a);
  }
  session.account.clear();
}

void PortAdmission::unrank(uint64_t number, Session& session) {
  if (session.standing >= 0) {
    auto& byWide = ranked_[session.standing];
    if (auto wide = byWide.find(session.wide); wide != byWide.end()) {
      if (auto mid = wide->second.mid.find(session.mid); mid != wide->second.mid.end()) {
        if (auto narrow = mid->second.narrow.find(session.network); narrow != mid->second.narrow.end() &&
                                                                      narrow->second.erase(number)) {
          if (narrow->second.empty()) mid->second.narrow.erase(narrow);
          --wide->second.count;
          if (--mid->second.count == 0) wide->second.mid.erase(mid);
        }
      }
      if (wide->second.count == 0) byWide.erase(wide);
    }
    session.standing = -1;
  }
}

void PortAdmission::countLocked(Flood kind, const std::string& address) {
  Tally& t = tallies_[kind];
  ++t.count;
  if (t.byAddress.size() < kTalliedAddresses || t.byAddress.count(address)) ++t.byAddress[address];
}

bool PortAdmission::spendReset(const std::string& address) {
  const auto now = Clock::now();
  platform::MutexLock lock(mu_);
  Peer& peer = peers_[address];
  peer.seen = now;
  // The budget of all, spent, closes only the connections of the addresses
  // that spent most of it (a client reconnecting keeps its address's share).
  const double at = secondsOf(now), own = peer.resetting.rate(at);
  const bool light = resetShares_.light(at, own, peer.resetting.add(at));
  const double perAddress = limits_.streamResetsPerSecondPerAddress;
  if (!peer.resets.spend(perAddress, now)) {
    peer.overResets = now;
    return false;
  }
  // An address whose connections were closed for their resets lately is no light spender.
  const bool quiet = !lately(peer.overResets, now), few = own < perAddress / 10;
  if (allResets_.spend(limits_.streamResetsPerSecondInAll, now) || light ||
      (quiet && few && spareResets_.spend(limits_.streamResetsPerSecondInAll, now)))
    return true;
  if (!few) peer.overResets = now;
  return false;
}

void PortAdmission::overResets(const std::string& address) {
  platform::MutexLock lock(mu_);
  if (auto p = peers_.find(address); p != peers_.end()) p->second.overResets = Clock::now();
}

std::vector<std::string> PortAdmission::floodLines(Clock::time_point now) {
  static const char* const kWhat[kFloodKinds] = {
      "closed %s connection(s) that reset streams faster than \"streamResetsPerSecond\", "
      "\"streamResetsPerSecondPerAddress\" or \"streamResetsPerSecondInAll\" allow",
      "refused %s new connection(s) over \"newConnectionsPerSecondPerAddress\" or \"newConnectionsPerSecond\"",
      "refused or closed %s connection(s) over \"maxConnections\" or \"maxConnectionsPerAddress\"",
      "refused %s new connection(s): all of its \"maxConnections\" are open, none of them a stranger's past "
      "\"signInGraceMs\", and as many more as it lets wait for their sign-ins wait",
      "ran out of file descriptors %s time(s) accepting connections",
      "closed %s connection(s) for a frame over the size the server announced, a header block over 256 KiB, "
      "or either not sent whole within \"frameTimeoutMs\"",
      "closed %s idle connection(s) (\"sessionIdleTimeoutMs\")",
      "ended %s call(s) whose request was not sent whole within \"requestTimeoutMs\"",
      "refused %s call(s) of accounts with more connections open than \"maxConnectionsPerAccount\"",
      "let in %s new connection(s) over \"newConnectionsPerSecond\" by the tickets of programs it served before",
      "closed %s connection(s) that carried no signed-in call within \"signInDeadlineMs\"",
      "closed %s newcomer(s) to a full port whose account stands to lose less than every account holding its "
      "connections (an anonymous one, or one of no organisation another account shares, gives way first, then a "
      "member first seen in the last hours)",
      "closed %s connection(s) of a full port in the place of newcomers standing to lose as much or more"};
  std::vector<std::string> lines;
  const int64_t seconds = std::max<int64_t>(1, std::chrono::duration_cast<std::chrono::seconds>(now - logged_).count());
  for (int kind = 0; kind < kFloodKinds; ++kind) {
    Tally& t = tallies_[kind];
    if (t.count == 0) continue;
    std::string line = kWhat[kind];
    line.replace(line.find("%s"), 2, std::to_string(t.count));
    line = "the gRPC port " + line + " in the last " + std::to_string(seconds) + " s";
    std::vector<std::pair<int64_t, std::string>> most;
    for (auto& [address, n] : t.byAddress)
      if (!address.empty()) most.emplace_back(n, address);
    std::sort(most.begin(), most.end(), std::greater<>());
    for (size_t i = 0; i < most.size() && i < 5; ++i)
      line += (i == 0 ? ", most from " : ", ") + most[i].second + " (" + std::to_string(most[i].first) + ")";
    if (kind == kFullPort || kind == kOutranked) line += heaviestAccounts();
    if (kind == kGaveWay && !gaveWay_.empty()) {
      line += "; among them";
      for (size_t i = 0; i < gaveWay_.size(); ++i) line += (i ? ", " : ": ") + gaveWay_[i];
      gaveWay_.clear();
    }
    lines.push_back(std::move(line));
    t = {};
  }
  logged_ = now;
  return lines;
}

std::string PortAdmission::heaviestAccounts() {
  std::vector<std::pair<int64_t, std::string>> most;
  for (const auto& [account, a] : accounts_) most.emplace_back(int64_t(a.sessions.size()), account);
  std::sort(most.begin(), most.end(), std::greater<>());
  std::string text;
  for (size_t i = 0; i < most.size() && i < 5; ++i)
    text += (i == 0 ? "; the accounts holding most: " : ", ") + most[i].second + " (" + std::to_string(most[i].first) + ")";
  return text;
}

void PortAdmission::count(Flood kind, const std::string& network, size_t times) {
  platform::MutexLock lock(mu_);
  for (size_t i = 0; i < times; ++i) countLocked(kind, network);
}

void PortAdmission::closedForResets() {
  platform::MutexLock lock(mu_);
  ++closedForResets_;
}

void PortAdmission::closedForFrames() {
  platform::MutexLock lock(mu_);
  ++closedForFrames_;
}

std::shared_ptr<Displaceable> PortAdmission::arrived(uint64_t number, bool served, const Make& make) {
  platform::MutexLock lock(mu_);
  const auto it = sessions_.find(number);
  if (it == sessions_.end()) return nullptr;
  auto connection = make(it->second.answerBytes, it->second.idleSince);
  it->second.connection = connection;
  it->second.served = served;
  return connection;
}

void PortAdmission::dropped(uint64_t number, const std::string& network, bool gone) {
  platform::MutexLock lock(mu_);
  // Let in from the reserve and gone before it said a word: a stranger's,
  // as one that closed having carried no account's call (a program sends
  // its first message at once).
  if (const auto it = sessions_.find(number); gone && it != sessions_.end() && it->second.fromReserve)
    if (auto p = peers_.find(network); p != peers_.end()) p->second.unsignedAt = Clock::now();
  forget(number);
}

void PortAdmission::handedToGrpc(uint64_t number, int fd) {
  platform::MutexLock lock(mu_);
  if (auto it = sessions_.find(number); it != sessions_.end()) {
    it->second.grpcFd = fd;
    sessionByFd_[fd] = number;
  }
}

bool PortAdmission::closed(uint64_t number) {
  platform::MutexLock lock(mu_);
  forget(number);
  return !stopping_;
}

void PortAdmission::outOfDescriptors(Displaced& displaced) {
  platform::MutexLock lock(mu_);
  countLocked(kNoDescriptors, "");
  if (!displaceStranger(displaced))
    if (const auto lowest = lowestRanked(kRanks - 1)) displaceSession(*lowest, displaced);
}

Session* PortAdmission::sessionOfFd(int fd) {
  auto it = sessionByFd_.find(fd);
  if (it == sessionByFd_.end()) return nullptr;
  auto session = sessions_.find(it->second);
  return session == sessions_.end() ? nullptr : &session->second;
}

PortAdmission::SignedIn PortAdmission::signedIn(int fd, const std::string& account, bool anonymous,
                                                Displaced& displaced) {
  {
    platform::MutexLock lock(mu_);
    const Session* s = sessionOfFd(fd);
    if (!s || s->account == account) return {};
  }
  // Asked outside the lock: it may wait for the database.
  const TlsFront::HolderStanding held =
      anonymous || !standing_ ? TlsFront::HolderStanding{true, true, true, true} : standing_(account);
  const int standing = rankOf(anonymous, held);
  platform::MutexLock lock(mu_);
  Session* found = sessionOfFd(fd);
  if (!found || found->account == account) return {};
  Session& s = *found;
  const uint64_t number = sessionByFd_.at(fd);
  admission::Account& a = accounts_[account];
  if (itsAccountIsFull(a, limits_)) {
    if (a.sessions.empty()) accounts_.erase(account);
    countLocked(kAccountConnections, s.network);
    s.outranked = s.trial;  // on trial, the first to give way
    return {"the account has " + std::to_string(limits_.maxConnectionsPerAccount) +
                " connections open to this server, the most it takes (the setting \"maxConnectionsPerAccount\")",
            {}};
  }
  if (s.trial) {
    // In the place of a stranger's past its grace, else of the connection
    // that stands to lose least, up to this account's own standing.
    if (roomTaken() >= maxConnections_ && !displaceStranger(displaced, &s.holder)) {
      if (const auto lowest = lowestRanked(standing)) {
        const Session& gone = sessions_.at(*lowest);
        countLocked(kGaveWay, gone.network);
        if (gaveWay_.size() < 5)
          gaveWay_.push_back(gone.account + " from " + gone.address + " (" + whyItGaveWay(gone.standing, standing) +
                             ") to " + account + " from " + s.address);
        displaceSession(*lowest, displaced);
      } else {
        // Left on trial, the first to give way to a newer one (a sign-in's
        // answer still reaches its program, whose calls are refused).
        if (a.sessions.empty()) accounts_.erase(account);
        countLocked(kOutranked, s.network);
        s.outranked = true;
        return {"the server's connections are all taken by accounts that stand to lose more on it; try again later",
                {}};
      }
    }
    endTrial(number, s);
  }
  leaveAccount(number, s);
  s.account = account;
  s.carried = true;
  accounts_[account].sessions.insert(number);
  s.held = held;
  rank(number, s, standing);
  unlistStranger(number, s);
  if (auto p = peers_.find(s.network); p != peers_.end()) {
    p->second.notSignedIn.erase(number);
    p->second.carriedAt = Clock::now();
    if (p->second.carriedAccounts.size() < kMostCarriedAccounts || p->second.carriedAccounts.count(account))
      p->second.carriedAccounts[account] = *p->second.carriedAt;
  }
  unproven_.erase(number);
  return {{}, s.connection};
}

void PortAdmission::writesRead(const std::vector<std::string>& accounts) {
  platform::MutexLock lock(mu_);
  for (const auto& account : accounts) {
    auto a = accounts_.find(account);
    if (a == accounts_.end()) continue;
    for (const uint64_t number : a->second.sessions) {
      auto it = sessions_.find(number);
      if (it == sessions_.end() || it->second.standing <= 0) continue;
      Session& s = it->second;
      s.held.writesRead = true;
      if (const int standing = rankOf(false, s.held); standing != s.standing) {
        unrank(number, s);
        rank(number, s, standing);
      }
    }
  }
}

void PortAdmission::signingIn(int fd, bool begun) {
  platform::MutexLock lock(mu_);
  auto it = sessionByFd_.find(fd);
  if (it == sessionByFd_.end()) return;
  auto session = sessions_.find(it->second);
  if (session == sessions_.end()) return;
  Session& s = session->second;
  s.signingIn = std::max(0, s.signingIn + (begun ? 1 : -1));
  // A sign-in that ended without an account leaves the connection as old as it is.
  if (s.signingIn > 0) unproven_.erase(session->first);
  else if (s.account.empty()) unproven_.insert(session->first);
}

std::string PortAdmission::addressOf(int fd) const {
  platform::MutexLock lock(mu_);
  auto it = sessionByFd_.find(fd);
  if (it == sessionByFd_.end()) return {};
  auto session = sessions_.find(it->second);
  return session == sessions_.end() ? std::string() : session->second.address;
}

int64_t PortAdmission::answerBytesSent(int fd) const {
  platform::MutexLock lock(mu_);
  auto it = sessionByFd_.find(fd);
  if (it == sessionByFd_.end()) return -1;
  auto session = sessions_.find(it->second);
  return session == sessions_.end() ? -1 : int64_t(*session->second.answerBytes);
}

size_t PortAdmission::openConnections() const {
  platform::MutexLock lock(mu_);
  return sessions_.size();
}

int64_t PortAdmission::refusedConnections() const {
  platform::MutexLock lock(mu_);
  return refused_;
}

int64_t PortAdmission::closedForFramesCount() const {
  platform::MutexLock lock(mu_);
  return closedForFrames_;
}

int64_t PortAdmission::closedForResetsCount() const {
  platform::MutexLock lock(mu_);
  return closedForResets_;
}

std::vector<std::string> PortAdmission::tick() {
  const auto now = Clock::now();
  platform::MutexLock lock(mu_);
  std::vector<std::string> lines;
  if (now - logged_ >= std::chrono::milliseconds(limits_.logIntervalMs)) lines = floodLines(now);
  // A network without connections whose budgets are whole again (empty
  // ones refill in two seconds) is forgotten.
  for (auto it = peers_.begin(); it != peers_.end();)
    it = it->second.sessions.empty() && it->second.waiting == 0 && now - it->second.seen > std::chrono::seconds(3) &&
                 !lately(it->second.overResets, now) && !lately(it->second.refusedAt, now) &&
                 !aStrangersNetwork(it->second, now) &&
                 !(it->second.carriedAt && now - *it->second.carriedAt <= kCarriedMarked)
             ? peers_.erase(it)
             : std::next(it);
  for (auto& [name, peer] : peers_)
    std::erase_if(peer.carriedAccounts, [&](const auto& carried) { return now - carried.second > kCarriedMarked; });
  for (auto it = ticketsSpent_.begin(); it != ticketsSpent_.end();)
    it = now - it->second.at > std::chrono::seconds(3) ? ticketsSpent_.erase(it) : std::next(it);
  return lines;
}

std::optional<std::vector<std::string>> PortAdmission::stop() {
  platform::MutexLock lock(mu_);
  if (stopping_) return std::nullopt;
  stopping_ = true;
  return floodLines(Clock::now());
}

}  // namespace tavrine::server
