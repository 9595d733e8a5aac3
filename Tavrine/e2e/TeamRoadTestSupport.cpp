/*
 * Runs a team server as a child process and two copies of the program inside the test process, so
 * that a test can act as an owner and a colleague working together. The server gets its own
 * database, ports and folder, and is ready once both ports accept connections. Programs find it
 * through environment variables, which must be set before a program is constructed. From there the
 * steps work through real windows with clicks and keys, wait for screens to arrive, and read the
 * server's outbox and stored documents to check what it did. A relay can stand between a program
 * and the server so that a test can cut the connection and restore it.
 */
#include "Tavrine/e2e/TeamRoadTestSupport.h"

#include "Tavrine/modules/auth/provider/DatabaseAccountToken.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QTableWidget>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/members/Membership.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/modules/heldchanges/screens/HeldChangesWindow.h"
#include "Tavrine/modules/members/adapters/CreateMemberAdapter.h"
#include "Tavrine/modules/members/adapters/ManageMembersAdapter.h"
#include "Tavrine/modules/members/screens/CreateMemberViewController.h"
#include "Tavrine/modules/members/screens/InviteNewMemberViewController.h"
#include "Tavrine/modules/members/screens/ManageMembersViewController.h"
#include "Tavrine/modules/members/screens/MemberCells.h"
#include "Tavrine/modules/members/screens/ProjectRowCells.h"
#include "Tavrine/modules/members/adapters/PendingInvitationAdapter.h"
#include "Tavrine/modules/organizations/screens/PendingInvitationViewController.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "platform/prefs/InMemoryKeychain.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/startup/DataFolderStartup.h"
#include "Tavrine/modules/auth/screens/AuthScreenParts.h"
#include "Tavrine/modules/auth/screens/SignUpViewController.h"
#include "Tavrine/modules/auth/screens/VerifyEmailViewController.h"
#include "Tavrine/modules/auth/screens/WelcomeViewController.h"
#include "Tavrine/modules/import/adapters/ImportAdapter.h"
#include "Tavrine/modules/import/screens/ImportResultsViewController.h"
#include "Tavrine/modules/import/screens/ImportViewController.h"
#include "Tavrine/modules/organizations/screens/CreateOrgViewController.h"
#include "Tavrine/shared/BuildSettings.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/DragAndDropCell.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/pickers/LanguageRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "PanelLayout/Lattiva.h"
#include "platform/cloud/RemoteConfigSource.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/Timestamp.h"
#include "platform/docdb/RemoteBackend.h"
#include "platform/identity/Auth.h"
#include "platform/identity/RemoteIdentityService.h"
#include "platform/identity/User.h"
#include "platform/prefs/UserDefaultsImpl.h"
#include "platform/remote/ServerSettings.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "server/tests/PgCluster.h"
#include "server/tests/ServerTestSupport.h"
#include "testsupport/TestSupport.h"

