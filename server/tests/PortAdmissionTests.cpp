// The port's rules asked directly, with addresses of any network: what the
// loopback of a test machine cannot show.
#include <gtest/gtest.h>

#include <string>

#include "server/Networks.h"
#include "server/PortAdmission.h"

namespace tavrine::server::test {
namespace {

// Fresh addresses of one IPv4 /8, each trying once and faster than the
// reserve refills (a rotator on a quiet machine), take the budget in all
// and their /8's share of the reserve; a newcomer of another /8 still comes
// in for itself, not only on probation for a ticket it has not.
TEST(PortAdmissionTest, ARotatorOfOneSlashEightLeavesTheReserveToANewcomerOfAnother) {
  TlsFrontLimits limits;
  limits.newConnectionsPerSecond = 20;  // 40 at once, and 40 in the reserve
  PortAdmission admission(limits, {});
  admission.setRoom(1'000, 100);
  Displaced displaced;
  int admitted = 0;
  for (int n = 0; n < 60; ++n) {
    const std::string address = "10." + std::to_string(n) + ".0.1";
    if (const auto a = admission.admit(address, networkOf(address), displaced); a && !a->probation) ++admitted;
  }
  EXPECT_LT(admitted, 60) << "the rotator came in for its tickets only, once past the budget";
  for (const char* newcomer : {"64.0.0.7", "2400::7"}) {
    const auto a = admission.admit(newcomer, networkOf(newcomer), displaced);
    ASSERT_TRUE(a) << newcomer;
    EXPECT_FALSE(a->probation) << newcomer << " came in only to show a ticket";
  }
}

}  // namespace
}  // namespace tavrine::server::test
