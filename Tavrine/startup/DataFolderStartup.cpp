#include "Tavrine/startup/DataFolderStartup.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocale>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWindow>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <iostream>

#include "Tavrine/app/AppDelegate.h"
#include "Tavrine/app/MainWindow.h"
#include "Tavrine/app/StoreStatusBanner.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "platform/identity/Auth.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/DocdbError.h"
#include "platform/docdb/DocumentReference.h"
#include "platform/docdb/StoreRepair.h"
#include "platform/fs/Folders.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/remote/ServerSettings.h"
#include "platform/rx/MainScheduler.h"
#include "platform/ui/BannerPresenter.h"

namespace tavrine {

namespace {

std::function<void(const std::string&)>& addressHandler() {
  static std::function<void(const std::string&)> handler;
  return handler;
}

constexpr qint64 kLongestRequestLine = 4096 + 16;

PeerUidSource& peerUidSource() {
  static PeerUidSource source;
  return source;
}

// The user at the other end of a connected local socket; none when it cannot be told.
std::optional<uid_t> peerUid(qintptr fd) {
  if (auto& source = peerUidSource()) return source(int(fd));
  ucred cred{};
  socklen_t length = sizeof cred;
  if (fd < 0 || ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
    return std::nullopt;
  return cred.uid;
}

bool peerIsThisUser(qintptr fd) {
  const auto uid = peerUid(fd);
  return uid && *uid == ::geteuid();
}

// The socket's path, for a signal's end to remove it (no allocation there).
char gSocketPath[sizeof(sockaddr_un::sun_path)] = {};

void removeSocketAndEnd(int signal) {
  if (gSocketPath[0]) ::unlink(gSocketPath);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// An end by a signal that asks a program to stop takes the socket with it;
// a later start would otherwise find one nobody answers on.
void removeSocketAtSignalEnds(const QString& path) {
  const QByteArray bytes = QFile::encodeName(path);
  if (size_t(bytes.size()) >= sizeof gSocketPath) return;
  std::memcpy(gSocketPath, bytes.constData(), size_t(bytes.size()) + 1);
  struct sigaction action {};
  action.sa_handler = removeSocketAndEnd;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction before {};
    // One the environment set aside stays so.
    if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

// The program's addresses first, one "open <address>" line each, then "raise":
// the answer comes once every line before it was read. Nothing is written
// to a socket another user listens on.
HandOver askTheRunningOneToComeForward(const StartAddresses& addresses) {
  const QString path = instanceSocketPath();
  if (path.isEmpty()) return HandOver::nobodyListens;
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(2000)) return HandOver::nobodyListens;
  if (!peerIsThisUser(socket.socketDescriptor())) {
    socket.abort();
    qWarning("the socket at %s is not this user's Tavrine: nothing was handed over to it", qPrintable(path));
    return HandOver::anotherUsers;
  }
  const QByteArray request = QByteArray::fromStdString(handOverLines(addresses)) + "raise\n";
  socket.write(request);
  const bool sent = socket.waitForBytesWritten(2000);
  // Answered once it read the request and a window of its shows: "ok", else "no window".
  QByteArray answer;
  while (sent && !answer.contains('\n') && socket.waitForReadyRead(5000)) answer += socket.readAll();
  socket.disconnectFromServer();
  if (answer.startsWith("ok\n")) return HandOver::handed;
  return answer.isEmpty() ? HandOver::nobodyListens : HandOver::noWindowShown;
}

bool aMainWindowShows() {
  for (auto* window : MainWindow::openMainWindows())
    if (window->isVisible() && !window->isMinimized() && window->windowHandle() && window->windowHandle()->isExposed())
      return true;
  return false;
}

void comeForward(MainWindow* window) {
  if (window->isMinimized()) window->showNormal();
  window->show();
  window->raise();
  window->activateWindow();
}

// Calls `then` once a main window shows, or once `ms` have passed without one.
void whenAWindowShows(int ms, std::function<void(bool)> then) {
  auto* wait = new QTimer(qApp);
  wait->setInterval(20);
  auto since = std::make_shared<QElapsedTimer>();
  since->start();
  QObject::connect(wait, &QTimer::timeout, qApp, [wait, since, ms, then] {
    const bool shows = aMainWindowShows();
    if (!shows && since->elapsed() < ms) return;
    wait->stop();
    wait->deleteLater();
    then(shows);
  });
  wait->start();
}

// Every main window comes forward; `answer` is told whether one shows. A window whose own
// native window went while the program ran (destroyed from outside) never shows again by
// itself: it is made anew with everything it held. With no main window left, one opens.
void bringWindowsForward(std::function<void(bool shown)> answer) {
  if (MainWindow::openMainWindows().empty()) AppDelegate::startTavrineIfNecessary();
  for (auto* window : MainWindow::openMainWindows()) comeForward(window);
  if (aMainWindowShows()) {
    qInfo("brought to the front: Tavrine was started again with this data folder");
    answer(true);
    return;
  }
  whenAWindowShows(700, [answer](bool shown) {
    if (shown) {
      qInfo("brought to the front: Tavrine was started again with this data folder");
      answer(true);
      return;
    }
    for (auto* window : MainWindow::openMainWindows()) {
      if (!window->isVisible() || window->isMinimized()) continue;
      qWarning("a main window shows nothing on the screen: it is made again");
      window->hide();
      if (window->windowHandle()) window->windowHandle()->destroy();
      comeForward(window);
    }
    whenAWindowShows(1500, [answer](bool again) {
      if (again) qInfo("brought to the front: Tavrine was started again with this data folder");
      else qWarning("Tavrine was started again with this data folder, and no window of it shows");
      answer(again);
    });
  });
}

// Another start's request, line by line; a line longer than an address may
// be ends the connection. The address itself is not logged: it may hold a code.
void readLaterStart(QLocalSocket* socket) {
  while (socket->canReadLine()) {
    const QByteArray line = socket->readLine(kLongestRequestLine).trimmed();
    StartAddresses handed;
    if (readHandOverLine(std::string_view(line.constData(), std::size_t(line.size())), handed)) {
      for (const auto& address : handed.addresses) {
        qInfo("an address was handed over by a later start");
        if (auto& handle = addressHandler()) handle(address);
      }
      for (const std::size_t length : handed.refused) {
        qInfo("a later start refused an address it was given");
        tellAddressRefused(length);
      }
    } else if (line == "raise") {
      QPointer<QLocalSocket> asked(socket);
      bringWindowsForward([asked](bool shown) {
        if (asked) asked->write(shown ? "ok\n" : "no window\n");
      });
    }
  }
  if (socket->bytesAvailable() > kLongestRequestLine) socket->abort();
}

}  // namespace

void setPeerUidSourceForTests(PeerUidSource source) { peerUidSource() = std::move(source); }

QString instanceSocketPath() {
  return QString::fromStdString(instanceSocketPathFor(platform::fs::dataDir().string(), std::getenv("XDG_RUNTIME_DIR")));
}

QMessageBox* makeSocketRefusedBox(const QString& refused, QWidget* parent) {
  auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tavrine"),
                              QStringLiteral("A later start of Tavrine cannot reach this window"), QMessageBox::Ok,
                              parent);
  box->setObjectName(QStringLiteral("instanceSocketRefused"));
  box->setInformativeText(refused + QStringLiteral("\n\nTavrine runs as usual. A link of its e-mails opened while "
                                                   "it runs is not handed to this window: type its code where "
                                                   "Tavrine asks for it, or remove what is there and start Tavrine "
                                                   "again."));
  return box;
}

HandOver handToTheRunningOne(const StartAddresses& addresses) {
  return askTheRunningOneToComeForward(addresses);
}

QLocalServer* listenForLaterStarts(QString* refused) {
  const QString path = instanceSocketPath();
  if (path.isEmpty()) {
    *refused = QStringLiteral("The data folder's path is too long to hold the socket through which a later start "
                              "reaches this window, and no private runtime folder (XDG_RUNTIME_DIR) is there.");
    return nullptr;
  }
  // This process holds the data folder, so a socket of this user's left
  // there is one a run that ended without closing it left behind; anything
  // else under the name is not taken away.
  const QByteArray file = QFile::encodeName(path);
  struct stat st {};
  if (::lstat(file.constData(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) {
      *refused = QStringLiteral("%1 is %2, where Tavrine's socket goes: Tavrine left it as it is, and a later start "
                                "does not hand it anything.")
                     .arg(path, S_ISLNK(st.st_mode)   ? QStringLiteral("a symbolic link")
                                : S_ISSOCK(st.st_mode) ? QStringLiteral("another user's socket")
                                                       : QStringLiteral("no socket of this user's"));
      return nullptr;
    }
    ::unlink(file.constData());
  }
  auto* server = new QLocalServer(qApp);
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(path)) {
    *refused = QStringLiteral("Tavrine cannot listen at %1: %2.").arg(path, server->errorString());
    delete server;
    return nullptr;
  }
  removeSocketAtSignalEnds(path);
  QObject::connect(server, &QLocalServer::newConnection, server, [server] {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      if (!peerIsThisUser(socket->socketDescriptor())) {
        qWarning("a connection of another user to this window's socket was refused");
        socket->abort();
        socket->deleteLater();
        continue;
      }
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] { readLaterStart(socket); });
    }
  });
  return server;
}

