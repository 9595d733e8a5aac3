#include "Tavrine/di/AccountWrites.h"

#include <QApplication>
#include <algorithm>
#include <QMessageBox>
#include <QPushButton>
#include <QDateTime>
#include <QLocale>
#include <QUrl>
#include <map>

#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/PersonName.h"
#include "platform/docdb/DocdbError.h"
#include "platform/docdb/DocumentReference.h"
#include "platform/docdb/DocumentSnapshot.h"
#include "platform/identity/Auth.h"
#include "platform/identity/RemoteIdentityService.h"
#include "platform/rx/MainScheduler.h"
#include "platform/sync/Mutex.h"
#include "platform/ui/BannerPresenter.h"

namespace tavrine {

namespace {

std::string changes(size_t n) { return n == 1 ? "1 change" : std::to_string(n) + " changes"; }

}  // namespace

namespace {

struct SignOutWrites {
  platform::Mutex mutex;
  std::map<const platform::docdb::Database*, size_t> writes GUARDED_BY(mutex);
};

SignOutWrites& signOutWrites() {
  static SignOutWrites noted;
  return noted;
}

// The count noted for `db` at its sign-out, taken once.
size_t takeSignOutWrites(const platform::docdb::Database& db) {
  auto& noted = signOutWrites();
  platform::MutexLock lock(noted.mutex);
  auto it = noted.writes.find(&db);
  if (it == noted.writes.end()) return 0;
  const size_t n = it->second;
  noted.writes.erase(it);
  return n;
}

}  // namespace

void noteSignOutWrites(const platform::docdb::Database& db, size_t writes) {
  auto& noted = signOutWrites();
  platform::MutexLock lock(noted.mutex);
  noted.writes[&db] = writes;
}

platform::docdb::Database::AccountSwitch withoutSignOutWrites(platform::docdb::Database::AccountSwitch turn,
                                                              size_t ownWrites) {
  // Writes go out in order: when any is kept, the last ones (the sign-out's) are.
  turn.keptForPrevious = turn.keptForPrevious > ownWrites ? turn.keptForPrevious - ownWrites : 0;
  return turn;
}

std::optional<HeldWritesNotice> heldWritesNotice(const platform::docdb::Database::AccountSwitch& turn, bool signedIn) {
  HeldWritesNotice notice;
  if (turn.keptForPrevious > 0) {
    const bool one = turn.keptForPrevious == 1;
    notice.title = "Changes kept for the account that signed out";
    notice.body = changes(turn.keptForPrevious) + (one ? " was" : " were") +
                  " made here by the account that signed out and not sent yet. " + (one ? "It stays" : "They stay") +
                  " on this computer and " + (one ? "goes" : "go") + " out when that account signs in here again" +
                  (signedIn ? "; nothing of it is sent as yours." : ".");
    return notice;
  }
  if (signedIn && turn.keptForOthers > 0) {
    notice.title = "Changes of another account are kept";
    notice.body = changes(turn.keptForOthers) + " made here by another account " +
                  (turn.keptForOthers == 1 ? "waits" : "wait") +
                  " until that account signs in here again; nothing of it is sent as yours.";
    return notice;
  }
  if (signedIn && turn.resumed > 0) {
    notice.title = "Your changes are being sent";
    notice.body = changes(turn.resumed) + " you made here before " + (turn.resumed == 1 ? "is" : "are") +
                  " being sent now.";
    return notice;
  }
  return std::nullopt;
}

namespace {

std::string quoted(const std::string& text) { return "\u201c" + text + "\u201d"; }

std::string shown(const std::optional<platform::docdb::Value>& value) {
  using T = platform::docdb::Value::Type;
  if (!value || value->type() == T::Null) return "nothing";
  if (const auto* text = value->ifString()) return quoted(*text);
  if (value->type() == T::Timestamp) {
    const auto& at = value->timestampValue();
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(at.seconds()), QLocale::ShortFormat).toStdString();
  }
  if (value->type() == T::Boolean) return value->booleanValue() ? "yes" : "no";
  if (value->type() == T::Integer) return std::to_string(value->integerValue());
  return "another value";
}

// The last part of a dotted field path.
std::string leafOf(const std::string& field) {
  const auto dot = field.rfind('.');
  return dot == std::string::npos ? field : field.substr(dot + 1);
}

// Who made a record and when: bookkeeping beside what the user changed.
bool isStamp(const std::string& field) {
  const std::string last = leafOf(field);
  return last == "modifiedDate" || last == "modifiedBy" || last == "createdBy" || last == "creationDate";
}

// "translations.de|~|other.phrase" is the value "de|~|other"; none for other fields.
std::optional<std::string> valueIdOf(const std::string& field) {
  const std::string head = "translations.";
  if (field.compare(0, head.size(), head) != 0) return std::nullopt;
  const auto dot = field.find('.', head.size());
  return field.substr(head.size(), dot == std::string::npos ? std::string::npos : dot - head.size());
}

// "German (one)": the language by its name, and the form.
std::string languageAndForm(const std::string& valueId) {
  const auto bar = valueId.find("|~|");
  const std::string localeId = valueId.substr(0, bar);
  std::string rest = bar == std::string::npos ? std::string() : valueId.substr(bar + 3);
  const auto& language = LanguageProviderImpl::shared().languageForStoredLocaleId(localeId).get();
  std::string named = language.localizedName.empty() ? localeId : language.localizedName;
  if (auto more = rest.find("|~|"); more != std::string::npos) rest = rest.substr(0, more) + ", " + rest.substr(more + 3);
  return rest.empty() ? named : named + " (" + rest + ")";
}

std::string fieldWords(const std::string& field) {
  if (field == "key") return "its name";
  if (field == "description") return "its description";
  return field;
}

}  // namespace

