/*
 * Writes log lines to file descriptor 2 by three paths. Ordinary events go through logLine, which
 * builds a string and sends it with a single write. A fatal signal or an uncaught exception ends
 * in writeCrash, which formats the same kind of line in a fixed buffer; logCrashes must have run
 * first to install the two handlers that lead there. CountedLog folds repeated events into one
 * logLine a period, its counters kept under one mutex.
 */
#include "server/Log.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

namespace tavrine::server {

void logLine(std::string_view line) {
  // One write per line, so that threads' lines never interleave.
  std::string out;
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ ", &tm);
  out += stamp;
  out += "tavrine-server: ";
  for (char ch : line) out += (ch == '\n' || ch == '\r') ? ' ' : ch;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out += '\n';
  [[maybe_unused]] auto written = ::write(2, out.data(), out.size());
}

std::string shortened(std::string_view text, size_t most) {
  if (text.size() <= most) return std::string(text);
  // text[cut] is the first byte left out. While it is a continuation byte the cut would split a
  // character, so it moves back: a limit of 1 on a text that starts with the two bytes C3 A9 gives
  // cut 0.
  size_t cut = most;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // a whole UTF-8 character
  return std::string(text.substr(0, cut)) + "... (" + std::to_string(text.size()) + " bytes)";
}

namespace {

// Only what a signal handler may call: the line is built in place.
void writeCrash(const char* what) {
  char line[160];
  size_t n = 0;
  // Stops one byte short of the buffer, so that n is at most 159 and the newline added at the end
  // has room; a longer text is cut.
  auto put = [&](const char* text) {
    while (*text && n + 1 < sizeof line) line[n++] = *text++;
  };
  // The time as logLine writes it, from the seconds since 1970 (civil calendar).
  long long secs = static_cast<long long>(::time(nullptr));
  long long days = secs / 86400, rest = secs % 86400;
  // Days are counted from 1 March of year 0, so that the leap day falls at a year's end, in eras
  // of 400 years. For days 0, z is 719468, era 4, doe 135080, yoe 369 and doy 306; then mp 10
  // (March is 0) makes month 1, day 1, and year 369 + 1600 + 1 = 1970.
  long long z = days + 719468, era = z / 146097, doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365, doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153, day = doy - (153 * mp + 2) / 5 + 1, month = mp < 10 ? mp + 3 : mp - 9;
  long long year = yoe + era * 400 + (month <= 2);
  auto digits = [&](long long v, int width) {
    char d[8];
    for (int i = width - 1; i >= 0; --i, v /= 10) d[i] = char('0' + v % 10);
    d[width] = 0;
    put(d);
  };
  digits(year, 4), put("-"), digits(month, 2), put("-"), digits(day, 2), put("T");
  digits(rest / 3600, 2), put(":"), digits(rest / 60 % 60, 2), put(":"), digits(rest % 60, 2), put("Z ");
  put("tavrine-server: crashed: ");
  put(what);
  line[n++] = '\n';
  [[maybe_unused]] auto written = ::write(2, line, n);
}

void onFatalSignal(int sig) {
  const char* name = sig == SIGSEGV ? "SIGSEGV (an invalid memory access or a stack overflow)"
                     : sig == SIGBUS ? "SIGBUS (an invalid memory access)"
                     : sig == SIGFPE ? "SIGFPE (an arithmetic fault)"
                     : sig == SIGILL ? "SIGILL (an illegal instruction)"
                                     : "SIGABRT (aborted)";
  writeCrash(name);
  // SA_RESETHAND made the default action the signal's again: it ends the process as it would have.
  ::raise(sig);
}

void onTerminate() {
  std::string what = "an exception nothing caught";
  // Null when terminate was called with no exception in flight. Throwing it again is how its type
  // is learned; one not derived from std::exception leaves the plain text.
  if (auto e = std::current_exception()) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      what += ": " + std::string(x.what());
    } catch (...) {
    }
  }
  for (char& ch : what)
    if (ch == '\n' || ch == '\r') ch = ' ';
  writeCrash(what.substr(0, 120).c_str());
  // abort raises SIGABRT: with onFatalSignal still in place the same crash would be written a
  // second time.
  std::signal(SIGABRT, SIG_DFL);
  std::abort();
}

}  // namespace

