/*
 * Turns a write the store holds back, because it met a newer one, into rows of text to compare,
 * and turns the choices made on those rows back into one answer per conflict. heldChangeRows and
 * heldChangeAnswer are the two pure ends of that path; the adapter keeps the state between them.
 * An open row sits in rows_; once answered it moves to answered_, and open_ counts what its change
 * still lacks. When that count reaches zero, settle builds the answer, forgets the change and
 * sends it. conflicts_, open_ and answered_ must therefore be filled and erased together for a
 * change.
 */
#include "Tavrine/modules/heldchanges/adapters/HeldChangesAdapter.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "Tavrine/projects/LanguageProvider.h"
#include "platform/docdb/Value.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

using platform::docdb::HeldWriteAnswer;
using platform::docdb::HeldWriteConflict;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;
using platform::strings::localized;
using platform::strings::localizedFormat;

std::string quoted(const std::string& text) { return "\u201c" + text + "\u201d"; }

// The part after the last dot: "translations.de|~|one.modifiedBy" gives "modifiedBy", and a field
// without a dot is returned whole.
std::string leafOf(const std::string& field) {
  const auto dot = field.rfind('.');
  return dot == std::string::npos ? field : field.substr(dot + 1);
}

// Who changed a record or a value when: bookkeeping beside what the user changed.
bool isStamp(const std::string& leaf) {
  // Matched on the last part alone, so the stamps of the record and those inside a value are both
  // caught.
  return leaf == "modifiedDate" || leaf == "modifiedBy" || leaf == "createdBy" || leaf == "creationDate";
}

// "translations.de|~|other.phrase" -> ("de|~|other", "phrase"); "translations.de|~|other" -> (.., "").
std::optional<std::pair<std::string, std::string>> valueFieldOf(const std::string& field) {
  const std::string head = "translations.";
  if (field.compare(0, head.size(), head) != 0) return std::nullopt;
  // The search starts behind the prefix, so its own dot is not found again. Only the first dot
  // after it splits: a deeper path stays whole in the second part.
  const auto dot = field.find('.', head.size());
  if (dot == std::string::npos) return std::make_pair(field.substr(head.size()), std::string());
  return std::make_pair(field.substr(head.size(), dot - head.size()), field.substr(dot + 1));
}

// "German (one)": the language by its name, and the form where the key has
// plural forms (a key without them shows one text, whatever form it is under).
std::string languageAndForm(const std::string& valueId, bool plural) {
  const auto bar = valueId.find("|~|");
  const std::string localeId = valueId.substr(0, bar);
  // The 3 is the length of the separator. "de|~|one|~|x" gives the locale "de" and the rest
  // "one|~|x", which is split below into the form "one" and the variant "x".
  std::string rest = bar == std::string::npos ? std::string() : valueId.substr(bar + 3);
  const auto& language = LanguageProviderImpl::shared().languageForStoredLocaleId(localeId).get();
  std::string named = language.localizedName.empty() ? localeId : language.localizedName;
  std::string form = rest, variant;
  if (auto more = rest.find("|~|"); more != std::string::npos) {
    form = rest.substr(0, more);
    variant = rest.substr(more + 3);
  }
  // The form "other" goes unnamed even for a key with plural forms, while a variant is still
  // shown: "de|~|other|~|x" reads as the language followed by "(x)".
  if (!plural || form == "other") form.clear();
  const std::string shown = form.empty() ? variant : variant.empty() ? form : form + ", " + variant;
  return shown.empty() ? named : named + " (" + shown + ")";
}

// Any other field is shown under its stored name.
std::string fieldWords(const std::string& field) {
  if (field == "key") return localized("held_changes_its_name");
  if (field == "description") return localized("held_changes_its_description");
  return field;
}