namespace {

// Shows `box` until the user answers it, or, offscreen, saves its picture
// and closes it after the time the options say (as Escape would).
void runStartupBox(QMessageBox& box, const StartupMessageOptions& options) {
  if (options.closeAfterMs >= 0) {
    QTimer::singleShot(options.closeAfterMs, &box, [&box, &options] {
      if (!options.screenshot.isEmpty() && !box.grab().save(options.screenshot))
        qWarning("cannot save screenshot to %s", qPrintable(options.screenshot));
      if (QAbstractButton* escape = box.escapeButton())
        escape->click();
      else
        box.done(QMessageBox::Ok);
    });
  }
  box.exec();
}

int explain(QMessageBox::Icon icon, const QString& text, const QString& detail, int status,
            const StartupMessageOptions& options) {
  qCritical("%s\n%s", qPrintable(text), qPrintable(detail));
  QMessageBox box(icon, QStringLiteral("Tavrine"), text, QMessageBox::Ok);
  box.setObjectName(QStringLiteral("startupMessage"));
  box.setInformativeText(detail);
  runStartupBox(box, options);
  return status;
}

}  // namespace

void setAddressHandler(std::function<void(const std::string&)> handler) { addressHandler() = std::move(handler); }

void tellAddressNotOpened(const QString& why) {
  QWidget* over = nullptr;
  for (auto* window : MainWindow::openMainWindows())
    if (window->isVisible()) over = window;
  auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Tavrine"),
                              QStringLiteral("Tavrine did not open the address it was started with"), QMessageBox::Ok,
                              over);
  box->setObjectName(QStringLiteral("addressNotOpened"));
  box->setInformativeText(why);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

void tellAddressRefused(std::size_t length) { tellAddressNotOpened(QString::fromStdString(whyAddressRefused(length))); }

void openProgramAddress(platform::identity::Auth* identity, const std::string& address) {
  const QUrl url(QString::fromStdString(address));
  const QUrlQuery query(url);
  const std::string code = query.queryItemValue(QStringLiteral("oobCode"), QUrl::FullyDecoded).toStdString();
  if (url.scheme() != QLatin1String("tavrine") || url.host() != QLatin1String("identity") ||
      url.path() != QLatin1String("/action") || code.empty() || !identity) {
    qInfo("an address Tavrine does not open was left");
    tellAddressNotOpened(QStringLiteral("It is not an address Tavrine opens: Tavrine opens the links of its own "
                                        "e-mails, such as the one that verifies an e-mail address."));
    return;
  }
  // Reset codes are refused here: a new password is chosen on its own screen.
  identity->applyActionCode(code, [](std::exception_ptr error) {
    platform::rx::MainScheduler::instance()->schedule([error] {
      if (error) {
        qWarning("the e-mailed link could not be applied");
        tellAddressNotOpened(QStringLiteral("The link from the e-mail could not be used: %1 A link works once, and "
                                            "only for a while; ask for a new e-mail where the first one was sent from.")
                                 .arg(QString::fromStdString(errorMessage(error))));
        return;
      }
      qInfo("the e-mailed link was applied");
    });
  });
}