void logCrashes() {
  // The main thread's handler runs on a stack of its own, so that a stack
  // overflow there is told too.
  static char altStack[64 << 10];
  stack_t ss{};
  ss.ss_sp = altStack;
  ss.ss_size = sizeof altStack;
  ::sigaltstack(&ss, nullptr);
  struct sigaction sa{};
  sa.sa_handler = onFatalSignal;
  sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::sigaction(sig, &sa, nullptr);
  std::set_terminate(onTerminate);
}

}  // namespace tavrine::server

namespace tavrine::server {

namespace {
// Addresses told apart within a period; beyond, their events count as "others".
constexpr size_t kAddressesKept = 1000;
constexpr size_t kAddressesNamed = 3;
}  // namespace

CountedLog::CountedLog(std::string what, std::string unit, std::chrono::milliseconds period, std::string whom)
    : what_(std::move(what)), unit_(std::move(unit)), whom_(std::move(whom)), period_(period) {}

bool CountedLog::count(const std::string& address) {
  platform::MutexLock lock(mu_);
  ++total_;
  ++pending_;
  if (byAddress_.count(address) || byAddress_.size() < kAddressesKept) {
    ++byAddress_[address];
  } else {
    ++others_;
  }
  const auto now = std::chrono::steady_clock::now();
  // With a period of 60 s and a line written at 0 s, five events up to 59 s only add to pending_;
  // one at 61 s writes a line with count 6, itself included, unless flush came first.
  if (now - logged_ < period_) return false;
  write(now);
  return true;
}

void CountedLog::flush(bool early) {
  platform::MutexLock lock(mu_);
  const auto now = std::chrono::steady_clock::now();
  if (pending_ > 0 && (early || now - logged_ >= period_)) write(now);
}

int64_t CountedLog::total() const {
  platform::MutexLock lock(mu_);
  return total_;
}

void CountedLog::write(std::chrono::steady_clock::time_point now) {
  // The first of a quiet spell says when it began: nothing was pending.
  const bool spell = logged_ != std::chrono::steady_clock::time_point{} && now - logged_ < 2 * period_;
  std::vector<std::pair<int64_t, std::string>> most;
  for (const auto& [address, n] : byAddress_) most.emplace_back(n, address);
  const size_t named = std::min(most.size(), kAddressesNamed);
  std::partial_sort(most.begin(), most.begin() + std::ptrdiff_t(named), most.end(),
                    [](const auto& a, const auto& b) { return a.first > b.first || (a.first == b.first && a.second < b.second); });
  std::string line = what_ + " " + std::to_string(pending_) + " " + unit_;
  if (spell) line += " in the last " + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now - logged_).count()) + " s";
  if (!whom_.empty()) {
    line += most.size() == 1 ? ", from " : ", most from ";
    for (size_t i = 0; i < named; ++i) {
      if (i) line += ", ";
      line += most[i].second + " (" + std::to_string(most[i].first) + ")";
    }
    // Counts of 9, 5, 5, 2 and 1 name the first three and leave a rest of 3.
    int64_t rest = others_;
    for (size_t i = named; i < most.size(); ++i) rest += most[i].first;
    if (rest > 0) line += " and " + std::to_string(rest) + " from other " + whom_;
  }
  logLine(line);
  // Counting starts afresh, while total_ goes on. Emptying the map together with pending_ means
  // that the first event after a line finds room in it, so write has at least one address to name.
  byAddress_.clear();
  pending_ = others_ = 0;
  logged_ = now;
}

}  // namespace tavrine::server