// The record's id, percent-decoded: a key's document is named by its key.
std::string documentName(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string id = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string out;
  for (size_t i = 0; i < id.size(); ++i) {
    auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
    // Both digits must exist and be hexadecimal; otherwise the percent sign is copied as it
    // stands, so a name ending in "%" or "%4" survives.
    if (id[i] == '%' && i + 2 < id.size() && hex(id[i + 1]) >= 0 && hex(id[i + 2]) >= 0) {
      // For "a%2Fb" this is 2 * 16 + 15 = 47, the slash. The path was cut at its last slash before
      // decoding, so a slash decoded here stays part of the name.
      out += char(hex(id[i + 1]) * 16 + hex(id[i + 2]));
      i += 2;
    } else {
      out += id[i];
    }
  }
  return out;
}

// The pointer returned points into `value` and lasts no longer than it does. Null stands alike for
// no value, a value that is no map, and a map without that name.
const Value* inMap(const std::optional<Value>& value, const char* name) {
  const Map* map = value ? value->ifMap() : nullptr;
  if (!map) return nullptr;
  auto it = map->find(name);
  return it == map->end() ? nullptr : &it->second;
}

std::string shown(const Value* value, const HeldChangeNaming& naming) {
  using T = Value::Type;
  // A missing value, a stored null and an empty string all read as the same words. heldChangeRows
  // compares these words, so a change from missing to empty makes no row.
  if (!value || value->type() == T::Null) return localized("held_changes_nothing");
  if (const auto* text = value->ifString()) return text->empty() ? localized("held_changes_nothing") : quoted(*text);
  if (value->type() == T::Timestamp) return naming.dateText ? naming.dateText(value->timestampValue()) : std::string();
  if (value->type() == T::Boolean) return localized(value->booleanValue() ? "held_changes_yes" : "held_changes_no");
  if (value->type() == T::Integer) return std::to_string(value->integerValue());
  return localized("held_changes_another_value");
}

std::string shown(const std::optional<Value>& value, const HeldChangeNaming& naming) {
  return shown(value ? &*value : nullptr, naming);
}

// What of its record a row is about: its value, or its field.
std::string rowPlace(const HeldChangeRow& row) {
  if (!row.valueId.empty()) return row.valueId;
  // heldChangeRows gives a row about the record itself its one place at once, so front() is its
  // field. Together with the document this is how add recognizes a row it had before.
  return row.places.empty() ? row.what : row.places.front().field;
}

}  // namespace

// Each step wraps the line built so far, so either part may be missing. The result is also
// compared in add and numberRow: a new author or date counts as a newer theirs even when the text
// is the same.
std::string HeldChangeRow::theirsLine() const {
  std::string line = theirs;
  if (!theirsBy.empty()) line = localizedFormat("held_changes_theirs_by", {line, theirsBy});
  if (!theirsAt.empty()) line = localizedFormat("held_changes_theirs_at", {line, theirsAt});
  return line;
}