namespace {

// How the team server's refusals name a record by id, where the record's
// name is kept, and what to say when the name is not known.
struct RefusalRecordWords {
  const char* phrase;
  const char* collection;
  const char* unnamed;
};
constexpr RefusalRecordWords kRefusalRecordWords[] = {
    {"the project ", "projects/", "a project"},
    {"the organisation ", "organizations/", "an organisation"},
};

// Calls `found(at, length, words, id)` for each record named by id in `message`.
template <typename F>
void forEachRecordInRefusal(const std::string& message, F found) {
  for (const auto& words : kRefusalRecordWords) {
    const std::string phrase = words.phrase;
    for (std::size_t at = message.find(phrase); at != std::string::npos; at = message.find(phrase, at + 1)) {
      const std::size_t idAt = at + phrase.size();
      std::size_t end = idAt;
      while (end < message.size() && message[end] != ' ' && message[end] != ',' && message[end] != ';') ++end;
      while (end > idAt && message[end - 1] == '.') --end;  // the sentence's end, not the id's
      if (end > idAt) found(at, end - at, words, message.substr(idAt, end - idAt));
    }
  }
}

// The refusal with each record named by id said by its name.
std::string refusalInNames(const std::string& message, const std::map<std::string, std::string>& namesById) {
  struct Replacement {
    std::size_t at, length;
    std::string text;
  };
  std::vector<Replacement> replacements;
  forEachRecordInRefusal(message, [&](std::size_t at, std::size_t length, const RefusalRecordWords& words,
                                      const std::string& id) {
    const auto name = namesById.find(words.collection + id);
    const bool named = name != namesById.end() && !name->second.empty();
    replacements.push_back({at, length, named ? words.phrase + ("\u201c" + name->second + "\u201d") : words.unnamed});
  });
  std::sort(replacements.begin(), replacements.end(),
            [](const Replacement& a, const Replacement& b) { return a.at > b.at; });
  std::string out = message;
  for (const auto& r : replacements) out.replace(r.at, r.length, r.text);
  return out;
}

}  // namespace

std::vector<std::string> recordsNamedInRefusal(const std::string& message) {
  std::vector<std::string> paths;
  forEachRecordInRefusal(message, [&](std::size_t, std::size_t, const RefusalRecordWords& words, const std::string& id) {
    std::string path = words.collection + id;
    if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(std::move(path));
  });
  return paths;
}

namespace {

// The refusals a notice of their own tells (a key's, with what was typed):
// the plain one, arriving before or after, says nothing more. GUI thread.
std::map<std::string, std::chrono::steady_clock::time_point>& claimedRefusals() {
  static std::map<std::string, std::chrono::steady_clock::time_point> claimed;
  return claimed;
}

void claimRefusal(const std::string& message) {
  const auto now = std::chrono::steady_clock::now();
  auto& claimed = claimedRefusals();
  for (auto it = claimed.begin(); it != claimed.end();)
    it = now - it->second > std::chrono::seconds(30) ? claimed.erase(it) : std::next(it);
  claimed[message] = now;
}

// The plain notice on screen and the refusal it tells, so that a notice of its own
// that comes after takes its place.
struct PlainRefusalShown {
  QPointer<QWidget> card;
  std::string message;
};
PlainRefusalShown& plainRefusalShown() {
  static PlainRefusalShown shown;
  return shown;
}

bool refusalClaimed(const std::string& message) {
  auto it = claimedRefusals().find(message);
  return it != claimedRefusals().end() && std::chrono::steady_clock::now() - it->second < std::chrono::seconds(30);
}

std::string quoted(const std::string& text) { return "\u201c" + text + "\u201d"; }

}  // namespace

bool isRefusalOfANonMember(const std::string& reason) {
  return reason.rfind("not a member of the project", 0) == 0;
}

std::optional<RefusedKeySaveNotice> refusedKeySaveNotice(const RefusedKeySave& refused,
                                                         const std::map<std::string, std::string>& namesById) {
  // A member removed from the project hears of it in the notice of the project
  // closing, which keeps what they typed.
  if (isRefusalOfANonMember(refused.reason)) return std::nullopt;
  RefusedKeySaveNotice notice;
  const std::string key = quoted(refused.keyName.empty() ? refused.keyId : refused.keyName);
  notice.title = "Your change of " + key + " was refused";
  std::string languages;
  for (std::size_t i = 0; i < refused.values.size(); ++i) {
    languages += (i == 0 ? "" : i + 1 == refused.values.size() ? " and " : ", ") + refused.values[i].language;
    notice.copied += (i ? "\n" : "") + refused.values[i].text;
  }
  std::string why = refusalInNames(refused.reason, namesById);
  while (!why.empty() && (why.back() == '.' || why.back() == ' ')) why.pop_back();
  if (refused.values.empty()) {
    notice.body = "The team server did not save it, so it was undone" + (why.empty() ? std::string() : ": " + why) + ".";
    return notice;
  }
  const bool one = refused.values.size() == 1;
  notice.body = "The team server did not save your " + std::string(one ? "text in " : "texts in ") + languages +
                (one ? " (" + quoted(refused.values.front().text) + ")" : std::string()) +
                (why.empty() ? std::string() : ": " + why) + ". The stored text is shown again; copy yours to keep it.";
  return notice;
}

bool announceRefusedKeySave(const RefusedKeySave& refused, const std::map<std::string, std::string>& namesById,
                            QWidget* host) {
  if (!refused.reason.empty()) claimRefusal(refused.reason);
  if (auto& plain = plainRefusalShown(); plain.card && !refused.reason.empty() && plain.message == refused.reason)
    delete plain.card.data();
  auto notice = refusedKeySaveNotice(refused, namesById);
  if (!notice) return false;
  platform::ui::BannerCard card;
  card.title = notice->title;
  card.body = notice->body;
  card.symbolName = "exclamationmark.triangle";
  if (!notice->copied.empty()) {
    card.buttonHidden = false;
    card.buttonTitle = refused.values.size() == 1 ? "Copy my text" : "Copy my texts";
    card.buttonAction = [copied = notice->copied] { QApplication::clipboard()->setText(QString::fromStdString(copied)); };
  }
  return platform::ui::BannerPresenter::show(card, 20, host) != nullptr;
}

bool announceRefusedWrite(const platform::docdb::Status& status, const std::map<std::string, std::string>& namesById,
                          QWidget* host) {
  if (status.code() != platform::docdb::ErrorCode::PermissionDenied) return false;
  if (refusalClaimed(status.message())) return false;
  platform::ui::BannerCard card;
  card.title = "The team server refused a change";
  std::string why = refusalInNames(status.message(), namesById);
  while (!why.empty() && (why.back() == '.' || why.back() == ' ')) why.pop_back();
  card.body = "You may not make this change, so it was undone: " + why + ".";
  card.symbolName = "exclamationmark.triangle";
  QWidget* shown = platform::ui::BannerPresenter::show(card, 10, host);
  plainRefusalShown() = {shown, status.message()};
  return shown != nullptr;
}

