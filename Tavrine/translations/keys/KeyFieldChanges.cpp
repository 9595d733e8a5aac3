/*
 * Reduces an edit to the fields that differ and ties the write to the value texts its writer saw.
 * changedFields builds the merge from two versions of a document, and ValuesMadeOver::of picks
 * from such a merge the values whose text is at stake. The merge methods then write plainly or
 * under the condition that those texts are unchanged. valueTextsSeen does the picking for a caller
 * that writes by itself, and adds the change stamps to the merge.
 */
#include "Tavrine/translations/keys/KeyFieldChanges.h"

#include "platform/docdb/FieldValue.h"

namespace tavrine {

namespace docdb = platform::docdb;

// Recurses where both sides are maps. From {a:1, b:{x:1, y:2}} to {b:{x:1, y:3}, c:4} the result
// is {a:delete marker, b:{y:3}, c:4}. Equal documents give an empty map.
docdb::Map changedFields(const docdb::Map& before, const docdb::Map& after) {
  docdb::Map changes;
  for (const auto& [name, value] : after) {
    auto old = before.find(name);
    if (old == before.end()) {
      changes.emplace(name, value);
      continue;
    }
    if (old->second == value) continue;
    const auto* oldMap = old->second.ifMap();
    const auto* newMap = value.ifMap();
    // A map that was one before takes only its changed fields; an empty result
    // cannot happen here, the two maps differ.
    if (oldMap && newMap) changes.emplace(name, changedFields(*oldMap, *newMap));
    else changes.emplace(name, value);
  }
  for (const auto& [name, value] : before)
    if (!after.count(name)) changes.emplace(name, docdb::FieldValue::deleteField());
  return changes;
}

namespace {
// Null when the field is missing and also when it holds something other than a map, so callers
// need one check for both.
const docdb::Map* mapAt(const docdb::Map& m, const std::string& name) {
  auto it = m.find(name);
  return it == m.end() ? nullptr : it->second.ifMap();
}
}  // namespace

// Adding the same value id again replaces the text noted before.
ValuesMadeOver& ValuesMadeOver::add(const std::string& valueId, std::optional<std::string> text) {
  texts_.insert_or_assign(valueId, std::move(text));
  return *this;
}

ValuesMadeOver ValuesMadeOver::of(const docdb::Map& changes, const docdb::Map* seen) {
  ValuesMadeOver over;
  const docdb::Map* values = mapAt(changes, "translations");
  if (!values) return over;
  const docdb::Map* was = seen ? mapAt(*seen, "translations") : nullptr;
  // A value not seen before is noted with no text, even if the change sets a status alone. A
  // removal is noted too: its delete marker is not a map, so the test below does not skip it.
  for (const auto& [id, change] : *values) {
    const docdb::Map* old = was ? mapAt(*was, id) : nullptr;
    const docdb::Map* fields = change.ifMap();
    // Only a change of the text itself is weighed; a status or a stamp alone goes as it is.
    if (fields && old && !fields->count("phrase") && !fields->count("localizableContent")) continue;
    // No text and an empty text stay distinct: a phrase of "" is noted as seen empty, a missing
    // one as none.
    std::optional<std::string> text;
    if (old)
      if (auto p = old->find("phrase"); p != old->end() && p->second.ifString()) text = *p->second.ifString();
    over.add(id, std::move(text));
  }
  return over;
}

// Turns each noted text into a condition on one field: "de|~|other" over "Hallo" expects
// translations, "de|~|other", phrase to be "Hallo". The path is a list of names, so the id stays
// one segment.
std::vector<docdb::FieldSeen> ValuesMadeOver::fields() const {
  std::vector<docdb::FieldSeen> seen;
  seen.reserve(texts_.size());
  for (const auto& [id, text] : texts_)
    seen.push_back({docdb::FieldPath(std::vector<std::string>{"translations", id, "phrase"}),
                    text ? std::optional<docdb::Value>(docdb::Value(*text)) : std::nullopt});
  // Every key written has its creator: none seen, none there.
  if (overNoKey_) seen.push_back({docdb::FieldPath(std::vector<std::string>{"createdBy"}), std::nullopt});
  return seen;
}

void ValuesMadeOver::merge(docdb::WriteBatch& batch, docdb::DocumentReference document, docdb::Map changes) const {
  if (empty())
    batch.setData(std::move(document), std::move(changes), true);
  else
    batch.mergeIfUnchanged(std::move(document), std::move(changes), fields());
}

void ValuesMadeOver::merge(docdb::WriteBatch& batch, docdb::DocumentReference document,
                           docdb::EncodedFields changes) const {
  if (empty())
    batch.setData(std::move(document), std::move(changes), true);
  else
    batch.mergeIfUnchanged(std::move(document), std::move(changes), fields());
}

// Writes directly to the document instead of through a batch, and passes `done` on in both cases.
void ValuesMadeOver::merge(const docdb::DocumentReference& document, docdb::Map changes,
                           docdb::Completion done) const {
  if (empty())
    document.setData(std::move(changes), true, std::move(done));
  else
    document.mergeIfUnchanged(std::move(changes), fields(), std::move(done));
}

std::vector<docdb::FieldSeen> valueTextsSeen(const docdb::Map& before, docdb::Map& changes, const docdb::Map& after) {
  // Taken before the stamps are added; `changes` is then altered in place, so the caller must
  // write it after this call.
  const ValuesMadeOver over = ValuesMadeOver::of(changes, &before);
  auto changed = changes.find("translations");
  if (over.empty() || changed == changes.end() || !changed->second.ifMap()) return over.fields();
  const docdb::Map* was = mapAt(before, "translations");
  const docdb::Map* now = mapAt(after, "translations");
  docdb::Map values = changed->second.mapValue();
  for (auto& [id, change] : values) {
    if (!over.texts().count(id)) continue;
    const docdb::Map* old = was ? mapAt(*was, id) : nullptr;
    const docdb::Map* made = now ? mapAt(*now, id) : nullptr;
    const docdb::Map* fields = change.ifMap();
    // Stamps go to values that existed and still do. A removed value must keep its delete marker,
    // and an added one is not a partial change.
    if (fields && old && made) {
      docdb::Map stamped = *fields;
      // changedFields drops a stamp equal to the old one, such as modifiedBy when the same member
      // edits twice; this puts it back beside the new text.
      for (const char* stamp : {"modifiedBy", "modifiedDate"})
        if (auto s = made->find(stamp); s != made->end()) stamped.insert_or_assign(stamp, s->second);
      change = docdb::Value(std::move(stamped));
    }
  }
  // The loop worked on a copy, so the stamped values have to be put back into the merge.
  changed->second = docdb::Value(std::move(values));
  return over.fields();
}

}  // namespace tavrine