std::optional<HeldConflictQuestion> heldConflictQuestion(const platform::docdb::HeldWriteConflict& conflict,
                                                         const std::function<std::string(const std::string&)>& nameOf) {
  // Each change as its document and what it is (a value of a key, or a field).
  struct Change {
    std::string document, what;
    std::optional<platform::docdb::Value> mine, theirs;
    std::string by, at;  // who made theirs and when, as far as the record says
  };
  std::vector<Change> changes;
  // Who made the newer version and when, per document and per value.
  std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> stamps;
  auto documentName = [](const std::string& path) {
    const auto slash = path.rfind('/');
    // A key's document is named by its key, percent-encoded where the name needs it.
    const std::string id = slash == std::string::npos ? path : path.substr(slash + 1);
    return QUrl::fromPercentEncoding(QByteArray::fromStdString(id)).toStdString();
  };
  for (const auto& f : conflict.fields) {
    const auto valueId = valueIdOf(f.field);
    if (isStamp(f.field)) {
      auto& stamp = stamps[{f.document, valueId.value_or("")}];
      const std::string leaf = leafOf(f.field);
      if (leaf == "modifiedBy" && f.theirs && f.theirs->ifString()) stamp.first = *f.theirs->ifString();
      if (leaf == "modifiedDate" && f.theirs) stamp.second = shown(f.theirs);
      continue;
    }
    // A value's text is what its user sees of it; its other parts go with it.
    if (valueId && leafOf(f.field) != "phrase") continue;
    changes.push_back({f.document, valueId ? languageAndForm(*valueId) : fieldWords(f.field), f.mine, f.theirs, {}, {}});
    if (valueId) changes.back().by = *valueId;  // looked up below
  }
  HeldConflictQuestion question;
  for (auto& c : changes) {
    std::pair<std::string, std::string> stamp;
    if (auto it = stamps.find({c.document, c.by}); !c.by.empty() && it != stamps.end()) stamp = it->second;
    if (auto it = stamps.find({c.document, ""}); it != stamps.end()) {
      if (stamp.first.empty()) stamp.first = it->second.first;
      if (stamp.second.empty()) stamp.second = it->second.second;
    }
    std::string who = stamp.first.empty() ? std::string() : (nameOf ? nameOf(stamp.first) : std::string());
    std::string theirs = "Theirs: " + shown(c.theirs);
    if (!who.empty()) theirs += ", by " + who;
    if (!stamp.second.empty()) theirs += (who.empty() ? ", on " : " on ") + stamp.second;
    question.details += (question.details.empty() ? "" : "\n\n") + quoted(documentName(c.document)) + ", " + c.what +
                        "\nYours: " + shown(c.mine) + "\n" + theirs;
  }
  if (question.details.empty()) return std::nullopt;
  question.title = "Your change meets a newer one";
  question.text = "A change you made here was not saved: someone changed the same text since you last saw "
                  "it. Keep yours, or take theirs?";
  return question;
}

namespace {

void readStoredTextsFrom(const std::shared_ptr<platform::docdb::Database>& db, const std::string& path,
                         std::vector<std::string> fields, std::function<void(std::vector<std::string>)> done,
                         platform::docdb::Source source) {
  std::optional<platform::docdb::DocumentReference> document;
  try {
    document = db->document(path);
  } catch (const platform::docdb::DocdbError&) {  // not an id a path can hold
    done(std::vector<std::string>(fields.size()));
    return;
  }
  std::weak_ptr<platform::docdb::Database> weak = db;
  document->getDocument(source, [weak, path, fields, done, source](const platform::docdb::DocumentSnapshot& snapshot,
                                                                   const platform::docdb::Status& status) {
    if (!status.ok() || !snapshot.exists())
      if (auto db = weak.lock(); db && source == platform::docdb::Source::Cache) {
        readStoredTextsFrom(db, path, fields, done, platform::docdb::Source::Server);
        return;
      }
    std::vector<std::string> texts(fields.size());
    if (status.ok() && snapshot.exists())
      for (std::size_t i = 0; i < fields.size(); ++i)
        if (auto value = snapshot.get(fields[i]); value && value->ifString()) texts[i] = *value->ifString();
    done(std::move(texts));
  });
}

// The names of the accounts `ids`, from their records in the store.
void readNames(const std::shared_ptr<platform::docdb::Database>& db, std::vector<std::string> ids,
               std::map<std::string, std::string> names, std::function<void(std::map<std::string, std::string>)> done) {
  if (ids.empty() || !db) {
    done(std::move(names));
    return;
  }
  const std::string id = ids.back();
  ids.pop_back();
  readStoredTexts(db, "users/" + id, {"firstName", "lastName"},
                  [db, id, ids, names, done](std::vector<std::string> name) mutable {
                    names[id] = personDisplayName(name[0], name[1]);
                    readNames(db, std::move(ids), std::move(names), std::move(done));
                  });
}

// Asks about a held change that meets a newer one, naming who made the newer
// values by `names`; a change of stamps alone is kept without a question.
void askAboutHeldConflict(const std::weak_ptr<platform::docdb::Database>& weak,
                          const platform::docdb::HeldWriteConflict& conflict,
                          const std::map<std::string, std::string>& names) {
  auto question = heldConflictQuestion(conflict, [names](const std::string& id) {
    auto it = names.find(id);
    return it == names.end() ? std::string() : it->second;
  });
  if (!question) {
    if (auto db = weak.lock()) db->resolveHeldWriteConflict(conflict.id, true);
    return;
  }
  platform::rx::MainScheduler::instance()->schedule([weak, id = conflict.id, question = *question] {
    // On the main window the user works in, not over a discussion window or a dialog that may close first.
    showHeldConflictQuestion(question, platform::ui::BannerPresenter::hostWindow(), [weak, id](bool keepMine) {
      if (auto db = weak.lock()) db->resolveHeldWriteConflict(id, keepMine);
    });
  });
}

}  // namespace