// Works in two passes, because a stamp may come after the text it belongs to in conflict.fields.
// The first makes the rows and collects the stamps; the second fills in who, when, the key's state
// and the places.
std::vector<HeldChangeRow> heldChangeRows(const HeldWriteConflict& conflict, const HeldChangeNaming& naming) {
  // Who made the newer version when, per record and value ("" for the record).
  struct Stamp {
    std::string by;
    std::optional<Timestamp> at;
  };
  std::map<std::pair<std::string, std::string>, Stamp> stamps;
  // Takes only the two leaves it knows, and only with the expected type; anything else leaves the
  // author empty or the date unset.
  auto note = [&](const std::string& document, const std::string& valueId, const std::string& leaf, const Value* theirs) {
    if (!theirs) return;
    auto& stamp = stamps[{document, valueId}];
    if (leaf == "modifiedBy" && theirs->ifString()) stamp.by = *theirs->ifString();
    if (leaf == "modifiedDate" && theirs->type() == Value::Type::Timestamp) stamp.at = theirs->timestampValue();
  };
  std::map<std::string, HeldChangeKeyState> keys;
  // Asks naming.keyState once per record and keeps the result for this call, so all rows of one
  // record agree on its state.
  auto keyState = [&](const std::string& document) {
    auto it = keys.find(document);
    if (it == keys.end()) it = keys.emplace(document, naming.keyState ? naming.keyState(document) : HeldChangeKeyState{}).first;
    return it->second;
  };
  auto plural = [&](const std::string& document) {
    const auto state = keyState(document);
    return !state.known || state.plural;
  };
  std::vector<HeldChangeRow> rows;
  for (const auto& f : conflict.fields) {
    const auto value = valueFieldOf(f.field);
    const std::string leaf = leafOf(f.field);
    HeldChangeRow row;
    row.change = conflict.id;
    row.key = documentName(f.document);
    row.document = f.document;
    if (value && value->second.empty()) {
      // A whole value: its text, and its stamps inside it.
      row.valueId = value->first;
      row.what = languageAndForm(value->first, plural(f.document));
      row.yours = shown(inMap(f.mine, "phrase"), naming);
      row.theirs = shown(inMap(f.theirs, "phrase"), naming);
      note(f.document, value->first, "modifiedBy", inMap(f.theirs, "modifiedBy"));
      note(f.document, value->first, "modifiedDate", inMap(f.theirs, "modifiedDate"));
    } else if (value && value->second == "phrase") {
      row.valueId = value->first;
      row.what = languageAndForm(value->first, plural(f.document));
      row.yours = shown(f.mine, naming);
      row.theirs = shown(f.theirs, naming);
    } else {
      // A stamp inside a value is filed under that value's id, a record's own under "". So
      // "translations.de|~|one.modifiedBy" names the author for the row of "de|~|one" only.
      if (isStamp(leaf)) note(f.document, value ? value->first : std::string(), leaf, f.theirs ? &*f.theirs : nullptr);
      // A value's other parts go with its text; the record's stamps with its rows.
      if (value || isStamp(leaf)) continue;
      row.what = fieldWords(f.field);
      // Only a record's field gets its place here. A value's row gets its places in the second
      // pass, where all fields of the value are gathered.
      row.places.push_back({f.document, f.field});
      row.yours = shown(f.mine, naming);
      row.theirs = shown(f.theirs, naming);
    }
    // Compared as the user would read them: a row with the same words on both sides would offer no
    // choice. Its stamps are already noted by then and still serve the other rows.
    if (row.yours == row.theirs) continue;
    rows.push_back(std::move(row));
  }
  for (auto& row : rows) {
    row.keyDeleted = keyState(row.document).deleted;
    row.writable = !naming.mayWrite || naming.mayWrite(row.document, row.valueId);
    Stamp stamp;
    if (auto it = stamps.find({row.document, row.valueId}); it != stamps.end()) stamp = it->second;
    // The value's own stamp comes first, and each half falls back on the record's by itself: a
    // value with an author but no date shows its own author and the record's date.
    if (auto it = stamps.find({row.document, std::string()}); it != stamps.end()) {
      if (stamp.by.empty()) stamp.by = it->second.by;
      if (!stamp.at) stamp.at = it->second.at;
    }
    if (!stamp.by.empty() && naming.nameOf) row.theirsBy = naming.nameOf(stamp.by);
    if (stamp.at && naming.dateText) row.theirsAt = naming.dateText(*stamp.at);
    // What of the conflict a value's row answers: the value whole.
    if (!row.valueId.empty())
      for (const auto& f : conflict.fields)
        if (const auto value = valueFieldOf(f.field); f.document == row.document && value && value->first == row.valueId)
          row.places.push_back({f.document, f.field});
  }
  return rows;
}

