#include "Tavrine/di/DataFolderStartup.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>

#include "Tavrine/app/MainWindow.h"
#include "Tavrine/app/StoreStatusBanner.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/DocdbError.h"
#include "platform/docdb/DocumentReference.h"
#include "platform/fs/Folders.h"
#include "platform/rx/MainScheduler.h"
#include "platform/ui/BannerPresenter.h"

namespace tavrine {

namespace {

// One name per user and data folder: starts on another folder are not ours.
QString instanceName() {
  const QByteArray folder = QByteArray::fromStdString(platform::fs::dataDir().string());
  const QByteArray hash = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16);
  return QStringLiteral("tavrine-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

bool askTheRunningOneToComeForward() {
  QLocalSocket socket;
  socket.connectToServer(instanceName());
  if (!socket.waitForConnected(2000)) return false;
  socket.write("raise\n");
  const bool sent = socket.waitForBytesWritten(2000);
  // Answered once it read the request: its windows are in front by then.
  const bool answered = sent && socket.waitForReadyRead(2000);
  socket.disconnectFromServer();
  return answered;
}

void bringWindowsForward() {
  for (auto* window : MainWindow::openMainWindows()) {
    if (window->isMinimized()) window->showNormal();
    window->show();
    window->raise();
    window->activateWindow();
  }
  qInfo("brought to the front: Tavrine was started again with this data folder");
}

void listenForLaterStarts() {
  const QString name = instanceName();
  auto* server = new QLocalServer(qApp);
  server->setSocketOptions(QLocalServer::UserAccessOption);
  // This process holds the data folder, so a socket left under the name is
  // one a run that ended without closing it left behind.
  QLocalServer::removeServer(name);
  if (!server->listen(name)) {
    qWarning("a later start cannot bring this window forward: %s", qPrintable(server->errorString()));
    return;
  }
  QObject::connect(server, &QLocalServer::newConnection, server, [server] {
    while (QLocalSocket* socket = server->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
        socket->readAll();
        bringWindowsForward();
        socket->write("ok\n");
      });
    }
  });
}

int explain(QMessageBox::Icon icon, const QString& text, const QString& detail, int status,
            const StartupMessageOptions& options) {
  qCritical("%s\n%s", qPrintable(text), qPrintable(detail));
  QMessageBox box(icon, QStringLiteral("Tavrine"), text, QMessageBox::Ok);
  box.setObjectName(QStringLiteral("startupMessage"));
  box.setInformativeText(detail);
  if (options.closeAfterMs >= 0) {
    QTimer::singleShot(options.closeAfterMs, &box, [&box, &options] {
      if (!options.screenshot.isEmpty() && !box.grab().save(options.screenshot))
        qWarning("cannot save screenshot to %s", qPrintable(options.screenshot));
      box.done(QMessageBox::Ok);
    });
  }
  box.exec();
  return status;
}

}  // namespace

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

bool announceRefusedWrite(const platform::docdb::Status& status, const std::map<std::string, std::string>& namesById) {
  if (status.code() != platform::docdb::ErrorCode::PermissionDenied) return false;
  platform::ui::BannerCard card;
  card.title = "The team server refused a change";
  std::string why = refusalInNames(status.message(), namesById);
  while (!why.empty() && (why.back() == '.' || why.back() == ' ')) why.pop_back();
  card.body = "You may not make this change, so it was undone: " + why + ".";
  card.symbolName = "exclamationmark.triangle";
  return platform::ui::BannerPresenter::show(card, 10) != nullptr;
}

bool announceUnstoredWrite(const platform::docdb::Status& status) {
  using platform::docdb::ErrorCode;
  if (status.code() != ErrorCode::InvalidArgument && status.code() != ErrorCode::FailedPrecondition &&
      status.code() != ErrorCode::ResourceExhausted)
    return false;
  platform::ui::BannerCard card;
  card.title = "A change could not be stored";
  std::string why = status.message();
  while (!why.empty() && (why.back() == '.' || why.back() == ' ')) why.pop_back();
  card.body = "It was undone, and your later changes were stored: " + why + ".";
  card.symbolName = "exclamationmark.triangle";
  return platform::ui::BannerPresenter::show(card, 10) != nullptr;
}

