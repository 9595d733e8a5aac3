#pragma once
// The team road's stage: a team server of the test's own (tavrine-server in a
// process of its own, with the team's backend, on a database of the test
// run's PostgreSQL) and the programs of the team's members against it, each
// with its own data folder and main window, found, clicked and pictured
// through its own windows only.

#include <sys/types.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Tavrine/app/MainWindow.h"
#include "Tavrine/e2e/MainRoadTestSupport.h"
#include "platform/docdb/DocumentSnapshot.h"
#include "platform/docdb/Value.h"
#include "platform/identity/MessageOutbox.h"

#include <gtest/gtest.h>

namespace platform::docdb {
class Database;
}
namespace platform::prefs {
class Keychain;
}
namespace platform::ui {
class ViewController;
}

namespace tavrine {
class DIFactory;
class HomeViewController;
}  // namespace tavrine

namespace tavrine::e2e {

class RoadServer {
 public:
  // A new database of the run's cluster, a data folder under `folder` and two
  // free ports; not started yet. `backendSettings` is the backend's
  // backend.json (the fake services' addresses and keys).
  explicit RoadServer(const std::filesystem::path& folder, std::string backendSettings = "{}");
  ~RoadServer();  // stopped
  // Starts it and waits until both ports take connections; false when it did
  // not come up (log() says why). Started again after stop(), it serves the
  // same database, files and ports.
  bool start();
  // SIGTERM, waited for (killed when it does not end).
  void stop();
  bool running() const { return pid_ > 0; }

  int port() const { return port_; }
  int backendPort() const { return backendPort_; }
  std::string address() const;     // "localhost:<port>", as a program's settings name it
  std::string backendUrl() const;  // "https://localhost:<backendPort>"
  std::filesystem::path caFile() const;
  const std::filesystem::path& dataFolder() const { return dataFolder_; }
  // Its PostgreSQL database's connection string (it outlives a stop()).
  const std::string& database() const { return database_; }
  // The newest message the identity service left for `recipient` (a
  // verification code, a password reset): what the mail would carry.
  std::optional<platform::identity::OutboxMessage> latestMessage(platform::identity::OutboxMessage::Kind kind,
                                                                 const std::string& recipient) const;
  // Every message of that kind the server keeps to send (invitations, task notices), oldest first.
  std::vector<platform::identity::OutboxMessage> messages(platform::identity::OutboxMessage::Kind kind) const;
  // What the server wrote on its standard error.
  std::string log() const;

 private:
  std::filesystem::path folder_, dataFolder_, settingsFile_, logFile_;
  std::string database_;
  int port_ = 0, backendPort_ = 0;
  pid_t pid_ = -1;
};

// A loopback relay in front of the team server, so that one program alone
// can be taken offline, as when its own network goes: a program pointed at
// address() reaches the server through it until cut(), which drops its
// connections (returning once they are dropped: nothing sent after it gets
// through) and turns new ones away until restore().
class RoadRelay {
 public:
  explicit RoadRelay(int serverPort);
  ~RoadRelay();
  RoadRelay(const RoadRelay&) = delete;
  RoadRelay& operator=(const RoadRelay&) = delete;
  std::string address() const { return "localhost:" + std::to_string(port_); }
  void cut();
  void restore();

