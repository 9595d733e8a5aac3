/*
 * Checks the exact wording of the notices and of the welcome text through tables of counts, with
 * singular and plural forms and the cases where nothing is said. The functions tested here get
 * plain numbers, so no store is needed.
 */
#include "Tavrine/modules/heldchanges/AccountSwitchNotices.h"

#include <gtest/gtest.h>

namespace tavrine {
namespace {

using platform::docdb::Database;

TEST(HeldWritesNotice, SaysWhatBecameOfTheWritesOfEachSwitch) {
  struct Case {
    // The counts stand in the order keptForPrevious, keptForOthers, resumed. The rows {1, 1, 0}
    // and {3, 3, 0} fill the first two together and so also check that the account that signed out
    // comes first.
    Database::AccountSwitch turn;
    bool signedIn;
    std::string title;  // "": nothing said
    std::string body;
  } cases[] = {
      {{0, 0, 0}, true, "", ""},
      {{1, 1, 0}, false, "Changes kept for the account that signed out",
       "1 change was made here by the account that signed out and not sent yet. It stays on this computer and goes "
       "out when that account signs in here again."},
      {{3, 3, 0}, true, "Changes kept for the account that signed out",
       "3 changes were made here by the account that signed out and not sent yet. They stay on this computer and go "
       "out when that account signs in here again; nothing of it is sent as yours."},
      {{0, 2, 0}, true, "Changes of another account are kept",
       "2 changes made here by another account wait until that account signs in here again; nothing of it is sent "
       "as yours."},
      {{0, 2, 0}, false, "", ""},
      {{0, 0, 1}, true, "Your changes are being sent", "1 change you made here before is being sent now."},
  };
  for (const auto& c : cases) {
    // No notice and an empty text compare as equal here, which lets the silent rows use "" for
    // both strings.
    auto notice = heldWritesNotice(c.turn, c.signedIn);
    EXPECT_EQ(notice ? notice->title : "", c.title);
    EXPECT_EQ(notice ? notice->body : "", c.body);
  }
  // Once the batches sent on are through: those that met newer ones wait for an answer.
  struct Outcome {
    // The row with 2 resumed and 5 asked checks the cap: it must read as all 2 being asked about.
    // The rows {4, 1} and {3, 2} cover both endings for the changes that were sent.
    size_t resumed, asked;
    std::string body;  // "": nothing more said
  } outcomes[] = {
      {4, 0, ""},
      {4, 4, "4 changes you made here before meet newer ones and wait for your answer."},
      {1, 1, "1 change you made here before meets a newer one and waits for your answer."},
      {4, 1, "Of 4 changes you made here before, 1 meets a newer one and waits for your answer; the other 3 were sent."},
      {3, 2, "Of 3 changes you made here before, 2 meet newer ones and wait for your answer; the other was sent."},
      {2, 5, "2 changes you made here before meet newer ones and wait for your answer."},
  };
  for (const auto& o : outcomes) {
    auto notice = resumedWritesNotice(o.resumed, o.asked);
    // Only the body is compared; the counts are printed on failure because the loop would
    // otherwise not show which row broke.
    EXPECT_EQ(notice ? notice->body : "", o.body) << o.resumed << " resumed, " << o.asked << " asked";
  }
  // What the welcome says of the changes kept for an account not signed in.
  EXPECT_EQ(keptForOthersText({}), "");
  // The first number is `asked`, the second `unsent`. Each is tested alone, so each expected text
  // is a single sentence without the joining space.
  EXPECT_EQ(keptForOthersText({200, 0}),
            "200 changes made on this computer meet newer ones and wait for an answer: sign in with the account that "
            "made them to answer.");
  // A count of 1 must select the singular form of the localized text.
  EXPECT_EQ(keptForOthersText({0, 1}),
            "1 change made on this computer has not been sent yet: it goes out when the account that made it signs in "
            "here again.");
}

}  // namespace
}  // namespace tavrine
