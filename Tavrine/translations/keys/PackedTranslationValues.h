#pragma once
// The values of one key packed into one immutable block: a loaded project's
// list holds every key and reads the values of few, so each value is kept as
// a few dozen bytes (its text, dates, flags, and numbers for what repeats from
// value to value) and a TranslationValueMap unpacks it on first use.
//
// What repeats (the value's id, language, plural form and variant; its
// authors) is numbered in process-wide tables that are never freed, as
// interned texts are: a project has a few of each. A value with parts the
// packed form does not carry (attributed runs, an order's or a task's hold, a
// file) is kept whole beside the packed ones.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <functional>

#include "Tavrine/translations/keys/TranslationValueDbModel.h"
#include "Tavrine/translations/keys/TranslationValueMap.h"

namespace tavrine {

class PackedValueSlab;

class PackedTranslationValues {
 public:
  using Entry = TranslationValueMap::value_type;

  // A stored value's parts as a load reads them, the texts still in the
  // stored bytes: what repeats is found by its texts, without a look-up in
  // the process's pools once a place has been met.
  struct StoredParts {
    std::string_view localeId;
    std::string_view pluralForm;
    std::string_view variant;
    std::string_view phrase;
    std::string_view createdBy;
    std::string_view modifiedBy;
    platform::docdb::Timestamp creationDate;
    platform::docdb::Timestamp modifiedDate;
    const std::vector<TranslationIssue>* issues = nullptr;
    const SharedOptional<StatusViewModel>* status = nullptr;
    TranslationProvidedBy providedBy = TranslationProvidedBy::human;
    bool isBase = false;
    bool isDeleted = false;
  };

  // Used on the thread that made it: it keeps that thread's last numbers.
  class Builder;

  // The values in order, each decoded into the caller's entry, whose storage
  // is reused.
  class Reader {
   public:
    explicit Reader(const PackedTranslationValues& packed);
    bool next(Entry& into);

   private:
    const PackedTranslationValues* packed_;
    const char* at_;
    std::size_t left_;
    // The last packed value's parts, which a repeat takes over.
    struct Header {
      unsigned char flags = 0;
      std::uint32_t shape = 0, createdBy = 0, modifiedBy = 0, status = 0;
      platform::docdb::Timestamp creationDate, modifiedDate;
      TranslationProvidedBy providedBy = TranslationProvidedBy::human;
    } last_;
    unsigned runLeft_ = 0;  // of the run of repeats being read
  };

  std::size_t size() const { return count_; }
  // Every value, in order, appended to `into`.
  void unpack(std::vector<Entry>& into) const;

 private:
  friend class PackedValueSlab;
  struct Owned;
  // What few keys have: their values' statuses, and the values kept whole.
  struct Extras {
    std::vector<SharedOptional<StatusViewModel>> statuses;
    std::vector<Entry> wholes;
  };
  std::uint32_t count_ = 0;
  std::unique_ptr<const Extras> extras_;  // null when neither is there
  const char* bytes_ = nullptr;  // its own block's or its slab's
};

// Defined apart: it holds what it builds.
class PackedTranslationValues::Builder {
 public:
  Builder();
  // Writing into `slab`'s bytes, for finishInto.
  explicit Builder(PackedValueSlab* slab);
  Builder(const Builder&) = delete;
  Builder& operator=(const Builder&) = delete;
  ~Builder();
  // Ids must ascend, each once; false (nothing added) for an id that does
  // not sort after the last one added.
  bool add(const InternedText& id, const TranslationValueViewModel& value);
  // The same from stored parts, the language of a locale met for the first
  // time from `languageOf`; false (nothing added) when the id is out of
  // order or a process table is full, so that the caller adds it whole.
  bool addStored(std::string_view id, const StoredParts& parts,
                 const std::function<StoredLocale(std::string_view localeId)>& languageOf);
  // A stored value of the usual kind (texts, dates, flags, a status; no
  // issue, hold or file) read from its entries and added as `id` in one
  // pass, as packStoredValue reads it: the first entry of a name stands, a
  // mistyped one leaves the default. `id` must be one that `takes` takes.
  // False, with nothing added, for any other value or a full process table:
  // the caller reads that one the general way.
  bool addPlainStored(std::string_view id, platform::docdb::FieldCursor fields,
                      const std::function<StoredLocale(std::string_view localeId)>& languageOf,
                      const std::function<SharedOptional<StatusViewModel>(std::string_view statusId)>& statusOf);
  // The same for a key's values in turn: `values` steps through its
  // entries of id and stored value, laid out as the encoder writes them
  // (`values.laidOut()`), and each is packed as addPlainStored packs it
  // while `takes` takes its id (an entry that is no map is passed over).
  // `place` comes in as the next entry's place and counts each entry. True
  // with `values` and `place` on the first entry it did not pack, which
  // the caller takes and counts; false after the last entry.
  bool addPlainStoredRun(platform::docdb::FieldCursor& values, std::size_t& place,
                         const std::function<StoredLocale(std::string_view localeId)>& languageOf,
                         const std::function<SharedOptional<StatusViewModel>(std::string_view statusId)>& statusOf);
  // Whether `add` takes `id` next. Inline: a load asks it for every value.
  bool takes(std::string_view id) const { return building_.count_ == 0 || sortsBefore(lastId_, id); }
  std::size_t size() const;
  // The block; null when nothing was added.
  std::shared_ptr<const PackedTranslationValues> finish();
  // The values left in the slab the builder was made with, which hands
  // them to `into` when sealed; `into` gets an empty map at once when
  // nothing was added. `into` must stay where it is until then.
  void finishInto(TranslationValueMap& into);