// Whatever is not takeTheirs counts as kept here, a row without a choice too, so the rows passed
// must all be answered. settle ensures this by running only when none is open.
HeldWriteAnswer heldChangeAnswer(const HeldWriteConflict& conflict, const std::vector<HeldChangeRow>& rows,
                                 const Timestamp& now) {
  HeldWriteAnswer answer;
  std::set<std::string> kept;  // records with a row kept
  std::set<std::string> taken;  // records with a row taken
  for (const auto& row : rows) {
    if (row.change != conflict.id) continue;
    if (row.choice == HeldChangeRow::Choice::takeTheirs) {
      taken.insert(row.document);
      answer.taken.insert(answer.taken.end(), row.places.begin(), row.places.end());
    } else {
      kept.insert(row.document);
      if (!row.valueId.empty())
        answer.restamped.push_back({row.document, "translations." + row.valueId + ".modifiedDate", Value(now), std::nullopt});
    }
  }
  // `kept` is a set, so a record with three kept rows gets one new date, beside the date of each
  // kept value.
  for (const auto& document : kept) answer.restamped.push_back({document, "modifiedDate", Value(now), std::nullopt});
  // Kept over a record or value made meanwhile (a key new to an import that a
  // colleague added first): who made it, and when, stay theirs.
  for (const auto& f : conflict.fields) {
    if (!kept.count(f.document) || !f.theirs) continue;
    const std::string leaf = leafOf(f.field);
    if (leaf != "createdBy" && leaf != "creationDate") continue;
    // The creation stamps of a value stay theirs only when that value's row is kept. When it is
    // taken, they are among the row's places already. The record's own creation stamps have no
    // value id and need just one kept row in the record.
    if (const auto value = valueFieldOf(f.field);
        value && std::none_of(rows.begin(), rows.end(), [&](const HeldChangeRow& row) {
          return row.change == conflict.id && row.document == f.document && row.valueId == value->first &&
                 row.choice != HeldChangeRow::Choice::takeTheirs;
        }))
      continue;
    answer.restamped.push_back({f.document, f.field, *f.theirs, std::nullopt});
  }
  // A record all of whose rows are taken is taken whole: its stamps too, and what no row shows.
  for (const auto& f : conflict.fields) {
    // A record with both kept and taken rows gives up only the places of its taken rows; one with
    // no answered row at all is left alone.
    if (kept.count(f.document) || !taken.count(f.document)) continue;
    HeldWriteAnswer::Place place{f.document, f.field};
    // The places of the taken rows are in the list already, hence the search before adding.
    if (std::find(answer.taken.begin(), answer.taken.end(), place) == answer.taken.end()) answer.taken.push_back(place);
  }
  return answer;
}

HeldChangesAdapter::HeldChangesAdapter(HeldChangeNaming naming, Answer answer, std::function<Timestamp()> now)
    : naming_(std::move(naming)), answer_(std::move(answer)), now_(std::move(now)) {
  // The callbacks handed to answer_ hold Sending only weakly. Once the adapter is gone they find
  // nothing to lock, so this captured pointer is not used after it.
  sending_->ended = [this] {
    if (changed) changed();
  };
}

std::vector<int64_t> HeldChangesAdapter::listed() const {
  std::vector<int64_t> out;
  for (const auto& [id, conflict] : conflicts_) out.push_back(id);
  return out;
}

// Read from conflicts_ and not from rows_, so a record whose rows are all answered still counts
// while its change waits for others.
std::vector<std::string> HeldChangesAdapter::documents() const {
  std::set<std::string> out;
  for (const auto& [id, conflict] : conflicts_)
    for (const auto& f : conflict.fields) out.insert(f.document);
  return {out.begin(), out.end()};
}

// The choice is not compared, only what the row shows and whether it can be written. Without an
// earlier row the serial is always new.
void HeldChangesAdapter::numberRow(HeldChangeRow& row, const HeldChangeRow* was) {
  const bool same = was && was->key == row.key && was->what == row.what && was->yours == row.yours &&
                    was->theirsLine() == row.theirsLine() && was->keyDeleted == row.keyDeleted &&
                    was->writable == row.writable;
  row.serial = same ? was->serial : nextSerial_++;
}