QMessageBox* showHeldConflictQuestion(const HeldConflictQuestion& question, QWidget* over,
                                     std::function<void(bool keepMine)> answered) {
  auto* box = new QMessageBox(QMessageBox::Question, QString::fromStdString(question.title),
                              QString::fromStdString(question.text), QMessageBox::NoButton, over);
  box->setObjectName(QStringLiteral("heldChangeConflict"));
  box->setInformativeText(QString::fromStdString(question.details));
  // The texts as they are, to read and to copy.
  box->setTextFormat(Qt::PlainText);
  box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  auto* keep = box->addButton(QStringLiteral("Keep mine"), QMessageBox::AcceptRole);
  keep->setObjectName(QStringLiteral("keepMineButton"));
  auto* take = box->addButton(QStringLiteral("Take theirs"), QMessageBox::RejectRole);
  take->setObjectName(QStringLiteral("takeTheirsButton"));
  box->setDefaultButton(take);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // Closing the question without an answer leaves the newer value as it is.
  QObject::connect(box, &QMessageBox::finished, box, [box, keep, answered] {
    if (answered) answered(box->clickedButton() == keep);
  });
  box->open();
  return box;
}

void readStoredTexts(const std::shared_ptr<platform::docdb::Database>& db, const std::string& path,
                     std::vector<std::string> fields, std::function<void(std::vector<std::string>)> done) {
  readStoredTextsFrom(db, path, std::move(fields), std::move(done), platform::docdb::Source::Cache);
}

void followSignIns(const std::shared_ptr<platform::identity::Auth>& auth,
                   const std::shared_ptr<platform::docdb::Database>& db) {
  std::weak_ptr<platform::docdb::Database> weak = db;
  db->setHeldWriteConflictHandler([weak](const platform::docdb::HeldWriteConflict& conflict) {
    // The question names who made the newer values: their names are read first.
    std::vector<std::string> authors;
    for (const auto& f : conflict.fields)
      if (f.field == "modifiedBy" || (f.field.size() > 11 && f.field.compare(f.field.size() - 11, 11, ".modifiedBy") == 0))
        if (f.theirs && f.theirs->ifString() && std::find(authors.begin(), authors.end(), *f.theirs->ifString()) == authors.end())
          authors.push_back(*f.theirs->ifString());
    readNames(weak.lock(), std::move(authors), {}, [weak, conflict](std::map<std::string, std::string> names) {
      askAboutHeldConflict(weak, conflict, names);
    });
  });
  // Called on the identity client's queue right as the user changes, before
  // the sign-in's completion: the account's first writes already go out as its own.
  auth->addAuthStateDidChangeListener([weak](std::shared_ptr<platform::identity::User> user) {
    auto db = weak.lock();
    if (!db) return;
    auto turn = db->setAccount(user ? user->uid() : std::string());
    if (!user) turn = withoutSignOutWrites(turn, takeSignOutWrites(*db));
    auto notice = heldWritesNotice(turn, user != nullptr);
    if (!notice) return;
    platform::rx::MainScheduler::instance()->schedule([notice = *notice] {
      platform::ui::BannerCard card;
      card.title = notice.title;
      card.body = notice.body;
      card.symbolName = "info.circle";
      platform::ui::BannerPresenter::show(card, 12);
    });
  });
}

std::optional<std::string> idTokenAsDatabaseAccount(const std::shared_ptr<platform::identity::Auth>& auth,
                                                    const std::shared_ptr<platform::docdb::Database>& db) {
  auto user = auth ? auth->currentUser() : nullptr;
  if (db && db->account() != (user ? user->uid() : std::string())) return std::nullopt;
  return platform::identity::idTokenFor(auth);
}

}  // namespace tavrine
