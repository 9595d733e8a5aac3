/*
 * Forwards the public calls to an internal::Client, which the references, batches and listener
 * registrations made here share. open() builds a client over the backend it is given, while
 * instance() creates the process's one database on first use, over a team server if one is
 * configured and else over an embedded backend. collection(), document() and batch() mark the
 * client started, which ends the time in which settings may change. close() can be reached more
 * than once: by the caller, by the destructor and, for the process's database, by an exit handler.
 */
#include "platform/docdb/Database.h"

#include <cstdlib>
#include <mutex>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/docdb/RemoteBackend.h"
#include "platform/docdb/StoreRepairTypes.h"
#include "platform/docdb/internal/Client.h"
#include "platform/fs/Folders.h"
#include "platform/sync/Mutex.h"

namespace platform::docdb {

// Runs the task on the calling thread, before the call returns.
Executor immediateExecutor() {
  return [](Task t) { t(); };
}

Database::Database(std::shared_ptr<internal::Client> client) : client_(std::move(client)) {}

// References and batches share the client and may outlive the database, so it is closed here and
// not left to its last owner.
Database::~Database() { close(); }

std::filesystem::path Database::cacheFolder() const { return client_->folder(); }

ListenerRegistration Database::addArrivalListener(const CollectionReference& collection, ArrivalCallback callback,
                                                  Executor executor) {
  return ListenerRegistration(client_,
                              client_->listenArrivals(collection.collectionPath(), std::move(callback), std::move(executor)));
}

std::shared_ptr<EmbeddedBackend> Database::embeddedBackend() const { return client_->embeddedBackend(); }

std::shared_ptr<Database> Database::open(const Options& options) {
  // openingRemote() is asked for only when the options name no embedded backend, so the client
  // gets one or the other.
  auto client =
      internal::Client::create(options.cacheFolder, options.backend, options.backend ? nullptr : internal::openingRemote());
  // Set before the Database exists, so no write can be made while the client is still taken for an
  // account's.
  client->setService(options.service);
  return std::shared_ptr<Database>(new Database(std::move(client)));
}

namespace {
Mutex gInstanceMutex;
std::shared_ptr<Database>* gInstance GUARDED_BY(gInstanceMutex) = nullptr;
}  // namespace

std::shared_ptr<Database> Database::instance() {
  // Held while the stores are opened, so that two threads making the first call cannot both open
  // the same folders.
  MutexLock lock(gInstanceMutex);
  if (!gInstance) {
    const auto data = platform::fs::dataDir();
    const auto root = data / "docdb";
    // gInstance is set only after this is filled: when opening throws, it stays null and the next
    // call tries again.
    std::shared_ptr<Database> db;
    try {
      if (auto server = remote::configuredServer())
        db = RemoteBackend::open(root / "server-cache", RemoteBackend::connect(*server));
      else
        db = open(Options{root / "cache", EmbeddedBackend::open(root / "backend")});
    } catch (const DamagedStoreError& e) {
      // Caught ahead of DocdbError and thrown again as its own type, so that the caller still gets
      // damage() along with the folder's name.
      throw DamagedStoreError(e.damage(), e.status().message() + " (the data folder is " + data.string() + ")");
    } catch (const DocdbError& e) {
      // Where the data is, so the user can save or mend it.
      throw DocdbError(e.code(), e.status().message() + " (the data folder is " + data.string() + ")");
    } catch (const std::runtime_error& e) {
      // The team server's settings cannot be used.
      throw DocdbError(ErrorCode::InvalidArgument, e.what());
    }
    // Never destroyed: closed at exit, before the libraries' own teardown.
    gInstance = new std::shared_ptr<Database>(std::move(db));
    // Registered only where the instance is created, so once per process. It takes the same mutex,
    // and so cannot run in the middle of a first open.
    std::atexit([] {
      MutexLock l(gInstanceMutex);
      if (gInstance) (*gInstance)->close();
    });
  }
  return *gInstance;
}

Settings Database::settings() const { return client_->settings(); }
void Database::setSettings(const Settings& settings) { client_->setSettings(settings); }

CollectionReference Database::collection(std::string_view path) {
  ResourcePath p = ResourcePath::parse(path);
  // "tasks" and "projects/p1/translationKeys" pass; "tasks/t1", with two segments, names a
  // document and throws.
  if (!p.isCollection())
    throw DocdbError(ErrorCode::InvalidArgument, "not a collection path: \"" + std::string(path) + "\"");
  // Comes after the check, so a refused path does not yet close the settings to changes.
  client_->markStarted();
  return CollectionReference(client_, std::move(p));
}

DocumentReference Database::document(std::string_view path) {
  ResourcePath p = ResourcePath::parse(path);
  if (!p.isDocument())
    throw DocdbError(ErrorCode::InvalidArgument, "not a document path: \"" + std::string(path) + "\"");
  client_->markStarted();
  return DocumentReference(client_, std::move(p));
}

WriteBatch Database::batch() {
  // Taking a batch is enough to fix the settings, even if it is never committed.
  client_->markStarted();
  return WriteBatch(client_);
}

void Database::setWriteRejectionHandler(std::function<void(const Status&)> handler) {
  client_->setRejectionHandler(std::move(handler));
}

void Database::waitForPendingWrites(Completion completion, Executor executor) {
  client_->waitForPendingWrites(std::move(completion), std::move(executor));
}

size_t Database::pendingWriteCount() const { return client_->pendingWriteCount(); }
Status Database::writeStatus() const { return client_->writeStatus(); }

Database::AccountSwitch Database::setAccount(const std::string& uid) {
  auto r = client_->setAccount(uid);
  // The three counts share one type, so their order here must follow the struct's declaration; a
  // swap would still compile.
  return AccountSwitch{r.keptForPrevious, r.keptForOthers, r.resumed};
}
std::string Database::account() const { return client_->account(); }
size_t Database::heldWriteCount() const { return client_->heldWriteCount(); }
void Database::setHeldWriteConflictHandler(std::function<void(const HeldWriteConflict&)> handler) {
  client_->setHeldConflictHandler(std::move(handler));
}
bool Database::resolveHeldWriteConflict(int64_t id, bool keepMine) { return client_->resolveHeldConflict(id, keepMine); }
bool Database::resolveHeldWriteConflict(int64_t id, const HeldWriteAnswer& answer) {
  return client_->resolveHeldConflict(id, answer);
}
bool Database::resolveHeldWriteConflict(int64_t id, const HeldWriteAnswer& answer, Completion done, Executor executor) {
  return client_->resolveHeldConflict(id, answer, std::move(done), std::move(executor));
}
std::optional<HeldWriteConflict> Database::refreshHeldWriteConflict(int64_t id) { return client_->refreshHeldConflict(id); }
std::vector<HeldWriteConflict> Database::heldWriteConflicts() const { return client_->heldConflicts(); }
std::vector<HeldWriteConflict> Database::heldWriteConflictsOfOthers() const { return client_->heldConflictsOfOthers(); }

void Database::close() { client_->close(); }

}  // namespace platform::docdb