bool announceUnstoredWrite(const platform::docdb::Status& status, QWidget* host) {
  using platform::docdb::ErrorCode;
  if (status.code() != ErrorCode::InvalidArgument && status.code() != ErrorCode::FailedPrecondition &&
      status.code() != ErrorCode::ResourceExhausted)
    return false;
  platform::ui::BannerCard card;
  card.title = "A change could not be stored";
  std::string why = status.message();
  while (!why.empty() && (why.back() == '.' || why.back() == ' ')) why.pop_back();
  card.body = "It was undone; your other changes are not affected: " + why + ".";
  card.symbolName = "exclamationmark.triangle";
  return platform::ui::BannerPresenter::show(card, 10, host) != nullptr;
}

namespace {

// The names of the records the refusal names by id, read from the cache one
// after the other, then the announcement on the GUI thread.
void announceRefusalWithNames(const std::weak_ptr<platform::docdb::Database>& weak, const platform::docdb::Status& status,
                              const OwnWindow& ownWindow, std::vector<std::string> paths = {},
                              std::map<std::string, std::string> names = {}) {
  if (paths.empty() && names.empty()) paths = recordsNamedInRefusal(status.message());
  auto db = weak.lock();
  if (!db || paths.empty()) {
    platform::rx::MainScheduler::instance()->schedule([status, names, ownWindow] {
      announceRefusedWrite(status, names, ownWindow ? ownWindow() : nullptr);
    });
    return;
  }
  const std::string path = paths.back();
  paths.pop_back();
  names.emplace(path, std::string());  // looked up: an empty name says "not known"
  std::optional<platform::docdb::DocumentReference> record;
  try {
    record = db->document(path);
  } catch (const platform::docdb::DocdbError&) {  // not an id a path can hold: said unnamed
    announceRefusalWithNames(weak, status, ownWindow, std::move(paths), std::move(names));
    return;
  }
  record->getDocument(
      platform::docdb::Source::Cache,
      [weak, status, ownWindow, paths, names, path](const platform::docdb::DocumentSnapshot& snapshot,
                                                    const platform::docdb::Status& read) mutable {
        if (read.ok() && snapshot.exists())
          if (auto name = snapshot.get("name"); name && name->ifString()) names[path] = *name->ifString();
        announceRefusalWithNames(weak, status, ownWindow, std::move(paths), std::move(names));
      });
}

}  // namespace

void announceRefusedWriteLater(const std::weak_ptr<platform::docdb::Database>& db, const platform::docdb::Status& status,
                               OwnWindow ownWindow) {
  announceRefusalWithNames(db, status, ownWindow);
}

void watchStore(const std::shared_ptr<platform::docdb::Database>& db, OwnWindow ownWindow) {
  using platform::docdb::ErrorCode;
  static std::atomic<int> refused{0};
  std::weak_ptr<platform::docdb::Database> weak = db;
  db->setWriteRejectionHandler([weak, ownWindow](const platform::docdb::Status& status) {
    std::cerr << "docdb: a write was not saved: " << status.toString() << "\n";
    if (auto db = weak.lock(); db && !db->writeStatus().ok()) ++refused;
    // A change the access rules refused is undone without a word from the
    // store; a caller that did not wait for the write would not say it either.
    if (status.code() == ErrorCode::PermissionDenied) announceRefusedWriteLater(weak, status, ownWindow);
    // One the team server can never store (over a limit, a value it cannot
    // hold): a failure of the local store shows in the store's banner instead.
    else if (auto db = weak.lock(); db && db->writeStatus().ok())
      platform::rx::MainScheduler::instance()->schedule([status, ownWindow] {
        announceUnstoredWrite(status, ownWindow ? ownWindow() : nullptr);
      });
  });
  setStoreStatusSource([weak] {
    auto db = weak.lock();
    const platform::docdb::Status status = db ? db->writeStatus() : platform::docdb::Status();
    StoreStatus out;
    if (status.ok()) refused = 0;
    if (status.ok()) {
      // Writes work; a read may have found a damaged block.
      if (auto found = platform::docdb::damageFoundByReads()) {
        out.kind = StoreStatus::Kind::damaged;
        out.detail = found->message;
      }
      return out;
    }
    out.detail = status.message();
    out.refusedWrites = refused;
    if (status.code() == ErrorCode::ResourceExhausted)
      out.kind = StoreStatus::Kind::diskFull;
    else if (status.code() == ErrorCode::DataLoss && status.message().find("lost pending writes") != std::string::npos)
      out.kind = StoreStatus::Kind::writesLost;
    else
      out.kind = StoreStatus::Kind::cannotSave;
    return out;
  });
  // A store that failed a write takes none until it is opened again: a new
  // Tavrine opens them afresh once this one has ended, and sends what is pending.
  setStoreRetryAction([] {
    const QStringList arguments{QStringLiteral("--wait-for-pid"), QString::number(QCoreApplication::applicationPid())};
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments)) {
      qWarning("cannot start Tavrine again");
      return;
    }
    QCoreApplication::exit(0);
  });
  // A store is repaired closed: a new Tavrine offers it once this one has ended.
  setStoreRepairAction([] {
    const auto found = platform::docdb::damageFoundByReads();
    if (!found) return;
    const QStringList arguments{QStringLiteral("--wait-for-pid"), QString::number(QCoreApplication::applicationPid()),
                                QStringLiteral("--repair-store"),
                                QString::fromStdString(found->damage.folder.string()), QStringLiteral("--repair-file"),
                                QString::fromStdString(found->damage.file)};
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), arguments)) {
      qWarning("cannot start Tavrine again");
      return;
    }
    QCoreApplication::exit(0);
  });
}

std::optional<platform::docdb::StoreDamage> storeToRepair(const std::string& folder, const std::string& file) {
  const auto data = platform::fs::dataDir();
  const std::filesystem::path asked = std::filesystem::path(folder).lexically_normal();
  for (const auto& [at, kind] : {std::pair{data / "docdb" / "cache", "cache"}, std::pair{data / "docdb" / "backend", "backend"},
                                 std::pair{data / "docdb" / "server-cache", "cache"},
                                 std::pair{data / "identity" / "accounts", "accounts"}})
    if (asked == at.lexically_normal())
      return platform::docdb::StoreDamage{at, kind, file.find('/') == std::string::npos && file != ".." ? file : ""};
  return std::nullopt;
}