namespace tavrine::e2e {

namespace fs = std::filesystem;
using platform::strings::localized;


namespace {

// A completed TCP connect to loopback is the whole probe: no TLS handshake is tried, and the
// connection is closed at once. If socket() fails, connect() on -1 fails too and the answer is
// false.
bool takesConnections(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  const bool up = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return up;
}

// The stream is a temporary, so it is flushed and closed at the end of its own statement, before
// the mode is set. An existing file is overwritten, and the replace option drops any group and
// other permissions.
void writePrivate(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
}

// Makes a JSON string for the settings below: a"b becomes "a\"b". Just the quote and the backslash
// are escaped, so the text must hold no line breaks or other control characters.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

}  // namespace

// Prepares the folder, the database and both settings files but launches nothing; that is left to
// start(). Throws when no Postgres cluster can be had, with the cluster's own reason as the
// message.
RoadServer::RoadServer(const fs::path& folder, std::string backendSettings)
    : folder_(folder), dataFolder_(folder / "files"), settingsFile_(folder / "server.json"),
      logFile_(folder / "server.log") {
  fs::create_directories(dataFolder_);
  auto* cluster = server::test::PgCluster::shared();
  if (!cluster) throw std::runtime_error(server::test::PgCluster::unavailableReason());
  database_ = cluster->createDatabase();
  // Both ports are picked once and written into the settings file, so a server that is stopped and
  // started again answers at the same addresses and programs can reconnect to it.
  port_ = server::test::freePort();
  backendPort_ = server::test::freePort();
  const auto& tls = server::test::TestTls::get();
  // The main settings name this file by its path, so it has to be on disk before the server
  // process starts.
  writePrivate(folder_ / "backend.json", backendSettings);
  std::ostringstream settings;
  settings << "{\"listen\": " << quoted("127.0.0.1:" + std::to_string(port_))
           << ", \"certificateFile\": " << quoted(tls.certificateFile) << ", \"keyFile\": " << quoted(tls.keyFile)
           << ", \"database\": " << quoted(database_) << ", \"dataFolder\": " << quoted(dataFolder_.string())
           << ", \"databaseConnections\": 4"
           << ", \"backend\": {\"listen\": " << quoted("127.0.0.1:" + std::to_string(backendPort_))
           << ", \"settingsFile\": " << quoted((folder_ / "backend.json").string()) << "}}";
  writePrivate(settingsFile_, settings.str());
}

// Without this the child process would outlive the test that started it.
RoadServer::~RoadServer() { stop(); }

// True means that both ports accept connections. False means that the fork failed, the child ended
// early or 60 seconds passed; no child is left running then, and log() holds whatever it printed.
bool RoadServer::start() {
  if (running()) return true;
  const pid_t pid = ::fork();
  // In the child, execl() returns only on failure. _exit() then ends the process without running
  // the exit handlers and static destructors it inherited from the test process.
  if (pid == 0) {
    // O_APPEND keeps the output of earlier runs, so after a restart log() shows all of them in
    // order.
    const int log = ::open(logFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (log >= 0) {
      ::dup2(log, STDERR_FILENO);
      ::dup2(log, STDOUT_FILENO);
    }
    ::execl(TAVRINE_SERVER_BINARY, TAVRINE_SERVER_BINARY, "--config", settingsFile_.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid < 0) return false;
  pid_ = pid;
  // Migrations run first on a fresh database: a loaded machine takes a while.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < until) {
    // The server has two listeners, and a program needs both: one port answering before the other
    // does not count as started.
    if (takesConnections(port_) && takesConnections(backendPort_)) return true;
    int status = 0;
    // A child that has already ended, say over a bad setting, is noticed here instead of after the
    // full minute. The call also reaps it, so the pid must be forgotten: the system may give the
    // number to another process.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  stop();
  return false;
}

// Asks with SIGTERM, polls for up to 15 seconds, then kills and waits without a limit. Each way
// out leaves the child reaped and pid_ at -1, so calling it twice does no harm.
void RoadServer::stop() {
  // The guard matters beyond saving work: kill() with -1 would signal every process this user may
  // signal, and with 0 the test's own process group.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

// Host and port without a scheme, as TAVRINE_SERVER takes it; the backend's address below is a
// full https URL.
std::string RoadServer::address() const { return "127.0.0.1:" + std::to_string(port_); }
std::string RoadServer::backendUrl() const { return "https://127.0.0.1:" + std::to_string(backendPort_); }
// The certificate the server presents also serves as the CA file, so programs that are given it
// accept the server's connection.
fs::path RoadServer::caFile() const { return server::test::TestTls::get().certificateFile; }

// Reads the folder the server writes its outgoing messages to, so it works without any call to the
// server. Recipients are compared without regard to case. The result is empty while the outbox
// folder does not exist or nothing matches, which lets callers poll.
std::optional<platform::identity::OutboxMessage> RoadServer::latestMessage(
    platform::identity::OutboxMessage::Kind kind, const std::string& recipient) const {
  std::optional<platform::identity::OutboxMessage> found;
  const fs::path outbox = dataFolder_ / "identity" / "outbox";
  if (!fs::exists(outbox)) return found;
  for (auto& m : platform::identity::FolderMessageOutbox(outbox).messages()) {
    if (m.kind != kind || QString::fromStdString(m.recipient).compare(QString::fromStdString(recipient),
                                                                      Qt::CaseInsensitive) != 0)
      continue;
    // With >= the later one listed wins a tie: of messages made at 100, 200 and 200 ms the third
    // is returned.
    if (!found || m.createdAtMs >= found->createdAtMs) found = std::move(m);
  }
  return found;
}

// Keeps the order in which the outbox lists its messages. An outbox folder that is not there yet
// gives an empty list, not an error.
std::vector<platform::identity::OutboxMessage> RoadServer::messages(platform::identity::OutboxMessage::Kind kind) const {
  std::vector<platform::identity::OutboxMessage> found;
  const fs::path outbox = dataFolder_ / "identity" / "outbox";
  if (!fs::exists(outbox)) return found;
  for (auto& m : platform::identity::FolderMessageOutbox(outbox).messages())
    if (m.kind == kind) found.push_back(std::move(m));
  return found;
}

// Reads the whole file anew on each call, so it can be used while the server is still writing. A
// missing file gives an empty string.
std::string RoadServer::log() const {
  std::ifstream in(logFile_);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Changes the environment of the whole test process. A RoadProgram looks up its server while it is
// constructed, so this affects programs made afterwards and leaves the connections of existing
// ones alone. A server name left over from outside is removed so that it cannot apply to this
// server.
void pointProgramsAt(const RoadServer& server) {
  ::setenv("TAVRINE_SERVER", server.address().c_str(), 1);
  ::setenv("TAVRINE_SERVER_CA", server.caFile().c_str(), 1);
  ::unsetenv("TAVRINE_SERVER_NAME");
  // Both groups get the same address, so the backend is found whichever of the two the build
  // settings use.
  for (const char* group : {"production.", "development."}) {
    const std::string name = BuildSettings::environmentName(std::string(group) + "backendHost");
    ::setenv(name.c_str(), server.backendUrl().c_str(), 1);
  }
}

namespace {

// The ID token of the program's signed-in user, for its calls to the team
// server; the program is made after its channel, so the sign-in is set later.
class TokenSource {
 public:
  // Called once the factory has made the sign-in. Weak pointers are kept because the database's
  // connection holds the supplier that holds this object: a strong pointer back to the database
  // could keep all of them alive for good.
  void follow(std::weak_ptr<platform::identity::Auth> auth, std::weak_ptr<platform::docdb::Database> db) {
    std::lock_guard lock(mutex_);
    auth_ = std::move(auth);
    db_ = std::move(db);
  }
  // As the program's own supplier answers.
  std::optional<std::string> token() const {
    std::shared_ptr<platform::identity::Auth> auth;
    std::shared_ptr<platform::docdb::Database> db;
    {
      // The lock covers just the copying of the two pointers, so a slow token request does not
      // block follow(). Before follow(), or after the program is gone, both pointers are null.
      std::lock_guard lock(mutex_);
      auth = auth_.lock();
      db = db_.lock();
    }
    return idTokenAsDatabaseAccount(auth, db);
  }

 private:
  mutable std::mutex mutex_;
  std::weak_ptr<platform::identity::Auth> auth_;
  std::weak_ptr<platform::docdb::Database> db_;
};

}  // namespace

// Builds a program as a fresh start would, on the given folder. The cache and the defaults live in
// that folder and the keychain is handed in, so a second program made from the same folder and
// keychain carries on where the first one stopped.
RoadProgram::RoadProgram(std::string name_, fs::path folder_, std::shared_ptr<platform::prefs::Keychain> keychain,
                         StepPictures& pictures)
    : name(std::move(name_)), folder(std::move(folder_)), pictures_(pictures) {
  fs::create_directories(folder);
  // Needs TAVRINE_SERVER in the environment; without a configured server it throws instead of
  // running on a local store.
  const auto server = platform::remote::configuredServer();
  if (!server) throw std::runtime_error("no team server named: pointProgramsAt() first");
  // The pieces depend on each other in a circle: the connection wants a token supplier, the token
  // comes from the sign-in, the sign-in is made by the factory, and the factory needs the
  // database. The empty TokenSource breaks the circle and is filled below.
  auto tokens = std::make_shared<TokenSource>();
  db = platform::docdb::RemoteBackend::open(
      folder / "server-cache",
      platform::docdb::RemoteBackend::connect(*server, [tokens] { return tokens->token(); }));
  DIFactory::Options options;
  options.db = db;
  options.remoteConfigSource = std::make_shared<platform::cloud::InMemoryRemoteConfigSource>();
  options.userDefaults = std::make_shared<platform::prefs::UserDefaultsImpl>(folder / "defaults.json");
  options.keychain = std::move(keychain);
  options.identityOutbox = outbox();
  factory = DIFactory::make(options);
  // From here on calls to the server can carry the signed-in user's token.
  tokens->follow(factory->firebaseAuth, db);
  // As the program does with its store: refused writes are announced on its own window
  // (not on the other program's, which this process runs too).
  auto own = std::make_shared<QPointer<QWidget>>();
  // The window does not exist yet, so the lambda reads it through a shared QPointer, which is null
  // until the window is open and null again once it has been deleted.
  watchStore(db, [own] { return own->data(); });
  window = openMainWindow(factory);
  *own = window;
  // The root factory is a static of MainWindow, shared by both programs in this process. It is
  // left null so that the next program made does not meet this one's factory there.
  MainWindow::setRootFactory(nullptr);
}

// Wraps a window and factory that someone else made, and leaves the window alone on destruction.
// The database is read from the member factory, because the parameter has been moved from; this
// relies on the class declaring factory before db.
RoadProgram::RoadProgram(std::string name_, MainWindow* window_, std::shared_ptr<DIFactory> factory_,
                         StepPictures& pictures)
    : name(std::move(name_)), factory(std::move(factory_)), window(window_),
      db(factory->firestoreReference->firestoreDb), pictures_(pictures), ownsWindow_(false) {}

// The window goes in the destructor's body, before the members are released, so its screens can
// still reach the factory and the database while they are torn down.
RoadProgram::~RoadProgram() {
  if (ownsWindow_) delete window;
}

// Reads the program's own outbox, not the server's; RoadServer::messages() answers for that one.
std::vector<platform::identity::OutboxMessage> RoadProgram::outboxMessages(
    platform::identity::OutboxMessage::Kind kind) const {
  std::vector<platform::identity::OutboxMessage> out;
  if (!fs::exists(outbox())) return out;
  for (auto& m : platform::identity::FolderMessageOutbox(outbox()).messages())
    if (m.kind == kind) out.push_back(std::move(m));
  return out;
}

platform::ui::ViewController* RoadProgram::center() const {
  return centerOf(window);
}

// Searches this program's windows instead of all top-level widgets, since the other program's
// windows live in the same process and may show the same text. The first match wins, and null
// means not found.
QWidget* RoadProgram::showing(const QString& text) const {
  for (auto* w : windowsOf(window))
    if (QWidget* found = widgetShowing(text, w)) return found;
  return nullptr;
}

QAbstractButton* RoadProgram::button(const QString& text) const {
  for (auto* w : windowsOf(window))
    if (QAbstractButton* found = buttonWithText(text, w)) return found;
  return nullptr;
}

// The placeholder must match in full and in case.
QLineEdit* RoadProgram::fieldWithPlaceholder(const QString& text) const {
  return first<QLineEdit>([&](QLineEdit* e) { return e->placeholderText() == text; });
}

// The program's name goes in front, so the owner's and the colleague's pictures of the same screen
// stay apart: "owner-home" and "colleague-home".
void RoadProgram::shot(const std::string& what) {
  window->raise();
  pictures_.take(name + "-" + what, window);
}

// Both programs share one QApplication, which has a single active window, so a test that depends
// on keyboard focus has to switch here first. It returns after the wait either way.
void RoadProgram::activate() {
  window->raise();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  eventually([&] { return QApplication::activeWindow() == window; }, 5);
}

// No signed-in user, a failed request and a wait that ran out all give an empty string.
std::string RoadProgram::idToken() const {
  auto user = factory->firebaseAuth->currentUser();
  if (!user) return {};
  auto token = std::make_shared<e2e::Reply<std::string>>();
  // The callback shares ownership of the reply, so an answer that comes after the wait has ended
  // still writes to a living object. The server reads further down rely on the same arrangement.
  user->getIDToken(false, [token](std::optional<std::string> t, std::exception_ptr) { token->set(t.value_or("")); });
  eventually([&] { return token->has_value(); }, 30);
  return token->value_or("");
}

// Presses back at most five times and gives each press time to take effect, so that one slow
// screen change does not cause a second press. Already being there counts as success without a
// click.
bool RoadProgram::backUntil(const std::function<bool()>& arrived) {
  for (int tries = 0; tries < 5 && !arrived(); ++tries) {
    click(button(QString::fromStdString(localized("go_back"))));
    if (eventually(arrived, 3)) return true;
  }
  return arrived();
}

// Goes from the welcome screen through sign-up to a verified address, so the program must be
// signed out when it is called. A fatal failure returns from this function alone; callers wrap the
// call in ASSERT_NO_FATAL_FAILURE to stop as well.
void RoadProgram::signUp(const RoadServer& server, const QString& first, const QString& last, const QString& email,
                         const QString& password) {
  ROAD_STEP(QTest::qWaitForWindowExposed(window));
  ROAD_STEP(centerIs<WelcomeViewController>());
  shot("welcome");
  // Set by the arrival check below: the same expression that tests whether the sign-up screen is
  // showing also keeps the pointer to it.
  SignUpViewController* signUp = nullptr;
  ROAD_STEP(throughWelcome([this] { return center(); }, &WelcomeViewController::signUpWithEmailOrPhone,
                           [&] { return (signUp = dynamic_cast<SignUpViewController*>(center())) != nullptr; }));
  ASSERT_NO_FATAL_FAILURE(signUpWith(*signUp, first, last, email, password, [&] { shot("sign-up"); }));

  // With a team server the message is e-mailed: its code is typed into the screen.
  auto* verify = centerIs<VerifyEmailViewController>(60);
  ROAD_STEP(verify);
  ROAD_STEP(eventually([&] { return verify->emailedCodeField && verify->emailedCodeField->isVisible(); }));
  EXPECT_FALSE(verify->openOutboxButton->isVisible()) << "the server sends the message";
  std::optional<platform::identity::OutboxMessage> message;
  // The message may not be in the outbox yet when the screen appears, so it is polled for. The
  // server's log is added to the failure text.
  ROAD_STEP(eventually([&] {
    return (message = server.latestMessage(platform::identity::OutboxMessage::Kind::verifyEmail,
                                           email.toStdString())) != std::nullopt;
  }, 30)) << server.log();
  typeInto(verify->emailedCodeField, QString::fromStdString(message->code));
  shot("verify-email");
  QTest::keyClick(verify->emailedCodeField, Qt::Key_Return);
  // Leaving the screen is what counts, because the next one differs: the owner goes on to create
  // an organisation, while an invited colleague meets the pending invitation.
  ROAD_STEP(eventually([&] { return dynamic_cast<VerifyEmailViewController*>(center()) == nullptr; }, 30))
      << "the code verifies the address";
}

// Returns a pointer, so gtest's ASSERT macros, which need a void function, cannot be used.
// Failures are recorded with EXPECT and null is returned, which the caller has to check.
HomeViewController* RoadProgram::createOrganization(const QString& orgName) {
  auto* createOrg = centerIs<CreateOrgViewController>(30);
  EXPECT_TRUE(createOrg) << describeScreen();
  if (!createOrg) return nullptr;
  QLineEdit* field = nullptr;
  // The cell is looked up again on each try, because the collection view may not have made it yet
  // when the screen first appears.
  EXPECT_TRUE(eventually([&] {
    auto* cell = dynamic_cast<EntityNameCCell*>(
        createOrg->mainCollectionView->cellForItem({static_cast<int>(CreateOrgSection::orgNameTextField), 0}));
    field = cell ? cell->entityName->field.data() : nullptr;
    return field != nullptr;
  })) << describeScreen();
  if (!field) return nullptr;
  typeInto(field, orgName);
  // Waits for the form to take in the typed name; the button's state shows that it is ready before
  // Return submits it.
  EXPECT_TRUE(eventually([&] { return createOrg->macStyleBottomBar->primaryButton->isEnabled(); }));
  shot("create-organisation");
  QTest::keyClick(field, Qt::Key_Return);
  auto* home = centerIs<HomeViewController>(30);
  EXPECT_TRUE(home) << describeScreen();
  if (home) shot("home");
  return home;
}

// The e2e:: prefix is needed here and in the two methods below that call a free function of their
// own name: without it the member would hide the free function.
void RoadProgram::pickLanguages(const std::vector<QString>& rows, const std::string& picture) {
  e2e::pickLanguages(window, rows, [&] { shot(picture); });
}

// The lambdas capture this, so the returned hands must not be used after the program is gone.
e2e::RoadHands RoadProgram::hands() {
  return {window, [this]() -> QObject* { return center(); }, [this](const std::string& what) { shot(what); }};
}

void RoadProgram::createProject(HomeViewController* home, const QString& projectName,
                                const std::vector<QString>& targets) {
  ROAD_STEP(home);
  e2e::createProject(hands(), home->view(), projectName, targets, "project");
}

// Expects the home screen to be showing. The project may reach it with a delay, hence the longer
// wait for the card; the "Manage translations" text then shows that the project has opened.
void RoadProgram::openProject(HomeViewController* home, const QString& projectName) {
  QWidget* card = nullptr;
  ROAD_STEP(eventually([&] { return (card = widgetShowing(projectName, home->view())) != nullptr; }, 30));
  shot("home-with-project");
  click(card);
  ROAD_STEP(eventually([&] { return showing("Manage translations") != nullptr; }));
}

// Adds up the keys of all files: two files with 5 and 3 keys give 8. With no imported file the
// result is -1, which tells that case apart from files that hold no keys.
int RoadProgram::importFiles(const std::vector<fs::path>& files, const std::string& picture) {
  std::vector<ImportFileViewModel> imported;
  e2e::importFiles(hands(), files, picture, imported);
  if (imported.empty()) return -1;
  int keys = 0;
  for (const auto& f : imported) keys += f.status.keys;
  return keys;
}

// Asks the server instead of settling for the local cache. A failed read or a wait that ran out
// gives an empty list, just as an empty collection does, so a test that expects nothing should
// also check something that must be there.
std::vector<platform::docdb::DocumentSnapshot> serverDocuments(platform::docdb::Database& db,
                                                               const std::string& collection) {
  namespace docdb = platform::docdb;
  auto read = std::make_shared<Reply<std::vector<docdb::DocumentSnapshot>>>();
  db.collection(collection).getDocuments(docdb::Source::Server,
                                         [read](const docdb::QuerySnapshot& snapshot, const docdb::Status& status) {
                                           read->set(status.ok() ? snapshot.documents.all() : std::vector<docdb::DocumentSnapshot>{});
                                         });
  eventually([&] { return read->has_value(); }, 30);
  return read->value_or(std::vector<docdb::DocumentSnapshot>{});
}

// Looks through the top-level windows of the whole process, so it does not tell which program the
// window belongs to. Hidden ones are passed over.
QWidget* heldChangesWindow() {
  for (auto* w : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<HeldChangesWindow*>(w); window && window->isVisible()) return window;
  return nullptr;
}

// Turns the table into text that a test can compare at once: columns 0 and 1 form a heading, 2 and
// 3 follow as "Yours" and "Theirs", and a blank line parts the rows. Each of the four cells must
// hold an item. A null or different window gives an empty string.
QString heldChangesAsked(QWidget* window) {
  auto* held = qobject_cast<HeldChangesWindow*>(window);
  if (!held) return {};
  QStringList rows;
  auto* table = held->table();
  for (int r = 0; r < table->rowCount(); ++r)
    rows << table->item(r, 0)->text() + ", " + table->item(r, 1)->text() + "\nYours: " + table->item(r, 2)->text() +
                "\nTheirs: " + table->item(r, 3)->text();
  return rows.join("\n\n");
}

// Picks the row with a mouse click and then presses the button, as a user would. The button is
// found by its object name, not by its label.
void answerHeldChange(QWidget* window, int row, const char* button) {
  auto* held = qobject_cast<HeldChangesWindow*>(window);
  ASSERT_TRUE(held && row < held->table()->rowCount());
  auto* table = held->table();
  // The click is aimed at the cell's place in the viewport, so the row has to be scrolled into
  // view first.
  table->scrollToItem(table->item(row, 0));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(row, 2)).center());
  auto* chosen = held->findChild<QPushButton*>(button);
  // A disabled button would ignore the click; failing here shows that at once and names the
  // button.
  ASSERT_TRUE(chosen && chosen->isEnabled()) << button;
  QTest::mouseClick(chosen, Qt::LeftButton, {}, chosen->rect().center());
}

// A missing document, a failed read and a wait that ran out all give an empty map.
platform::docdb::Map keyOnServer(platform::docdb::Database& db, const std::string& path) {
  namespace docdb = platform::docdb;
  auto read = std::make_shared<Reply<docdb::Map>>();
  db.document(path).getDocument(docdb::Source::Server, [read](const docdb::DocumentSnapshot& s, const docdb::Status& st) {
    read->set(st.ok() && s.exists() ? s.data() : docdb::Map());
  });
  eventually([&] { return read->has_value(); }, 30);
  return read->value_or(docdb::Map());
}

// Walks translations, then the value's id, then phrase, checking the type at each level because
// reading a value as the wrong type is not an option. With "Hallo" stored under "de|other", that
// id gives "Hallo"; anything missing on the way gives an empty string, as an empty phrase does.
std::string phraseOf(const platform::docdb::Map& key, const std::string& valueId) {
  namespace docdb = platform::docdb;
  auto values = key.find("translations");
  if (values == key.end() || values->second.type() != docdb::Value::Type::Map) return {};
  auto value = values->second.mapValue().find(valueId);
  if (value == values->second.mapValue().end() || value->second.type() != docdb::Value::Type::Map) return {};
  auto phrase = value->second.mapValue().find("phrase");
  return phrase != value->second.mapValue().end() && phrase->second.type() == docdb::Value::Type::String
             ? phrase->second.stringValue()
             : std::string();
}

// Listens on loopback for the program and connects onward to serverPort for each connection it
// accepts.
RoadRelay::RoadRelay(int serverPort) : serverPort_(serverPort) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  // The port in the address is still 0, so the system picks a free one; getsockname() then writes
  // it back into the same structure.
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 64) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
    ADD_FAILURE() << "the relay cannot listen";
  port_ = ntohs(a.sin_port);
  // Started last, because run() uses the listener right away.
  thread_ = std::thread([this] { run(); });
}

// The listener is closed after the join, as the thread polls it until the end. The poll's 50 ms
// limit lets the thread notice stop_ without any traffic, and run() closes the remaining
// connections itself.
RoadRelay::~RoadRelay() {
  stop_ = true;
  thread_.join();
  ::close(listener_);
}

// Returns once the relay's thread reports that it has closed every connection it held, so that
// nothing the test does next can slip through on an old one.
void RoadRelay::cut() {
  cut_ = true;
  while (!dropped_ && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}
// Connections that were cut stay closed: the relay merely takes new ones again, so the program has
// to connect anew.
void RoadRelay::restore() {
  cut_ = false;
  dropped_ = false;
}

// One thread relays every connection: each byte read from one side is
// written to the other before the next poll.
void RoadRelay::run() {
  std::vector<std::pair<int, int>> pairs;  // the program's side, the server's
  // Erasing moves the later pairs down by one, so each loop that calls this goes from the highest
  // index to the lowest.
  auto drop = [&](size_t i) {
    ::close(pairs[i].first);
    ::close(pairs[i].second);
    pairs.erase(pairs.begin() + std::ptrdiff_t(i));
  };
  std::vector<char> buffer(64 * 1024);
  while (!stop_) {
    // Done before the poll list is built, so no closed descriptor gets into it. The report comes
    // after the last close, because cut() is waiting for it.
    if (cut_) {
      while (!pairs.empty()) drop(pairs.size() - 1);
      dropped_ = true;
    }
    // The listener is entry 0, and pair i takes entries 1 + 2i and 2 + 2i: pair 2 is polled at 5
    // for the program's side and 6 for the server's.
    std::vector<pollfd> fds{{listener_, POLLIN, 0}};
    for (auto [a, b] : pairs) {
      fds.push_back({a, POLLIN, 0});
      fds.push_back({b, POLLIN, 0});
    }
    // The 50 ms limit brings the loop round to stop_ and cut_ when all is quiet. A timeout and an
    // interrupted poll are treated alike: start over.
    if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
    // Runs before new connections are accepted, so pairs still matches the poll list. Going
    // downwards, a drop shifts just those pairs that were already handled.
    for (size_t i = pairs.size(); i-- > 0;) {
      for (int side = 0; side < 2; ++side) {
        // A hang-up or an error is read too: the read then yields any bytes left, or 0 or -1,
        // which ends the pair below.
        if (!(fds[1 + 2 * i + size_t(side)].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const int from = side ? pairs[i].second : pairs[i].first, to = side ? pairs[i].first : pairs[i].second;
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        bool ok = n > 0;
        // send() may take less than it is given: of 1000 bytes it may accept 600, and the next
        // round sends the 400 from offset 600. MSG_NOSIGNAL turns a closed receiver into an error;
        // otherwise SIGPIPE could end the whole test process.
        for (ssize_t sent = 0; ok && sent < n;) {
          const ssize_t w = ::send(to, buffer.data() + sent, size_t(n - sent), MSG_NOSIGNAL);
          ok = w > 0;
          sent += std::max<ssize_t>(w, 0);
        }
        if (!ok) {
          drop(i);
          // Leaves the side loop, since index i now means another pair or lies past the end.
          break;
        }
      }
    }
    if (fds[0].revents & POLLIN) {
      const int program = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (program < 0) continue;
      // While cut, a new connection is accepted and closed at once, so the program sees a lost
      // connection instead of waiting in the listener's queue.
      if (cut_) {
        ::close(program);
        continue;
      }
      const int toServer = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<uint16_t>(serverPort_));
      // With the server down, the program's side is closed and the relay goes on, so a later
      // attempt can succeed once the server is back.
      if (toServer < 0 || ::connect(toServer, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(program);
        if (toServer >= 0) ::close(toServer);
        continue;
      }
      pairs.emplace_back(program, toServer);
    }
  }
  while (!pairs.empty()) drop(pairs.size() - 1);
}

// Works on a copy of the key, so the caller's map is unchanged. Other values are kept, and one
// already stored under this id is replaced whole, not merged.
platform::docdb::Map withValue(platform::docdb::Map key, const std::string& valueId, const std::string& phrase) {
  namespace docdb = platform::docdb;
  docdb::Map values;
  if (auto found = key.find("translations"); found != key.end() && found->second.type() == docdb::Value::Type::Map)
    values = found->second.mapValue();
  // The locale is the part before the bar: "de|other" gives "de". Without a bar, find() returns
  // npos and the whole id is the locale. The plural form is "other" whatever follows the bar.
  const auto bar = valueId.find('|');
  values[valueId] = docdb::Value(docdb::Map{{"isBase", false},
                                            {"localeId", valueId.substr(0, bar)},
                                            {"pluralForm", "other"},
                                            {"phrase", phrase},
                                            {"isDeleted", false}});
  key["translations"] = docdb::Value(std::move(values));
  return key;
}

// Adds who changed the value and when, the time being this machine's clock at the call.
platform::docdb::Map withValueBy(platform::docdb::Map key, const std::string& valueId, const std::string& phrase,
                                 const std::string& by) {
  namespace docdb = platform::docdb;
  key = withValue(std::move(key), valueId, phrase);
  // The nested maps are copies, so each level has to be put back into the one above it: value into
  // values, values into key.
  auto values = key["translations"].mapValue();
  auto value = values[valueId].mapValue();
  value["modifiedBy"] = by;
  value["modifiedDate"] = docdb::Timestamp::now();
  values[valueId] = docdb::Value(std::move(value));
  key["translations"] = docdb::Value(std::move(values));
  return key;
}

}  // namespace tavrine::e2e

namespace tavrine {

namespace fs = std::filesystem;
using e2e::click;
using e2e::describeScreen;
using e2e::eventually;
using e2e::typeInto;

void TeamRoad::SetUp() {
  TAVRINE_REQUIRE_POSTGRES();
  e2e::prepareRoad();
  dir = test::makeTempDir("team-road");
  // The keychains belong to the fixture, not to the programs, so startAgain() can hand a restarted
  // program the same one and its stored sign-in is still there.
  ownerKeychain = std::make_shared<platform::prefs::InMemoryKeychain>();
  colleagueKeychain = std::make_shared<platform::prefs::InMemoryKeychain>();
}

// The programs go before the server, so they do not lose it while closing down. The variables are
// removed so that a later test does not look for a server that has stopped.
void TeamRoad::TearDown() {
  colleague.reset();
  owner.reset();
  server.reset();
  ::unsetenv("TAVRINE_SERVER");
  ::unsetenv("TAVRINE_SERVER_CA");
}

// The order is fixed: the server must be answering and named in the environment before the first
// program is made, since the programs look it up in their constructors.
void TeamRoad::openTheTeam(const std::string& backendSettings) {
  server = std::make_unique<e2e::RoadServer>(dir / "server", backendSettings);
  ASSERT_TRUE(server->start()) << server->log();
  e2e::pointProgramsAt(*server);
  owner = std::make_unique<e2e::RoadProgram>("owner", dir / "owner", ownerKeychain, pictures);
  colleague = std::make_unique<e2e::RoadProgram>("colleague", dir / "colleague", colleagueKeychain, pictures);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(owner->window));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(colleague->window));
}

std::vector<fs::path> TeamRoad::roadFiles() const { return e2e::copyRoadFiles(dir / "files"); }

// The local pointer keeps the database alive past the program, so that it is closed after the
// window and factory have let go. An empty pointer is accepted, and program is null afterwards.
void TeamRoad::quit(std::unique_ptr<e2e::RoadProgram>& program) {
  if (!program) return;
  auto db = program->db;
  program.reset();
  db->close();
}

// Puts just the colleague behind the relay: the variable names the relay while that program is
// constructed and is then set back, so programs made later connect directly. The colleague must
// already be signed in and belong to an organisation, because the restart is expected to lead
// straight to home.
void TeamRoad::colleagueBehind(const e2e::RoadRelay& relay) {
  ::setenv("TAVRINE_SERVER", relay.address().c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(startAgain(colleague, "colleague"));
  e2e::pointProgramsAt(*server);
  ROAD_STEP(colleague->centerIs<HomeViewController>(90));
}

// The old program is closed first, as the new one opens the same folder. The member's name selects
// both folder and keychain. Screens and widgets taken from the old program are gone afterwards and
// must be looked up again.
void TeamRoad::startAgain(std::unique_ptr<e2e::RoadProgram>& program, const std::string& member) {
  quit(program);
  program = std::make_unique<e2e::RoadProgram>(member, dir / member, member == "owner" ? ownerKeychain : colleagueKeychain,
                                               pictures);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(program->window));
}

namespace {

// Gives null while the card is missing or has no view model yet, so callers can poll. The address
// must match exactly, and just section 0 is searched.
ProjectMemberCell* memberCard(ManageMembersViewController& list, const std::string& email) {
  platform::ui::CollectionView* view = list.mainCollectionView;
  for (int i = 0; i < view->numberOfItems(0); ++i)
    if (auto* c = dynamic_cast<ProjectMemberCell*>(view->cellForItem({0, i}));
        c && c->viewModel && (c->viewModel->email == email))
      return c;
  return nullptr;
}

}  // namespace

// Leaves the owner inside a project with imported files and stores the ids that later steps
// compare with.
void TeamRoad::ownerWithAProject(const std::string& backendSettings) {
  // A test may have opened the team itself, for example to do something before the owner signs up;
  // then backendSettings is not used.
  if (!server) {
    ASSERT_NO_FATAL_FAILURE(openTheTeam(backendSettings));
  }
  // The owner: the organisation, the project with three languages, the files.
  ASSERT_NO_FATAL_FAILURE(owner->signUp(*server, "Grace", "Hopper", kOwnerEmail, kOwnerPassword));
  ownerHome = owner->createOrganization(kOrganization);
  ROAD_STEP(ownerHome);
  ASSERT_NO_FATAL_FAILURE(owner->createProject(ownerHome, kProject, {"German (de)", "French (fr)"}));
  ASSERT_NO_FATAL_FAILURE(owner->openProject(ownerHome, kProject));
  owner->shot("project-actions");
  importedKeys = owner->importFiles(roadFiles(), "import");
  ASSERT_EQ(importedKeys, 8);
  const auto& settings = *owner->factory->userSettingsProvider;
  // All three selections must be there before they are dereferenced for the ids below.
  ROAD_STEP(settings.signedInUser() && settings.selectedOrganization() && settings.selectedProject());
  ownerUserId = settings.signedInUser()->id;
  organizationId = settings.selectedOrganization()->id;
  projectId = settings.selectedProject()->id;
}

// Continues until the server itself holds the colleague as translator of German. The members
// screen found along the way stays open on the owner's side and is used again for the change of
// role.
void TeamRoad::makeTheTeam(const std::string& backendSettings) {
  ASSERT_NO_FATAL_FAILURE(ownerWithAProject(backendSettings));

  // The colleague invited by e-mail from the project's members, as a developer.
  ASSERT_NO_FATAL_FAILURE(e2e::inviteByEmail(owner->hands(), "Jean Bartik", kColleagueEmail, TavrineRole::developer, {},
                                             "member-form-invited"));
  auto* members = owner->centerIs<ManageMembersViewController>();
  ROAD_STEP(members);
  // The invitation is the e-mail in the team server's outbox; it names the organisation.
  std::vector<platform::identity::OutboxMessage> invitations;
  ROAD_STEP(eventually([&] {
    invitations = server->messages(platform::identity::OutboxMessage::Kind::invitation);
    return !invitations.empty();
  }, 30));
  EXPECT_EQ(invitations.back().recipient, kColleagueEmail.toStdString());
  EXPECT_NE(invitations.back().text.find(kOrganization.toStdString()), std::string::npos) << invitations.back().text;
  ROAD_STEP(eventually([&] { return members->mainCollectionView->numberOfItems(0) == 2; })) << "the owner and the colleague";
  owner->shot("members-invited");

  // The colleague signs up with the invited address and accepts.
  ASSERT_NO_FATAL_FAILURE(colleague->signUp(*server, "Jean", "Bartik", kColleagueEmail, kColleaguePassword));
  auto* pending = colleague->centerIs<PendingInvitationViewController>(30);
  ROAD_STEP(pending) << "the invitation waits for the colleague";
  PendingInviteTCell* row = nullptr;
  // The cell can exist before its text is filled in, so the organisation's name is part of the
  // condition.
  ROAD_STEP(eventually([&] {
    row = dynamic_cast<PendingInviteTCell*>(pending->mainTableView->cellForItem({1, 0}));
    return row && row->orgName->text() == kOrganization;
  }, 30));
  EXPECT_EQ(row->projectName->text(), kProject);
  EXPECT_FALSE(row->acceptedCheckMark->pixmap().isNull()) << "an invitation starts accepted";
  colleague->shot("pending-invitation");
  ROAD_STEP(eventually([&] { return pending->macStyleBottomBar->primaryButton->isEnabled(); }));
  // Made before the click, so that it records each screen shown from then on; a screen that
  // flashes by on the way to home would be missed by looking at the end result.
  const e2e::ScreensTaken screens(*colleague->factory);
  click(pending->macStyleBottomBar->primaryButton);
  colleagueHome = colleague->centerIs<HomeViewController>(60);
  ROAD_STEP(colleagueHome);
  for (const auto& taken : screens.names()) EXPECT_EQ(taken, "home") << "the accepted organisation's home, nothing between";
  ROAD_STEP(eventually([&] { return e2e::widgetShowing(kProject, colleagueHome->view()) != nullptr; }, 30));
  colleague->shot("home");
  colleagueUserId = colleague->factory->userSettingsProvider->signedInUser()->id;

  // The owner makes the colleague translator of German alone.
  ProjectMemberCell* card = nullptr;
  // The acceptance is made in the colleague's program and has to travel through the server to the
  // owner's list, so the card is looked up again until its status changes.
  ROAD_STEP(eventually([&] {
    card = memberCard(*members, kColleagueEmail.toStdString());
    return card && card->viewModel->invitationStatus == InvitationStatus::accepted;
  }, 30)) << "the owner's list shows the acceptance";
  click(card->clickableArea);
  std::shared_ptr<CreateMemberViewController> form;
  // The inspector may still hold the form used for the invitation. The address together with the
  // update mode shows that it has turned to this member, and the shared pointer keeps the form
  // alive for the steps that follow.
  ROAD_STEP(eventually([&] {
    form = members->inspectorVC.lock();
    return form && form->createMemberAdapter->form().memberEmail == kColleagueEmail.toStdString() &&
           form->createMemberAdapter->transactionMode() == TransactionMode::update;
  }));
  ASSERT_NO_FATAL_FAILURE(e2e::chooseRole(*form, TavrineRole::translator));
  ASSERT_NO_FATAL_FAILURE(e2e::chooseLanguages(*form, {"German"}));
  ROAD_STEP(form->createMemberAdapter->form().selectedLanguages.size() == 1);
  owner->shot("member-form-translator");
  QPushButton* save = form->macStyleBottomBar->primaryButton;
  ROAD_STEP(eventually([&] { return save->isVisible() && save->isEnabled(); }));
  click(save);
  // Stored on the server: translator of German alone, the colleague's one
  // membership of the organisation. A server read shows the owner's own
  // writes still on their way too, so the change counts only once it is no
  // longer pending: until then the server still holds the developer.
  ROAD_STEP(eventually([&] {
    // Each try gets a reply of its own, so a late answer to an earlier read is not taken for this
    // one.
    auto read = std::make_shared<e2e::Reply<bool>>();
    owner->db->collection("membership").getDocuments(
        platform::docdb::Source::Server,
        [this, read](const platform::docdb::QuerySnapshot& snapshot, const platform::docdb::Status& status) {
          int live = 0;
          bool stored = false;
          for (const auto& d : snapshot.documents) {
            auto m = MembershipDbModel::initFromDictionary(d.data());
            // Leaves out other people, other organisations and memberships that were deleted or
            // declined. What remains is counted, so a developer entry left beside the new
            // translator entry gives live == 2 and the check fails.
            if (m.userId != colleagueUserId || m.orgId != organizationId || m.isDeleted ||
                m.invitationStatus == static_cast<std::int64_t>(InvitationStatus::declined))
              continue;
            ++live;
            // rfind() from position 0 is a prefix test: "de" and "de-AT" pass, "nl-de" does not.
            if (!d.metadata().hasPendingWrites && m.projectId == projectId &&
                m.role == std::string(toRaw(TavrineRole::translator)) && m.languages.size() == 1 &&
                m.languages.front().rfind("de", 0) == 0 &&
                m.invitationStatus == static_cast<std::int64_t>(InvitationStatus::accepted)) {
              colleagueMembershipId = d.documentID();
              stored = true;
            }
          }
          read->set(status.ok() && !snapshot.metadata.fromCache && stored && live == 1);
        });
    // Shorter than the outer wait, so a read that gets no answer costs one try and not the whole
    // check.
    eventually([&] { return read->has_value(); }, 10);
    return read->value_or(false);
  }, 30)) << "the colleague is translator of German, the invitation still accepted";
  ROAD_STEP(dynamic_cast<HomeViewController*>(colleague->center()) != nullptr) << "the colleague stays on home";
  owner->shot("members-translator");
}

}  // namespace tavrine