bool HeldChangesAdapter::add(const HeldWriteConflict& conflict) {
  auto rows = heldChangeRows(conflict, naming_);
  // Rows already answered keep their choice when the change is asked again,
  // unless what it answered changed meanwhile (a newer theirs, a deletion).
  std::map<std::pair<std::string, std::string>, const HeldChangeRow*> before;
  // `before` points into rows_ and wasAnswered, so neither may be altered until the matching below
  // is done; rows_ is cleaned only after it.
  for (const auto& row : rows_)
    if (row.change == conflict.id) before[{row.document, rowPlace(row)}] = &row;
  std::vector<HeldChangeRow> wasAnswered;
  if (auto it = answered_.find(conflict.id); it != answered_.end()) wasAnswered = std::move(it->second);
  for (const auto& row : wasAnswered) before[{row.document, rowPlace(row)}] = &row;
  std::vector<HeldChangeRow> open, answered;
  for (auto& row : rows) {
    const auto it = before.find({row.document, rowPlace(row)});
    const HeldChangeRow* was = it == before.end() ? nullptr : it->second;
    // A kept choice also needs the role to allow the write still. A taken one carries over without
    // that, since it writes nothing of the user's.
    if (was && was->choice != HeldChangeRow::Choice::none && was->theirsLine() == row.theirsLine() &&
        was->keyDeleted == row.keyDeleted &&
        (was->choice != HeldChangeRow::Choice::keepMine || row.writable))
      row.choice = was->choice;
    // A row that had been answered is passed as null, so if it opens again it gets a new serial
    // and does not pass for the row shown earlier.
    numberRow(row, was && was->choice == HeldChangeRow::Choice::none ? was : nullptr);
    (row.choice == HeldChangeRow::Choice::none ? open : answered).push_back(std::move(row));
  }
  // Asked again, its rows stay where they were.
  auto at = std::find_if(rows_.begin(), rows_.end(), [&](const HeldChangeRow& row) { return row.change == conflict.id; });
  // An index, because the erase below invalidates iterators. The rows before it belong to other
  // changes and stay: with changes A, B, B, C, place is 1 for B, and after the erase C stands
  // there. A change without open rows gets the end of the list.
  const size_t place = size_t(at - rows_.begin());
  std::erase_if(rows_, [&](const HeldChangeRow& row) { return row.change == conflict.id; });
  answered_.erase(conflict.id);
  open_.erase(conflict.id);
  conflicts_.erase(conflict.id);
  // The change has left conflicts_ by now, so has() is false for it. The empty answer takes
  // nothing and restamps nothing.
  if (open.empty() && answered.empty()) {
    // Nothing but who changed it when: nothing to ask.
    send(conflict.id, HeldWriteAnswer{});
    if (changed) changed();
    return false;
  }
  // These entries must be in place before settle can run: it looks the change up in conflicts_ and
  // takes its rows from answered_.
  conflicts_[conflict.id] = conflict;
  open_[conflict.id] = open.size();
  answered_[conflict.id] = std::move(answered);
  rows_.insert(rows_.begin() + std::ptrdiff_t(std::min(place, rows_.size())), std::make_move_iterator(open.begin()),
               std::make_move_iterator(open.end()));
  // Every row it still has was answered before: it goes.
  if (open_[conflict.id] == 0) settle(conflict.id);
  if (changed) changed();
  // Also true when settle has just sent the change, so true does not mean that it is still listed;
  // has() tells that.
  return true;
}

bool HeldChangesAdapter::has(int64_t change) const { return conflicts_.count(change) > 0; }

const HeldWriteConflict* HeldChangesAdapter::conflict(int64_t change) const {
  auto it = conflicts_.find(change);
  return it == conflicts_.end() ? nullptr : &it->second;
}

void HeldChangesAdapter::clear() {
  rows_.clear();
  answered_.clear();
  open_.clear();
  conflicts_.clear();
  // An answer still out finds its change missing here when it ends, and reports nothing.
  // nextSerial_ runs on, so rows listed later do not reuse an old number.
  sending_->changes.clear();
  if (changed) changed();
}

size_t HeldChangesAdapter::choose(size_t row, HeldChangeRow::Choice choice) {
  return choose(std::vector<size_t>{row}, choice);
}