void waitForProcessToEnd(long long pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (pid > 0 && ::kill(pid_t(pid), 0) == 0 && std::chrono::steady_clock::now() < deadline)
    QThread::msleep(50);
}

RepairOffer repairOfferFor(const platform::docdb::StoreDamage& damage, const std::string& message, bool teamServer) {
  RepairOffer offer;
  offer.offersFetchAgain = teamServer && damage.kind == "cache";
  offer.text = QStringLiteral("Tavrine cannot open its data: a file of it is damaged");
  const QString folder = QString::fromStdString(damage.folder.string());
  QString detail = QString::fromStdString(message) + QStringLiteral("\n\n");
  if (!damage.file.empty()) {
    std::error_code ec;
    const auto file = damage.folder / damage.file;
    detail += (std::filesystem::exists(file, ec) ? QStringLiteral("The damaged file is %1.\n\n")
                                                 : QStringLiteral("The file %1 is missing.\n\n"))
                  .arg(QString::fromStdString(file.string()));
  }
  detail += QStringLiteral("Repair first keeps a copy of %1 as it is now, beside it, then saves what can still be "
                           "read, and tells you what could not be saved.")
                .arg(folder);
  if (offer.offersFetchAgain)
    detail += QStringLiteral(" Fetch Again from the Server keeps the same copy, then fetches everything again from "
                             "the team server: Tavrine then holds only what the server has, plus the changes not "
                             "yet sent that can still be read.");
  std::error_code absent;
  const bool tableMissing = !damage.file.empty() && (damage.file.ends_with(".ldb") || damage.file.ends_with(".sst")) &&
                            !std::filesystem::exists(damage.folder / damage.file, absent);
  if (offer.offersFetchAgain && tableMissing)
    detail += QStringLiteral(" With a table file missing, a repair can keep older values of documents than the "
                             "server has: Fetch Again from the Server gets every document as the server has it now.");
  detail += QStringLiteral(" Quit leaves the folder as it is.");
  offer.detail = detail;
  return offer;
}

namespace {

QString sizeText(uintmax_t bytes) {
  return QLocale().formattedDataSize(qint64(bytes), 1, QLocale::DataSizeTraditionalFormat);
}

// Where the copy of the store as it was is, and the other copies repairs
// kept beside it with the room they take, for the user to remove.
QString copiesText(const platform::docdb::RepairOutcome& outcome, const QString& keptAt) {
  QString text;
  if (!outcome.keptCopy.empty()) {
    text = keptAt.arg(QString::fromStdString(outcome.keptCopy.string()));
    if (outcome.keptCopyBytes > 0) text += QStringLiteral(" (%1)").arg(sizeText(outcome.keptCopyBytes));
    text += QStringLiteral(".");
  }
  if (outcome.otherCopies.empty()) return text;
  uintmax_t all = 0;
  for (const auto& copy : outcome.otherCopies) all += copy.bytes;
  if (!text.isEmpty()) text += QStringLiteral("\n\n");
  text += outcome.otherCopies.size() == 1
              ? QStringLiteral("Another copy of the store, kept by a repair, is beside it, taking %1; remove it "
                               "if you no longer need it:")
                    .arg(sizeText(all))
              : QStringLiteral("%1 other copies of the store, kept by repairs, are beside it, taking %2; remove "
                               "those you no longer need:")
                    .arg(outcome.otherCopies.size())
                    .arg(sizeText(all));
  for (std::size_t i = 0; i < outcome.otherCopies.size() && i < 8; ++i)
    text += QStringLiteral("\n\u2022 %1 (%2)")
                .arg(QString::fromStdString(outcome.otherCopies[i].folder.filename().string()),
                     sizeText(outcome.otherCopies[i].bytes));
  if (outcome.otherCopies.size() > 8) text += QStringLiteral("\n\u2022 and %1 more").arg(outcome.otherCopies.size() - 8);
  return text;
}

}  // namespace

QString repairOutcomeText(const platform::docdb::RepairOutcome& outcome, platform::docdb::RepairWay way) {
  QString text;
  if (!outcome.needed)
    return QStringLiteral("The store opens and every record of it reads whole (an earlier repair mended it): "
                          "nothing was changed.");
  // "1 of 2 records was saved", "0 of 1 record was saved".
  const auto records = [](std::size_t n) { return n == 1 ? QStringLiteral("record") : QStringLiteral("records"); };
  const auto were = [](std::size_t n) { return n == 1 ? QStringLiteral("was") : QStringLiteral("were"); };
  if (way == platform::docdb::RepairWay::fetchAgain)
    text = QStringLiteral("The rest comes again from the team server once Tavrine is connected.");
  else if (outcome.countedWhole && outcome.records >= outcome.recordsBefore)
    text = outcome.records == 0   ? QStringLiteral("The store held no records.")
           : outcome.records == 1 ? QStringLiteral("The one record was saved.")
                                  : QStringLiteral("All %1 records were saved.").arg(outcome.records);
  else if (outcome.countedWhole)
    text = QStringLiteral("%1 of %2 %3 %4 saved.")
               .arg(outcome.records)
               .arg(outcome.recordsBefore)
               .arg(records(outcome.recordsBefore), were(outcome.recordsBefore == 1 ? 1 : outcome.records));
  else if (outcome.recordsBefore > outcome.records)
    text = QStringLiteral("%1 of at least %2 %3 %4 saved; some records could not be counted.")
               .arg(outcome.records)
               .arg(outcome.recordsBefore)
               .arg(records(outcome.recordsBefore), were(outcome.records));
  else
    text = QStringLiteral("%1 %2 %3 saved; some records could not be counted, so how many the store held is "
                          "not known.")
               .arg(outcome.records)
               .arg(records(outcome.records), were(outcome.records));
  if (outcome.pendingWrites > 0)
    text += (outcome.pendingWrites == 1
                 ? QStringLiteral(" 1 change not yet sent was kept, and is sent as before.")
                 : QStringLiteral(" %1 changes not yet sent were kept, and are sent as before.").arg(outcome.pendingWrites));
  if (repairLostNothing(outcome, way)) {
    text += QStringLiteral("\n\nNothing was lost.");
  } else if (outcome.lost.empty()) {
    text += QStringLiteral("\n\nSome records could not be saved; the copy named below has the store as it was.");
  } else {
    text += QStringLiteral("\n\nThese could not be saved:");
    for (std::size_t i = 0; i < outcome.lost.size() && i < 12; ++i)
      text += QStringLiteral("\n\u2022 ") + QString::fromStdString(outcome.lost[i]);
    if (outcome.lost.size() > 12) text += QStringLiteral("\n\u2022 and %1 more").arg(outcome.lost.size() - 12);
  }
  if (!outcome.mayBeOlder.empty()) {
    text += QStringLiteral("\n\nThese may now show an older value than they last had (a newer one was in what "
                           "could not be saved):");
    for (std::size_t i = 0; i < outcome.mayBeOlder.size() && i < 8; ++i)
      text += QStringLiteral("\n\u2022 ") + QString::fromStdString(outcome.mayBeOlder[i]);
    if (outcome.mayBeOlder.size() > 8)
      text += QStringLiteral("\n\u2022 and %1 more").arg(outcome.mayBeOlder.size() - 8);
  }
  text += QStringLiteral("\n\n") + copiesText(outcome, QStringLiteral("The folder as it was is kept at %1"));
  return text;
}