 private:
  void run();
  const int serverPort_;
  int listener_ = -1, port_ = 0;
  std::atomic<bool> cut_{false}, stop_{false};
  std::atomic<bool> dropped_{false};  // the relay's thread has dropped every connection since cut()
  std::thread thread_;
};

// The documents of a collection as the server has them, through a member's client.
std::vector<platform::docdb::DocumentSnapshot> serverDocuments(platform::docdb::Database& db, const std::string& collection);
// The key's value `valueId` ("de|~|other") set to `phrase`, the rest of the key as it is.
platform::docdb::Map withValue(platform::docdb::Map key, const std::string& valueId, const std::string& phrase);
// The same, written by the user `by` now, as a member's key editor saves it.
platform::docdb::Map withValueBy(platform::docdb::Map key, const std::string& valueId, const std::string& phrase,
                                 const std::string& by);
// The document at `path` as the server has it, through a member's client (empty when it is not there).
platform::docdb::Map keyOnServer(platform::docdb::Database& db, const std::string& path);
// The phrase of the key's value `valueId`, empty when the key has no such value.
std::string phraseOf(const platform::docdb::Map& key, const std::string& valueId);

// The window of changes asked about (that met newer ones), shown in this process.
QWidget* heldChangesWindow();
// Its rows as its user reads them: "key, language\nYours: ...\nTheirs: ..., by whom, when", a blank line between.
QString heldChangesAsked(QWidget* window);
// Row `row` clicked in the middle, then the button named `button` ("keepMineButton").
void answerHeldChange(QWidget* window, int row, const char* button);

// Points this process's programs at `server` (its address, CA and backend),
// as a member's settings do.
void pointProgramsAt(const RoadServer& server);

// One member's program: the factory and main window of the real program over
// its own data folder (the server's cache, settings, outbox), the team server
// named by pointProgramsAt(). The keychain is the desktop's: it outlives the
// program, so a program started again over the same folder and keychain
// finds its session.
class RoadProgram {
 public:
  RoadProgram(std::string name, std::filesystem::path folder, std::shared_ptr<platform::prefs::Keychain> keychain,
              StepPictures& pictures);
  // The program already running in this process (its window and factory),
  // driven and pictured as one the road made; it stays open afterwards.
  RoadProgram(std::string name, MainWindow* window, std::shared_ptr<DIFactory> factory, StepPictures& pictures);
  ~RoadProgram();  // quits: the window closes (one the road made)
  RoadProgram(const RoadProgram&) = delete;
  RoadProgram& operator=(const RoadProgram&) = delete;

  const std::string name;  // the pictures' prefix ("owner")
  const std::filesystem::path folder;
  std::shared_ptr<DIFactory> factory;
  MainWindow* window = nullptr;
  std::shared_ptr<platform::docdb::Database> db;  // its client of the team server

  // The invitations and other messages this program sent without a mail service.
  std::filesystem::path outbox() const { return folder / "outbox"; }
  std::vector<platform::identity::OutboxMessage> outboxMessages(platform::identity::OutboxMessage::Kind kind) const;

  // The screen in the main window's centre panel.
  platform::ui::ViewController* center() const;
  template <class T>
  T* centerIs(int seconds = 20) const {
    T* screen = nullptr;
    eventually([&] { return (screen = dynamic_cast<T*>(center())) != nullptr; }, seconds);
    return screen;
  }

  // The visible widgets of type T in this program's windows that `accept` takes.
  template <class T>
  std::vector<T*> widgets(const std::function<bool(T*)>& accept = nullptr) const {
    std::vector<T*> found;
    for (auto* w : windowsOf(window)) {
      auto more = visibleWidgets<T>(w, accept);
      found.insert(found.end(), more.begin(), more.end());
    }
    return found;
  }
  template <class T>
  T* first(const std::function<bool(T*)>& accept = nullptr) const {
    auto found = widgets<T>(accept);
    return found.empty() ? nullptr : found.front();
  }
  // A label or button showing `text` on screen, in this program's windows.
  QWidget* showing(const QString& text) const;
  // An enabled button showing `text` on screen.
  QAbstractButton* button(const QString& text) const;
  QLineEdit* fieldWithPlaceholder(const QString& text) const;

  // A picture of this program's windows, named "<name>-<what>".
  void shot(const std::string& what);
  // Its window in front and active, as when its user clicks into it.
  void activate();
  // The signed-in user's ID token, for calls made beside the program ("" when signed out).
  std::string idToken() const;

  // --- the roads' common steps, as the user takes them