// The indexes mean rows_ as it is at the call, so the rows are first marked and only then moved;
// removing them one by one would shift the later indexes.
size_t HeldChangesAdapter::choose(const std::vector<size_t>& rows, HeldChangeRow::Choice choice) {
  if (choice == HeldChangeRow::Choice::none) return 0;
  std::vector<bool> leaves(rows_.size(), false);
  std::set<int64_t> touched;
  size_t left = 0;
  for (size_t row : rows) {
    // Indexes out of range and repeated ones are passed over: with four rows, {2, 2, 9} moves only
    // row 2 and returns 1.
    if (row >= rows_.size() || leaves[row]) continue;
    // What the role no longer writes is not kept: it would be refused.
    if (choice == HeldChangeRow::Choice::keepMine && !rows_[row].writable) continue;
    leaves[row] = true;
    ++left;
  }
  if (left == 0) return 0;
  // One pass: the rows answered go beside their change, the rest keep their order.
  size_t kept = 0;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (!leaves[i]) {
      // Closes the gaps in place. With rows 0 to 3 and row 1 leaving, 2 moves to 1 and 3 to 2, and
      // `kept` ends at 3. The check avoids moving a row onto itself.
      if (kept != i) rows_[kept] = std::move(rows_[i]);
      ++kept;
      continue;
    }
    HeldChangeRow& row = rows_[i];
    row.choice = choice;
    touched.insert(row.change);
    --open_[row.change];
    answered_[row.change].push_back(std::move(row));
  }
  // Cuts off the tail of moved-out rows. This comes before settle, which calls code outside this
  // class that must find rows() whole.
  rows_.resize(kept);
  for (int64_t change : touched)
    if (open_[change] == 0) settle(change);
  if (changed) changed();
  return left;
}

void HeldChangesAdapter::refreshWritable() {
  if (!naming_.mayWrite) return;
  bool any = false;
  for (auto& row : rows_) {
    const bool writable = naming_.mayWrite(row.document, row.valueId);
    if (writable == row.writable) continue;
    row.writable = writable;
    // The row now offers other choices, so it must not pass for the one shown before.
    row.serial = nextSerial_++;
    any = true;
  }
  // A kept text the role can no longer write waits for another answer, beside the rest of its change.
  for (auto& [change, answered] : answered_) {
    std::vector<HeldChangeRow> back;
    for (auto it = answered.begin(); it != answered.end();) {
      const bool writable = naming_.mayWrite(it->document, it->valueId);
      it->writable = writable;
      // A row answered with theirs stays answered whatever the role, as it writes nothing of the
      // user's.
      if (writable || it->choice != HeldChangeRow::Choice::keepMine) {
        ++it;
        continue;
      }
      it->choice = HeldChangeRow::Choice::none;
      it->serial = nextSerial_++;
      back.push_back(std::move(*it));
      it = answered.erase(it);
    }
    if (back.empty()) continue;
    const int64_t id = change;
    // A change still in answered_ has at least one open row, or settle would have removed it. The
    // rows that come back go in front of its first one.
    auto at = std::find_if(rows_.begin(), rows_.end(), [id](const HeldChangeRow& row) { return row.change == id; });
    // Must grow by as many rows as return: with one open and two back it becomes 3. Otherwise the
    // count would reach zero early and the change would be sent with rows unanswered.
    open_[change] += back.size();
    rows_.insert(at, std::make_move_iterator(back.begin()), std::make_move_iterator(back.end()));
    any = true;
  }
  if (any && changed) changed();
}