QMessageBox* makeRepairOfferBox(const RepairOffer& offer, QWidget* parent) {
  auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tavrine"), offer.text, QMessageBox::NoButton, parent);
  box->setObjectName(QStringLiteral("storeRepairOffer"));
  box->setInformativeText(offer.detail);
  QPushButton* repair = box->addButton(QStringLiteral("Repair"), QMessageBox::AcceptRole);
  repair->setObjectName(QStringLiteral("repair"));
  if (offer.offersFetchAgain)
    box->addButton(QStringLiteral("Fetch Again from the Server"), QMessageBox::ActionRole)
        ->setObjectName(QStringLiteral("fetchAgain"));
  QPushButton* quit = box->addButton(QStringLiteral("Quit"), QMessageBox::RejectRole);
  quit->setObjectName(QStringLiteral("quit"));
  box->setDefaultButton(repair);
  box->setEscapeButton(quit);
  return box;
}

bool repairLostNothing(const platform::docdb::RepairOutcome& outcome, platform::docdb::RepairWay way) {
  if (!outcome.needed) return true;
  // Fetched again, the documents come from the server: only what is lost on the way counts.
  if (way == platform::docdb::RepairWay::fetchAgain) return outcome.lost.empty();
  return outcome.lost.empty() && outcome.countedWhole && outcome.records >= outcome.recordsBefore;
}

QMessageBox* makeRepairOutcomeBox(const platform::docdb::RepairOutcome& outcome, platform::docdb::RepairWay way,
                                  QWidget* parent) {
  const bool whole = repairLostNothing(outcome, way);
  auto* box = new QMessageBox(whole ? QMessageBox::Information : QMessageBox::Warning, QStringLiteral("Tavrine"),
                              !outcome.needed ? QStringLiteral("The data needed no repair")
                              : whole         ? QStringLiteral("The data was repaired")
                                              : QStringLiteral("The data was repaired, but not all of it could be saved"),
                              QMessageBox::Ok, parent);
  box->setObjectName(QStringLiteral("storeRepaired"));
  box->setInformativeText(repairOutcomeText(outcome, way));
  return box;
}

QMessageBox* makeFinishedRepairBox(const platform::docdb::FinishedRepair& finished, QWidget* parent) {
  const QString store = QString::fromStdString(finished.folder.string());
  if (!finished.noted) {
    const QString copies =
        copiesText(finished.outcome, QStringLiteral("The store as it was before the repair is kept at %1"));
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tavrine"),
                                QStringLiteral("A repair of the data that was cut short was finished"), QMessageBox::Ok,
                                parent);
    box->setObjectName(QStringLiteral("storeRepaired"));
    box->setInformativeText(
        QStringLiteral("Tavrine stopped while it repaired the store at %1; this start put the repaired store in "
                       "place. Its note of what it saved is damaged, so what could not be saved cannot be told: "
                       "check your latest changes.%2")
            .arg(store, copies.isEmpty() ? QString() : QStringLiteral("\n\n") + copies));
    return box;
  }
  QMessageBox* box = makeRepairOutcomeBox(finished.outcome, finished.way, parent);
  box->setText(repairLostNothing(finished.outcome, finished.way)
                   ? QStringLiteral("A repair of the data that was cut short was finished")
                   : QStringLiteral("A repair of the data that was cut short was finished, but not all of it could "
                                    "be saved"));
  QString changed;
  if (!finished.keptCopyChanged.empty())
    changed = QStringLiteral(" The copy it had kept of the store as it was, %1, was changed or emptied since, so it "
                             "was not taken for it: the store as it was is kept as a copy of its own, named below.")
                  .arg(QString::fromStdString(finished.keptCopyChanged.string()));
  box->setInformativeText(QStringLiteral("Tavrine stopped while it repaired the store at %1; this start finished "
                                         "the repair.%2\n\n%3")
                              .arg(store, changed, box->informativeText()));
  return box;
}

RepairChoice repairChoiceOf(const QMessageBox& box) {
  const QAbstractButton* clicked = box.clickedButton();
  const QString name = clicked ? clicked->objectName() : QString();
  if (name == QLatin1String("repair")) return RepairChoice::repair;
  if (name == QLatin1String("fetchAgain")) return RepairChoice::fetchAgain;
  return RepairChoice::quit;
}

