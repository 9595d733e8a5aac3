#include "Tavrine/di/AccountWrites.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

#include "platform/identity/Auth.h"
#include "platform/identity/RemoteIdentityService.h"
#include "platform/rx/MainScheduler.h"
#include "platform/ui/BannerPresenter.h"

namespace tavrine {

namespace {

std::string changes(size_t n) { return n == 1 ? "1 change" : std::to_string(n) + " changes"; }

}  // namespace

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

std::string shown(const std::optional<platform::docdb::Value>& value) {
  if (!value || value->type() == platform::docdb::Value::Type::Null) return "nothing";
  if (const auto* text = value->ifString()) return "\u201c" + *text + "\u201d";
  return value->toString();
}

// "translations.de|~|other.phrase" reads as the text in "de"; other fields as they are named.
std::string fieldName(const std::string& field) {
  const std::string head = "translations.", tail = ".phrase";
  if (field.size() > head.size() + tail.size() && field.compare(0, head.size(), head) == 0 &&
      field.compare(field.size() - tail.size(), tail.size(), tail) == 0) {
    std::string value = field.substr(head.size(), field.size() - head.size() - tail.size());
    if (auto bar = value.find("|~|"); bar != std::string::npos) {
      const std::string form = value.substr(bar + 3);
      value = value.substr(0, bar) + (form == "other" ? "" : ", " + form);
    }
    return "the text in " + value;
  }
  return field;
}

bool isStamp(const std::string& field) {
  const auto dot = field.rfind('.');
  const std::string last = dot == std::string::npos ? field : field.substr(dot + 1);
  return last == "modifiedDate" || last == "modifiedBy";
}

}  // namespace

std::optional<HeldConflictQuestion> heldConflictQuestion(const platform::docdb::HeldWriteConflict& conflict) {
  HeldConflictQuestion question;
  for (const auto& f : conflict.fields) {
    if (isStamp(f.field)) continue;
    const auto slash = f.document.rfind('/');
    // A key's document is named by its key, percent-encoded where the name needs it.
    const std::string id = slash == std::string::npos ? f.document : f.document.substr(slash + 1);
    const std::string document = QUrl::fromPercentEncoding(QByteArray::fromStdString(id)).toStdString();
    question.details += (question.details.empty() ? "" : "\n") + document + ", " + fieldName(f.field) +
                        ": yours " + shown(f.mine) + ", now " + shown(f.theirs);
  }
  if (question.details.empty()) return std::nullopt;
  question.title = "Your change meets a newer one";
  question.text = "A change you made here before you signed out was not sent: someone changed the same "
                  "text since. Keep yours, or take theirs?";
  return question;
}

void followSignIns(const std::shared_ptr<platform::identity::Auth>& auth,
                   const std::shared_ptr<platform::docdb::Database>& db) {
  std::weak_ptr<platform::docdb::Database> weak = db;
  db->setHeldWriteConflictHandler([weak](const platform::docdb::HeldWriteConflict& conflict) {
    auto question = heldConflictQuestion(conflict);
    if (!question) {
      if (auto db = weak.lock()) db->resolveHeldWriteConflict(conflict.id, true);
      return;
    }
    platform::rx::MainScheduler::instance()->schedule([weak, id = conflict.id, question = *question] {
      // On the main window the user works in, not over a discussion window or a dialog that may close first.
      QWidget* over = platform::ui::BannerPresenter::hostWindow();
      auto* box = new QMessageBox(QMessageBox::Question, QString::fromStdString(question.title),
                                  QString::fromStdString(question.text), QMessageBox::NoButton, over);
      box->setObjectName(QStringLiteral("heldChangeConflict"));
      box->setInformativeText(QString::fromStdString(question.details));
      auto* keep = box->addButton(QStringLiteral("Keep mine"), QMessageBox::AcceptRole);
      keep->setObjectName(QStringLiteral("keepMineButton"));
      auto* take = box->addButton(QStringLiteral("Take theirs"), QMessageBox::RejectRole);
      take->setObjectName(QStringLiteral("takeTheirsButton"));
      box->setDefaultButton(take);
      box->setAttribute(Qt::WA_DeleteOnClose);
      // Closing the question without an answer leaves the newer value as it is.
      QObject::connect(box, &QMessageBox::finished, box, [weak, id, box, keep] {
        if (auto db = weak.lock()) db->resolveHeldWriteConflict(id, box->clickedButton() == keep);
      });
      box->open();
    });
  });
  // Called on the identity client's queue right as the user changes, before
  // the sign-in's completion: the account's first writes already go out as its own.
  auth->addAuthStateDidChangeListener([weak](std::shared_ptr<platform::identity::User> user) {
    auto db = weak.lock();
    if (!db) return;
    const auto turn = db->setAccount(user ? user->uid() : std::string());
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
