/*
 * Folds imported keys into a project's keys by two routes that share two rules: withExisting for a
 * key the project has, withDuplicate for a name the import repeats. KeyImportingMergerImpl takes
 * the whole list and returns the merged keys, the counts and the project's list afterwards.
 * ArrivingMerge appends keys to an IncomingKeys while a read goes on: expect gets every name
 * first, run gets each batch, and finish or abandon ends it. Knowing the names ahead tells run
 * which merged keys can no longer change, and it publishes only those. Keys that were never
 * announced can be given to finish instead.
 */
#include "Tavrine/import/importers/KeyImportingMerger.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/RandomIds.h"
#include "Tavrine/translations/keys/KeyIdRules.h"

namespace tavrine {

namespace {

// Whether each imported key is new and named once. The names' hashes go in
// an open table of indexes: a node-based set of 100,000 names cost most of
// a large import's merge in allocations.
bool allNewAndNamedOnce(const std::vector<TranslationKeyViewModel>& imported,
                        const std::unordered_map<std::string_view, const TranslationKeyViewModel*>& existingById) {
  // A power of two lets the mask stand for a remainder, and at least two slots for each key leave
  // half of them free, so a probe ends: 8 keys get 16 slots, 10 keys get 32.
  std::size_t size = 16;
  while (size < imported.size() * 2) size *= 2;
  const std::size_t mask = size - 1;
  std::vector<std::uint32_t> slots(size, 0);  // index + 1 of the key there; 0: free
  std::vector<std::size_t> hashes(imported.size());
  const std::hash<std::string_view> hash;
  for (std::size_t k = 0; k < imported.size(); ++k) {
    const std::string_view id = imported[k].id;
    if (!existingById.empty() && existingById.count(id)) return false;
    const std::size_t h = hashes[k] = hash(id);
    std::size_t i = h & mask;
    // A taken slot sends the probe on to the next one, wrapping round at the end. Slots are never
    // freed, so an equal name met before lies on this path, and reaching a free slot proves the
    // name new.
    for (; slots[i] != 0; i = (i + 1) & mask) {
      const std::size_t other = slots[i] - 1;
      if (hashes[other] == h && imported[other].id == id) return false;
    }
    slots[i] = static_cast<std::uint32_t>(k + 1);
  }
  return true;
}

}  // namespace

void KeyImportingMergerImpl::mergeTranslationValues(const TranslationValueMap& source,
                                                    TranslationValueMap& target) {
  // The source wins where both have a value under one id; the target's other values stay.
  for (const auto& [id, value] : source) target.insert_or_assign(id, value);
}

void KeyImportingMergerImpl::mergeCustomAttributes(const std::map<std::string, std::string>& source,
                                                   std::map<std::string, std::string>& target) {
  for (const auto& [name, value] : source) target.insert_or_assign(name, value);
}

TranslationKeyViewModel KeyImportingMergerImpl::withExisting(const TranslationKeyViewModel& existing,
                                                             const TranslationKeyViewModel& imported) {
  // Starts from the imported key, so its base phrase and translation values stand as imported.
  // What follows puts back what belongs to the project's key.
  TranslationKeyViewModel merged = imported;
  merged.secondaryId = existing.secondaryId;
  if (imported.description.string.empty() && !existing.description.string.empty()) {
    merged.description = existing.description;
  }
  // Plural is kept from either side, so an import without plural forms does not turn a plural key
  // into a plain one.
  merged.isPlural = existing.isPlural || imported.isPlural;
  merged.bucket = existing.bucket;
  // The existing attributes go in first and the imported ones over them: {a: 1, b: 2} with an
  // imported {b: 3} gives {a: 1, b: 3}.
  merged.setCustomAttributes(existing.customAttributes());
  // Only a key with attributes to merge is given its lists.
  if (!imported.customAttributes().empty()) {
    mergeCustomAttributes(imported.customAttributes(), merged.mutableCustomAttributes());
  }
  merged.creationDate = existing.creationDate;
  merged.createdBy = existing.createdBy;
  return merged;
}

TranslationKeyViewModel KeyImportingMergerImpl::withDuplicate(const TranslationKeyViewModel& earlier,
                                                              const TranslationKeyViewModel& later) {
  // The earlier key is the base. The later one fills the base phrase and description only where
  // they are blank, but its translation values and attributes win: with "A" and then "B" for one
  // value id, "B" stays.
  TranslationKeyViewModel merged = earlier;
  merged.id = later.id;
  merged.projectId = later.projectId;
  merged.key = later.key;
  merged.secondaryId = randomDocumentId();
  if (isBlank(earlier.basePhrase.string) && isNotBlank(later.basePhrase.string)) merged.basePhrase = later.basePhrase;
  if (isBlank(earlier.description.string) && isNotBlank(later.description.string)) {
    merged.description = later.description;
  }
  mergeTranslationValues(later.translationValues, merged.translationValues);
  merged.isPlural = earlier.isPlural || later.isPlural;
  if (!later.customAttributes().empty()) mergeCustomAttributes(later.customAttributes(), merged.mutableCustomAttributes());
  return merged;
}

ImportKeyStatistics KeyImportingMergerImpl::merge(std::vector<TranslationKeyViewModel> imported,
                                                  const std::vector<TranslationKeyViewModel>& existing,
                                                  KeyMergingStrategy strategy) const {
  auto statistics = mergeKeys(std::move(imported), existing, strategy);
  // Needs the merged keys, so it runs after mergeKeys has filled them in.
  statistics.allKeysAfterImport = keysAfterImport(existing, statistics.mergedKeys);
  return statistics;
}

ImportKeyStatistics KeyImportingMergerImpl::mergeKeys(std::vector<TranslationKeyViewModel> imported,
                                                      const std::vector<TranslationKeyViewModel>& existing,
                                                      KeyMergingStrategy strategy) const {
  // The first existing key of each id is the one met.
  std::unordered_map<std::string_view, const TranslationKeyViewModel*> existingById;
  existingById.reserve(existing.size());
  for (const auto& key : existing) existingById.emplace(key.id, &key);
  ImportKeyStatistics statistics;
  statistics.numberOfKeysBeforeImport = static_cast<int>(existing.size());
  // The usual import, new keys each named once, is the list as it came:
  // nothing is moved or copied for it.
  if (strategy != KeyMergingStrategy::updateExistingKeysOnly) {
    // The size is tested first because the check stores index + 1 in 32 bits. The check only reads
    // the keys, so the list is still whole if it fails and the slower path below takes over.
    if (imported.size() < UINT32_MAX && allNewAndNamedOnce(imported, existingById)) {
      statistics.numberOfKeysThatWillBeInserted = static_cast<int>(imported.size());
      statistics.mergedKeys = std::move(imported);
      return statistics;
    }
  }
  // Owns its names, unlike the map of existing keys: the imported keys are moved from below, which
  // would leave views into them dangling.
  std::unordered_map<std::string, std::size_t> mergedIndex;
  mergedIndex.reserve(imported.size());
  std::vector<TranslationKeyViewModel> merged;
  merged.reserve(imported.size());
  for (auto& key : imported) {
    // Looked up before the existing keys, so a repeated name is folded and not counted again. With
    // b existing and a, b, a imported, a goes to 0, b to 1 and the second a into 0: one inserted,
    // one updated.
    if (const auto it = mergedIndex.find(key.id); it != mergedIndex.end()) {
      merged[it->second] = withDuplicate(merged[it->second], key);
    } else if (const auto old = existingById.find(key.id); old != existingById.end()) {
      mergedIndex.emplace(key.id, merged.size());
      merged.push_back(withExisting(*old->second, key));
      ++statistics.numberOfKeysThatWillBeUpdated;
    } else if (strategy != KeyMergingStrategy::updateExistingKeysOnly) {
      // The name is recorded before the key is moved from in the next step.
      mergedIndex.emplace(key.id, merged.size());
      merged.push_back(std::move(key));
      ++statistics.numberOfKeysThatWillBeInserted;
    }
  }
  statistics.mergedKeys = std::move(merged);
  return statistics;
}

std::vector<TranslationKeyViewModel> KeyImportingMerger::keysAfterImport(
    const std::vector<TranslationKeyViewModel>& existing, const std::vector<TranslationKeyViewModel>& merged) {
  // Into a project without keys, each named once (as a merge leaves them):
  // the merged keys as they are, with no index of their names.
  if (existing.empty() && merged.size() < UINT32_MAX && allNewAndNamedOnce(merged, {})) return merged;
  std::unordered_map<std::string_view, std::size_t> index;
  index.reserve(existing.size() + merged.size());
  std::vector<TranslationKeyViewModel> after;
  after.reserve(existing.size() + merged.size());
  for (const auto& key : existing) {
    // Of existing keys that share an id only the first is kept, the same one mergeKeys merges
    // with.
    if (index.emplace(key.id, after.size()).second) after.push_back(key);
  }
  for (const auto& key : merged) {
    if (const auto old = index.find(key.id); old != index.end()) {
      // A merged key takes the place of the old one, and new keys go to the end: a, b merged with
      // b, c gives a, b, c. The index holds views into the two input lists, not into this one, so
      // overwriting here leaves them valid.
      after[old->second] = key;
    } else {
      index.emplace(key.id, after.size());
      after.push_back(key);
    }
  }
  return after;
}

ArrivingMerge::ArrivingMerge(std::shared_ptr<IncomingKeys> into, std::shared_ptr<const std::vector<TranslationKeyViewModel>> existing,
                             KeyMergingStrategy strategy)
    : into_(std::move(into)), existing_(std::move(existing)), strategy_(strategy) {
  if (!existing_) existing_ = std::make_shared<const std::vector<TranslationKeyViewModel>>();
  // The first existing key of each id is the one met.
  existingById_.reserve(existing_->size());
  // The map's names are views into the list, which existing_ keeps alive as long as this object.
  for (const auto& key : *existing_) existingById_.emplace(key.id, &key);
}

void ArrivingMerge::expect(std::vector<std::string_view> ids) {
  if (started_) throw std::logic_error("one read's keys at a time");
  started_ = true;
  const std::size_t n = ids.size();
  hashOf_.resize(n);
  firstOf_.resize(n);
  lastOf_.assign(n, 0);
  mergedAt_.assign(n, 0);
  // The first entry of each id, in an open table of indexes (as allNewAndNamedOnce).
  std::size_t size = 16;
  while (size < n * 2) size *= 2;
  const std::size_t mask = size - 1;
  std::vector<std::uint32_t> slots(size, 0);  // index + 1 of the first entry there; 0: free
  const std::hash<std::string_view> hash;
  bool unstorable = false;
  for (std::size_t e = 0; e < n; ++e) {
    const std::size_t h = hashOf_[e] = hash(ids[e]);
    unstorable = unstorable || unstorableKeyNameReason(ids[e]).has_value();
    std::size_t i = h & mask;
    for (; slots[i] != 0; i = (i + 1) & mask) {
      const std::size_t other = slots[i] - 1;
      if (hashOf_[other] == h && ids[other] == ids[e]) break;
    }
    if (slots[i] == 0) slots[i] = static_cast<std::uint32_t>(e + 1);
    // For the names a, b, a the first entries are 0, 1, 0, and the last entry is 2 for a and 1 for
    // b. Only the slot of a first entry in lastOf_ and mergedAt_ is used for a name.
    firstOf_[e] = slots[i] - 1;
    lastOf_[firstOf_[e]] = static_cast<std::uint32_t>(e);
  }
  into_->open(n);
  // A name the store skips moves every key after it: the writes see all keys first.
  if (unstorable) into_->holdUntilComplete();
}

void ArrivingMerge::take(TranslationKeyViewModel& key, std::uint32_t entry) {
  ++imported_;
  // An id other than the one given would fold wrongly, or not at all.
  if (entry >= hashOf_.size() || std::hash<std::string_view>()(key.id) != hashOf_[entry])
    throw std::logic_error("a key arrived under an id not given before");
  const std::uint32_t first = firstOf_[entry];
  // mergedAt_ holds index + 1, with 0 for a name that has no merged key yet. A merged key that
  // still has entries to come is held back by run, so it can be changed here.
  if (mergedAt_[first] != 0) {
    auto& merged = into_->unpublished(mergedAt_[first] - 1);
    merged = KeyImportingMergerImpl::withDuplicate(merged, key);
    return;
  }
  const auto old = existingById_.empty() ? existingById_.end() : existingById_.find(key.id);
  if (old != existingById_.end()) {
    into_->append(KeyImportingMergerImpl::withExisting(*old->second, key));
    ++updated_;
  } else if (strategy_ != KeyMergingStrategy::updateExistingKeysOnly) {
    into_->append(std::move(key));
    ++inserted_;
  } else {
    // mergedAt_ stays 0 for a dropped key, so a later entry of the same name is dropped as well.
    return;
  }
  mergedAt_[first] = static_cast<std::uint32_t>(into_->size());
  // Queued in the order of appending, so the front is the lowest merged index that may still
  // change.
  open_.emplace_back(into_->size() - 1, lastOf_[first]);
}

void ArrivingMerge::run(std::size_t through, std::vector<TranslationKeyViewModel>& keys,
                        const std::vector<std::uint32_t>& entries) {
  // The names must have been given and the read not yet finished or abandoned.
  if (!started_ || ended_) throw std::logic_error("keys handed on outside a read");
  for (std::size_t k = 0; k < keys.size(); ++k) take(keys[k], entries[k]);
  // Final: every merged key before the first whose name has entries still to come.
  while (!open_.empty() && open_.front().second < through) open_.pop_front();
  // With the names a, b, a and `through` at 2, a still waits for entry 2, so nothing is published
  // and b waits behind it. At 3 both leave the queue and both are published.
  into_->publish(open_.empty() ? into_->size() : open_.front().first);
}

void ArrivingMerge::abandon(std::exception_ptr error) {
  if (ended_) return;
  // Set before the failure is passed on, so a later finish does nothing and a later run throws.
  ended_ = true;
  into_->fail(std::move(error));
}

void ArrivingMerge::finish(std::vector<TranslationKeyViewModel>& unhanded) {
  if (ended_) return;
  // For a reader that handed nothing on while reading: its whole list is announced and merged
  // here, each key's position serving as its entry.
  if (!started_ && !unhanded.empty()) {
    std::vector<std::string_view> ids;
    ids.reserve(unhanded.size());
    for (const auto& key : unhanded) ids.emplace_back(key.id);
    expect(std::move(ids));
    std::vector<std::uint32_t> entries(unhanded.size());
    for (std::size_t k = 0; k < entries.size(); ++k) entries[k] = static_cast<std::uint32_t>(k);
    // The ids above point into the keys: merged before any of them moves.
    for (std::size_t k = 0; k < unhanded.size(); ++k) take(unhanded[k], entries[k]);
    unhanded.clear();
  }
  ended_ = true;
  // The working tables are of no use once the merge has ended; the counts and the existing keys
  // stay for statistics.
  hashOf_ = {}, firstOf_ = {}, lastOf_ = {}, mergedAt_ = {}, open_ = {};
  into_->finish();
}

ImportKeyStatistics ArrivingMerge::statistics() const {
  ImportKeyStatistics statistics;
  // Only the counts are filled in, since the merged keys themselves went to the IncomingKeys.
  statistics.numberOfKeysBeforeImport = static_cast<int>(existing_->size());
  statistics.numberOfKeysThatWillBeInserted = inserted_;
  statistics.numberOfKeysThatWillBeUpdated = updated_;
  return statistics;
}

}  // namespace tavrine