namespace {

// A repair of the accounts of this machine that lost records: the accounts
// it lost are named first (their address or phone number is what is left of
// them), else it says that one may be among what was lost.
void nameLostAccounts(const platform::docdb::StoreDamage& damage, platform::docdb::RepairOutcome& outcome) {
  std::vector<std::string> accounts;
  try {
    accounts = platform::identity::accountsLostByRepair(damage.folder.parent_path());
  } catch (const platform::docdb::DocdbError& e) {
    qWarning("cannot look for the accounts the repair lost: %s", e.what());
  }
  if (accounts.empty())
    accounts.push_back("an account of this computer may be among these: one that no longer signs in must be signed up "
                       "again");
  outcome.lost.insert(outcome.lost.begin(), accounts.begin(), accounts.end());
}

// After a repair of the accounts of this machine that lost records, no code
// or session the lost ones may have used or ended is trusted again; true
// once they are ended.
bool endCodesAndSessions(const std::filesystem::path& accounts) {
  try {
    platform::identity::endCodesAndSessionsAfterRepair(accounts.parent_path());
    return true;
  } catch (const platform::docdb::DocdbError& e) {
    qWarning("cannot end the codes and sessions of the accounts after their repair: %s", e.what());
    return false;
  }
}

bool isAccountsStore(const std::filesystem::path& folder) {
  return folder.lexically_normal() == (platform::fs::dataDir() / "identity" / "accounts").lexically_normal();
}

// Tells of each repair cut short that an open finished, one message each;
// false when there was none.
bool tellFinishedRepairs(const StartupMessageOptions& options) {
  auto finished = platform::docdb::takeRepairsFinishedAtOpen();
  for (auto& repair : finished) {
    // What it lost may not be told (its note damaged): then the same holds.
    const bool accountsLost =
        isAccountsStore(repair.folder) && (!repair.noted || !repairLostNothing(repair.outcome, repair.way)) &&
        endCodesAndSessions(repair.folder);
    if (accountsLost && repair.noted) repair.outcome.lost.push_back(platform::identity::kCodesAndSessionsEndedAfterRepair);
    std::unique_ptr<QMessageBox> box(makeFinishedRepairBox(repair));
    if (accountsLost && !repair.noted)
      box->setInformativeText(box->informativeText() + QStringLiteral("\n\nNot trusted again: ") +
                              QString::fromUtf8(platform::identity::kCodesAndSessionsEndedAfterRepair) +
                              QStringLiteral("."));
    qInfo("%s\n%s", qPrintable(box->text()), qPrintable(box->informativeText()));
    runStartupBox(*box, options);
  }
  return !finished.empty();
}

// Offers the repair of a damaged store and makes it. True when it was made
// (the start goes on); else the user was told why not.
bool offerRepair(const platform::docdb::DamagedStoreError& e, const StartupMessageOptions& options) {
  using platform::docdb::RepairWay;
  const RepairOffer offer = repairOfferFor(e.damage(), e.status().message(), platform::remote::configuredServer().has_value());
  qCritical("%s\n%s", qPrintable(offer.text), qPrintable(offer.detail));
  std::unique_ptr<QMessageBox> box(makeRepairOfferBox(offer));
  runStartupBox(*box, options);
  const RepairChoice choice = repairChoiceOf(*box);
  box.reset();
  if (choice == RepairChoice::quit) {
    qInfo("the damaged data was left as it is");
    return false;
  }
  const RepairWay way = choice == RepairChoice::fetchAgain ? RepairWay::fetchAgain : RepairWay::salvage;
  platform::docdb::RepairOutcome outcome;
  try {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    outcome = platform::docdb::repairStore(e.damage(), way);
    QApplication::restoreOverrideCursor();
  } catch (const platform::docdb::DocdbError& failed) {
    QApplication::restoreOverrideCursor();
    explain(QMessageBox::Critical, QStringLiteral("Tavrine could not repair its data"),
            QStringLiteral("%1\n\nThe store at %2 was left as it was.")
                .arg(QString::fromStdString(failed.status().message()),
                     QString::fromStdString(e.damage().folder.string())),
            kExitDataCannotBeOpened, options);
    return false;
  }
  // What reads found damaged in it is mended now (or was before).
  platform::docdb::forgetDamageFoundByReads(e.damage().folder);
  if (e.damage().kind == "accounts" && !repairLostNothing(outcome, way)) {
    nameLostAccounts(e.damage(), outcome);
    if (endCodesAndSessions(e.damage().folder))
      outcome.lost.push_back(platform::identity::kCodesAndSessionsEndedAfterRepair);
  }
  // A repair cut short that this one found and finished says so itself.
  if (!outcome.needed && tellFinishedRepairs(options)) return true;
  std::unique_ptr<QMessageBox> done(makeRepairOutcomeBox(outcome, way));
  qInfo("%s\n%s", qPrintable(done->text()), qPrintable(done->informativeText()));
  runStartupBox(*done, options);
  return true;
}

// The data folder is this process's from here to its end (a lock on a file
// in it, let go with the process): a second start on it offers no repair
// and opens nothing. 0 once held; EWOULDBLOCK while another process holds
// it; another error where the folder's file system cannot lock.
int holdDataFolder() {
  static int held = -1;
  if (held >= 0) return 0;
  const auto data = platform::fs::ensureDir(platform::fs::dataDir());
  const int fd = platform::fs::openPrivateFile(data / "instance.lock", O_RDWR | O_CREAT);
  if (fd < 0) {
    // The stores' own locks still keep a second process out.
    qWarning("cannot lock the data folder: %s", std::strerror(errno));
    return 0;
  }
  if (const int error = platform::fs::lockWithoutWaiting(fd)) {
    ::close(fd);
    return error;
  }
  held = fd;
  return 0;
}

// Each table block of the data's stores read once, in the background, after
// the start: damage no read of the start met (a table of the backend, most
// often) shows in the windows' banner, which offers its repair.
std::atomic<bool> gStopStoreChecks{false};
std::thread gStoreChecks;

void checkStoresInTheBackground() {
  const auto data = platform::fs::dataDir();
  std::vector<platform::docdb::StoreDamage> stores;
  for (const auto& [at, kind] : {std::pair{data / "docdb" / "cache", "cache"}, std::pair{data / "docdb" / "backend", "backend"},
                                 std::pair{data / "docdb" / "server-cache", "cache"},
                                 std::pair{data / "identity" / "accounts", "accounts"}}) {
    std::error_code ec;
    if (std::filesystem::is_directory(at, ec)) stores.push_back({at, kind, ""});
  }
  if (gStoreChecks.joinable()) return;
  gStoreChecks = std::thread([stores] {
    for (const auto& store : stores)
      if (const auto found = platform::docdb::findDamagedTables(store.folder, store.kind, &gStopStoreChecks)) {
        std::cerr << "docdb: " << found->message << "\n";
        return;
      }
  });
}

}  // namespace

void endStoreChecks() {
  gStopStoreChecks = true;
  if (gStoreChecks.joinable()) gStoreChecks.join();
}

std::optional<int> refuseUnsafeDataFolders(const StartupMessageOptions& options) {
  const auto unsafe = platform::fs::unsafeDataRoots();
  if (unsafe.empty()) return std::nullopt;
  QStringList why;
  for (const auto& reason : unsafe) why << QString::fromStdString(reason) + QStringLiteral(".");
  return explain(QMessageBox::Critical, QStringLiteral("Tavrine will not use a folder that is not yours alone"),
                 QStringLiteral("%1\n\nTavrine opened and changed nothing in it. Use a folder of your own (the "
                                "environment variable TAVRINE_DATA_DIR names another data folder), then start "
                                "Tavrine again.")
                     .arg(why.join(QStringLiteral("\n"))),
                 kExitDataCannotBeOpened, options);
}

