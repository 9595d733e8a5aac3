// The team road's quit: the real program, in a process of its own from its
// start to its exit, on the team server; its user starts one of the slow
// operations and quits (File > Quit) as soon as it is under way. Every quit
// ends as a quit program ends: exit status 0, and no abort on the way out
// from work still arriving at what the exit takes down.

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Tavrine/e2e/TeamRoadTestSupport.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/modules/organizations/screens/PendingInvitationViewController.h"

namespace tavrine {
namespace {

namespace fs = std::filesystem;
using e2e::eventually;

struct QuitRun {
  int exitCode = -1;
  bool ended = false;  // within its time, not killed by a signal
  std::string output;
};

QuitRun quitDuring(const std::string& operation, const QString& email, const QString& password, const QString& project,
                   const fs::path& files, const fs::path& dataFolder) {
  QProcess driver;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("TAVRINE_QUIT_DURING", QString::fromStdString(operation));
  env.insert("TAVRINE_QUIT_EMAIL", email);
  env.insert("TAVRINE_QUIT_PASSWORD", password);
  env.insert("TAVRINE_QUIT_PROJECT", project);
  env.insert("TAVRINE_QUIT_FILES", QString::fromStdString(files.string()));
  env.insert("TAVRINE_DATA_DIR", QString::fromStdString(dataFolder.string()));
  // No session bus: the keychain keeps this run's sign-in in memory, so no
  // run starts signed in as the one before it.
  env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString("unix:path=" + (dataFolder / "no-bus").string()));
  driver.setProcessEnvironment(env);
  driver.setProcessChannelMode(QProcess::MergedChannels);
  driver.start(QStringLiteral(TAVRINE_QUIT_DRIVER), {});
  QuitRun run;
  if (!driver.waitForStarted(30000)) return run;
  const bool finished = driver.waitForFinished(120000);
  if (!finished) {
    driver.kill();
    driver.waitForFinished(10000);
  }
  run.output = driver.readAll().toStdString();
  run.ended = finished && driver.exitStatus() == QProcess::NormalExit;
  run.exitCode = driver.exitCode();
  return run;
}

TEST_F(TeamRoad, QuittingWhileAnOperationRunsEndsTheProgramCleanly) {
  ASSERT_NO_FATAL_FAILURE(ownerWithAProject());
  ASSERT_NO_FATAL_FAILURE(e2e::inviteByEmail(owner->hands(), "Jean Bartik", kColleagueEmail, TavrineRole::developer, {},
                                             "quit-invited"));
  ROAD_STEP(eventually([&] {
    return !server->messages(platform::identity::OutboxMessage::Kind::invitation).empty();
  }, 30));
  // The colleague's account, with the invitation still to answer.
  ASSERT_NO_FATAL_FAILURE(colleague->signUp(*server, "Jean", "Bartik", kColleagueEmail, kColleaguePassword));
  ROAD_STEP(colleague->centerIs<PendingInvitationViewController>(30));
  quit(owner);
  quit(colleague);

  // The import's file: English texts, enough of them to be still reading at the quit.
  const fs::path files = dir / "quit-files";
  fs::create_directories(files);
  {
    std::ofstream out(files / "engine.po");
    out << "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\"Language: en\\n\"\n\n";
    for (int i = 0; i < 20000; ++i) out << "msgid \"card " << i << "\"\nmsgstr \"Card " << i << "\"\n\n";
  }
  struct Row {
    std::string operation;
    QString email, password;
  };
  // The invitation first: it is answered once.
  const std::vector<Row> rows = {
      {"accept-invitation", kColleagueEmail, kColleaguePassword},
      {"sign-in", kOwnerEmail, kOwnerPassword},
      {"first-sync", kOwnerEmail, kOwnerPassword},
      {"import", kOwnerEmail, kOwnerPassword},
      {"sign-out", kOwnerEmail, kOwnerPassword},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.operation);
    const auto run = quitDuring(row.operation, row.email, row.password, kProject, files, dir / ("quit-" + row.operation));
    EXPECT_NE(run.output.find("quit driver: quitting during " + row.operation), std::string::npos)
        << "the operation was not reached:\n" << run.output;
    EXPECT_TRUE(run.ended) << "the program did not end by itself:\n" << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char* complaint : {"pure virtual", "terminate called", "AddressSanitizer", "runtime error:"})
      EXPECT_EQ(run.output.find(complaint), std::string::npos) << complaint << ":\n" << run.output;
  }
}

}  // namespace
}  // namespace tavrine