 private:
  struct Recent;
  // Room for `n` more bytes at the end of what is written.
  char* room(std::size_t n) {
    if (bytes_.size() - used_ < n) grow(n);
    return bytes_.data() + used_;
  }
  void grow(std::size_t n);
  // addPlainStored's pass, stepping with nextLaidOut() alone when `kLaidOut`.
  template <bool kLaidOut>
  bool addPlainEntries(std::string_view id, platform::docdb::FieldCursor& entries,
                       const std::function<StoredLocale(std::string_view localeId)>& languageOf,
                       const std::function<SharedOptional<StatusViewModel>(std::string_view statusId)>& statusOf);
  bool shapeAndAuthors(std::string_view id, const StoredParts& parts,
                       const std::function<StoredLocale(std::string_view)>& languageOf, std::uint32_t& shape,
                       std::uint32_t& createdBy, std::uint32_t& modifiedBy, InternedText& internedId);
  void putPacked(unsigned char flags, std::uint32_t shape, std::uint32_t createdBy, std::uint32_t modifiedBy,
               const platform::docdb::Timestamp& creationDate, const platform::docdb::Timestamp& modifiedDate,
               const SharedOptional<StatusViewModel>* status, const std::vector<TranslationIssue>* issues,
               TranslationProvidedBy providedBy, std::string_view phrase);

  // `a` < `b` as texts sort (bytes unsigned), for short ids: eight bytes
  // at a time, read as big-endian numbers, which order as the bytes do.
  static bool sortsBefore(std::string_view a, std::string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t x, y;
      std::memcpy(&x, a.data() + i, 8);
      std::memcpy(&y, b.data() + i, 8);
      if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y);
    }
    for (; i < n; ++i) {
      if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    }
    return a.size() < b.size();
  }

  // The last packed value's parts in the key being built: the values of a
  // key mostly share their dates, authors and flags, which a repeat leaves out.
  struct LastHeader {
    unsigned char flags = 0;
    std::uint32_t shape = 0, createdBy = 0, modifiedBy = 0, status = 0;
    platform::docdb::Timestamp creationDate, modifiedDate;
    TranslationProvidedBy providedBy = TranslationProvidedBy::human;
    bool set = false;
    // The count byte of the run of repeats written last (0: none) and
    // where that run's bytes end.
    std::size_t runAt = 0, runEnd = 0;
  } lastHeader_;
  // The extras of what is added, moved into it when finished.
  std::unique_ptr<const Extras> takeExtras();
  std::vector<SharedOptional<StatusViewModel>> statuses_;
  std::vector<Entry> wholes_;
  // What is added; its bytes are those from `begin_` to `used_`.
  PackedTranslationValues building_;
  Recent* recent_;  // this thread's, kept from key to key
  PackedValueSlab* slab_ = nullptr;
  // Written up to `used_`; the rest is room, so that a value's parts are
  // written in place without a size check each. A slab's builder writes
  // after the values before it, from `begin_`.
  std::string bytes_;
  std::size_t begin_ = 0;
  std::size_t used_ = 0;
  InternedText last_;
  std::string_view lastId_;  // last_'s text, which interning keeps for good
};

// The packed values of several keys in one block, shared by them: a load
// packs tens of thousands of keys, two allocations each otherwise. The
// block lives as long as any of its keys' maps (a copy of one key keeps the
// others' values too; a map that is changed lets go of it), so a caller
// seals a slab every few dozen keys. Used on one thread.
class PackedValueSlab {
 public:
  PackedValueSlab();
  PackedValueSlab(const PackedValueSlab&) = delete;
  PackedValueSlab& operator=(const PackedValueSlab&) = delete;
  ~PackedValueSlab();
  // The block made and each finished builder's map handed its values.
  void seal();
  // Keys finished into it since it was last sealed.
  std::size_t size() const { return staged_.size(); }

 private:
  friend class PackedTranslationValues::Builder;
  struct Block;
  struct Staged {
    PackedTranslationValues values;
    std::size_t begin;
    TranslationValueMap* into;
  };
  std::vector<Staged> staged_;
  std::string bytes_;  // the staged values', then room
  std::size_t used_ = 0;
};

// The stored value `fields` (as TranslationValueDbModel::viewModelFromStored
// reads it) added to `into` as `id`, which it must take next.
void packStoredValue(PackedTranslationValues::Builder& into, std::string_view id, platform::docdb::FieldCursor fields,
                     const std::function<StoredLocale(std::string_view localeId)>& languageOf, const FileCacher* files,
                     const std::function<SharedOptional<StatusViewModel>(std::string_view statusId)>& statusOf);

}  // namespace tavrine