std::optional<int> openDataFolderOrExplain(const StartupMessageOptions& options) {
  const QString folder = QString::fromStdString(platform::fs::dataDir().string());
  auto alreadyRunning = [&] {
    const HandOver handOver = askTheRunningOneToComeForward(options.addresses);
    const bool forward = handOver == HandOver::handed;
    if (handOver == HandOver::anotherUsers)
      return explain(QMessageBox::Warning, QStringLiteral("Tavrine is already running with this data folder"),
                     QStringLiteral("The socket through which a later start reaches its window, %1, is not this "
                                    "user's Tavrine, so nothing was handed to it (the address you started Tavrine "
                                    "with neither). Switch to the Tavrine window that is open already. The data "
                                    "folder is %2.")
                         .arg(instanceSocketPath(), folder),
                     kExitAlreadyRunning, options);
    if (handOver == HandOver::noWindowShown)
      return explain(QMessageBox::Warning, QStringLiteral("Tavrine is already running with this data folder"),
                     QStringLiteral("It was asked to bring its window to the front, and no window of it shows. "
                                    "End that Tavrine (its typed work may be lost), then start Tavrine again. The "
                                    "data folder is %1.")
                         .arg(folder),
                     kExitAlreadyRunning, options);
    // The window handed the addresses says what it did with them: this start
    // waits on no message of its own (a link opened from an e-mail would wait
    // on it, its code in the command line of whatever opened it).
    if (forward && !options.addresses.empty()) {
      qInfo("Tavrine is already running with this data folder: its window was brought to the front and was handed "
            "the address you started Tavrine with, and says what it did with it. The data folder is %s.",
            qPrintable(folder));
      return kExitAlreadyRunning;
    }
    return explain(QMessageBox::Information, QStringLiteral("Tavrine is already running with this data folder"),
                   forward ? QStringLiteral("Its window was brought to the front. The data folder is %1.").arg(folder)
                           : QStringLiteral("Switch to the Tavrine window that is open already, or close it and "
                                            "start Tavrine again. The data folder is %1.")
                                 .arg(folder),
                   kExitAlreadyRunning, options);
  };
  // Before anything is offered or opened: two starts never both repair.
  if (const int error = holdDataFolder(); error == EWOULDBLOCK) {
    return alreadyRunning();
  } else if (error != 0) {
    // No other Tavrine holds it: its file system cannot lock, so none could be kept out.
    QString why = QString::fromStdString(platform::fs::whyNotLocked(platform::fs::dataDir() / "instance.lock", error));
    why[0] = why[0].toUpper();
    return explain(QMessageBox::Critical, QStringLiteral("Tavrine cannot lock its data folder"),
                   QStringLiteral("%1.\n\nThe data folder is %2. Nothing in it was opened or changed.").arg(why, folder),
                   kExitDataCannotBeOpened, options);
  }
  if (options.repair) {
    const auto& damage = *options.repair;
    const platform::docdb::DamagedStoreError asked(
        damage, "a read found a damaged block" + (damage.file.empty() ? std::string() : " in " + damage.file) +
                    " of the document store at " + damage.folder.string());
    if (!offerRepair(asked, options)) return kExitDataCannotBeOpened;
  }
  // Each damaged store is offered one repair; the open is tried again after it.
  std::vector<std::filesystem::path> repaired;
  while (true) {
    try {
      watchStore(platform::docdb::Database::instance());
      // The accounts of this machine (none with a team server) are checked
      // now too, so that a damaged store of them is offered its repair
      // before a sign-in could take it for an empty one.
      if (!platform::remote::configuredServer()) platform::identity::checkAccountsStore();
      break;
    } catch (const platform::docdb::DamagedStoreError& e) {
      const auto& at = e.damage().folder;
      if (std::find(repaired.begin(), repaired.end(), at) != repaired.end())
        return explain(QMessageBox::Critical, QStringLiteral("Tavrine cannot open its data"),
                       QStringLiteral("%1\n\nThe data folder is %2. It is still damaged after its repair; the copy "
                                      "kept beside it holds it as it was.")
                           .arg(QString::fromStdString(e.status().message()), folder),
                       kExitDataCannotBeOpened, options);
      if (!offerRepair(e, options)) return kExitDataCannotBeOpened;
      repaired.push_back(at);
    } catch (const platform::docdb::DocdbError& e) {
      if (e.code() == platform::docdb::ErrorCode::ResourceExhausted)
        return explain(QMessageBox::Warning, QStringLiteral("Tavrine cannot open its data: the disk is full"),
                       QStringLiteral("Free some space on the disk, then start Tavrine again.\n\n%1\n\nThe data "
                                      "folder is %2. Nothing in it was deleted or changed.")
                           .arg(QString::fromStdString(e.status().message()), folder),
                       kExitDataCannotBeOpened, options);
      if (e.code() == platform::docdb::ErrorCode::FailedPrecondition) return alreadyRunning();
      // A damaged table block a read of the open met: offered as any damage is.
      if (const auto found = platform::docdb::damageFoundByReads();
          found && e.code() == platform::docdb::ErrorCode::DataLoss &&
          std::find(repaired.begin(), repaired.end(), found->damage.folder) == repaired.end()) {
        const platform::docdb::DamagedStoreError damaged(found->damage, e.status().message());
        if (!offerRepair(damaged, options)) return kExitDataCannotBeOpened;
        repaired.push_back(found->damage.folder);
        continue;
      }
      return explain(QMessageBox::Critical, QStringLiteral("Tavrine cannot open its data"),
                     QStringLiteral("%1\n\nThe data folder is %2. Nothing in it was deleted or changed: keep a copy "
                                    "of it before you try to mend it.")
                         .arg(QString::fromStdString(e.status().message()), folder),
                     kExitDataCannotBeOpened, options);
    }
  }
  tellFinishedRepairs(options);
  QString refused;
  if (!listenForLaterStarts(&refused)) {
    std::unique_ptr<QMessageBox> box(makeSocketRefusedBox(refused));
    qWarning("%s\n%s", qPrintable(box->text()), qPrintable(box->informativeText()));
    runStartupBox(*box, options);
  }
  checkStoresInTheBackground();
  return std::nullopt;
}

}  // namespace tavrine