  // First start to the end of the sign-up: welcome, the form, the address
  // verified with the code the server's mail carries. Afterwards the set-up's
  // next screen is in the centre (an organisation to make, or invitations).
  void signUp(const RoadServer& server, const QString& first, const QString& last, const QString& email,
              const QString& password);
  // After signUp() of the team's first member: the organisation made, home shown.
  HomeViewController* createOrganization(const QString& name);
  // A project from home: base English and these target languages (rows of the
  // language picker, "German (de)"); saved, home shows it.
  void createProject(HomeViewController* home, const QString& projectName, const std::vector<QString>& targets);
  // The project's card clicked on home: its actions are shown.
  void openProject(HomeViewController* home, const QString& projectName);
  // From the project's actions: the files dropped on the import screen and
  // imported; back on the actions afterwards. The keys imported.
  int importFiles(const std::vector<std::filesystem::path>& files, const std::string& picture);
  // In the language picker that is open: each row searched for and ticked, then saved.
  void pickLanguages(const std::vector<QString>& rows, const std::string& picture);
  // What the roads' shared steps drive: this program's windows, centre and pictures.
  RoadHands hands();
  // The toolbar's "Go back" until `arrived`.
  bool backUntil(const std::function<bool()>& arrived);

 private:
  StepPictures& pictures_;
  bool ownsWindow_ = true;
};

}  // namespace tavrine::e2e

namespace tavrine {

// The team road: the owner and a colleague, each at their own program, on
// one team server. A test opens the team with the backend settings its fake
// services need, and makes it as the owner and the colleague would.
class TeamRoad : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The team server started with `backendSettings` as its backend.json, the
  // owner's and the colleague's programs open on it, each on its welcome screen.
  void openTheTeam(const std::string& backendSettings = "{}");
  // The team opened (when it is not yet) with `backendSettings`; the owner
  // signs up, makes the organisation and the project (base English, German
  // and French) and imports the road's files (8 keys). Afterwards the owner
  // is on the project's actions; the colleague's program is on its welcome.
  void ownerWithAProject(const std::string& backendSettings = "{}");
  // ownerWithAProject(), then the owner invites the colleague by e-mail from
  // the project's members; the colleague signs up with the invited address
  // and accepts; the owner makes the colleague translator of German.
  // Afterwards the owner is on the members list and the colleague on home,
  // the project shown.
  void makeTheTeam(const std::string& backendSettings = "{}");
  // The road's files, copied into the test's folder.
  std::vector<std::filesystem::path> roadFiles() const;
  // The member's program quits: its window closes and its store lets go of
  // its data folder.
  static void quit(std::unique_ptr<e2e::RoadProgram>& program);
  // The owner's ("owner") or the colleague's ("colleague") program started
  // again over its data folder and keychain, as its user starts it again.
  void startAgain(std::unique_ptr<e2e::RoadProgram>& program, const std::string& member);
  // The colleague's program started again behind `relay`, on home: cut off alone when the relay is.
  void colleagueBehind(const e2e::RoadRelay& relay);

  static inline const QString kOwnerEmail = QStringLiteral("grace@example.com");
  static inline const QString kOwnerPassword = QStringLiteral("compiler at sea 1952");
  static inline const QString kColleagueEmail = QStringLiteral("jean@example.com");
  static inline const QString kColleaguePassword = QStringLiteral("eniac programmer 1946");
  static inline const QString kOrganization = QStringLiteral("Harvard Computation Lab");
  static inline const QString kProject = QStringLiteral("Flow-Matic");

  std::filesystem::path dir;
  std::unique_ptr<e2e::RoadServer> server;
  std::shared_ptr<platform::prefs::Keychain> ownerKeychain, colleagueKeychain;
  std::unique_ptr<e2e::RoadProgram> owner, colleague;
  e2e::StepPictures pictures;
  HomeViewController* ownerHome = nullptr;
  HomeViewController* colleagueHome = nullptr;
  // What makeTheTeam() made.
  std::string organizationId, projectId, ownerUserId, colleagueUserId, colleagueMembershipId;
  int importedKeys = 0;
};

}  // namespace tavrine
