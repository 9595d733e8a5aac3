// The team road's quit: the real program, in a process of its own from its
// start to its exit, on the team server; its user starts one of the slow
// operations and quits (File > Quit) as soon as it is under way. Every quit
// ends as a quit program ends: soon, with exit status 0, and no abort on the
// way out from work still arriving at what the exit takes down. The
// providers a machine translation and a quote wait on never answer, so those
// quits come while a call is out.

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/ExportWiring.h"
#include "Tavrine/di/GitWiring.h"
#include "Tavrine/e2e/DeliveryTestSupport.h"
#include "Tavrine/e2e/TeamRoadDeliverySteps.h"
#include "Tavrine/e2e/TeamRoadTestSupport.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/modules/organizations/screens/PendingInvitationViewController.h"

namespace tavrine {
namespace {

namespace fs = std::filesystem;
using e2e::eventually;

constexpr int kBulkKeys = 5000;

struct QuitRun {
  int exitCode = -1;
  bool ended = false;  // within its time, not killed by a signal
  std::string output;
  std::chrono::milliseconds quitToExit{-1};  // from the driver's quit to the process's end
};

// With `callOut`, the driver quits once it holds: the test tells it through a file.
QuitRun quitDuring(const std::string& operation, const QString& email, const QString& password, const QString& project,
                   const fs::path& files, const fs::path& dataFolder, const std::function<bool()>& callOut) {
  QProcess driver;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("TAVRINE_QUIT_DURING", QString::fromStdString(operation));
  env.insert("TAVRINE_QUIT_EMAIL", email);
  env.insert("TAVRINE_QUIT_PASSWORD", password);
  env.insert("TAVRINE_QUIT_PROJECT", project);
  env.insert("TAVRINE_QUIT_FILES", QString::fromStdString(files.string()));
  env.insert("TAVRINE_DATA_DIR", QString::fromStdString(dataFolder.string()));
  const fs::path goAhead = dataFolder.string() + "-quit-now";
  if (callOut) env.insert("TAVRINE_QUIT_WHEN_FILE", QString::fromStdString(goAhead.string()));
  // No session bus: the keychain keeps this run's sign-in in memory, so no
  // run starts signed in as the one before it.
  env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString("unix:path=" + (dataFolder / "no-bus").string()));
  driver.setProcessEnvironment(env);
  driver.setProcessChannelMode(QProcess::MergedChannels);
  driver.start(QStringLiteral(TAVRINE_QUIT_DRIVER), {});
  QuitRun run;
  if (!driver.waitForStarted(30000)) return run;
  QElapsedTimer running, sinceQuit;
  running.start();
  bool finished = false;
  while (!(finished = driver.waitForFinished(100)) && running.elapsed() < 180000) {
    run.output += driver.readAll().toStdString();
    if (callOut && !fs::exists(goAhead) && callOut()) std::ofstream(goAhead) << "now\n";
    if (!sinceQuit.isValid() && run.output.find("quit driver: quitting during") != std::string::npos) sinceQuit.start();
  }
  if (!finished) {
    driver.kill();
    driver.waitForFinished(10000);
  }
  run.output += driver.readAll().toStdString();
  // A quit seen only with the end came within the last look.
  if (sinceQuit.isValid())
    run.quitToExit = std::chrono::milliseconds(sinceQuit.elapsed());
  else if (finished && run.output.find("quit driver: quitting during") != std::string::npos)
    run.quitToExit = std::chrono::milliseconds(0);
  run.ended = finished && driver.exitStatus() == QProcess::NormalExit;
  run.exitCode = driver.exitCode();
  return run;
}

// A suite of its own, so that ctest runs it beside the other team roads.
class TeamRoadQuit : public TeamRoad {};

TEST_F(TeamRoadQuit, QuittingWhileAnOperationRunsEndsTheProgramCleanly) {
  e2e::DeliveryServices delivery;
  delivery.translations.quoteDelayMs = 10 * 60 * 1000;
  platform::http::test::FakeServer translator;
  for (const char* path : {"/language/translate/v2", "/v2/translate", "/v1/chat/completions"})
    translator.on("POST", path, {.delay = std::chrono::minutes(10)});
  auto settings = nlohmann::json::parse(delivery.backendSettingsJson());
  settings["google"] = {{"apiKey", "road-google-key"}, {"url", translator.url()}};
  settings["deepl"] = {{"authKey", "road-deepl-key"}, {"url", translator.url()}};
  ASSERT_NO_FATAL_FAILURE(ownerWithAProject(settings.dump()));
  // Keys enough for an export that takes its time.
  const fs::path bulk = dir / "quit-bulk" / "catalog.po";
  fs::create_directories(bulk.parent_path());
  {
    std::ofstream out(bulk);
    out << "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\"Language: en\\n\"\n\n";
    for (int i = 0; i < kBulkKeys; ++i) out << "msgid \"entry " << i << "\"\nmsgstr \"Entry " << i << "\"\n\n";
  }
  ROAD_STEP(owner->importFiles({bulk}, "quit-bulk-import") == kBulkKeys);
  // The export templates and the Git integration the export and the delivery run.
  owner->factory->exports().registerExportScenes();
  owner->factory->git().registerProgressScene();
  ASSERT_NO_FATAL_FAILURE(delivery_road::setUpGitDelivery(*owner, delivery, server->backendUrl(), dir / "owner-files"));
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
    // For a quit while a call is out: the provider's count of calls; the
    // driver quits once it has grown.
    std::function<std::size_t()> providerCalls = nullptr;
  };
  const auto mtCalls = [&] { return translator.requestCount(); };
  const auto quotes = [&] { return static_cast<std::size_t>(delivery.translations.quotes()); };
  // The invitation first: it is answered once.
  const std::vector<Row> rows = {
      {"accept-invitation", kColleagueEmail, kColleaguePassword},
      {"sign-in", kOwnerEmail, kOwnerPassword},
      {"first-sync", kOwnerEmail, kOwnerPassword},
      {"import", kOwnerEmail, kOwnerPassword},
      {"sign-out", kOwnerEmail, kOwnerPassword},
      {"export", kOwnerEmail, kOwnerPassword},
      {"batch-translate", kOwnerEmail, kOwnerPassword, mtCalls},
      {"git-delivery", kOwnerEmail, kOwnerPassword},
      {"order-quote", kOwnerEmail, kOwnerPassword, quotes},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.operation);
    const std::size_t callsBefore = row.providerCalls ? row.providerCalls() : 0;
    std::function<bool()> callOut;
    if (row.providerCalls) callOut = [&] { return row.providerCalls() > callsBefore; };
    const auto run =
        quitDuring(row.operation, row.email, row.password, kProject, files, dir / ("quit-" + row.operation), callOut);
    EXPECT_NE(run.output.find("quit driver: quitting during " + row.operation), std::string::npos)
        << "the operation was not reached:\n" << run.output;
    EXPECT_TRUE(run.ended) << "the program did not end by itself:\n" << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // No wait on the network: the calls out are cancelled.
    EXPECT_LT(run.quitToExit, std::chrono::seconds(15)) << run.output;
    for (const char* complaint : {"pure virtual", "terminate called", "AddressSanitizer", "runtime error:"})
      EXPECT_EQ(run.output.find(complaint), std::string::npos) << complaint << ":\n" << run.output;
  }
}

}  // namespace
}  // namespace tavrine
