#pragma once
// The changes of the signed-in account that met newer ones (a colleague's
// save while this program was offline or another account was signed in),
// one row per text, as the account is asked about them in one window: each
// row answered on its own or all at once, leaving the rows still to answer
// at once, and a change applied once every row of it is answered. Unanswered, a change stays held in the store and is
// asked about again (the window only puts it off).
//
// Threads: the free functions are pure and safe anywhere. An adapter is used
// on one thread (the GUI thread, where its window lives); `answer` and
// `changed` are called on that thread, inside the call that caused them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/docdb/HeldWriteConflict.h"
#include "platform/docdb/Timestamp.h"

namespace tavrine {

// What is known of a key's record now, beside the change.
struct HeldChangeKeyState {
  bool known = false;    // read from the store
  bool plural = false;   // its texts have plural forms
  bool deleted = false;  // deleted since
};

// How a row names people and dates.
struct HeldChangeNaming {
  std::function<std::string(const std::string& userId)> nameOf;  // "" when not known
  std::function<std::string(const platform::docdb::Timestamp&)> dateText;
  // The key's record by its path; unset or not known, each form is named.
  std::function<HeldChangeKeyState(const std::string& document)> keyState;
  // Whether the member's present role may still write a row's text (the
  // record, and its value's id, "" for a field of the record); unset: yes.
  std::function<bool(const std::string& document, const std::string& valueId)> mayWrite;
};

struct HeldChangeRow {
  enum class Choice { none, keepMine, takeTheirs };
  int64_t change = 0;    // the conflict it belongs to
  std::string key;       // the key's name (or the record's id, decoded)
  std::string what;      // "German (one)", "its description"
  std::string yours, theirs;       // quoted texts, or "nothing"
  std::string theirsBy, theirsAt;  // who made theirs and when; "" when not known
  Choice choice = Choice::none;
  // The same while the row shows the same; a row shown otherwise (asked
  // again with a newer theirs, its role changed) gets another.
  uint64_t serial = 0;
  bool keyDeleted = false;  // the key was deleted since: kept, it is brought back
  // The member's present role may write it; else only theirs can be taken.
  bool writable = true;
  // What of the conflict the row answers, and where its value is.
  std::vector<platform::docdb::HeldWriteAnswer::Place> places;
  std::string document, valueId;  // valueId "" for a field of the record itself
  // "“Beginnen”, by Grace Hopper, 03/01/2027 14:23"
  std::string theirsLine() const;
};

// The rows of one conflict in its order; none when it differs in no more
// than who changed it when.
std::vector<HeldChangeRow> heldChangeRows(const platform::docdb::HeldWriteConflict& conflict,
                                          const HeldChangeNaming& naming);

// The answer a conflict's rows give: the rows taken theirs take their
// fields (and the record's own stamps when every row of that record is
// taken); the rows kept carry the time of the choice as their date.
platform::docdb::HeldWriteAnswer heldChangeAnswer(const platform::docdb::HeldWriteConflict& conflict,
                                                  const std::vector<HeldChangeRow>& rows,
                                                  const platform::docdb::Timestamp& now);

// What the user is told of `rows` changes dropped because their project
// (`projectName`, "" for several) was deleted while they waited for an answer.
std::string heldChangesDroppedText(size_t rows, const std::string& projectName);

class HeldChangesAdapter {
 public:
  // `answer` applies an answer to the store; false when the change is no
  // longer held there (answered elsewhere, or its account signed out).
  // `sent` is called on the adapter's thread once the store knows how what
  // the answer sends ended (taken, refused, or met a newer one again and is
  // asked anew); until then the answer counts as sending().
  using Sent = std::function<void()>;
  using Answer = std::function<bool(int64_t change, const platform::docdb::HeldWriteAnswer&, Sent sent)>;
  HeldChangesAdapter(HeldChangeNaming naming, Answer answer,
                     std::function<platform::docdb::Timestamp()> now = &platform::docdb::Timestamp::now);