size_t HeldChangesAdapter::chooseAll(HeldChangeRow::Choice choice) {
  std::vector<size_t> all(rows_.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  return choose(all, choice);
}

// Does nothing for a change no longer in conflicts_, so it can be called for one forgotten
// meanwhile.
void HeldChangesAdapter::settle(int64_t change) {
  auto conflict = conflicts_.find(change);
  if (conflict == conflicts_.end()) return;
  std::vector<HeldChangeRow> mine = std::move(answered_[change]);
  answered_.erase(change);
  open_.erase(change);
  const auto answer = heldChangeAnswer(conflict->second, mine, now_ ? now_() : Timestamp::now());
  // Erased after the answer is built from it and before the answer is sent, so a change asked
  // again from within answer_ is listed afresh and not erased here.
  conflicts_.erase(conflict);
  if (!send(change, answer)) {
    // Counts rows and not changes: a refused change with three answered rows adds 3.
    unapplied_ += mine.size();
  } else if (bringBack) {
    // A deleted key with several kept rows is brought back once, and only after the store has
    // accepted the answer.
    std::set<std::string> restored;
    for (const auto& row : mine)
      if (row.keyDeleted && row.choice == HeldChangeRow::Choice::keepMine && restored.insert(row.document).second)
        bringBack(row.document);
  }
}

bool HeldChangesAdapter::send(int64_t change, const HeldWriteAnswer& answer) {
  if (!answer_) return true;
  // Counted before the call, because the callback may run inside answer_. Inserted afterwards, a
  // change that had already ended would count as sending for good.
  sending_->changes.insert(change);
  std::weak_ptr<Sending> weak = sending_;
  const bool held = answer_(change, answer, [weak, change] {
    auto sending = weak.lock();
    // erase returns 0 when the change is no longer counted, after clear() or a second call, so
    // `ended` runs once at most for each answer counted.
    if (!sending || !sending->changes.erase(change)) return;
    if (sending->ended) sending->ended();
  });
  if (!held) sending_->changes.erase(change);
  return held;
}

std::string HeldChangesAdapter::title() const {
  // The number is that of the open rows: one change with three texts to answer counts as 3.
  return localizedFormat(gathering_ ? "held_changes_title_gathering" : "held_changes_title", {rows_.size()});
}

void HeldChangesAdapter::setGathering(bool gathering) {
  if (gathering == gathering_) return;
  gathering_ = gathering;
  if (changed) changed();
}

size_t HeldChangesAdapter::takeUnapplied() { return std::exchange(unapplied_, 0); }

std::string heldChangesDroppedText(size_t rows, const std::string& projectName) {
  if (projectName.empty()) return platform::strings::localizedFormat("held_changes_dropped_projects", {rows});
  return platform::strings::localizedFormat("held_changes_dropped_project",
                                            {rows, "\u201c" + projectName + "\u201d"});
}

size_t HeldChangesAdapter::dropDeletedProject(const std::string& projectId, const std::string& projectName) {
  if (projectId.empty()) return 0;
  // The slash at the end keeps a project apart from others whose ids begin alike: "projects/a/"
  // does not match "projects/ab/keys".
  const std::string record = "projects/" + projectId, under = record + "/";
  auto inProject = [&](const HeldChangeRow& row) { return row.document == record || row.document.starts_with(under); };
  size_t dropped = 0;
  // Kept and waiting for the rest of its change: it would be refused, so it goes too.
  for (auto& [change, answered] : answered_)
    for (auto& row : answered)
      if (inProject(row) && row.choice == HeldChangeRow::Choice::keepMine) {
        // Altered where it lies, so open_ stays as it is. This must come before choose below,
        // which may settle the change and send these very rows.
        row.choice = HeldChangeRow::Choice::takeTheirs;
        ++dropped;
      }
  std::vector<size_t> rows;
  for (size_t i = 0; i < rows_.size(); ++i)
    if (inProject(rows_[i])) rows.push_back(i);
  dropped += rows.empty() ? 0 : choose(rows, HeldChangeRow::Choice::takeTheirs);
  if (dropped == 0) return 0;
  // The name lasts only while all drops not yet told are of one project. Two rows of "Site" and
  // then three of "App" give 5 rows and an empty name, which stays empty until takeDropped resets
  // it.
  dropped_.projectName = dropped_.rows == 0 || dropped_.projectName == projectName ? projectName : std::string();
  dropped_.rows += dropped;
  // choose has already reported the rows that left, but before dropped_ was updated. This second
  // call is the one at which takeDropped has the new count.
  if (changed) changed();
  return dropped;
}

HeldChangesAdapter::Dropped HeldChangesAdapter::takeDropped() { return std::exchange(dropped_, Dropped{}); }

}  // namespace tavrine