namespace {

// The names of the records the refusal names by id, read from the cache one
// after the other, then the announcement on the GUI thread.
void announceRefusalWithNames(const std::weak_ptr<platform::docdb::Database>& weak, const platform::docdb::Status& status,
                              std::vector<std::string> paths = {}, std::map<std::string, std::string> names = {}) {
  if (paths.empty() && names.empty()) paths = recordsNamedInRefusal(status.message());
  auto db = weak.lock();
  if (!db || paths.empty()) {
    platform::rx::MainScheduler::instance()->schedule([status, names] { announceRefusedWrite(status, names); });
    return;
  }
  const std::string path = paths.back();
  paths.pop_back();
  names.emplace(path, std::string());  // looked up: an empty name says "not known"
  std::optional<platform::docdb::DocumentReference> record;
  try {
    record = db->document(path);
  } catch (const platform::docdb::DocdbError&) {  // not an id a path can hold: said unnamed
    announceRefusalWithNames(weak, status, std::move(paths), std::move(names));
    return;
  }
  record->getDocument(
      platform::docdb::Source::Cache,
      [weak, status, paths, names, path](const platform::docdb::DocumentSnapshot& snapshot,
                                         const platform::docdb::Status& read) mutable {
        if (read.ok() && snapshot.exists())
          if (auto name = snapshot.get("name"); name && name->ifString()) names[path] = *name->ifString();
        announceRefusalWithNames(weak, status, std::move(paths), std::move(names));
      });
}

}  // namespace

void announceRefusedWriteLater(const std::weak_ptr<platform::docdb::Database>& db, const platform::docdb::Status& status) {
  announceRefusalWithNames(db, status);
}

void watchStore(const std::shared_ptr<platform::docdb::Database>& db) {
  using platform::docdb::ErrorCode;
  static std::atomic<int> refused{0};
  std::weak_ptr<platform::docdb::Database> weak = db;
  db->setWriteRejectionHandler([weak](const platform::docdb::Status& status) {
    std::cerr << "docdb: a write was not saved: " << status.toString() << "\n";
    if (auto db = weak.lock(); db && !db->writeStatus().ok()) ++refused;
    // A change the access rules refused is undone without a word from the
    // store; a caller that did not wait for the write would not say it either.
    if (status.code() == ErrorCode::PermissionDenied) announceRefusedWriteLater(weak, status);
    // One the team server can never store (over a limit, a value it cannot
    // hold): a failure of the local store shows in the store's banner instead.
    else if (auto db = weak.lock(); db && db->writeStatus().ok())
      platform::rx::MainScheduler::instance()->schedule([status] { announceUnstoredWrite(status); });
  });
  setStoreStatusSource([weak] {
    auto db = weak.lock();
    const platform::docdb::Status status = db ? db->writeStatus() : platform::docdb::Status();
    StoreStatus out;
    if (status.ok()) {
      refused = 0;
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
}

void waitForProcessToEnd(long long pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (pid > 0 && ::kill(pid_t(pid), 0) == 0 && std::chrono::steady_clock::now() < deadline)
    QThread::msleep(50);
}

std::optional<int> openDataFolderOrExplain(const StartupMessageOptions& options) {
  const QString folder = QString::fromStdString(platform::fs::dataDir().string());
  try {
    watchStore(platform::docdb::Database::instance());
  } catch (const platform::docdb::DocdbError& e) {
    if (e.code() == platform::docdb::ErrorCode::FailedPrecondition) {
      const bool forward = askTheRunningOneToComeForward();
      return explain(QMessageBox::Information, QStringLiteral("Tavrine is already running with this data folder"),
                     forward ? QStringLiteral("Its window was brought to the front. The data folder is %1.").arg(folder)
                             : QStringLiteral("Switch to the Tavrine window that is open already, or close it and "
                                              "start Tavrine again. The data folder is %1.")
                                   .arg(folder),
                     kExitAlreadyRunning, options);
    }
    return explain(QMessageBox::Critical, QStringLiteral("Tavrine cannot open its data"),
                   QStringLiteral("%1\n\nThe data folder is %2. Nothing in it was deleted or changed: keep a copy of "
                                  "it before you try to mend it.")
                       .arg(QString::fromStdString(e.status().message()), folder),
                   kExitDataCannotBeOpened, options);
  }
  listenForLaterStarts();
  return std::nullopt;
}

}  // namespace tavrine