  // The conflict's rows in place of those it had (asked again: where they
  // were, with the choices made); one without rows is kept mine at once.
  // False when it was kept so.
  bool add(const platform::docdb::HeldWriteConflict& conflict);
  // Whether the change is listed (asked and not answered here yet).
  bool has(int64_t change) const;
  // The listed change as last asked; null when not listed.
  const platform::docdb::HeldWriteConflict* conflict(int64_t change) const;
  // Everything forgotten (the account signed out): the store keeps them.
  void clear();

  // The rows still to answer, in order; those answered wait beside them for
  // the rest of their change.
  const std::vector<HeldChangeRow>& rows() const { return rows_; }
  size_t changes() const { return conflicts_.size(); }
  // Answers given here whose end the store has not told yet.
  size_t sending() const { return sending_->changes.size(); }
  // The changes listed.
  std::vector<int64_t> listed() const;
  // The records the listed changes write, each once.
  std::vector<std::string> documents() const;
  // The row's choice: the row leaves rows() at once, and its change is
  // applied once all its rows have one. Returns how many rows left.
  size_t choose(size_t row, HeldChangeRow::Choice choice);
  // The same for each row of `rows` (indexes into rows()).
  size_t choose(const std::vector<size_t>& rows, HeldChangeRow::Choice choice);
  // "Keep all mine" / "Take all theirs": every row still to answer; an
  // answer given before stands. Mine is kept only where it can still be
  // written: a row the role no longer writes keeps no choice.
  size_t chooseAll(HeldChangeRow::Choice choice);
  // Each row asked again whether it can still be written (the role changed).
  void refreshWritable();

  // "3 of your changes meet newer ones", by rows; "... so far" while more
  // may still come (the account's writes still going out, or changes heard
  // and not listed yet).
  std::string title() const;
  void setGathering(bool gathering);
  bool gathering() const { return gathering_; }
  // The rows answered but not applied because the store no longer held
  // their change: said once, then reset.
  size_t takeUnapplied();

  // The project was deleted: nothing of it can be written any more. The rows
  // of its records, and what was kept of them and not sent yet, are answered
  // with theirs (mine is dropped); the rest of their changes stays to answer.
  // Returns how many rows it dropped.
  size_t dropDeletedProject(const std::string& projectId, const std::string& projectName);
  // The rows dropped so, and the project's name ("" when of several), said once, then reset.
  struct Dropped {
    size_t rows = 0;
    std::string projectName;
  };
  Dropped takeDropped();

  std::function<void()> changed;  // after each change of rows() or of sending()
  // A deleted key whose text is kept: its record is to be brought back.
  std::function<void(const std::string& document)> bringBack;

 private:
  void settle(int64_t change);
  // The row's serial: the old row's where it shows the same, else a new one.
  void numberRow(HeldChangeRow& row, const HeldChangeRow* was);
  // The answer to the store, counted as sending until it ends; false when not held.
  bool send(int64_t change, const platform::docdb::HeldWriteAnswer& answer);
  HeldChangeNaming naming_;
  Answer answer_;
  std::function<platform::docdb::Timestamp()> now_;
  std::vector<HeldChangeRow> rows_;
  // By change: its rows answered, and how many of its rows are still to answer.
  std::map<int64_t, std::vector<HeldChangeRow>> answered_;
  std::map<int64_t, size_t> open_;
  uint64_t nextSerial_ = 1;
  std::map<int64_t, platform::docdb::HeldWriteConflict> conflicts_;
  size_t unapplied_ = 0;
  Dropped dropped_;
  bool gathering_ = false;
  // Shared with the answers out, which may end after the adapter.
  struct Sending {
    std::set<int64_t> changes;
    std::function<void()> ended;
  };
  std::shared_ptr<Sending> sending_ = std::make_shared<Sending>();
};

}  // namespace tavrine
