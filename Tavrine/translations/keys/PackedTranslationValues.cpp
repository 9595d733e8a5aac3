#include "Tavrine/translations/keys/PackedTranslationValues.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/translations/keys/StoredFieldNames.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/HeapArenas.h"
#include "platform/docdb/FieldCursor.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace {

// What a value shares with the values of the same place in other keys.
struct PackedValueShape {
  InternedText id;
  InternedText localeId;
  LanguageRef language;
  InternedText variant;
  PluralForm pluralForm = PluralForm::other;

  friend bool operator==(const PackedValueShape& a, const PackedValueShape& b) {
    return a.id == b.id && a.localeId == b.localeId && a.language == b.language && a.variant == b.variant &&
           a.pluralForm == b.pluralForm;
  }
};

struct PackedValueShapeHash {
  std::size_t operator()(const PackedValueShape& shape) const {
    std::size_t h = 0;
    // Equal interned texts and languages share one entry: their addresses name them.
    for (const void* part : {static_cast<const void*>(shape.id.c_str()), static_cast<const void*>(shape.localeId.c_str()),
                             static_cast<const void*>(&shape.language.get()),
                             static_cast<const void*>(shape.variant.c_str())}) {
      hashMix(h, std::hash<const void*>()(part));
    }
    hashMix(h, static_cast<std::size_t>(shape.pluralForm));
    return h;
  }
};

struct PackedTextHash {
  std::size_t operator()(const InternedText& text) const { return std::hash<const void*>()(text.c_str()); }
};

// Numbers for the few distinct parts a process's values repeat, never freed:
// a number read from a block stays valid. Readers go without the lock; the
// lock orders additions, and a block is handed to other threads only after
// the numbers it holds were given.
template <class T, class Hash>
class PackedNumbering {
 public:
  static PackedNumbering& shared() {
    static auto* table = new PackedNumbering;
    return *table;
  }

  // The number of `part`, given when new; none once the table is full.
  std::optional<std::uint32_t> numberOf(const T& part) {
    platform::MutexLock lock(mutex_);
    if (auto it = numbers_.find(part); it != numbers_.end()) return it->second;
    if (count_ == kChunkSize * kChunks) return std::nullopt;
    auto& chunk = chunks_[count_ / kChunkSize];
    T* entries = chunk.load(std::memory_order_relaxed);
    if (!entries) {
      entries = new T[kChunkSize];
      chunk.store(entries, std::memory_order_release);
    }
    entries[count_ % kChunkSize] = part;
    numbers_.emplace(part, count_);
    return count_++;
  }

  const T& at(std::uint32_t number) const {
    return chunks_[number / kChunkSize].load(std::memory_order_acquire)[number % kChunkSize];
  }

 private:
  static constexpr std::uint32_t kChunkSize = 1024;
  static constexpr std::uint32_t kChunks = 4096;
  std::array<std::atomic<T*>, kChunks> chunks_{};
  platform::Mutex mutex_;
  std::unordered_map<T, std::uint32_t, Hash> numbers_;
  std::uint32_t count_ = 0;
};

using ShapeNumbering = PackedNumbering<PackedValueShape, PackedValueShapeHash>;
using AuthorNumbering = PackedNumbering<InternedText, PackedTextHash>;

// The numbers this thread gave last, by the value's place in its key (keys
// list the same values in the same order) and for the last few authors, so
// that a load takes the tables' lock once a place, not once a value.
// Equal texts, the sizes compared first: most texts that differ differ in
// size. Ids of users are a few dozen bytes: compared a word at a time.
// Shorter texts (ids, locales, plural forms) go as two overlapping words,
// which read no byte outside either text.
[[gnu::always_inline]] inline bool sameText(std::string_view a, std::string_view b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  if (a.data() == b.data()) return true;
  const char* x = a.data();
  const char* y = b.data();
  auto word = [](const char* p, auto bytes) {
    decltype(bytes) w;
    std::memcpy(&w, p, sizeof w);
    return w;
  };
  if (n >= 8) {
    std::size_t i = 0;
    for (; i + 8 < n; i += 8) {
      if (word(x + i, std::uint64_t()) != word(y + i, std::uint64_t())) return false;
    }
    return word(x + n - 8, std::uint64_t()) == word(y + n - 8, std::uint64_t());
  }
  if (n >= 4) {
    return word(x, std::uint32_t()) == word(y, std::uint32_t()) &&
           word(x + n - 4, std::uint32_t()) == word(y + n - 4, std::uint32_t());
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (x[i] != y[i]) return false;
  }
  return true;
}

struct RecentStoredShape {
  std::string id, localeId, pluralForm, variant;
  InternedText internedId;
  std::uint32_t number = 0;
  bool matches(std::string_view i, std::string_view l, std::string_view p, std::string_view v) const {
    return sameText(id, i) && sameText(localeId, l) && sameText(pluralForm, p) && sameText(variant, v);
  }
};
struct RecentStoredAuthor {
  std::string text;
  std::uint32_t number = 0;
  bool set = false;
};
struct RecentPackedNumbers {
  std::vector<std::pair<PackedValueShape, std::uint32_t>> shapes;
  std::array<std::pair<const char*, std::uint32_t>, 4> authors{};
  std::size_t nextAuthor = 0;
};
// The same for values packed from their stored parts.
struct RecentStoredNumbers {
  std::vector<RecentStoredShape> storedShapes;
  std::array<RecentStoredAuthor, 4> storedAuthors{};
  std::size_t nextStoredAuthor = 0;
  std::size_t lastStoredAuthor = 0;  // the slot met last: mostly the next one's too
};

RecentPackedNumbers& recentPackedNumbers() {
  thread_local RecentPackedNumbers recent;
  return recent;
}

std::optional<std::uint32_t> shapeNumber(std::size_t place, const PackedValueShape& shape) {
  auto& recent = recentPackedNumbers().shapes;
  if (place < recent.size() && recent[place].first == shape) return recent[place].second;
  auto number = ShapeNumbering::shared().numberOf(shape);
  if (!number) return std::nullopt;
  if (place < 4096) {
    if (place >= recent.size()) recent.resize(place + 1);
    recent[place] = {shape, *number};
  }
  return number;
}

std::optional<std::uint32_t> authorNumber(const InternedText& author) {
  auto& recent = recentPackedNumbers();
  for (const auto& [text, number] : recent.authors) {
    if (text == author.c_str()) return number;
  }
  auto number = AuthorNumbering::shared().numberOf(author);
  if (!number) return std::nullopt;
  recent.authors[recent.nextAuthor++ % recent.authors.size()] = {author.c_str(), *number};
  return number;
}

// The number of a stored value's shape met at `place` for the first time
// or again after another one; `id` set to its interned id. False once the
// table is full.
bool newStoredShapeNumber(RecentStoredNumbers& recent, std::size_t place, std::string_view id,
                          const PackedTranslationValues::StoredParts& parts,
                          const std::function<StoredLocale(std::string_view)>& languageOf, std::uint32_t& number,
                          InternedText& internedId) {
  auto locale = languageOf(parts.localeId);
  internedId = InternedText(id);
  auto found = ShapeNumbering::shared().numberOf(
      {internedId, std::move(locale.localeId), std::move(locale.language),
       parts.variant.empty() ? InternedText() : InternedText(parts.variant),
       fromRaw<PluralForm>(parts.pluralForm).value_or(PluralForm::other)});
  if (!found) return false;
  number = *found;
  if (place < 4096) {
    auto& shapes = recent.storedShapes;
    if (place >= shapes.size()) shapes.resize(place + 1);
    shapes[place] = {std::string(id), std::string(parts.localeId), std::string(parts.pluralForm),
                     std::string(parts.variant), internedId, number};
  }
  return true;
}

// The number of an author none of the last few this thread met, from the
// table. False once the table is full.
bool newStoredAuthorNumber(RecentStoredNumbers& recent, std::string_view author, std::uint32_t& number) {
  auto found = AuthorNumbering::shared().numberOf(InternedText(author));
  if (!found) return false;
  number = *found;
  recent.lastStoredAuthor = recent.nextStoredAuthor++ % recent.storedAuthors.size();
  recent.storedAuthors[recent.lastStoredAuthor] = {std::string(author), number, true};
  return true;
}

// The number of a stored author: mostly the one met last, else one of the
// last few.
[[gnu::always_inline]] inline bool storedAuthorNumber(RecentStoredNumbers& recent, std::string_view author,
                                                     std::uint32_t& number) {
  if (const auto& last = recent.storedAuthors[recent.lastStoredAuthor]; last.set && sameText(last.text, author)) {
    number = last.number;
    return true;
  }
  for (std::size_t i = 0; i < recent.storedAuthors.size(); ++i) {
    const auto& slot = recent.storedAuthors[i];
    if (slot.set && sameText(slot.text, author)) {
      recent.lastStoredAuthor = i;
      number = slot.number;
      return true;
    }
  }
  return newStoredAuthorNumber(recent, author, number);
}

// One flag byte leads each value.
enum PackedFlag : unsigned char {
  kPackedIsBase = 1 << 0,
  kPackedIsDeleted = 1 << 1,
  kPackedWhole = 1 << 2,           // then the number of the whole value
  kPackedSameDates = 1 << 3,       // modified when created: one date
  kPackedStatus = 1 << 4,          // then the number of the key's status
  kPackedIssues = 1 << 5,          // then their count and each
  kPackedProvider = 1 << 6,        // then the provider; none is a human
  kPackedSameAuthors = 1 << 7,     // modified by its creator: one author
};
// A whole value's byte is kPackedWhole alone, so bytes with it and more set
// are free: these lead a value whose flags, authors, dates, status and
// provider are the last packed value's of its key; only its shape (the
// next number after the last one's, or written) and its text follow.
constexpr unsigned char kPackedRepeatNextShape = 0xFF;
constexpr unsigned char kPackedRepeatShape = 0xFE;
// Then a count byte: that many values in a row, this one the first, each a
// repeat with the next shape, each only its text (the values of a key
// mostly come so: one byte for the run instead of one a value).
constexpr unsigned char kPackedRepeatRun = 0xFD;

// A number into a buffer with room for it (ten bytes at most).
inline char* putVarint(char* out, std::uint64_t n) {
  while (n >= 0x80) {
    *out++ = static_cast<char>((n & 0x7f) | 0x80);
    n >>= 7;
  }
  *out++ = static_cast<char>(n);
  return out;
}

std::uint64_t getVarint(const char*& at) {
  std::uint64_t n = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*at++);
    n |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if (!(byte & 0x80)) return n;
  }
}

std::uint64_t zigzag(std::int64_t n) {
  return (static_cast<std::uint64_t>(n) << 1) ^ static_cast<std::uint64_t>(n >> 63);
}
std::int64_t unzigzag(std::uint64_t n) { return static_cast<std::int64_t>(n >> 1) ^ -static_cast<std::int64_t>(n & 1); }

[[gnu::always_inline]] inline char* putDate(char* out, const platform::docdb::Timestamp& date) {
  out = putVarint(out, zigzag(date.seconds()));
  return putVarint(out, static_cast<std::uint32_t>(date.nanoseconds()));
}

platform::docdb::Timestamp getDate(const char*& at) {
  const auto seconds = unzigzag(getVarint(at));
  const auto nanos = static_cast<std::int32_t>(getVarint(at));
  return platform::docdb::Timestamp(seconds, nanos);
}

template <class E>
std::uint64_t rawOf(E e) {
  return zigzag(static_cast<std::int64_t>(static_cast<std::underlying_type_t<E>>(e)));
}
template <class E>
E enumOf(std::uint64_t raw) {
  return static_cast<E>(static_cast<std::underlying_type_t<E>>(unzigzag(raw)));
}

}  // namespace

// A builder writes into a buffer of its thread's, kept from key to key: a
// load packs tens of thousands of keys, and a buffer grown anew for each
// would be allocated a few times a key. A builder made while another one
// holds it starts a buffer of its own. The buffer's whole size is room to
// write in; `used_` says how much of it holds values.
namespace {
std::string& spareBuilderBuffer() {
  thread_local std::string spare;
  return spare;
}

// A text's bytes copied with a few moves when short (most phrases are): a
// call of the library's copy costs more than copying them.
[[gnu::always_inline]] inline char* putBytes(char* out, std::string_view text) {
  const char* from = text.data();
  const std::size_t n = text.size();
  auto copy = [&](auto word) {
    decltype(word) head, tail;
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
    std::memcpy(out, &head, sizeof head);
    std::memcpy(out + n - sizeof tail, &tail, sizeof tail);
  };
  struct Sixteen {
    std::uint64_t a, b;
  };
  if (n > 32) {
    std::memcpy(out, from, n);
  } else if (n >= 16) {
    copy(Sixteen{});
  } else if (n >= 8) {
    copy(std::uint64_t());
  } else if (n >= 4) {
    copy(std::uint32_t());
  } else {
    for (std::size_t i = 0; i < n; ++i) out[i] = from[i];
  }
  return out + n;
}
}  // namespace

struct PackedTranslationValues::Builder::Recent : RecentStoredNumbers {};

PackedTranslationValues::Builder::Builder() : Builder(nullptr) {}

PackedTranslationValues::Builder::Builder(PackedValueSlab* slab) : slab_(slab) {
  thread_local Recent recent;
  recent_ = &recent;
  if (slab_) {
    bytes_.swap(slab_->bytes_);
    begin_ = used_ = slab_->used_;
  } else {
    bytes_.swap(spareBuilderBuffer());
  }
}

PackedTranslationValues::Builder::~Builder() {
  if (slab_) {
    bytes_.swap(slab_->bytes_);
    return;
  }
  auto& spare = spareBuilderBuffer();
  if (bytes_.size() > spare.size()) spare.swap(bytes_);
}

void PackedTranslationValues::Builder::grow(std::size_t n) {
  bytes_.resize(std::max({used_ + n, 2 * bytes_.size(), std::size_t(1024)}));
}

std::size_t PackedTranslationValues::Builder::size() const { return building_.count_; }

// A packed value: its flags, shape, authors, dates, status, issues, provider
// and text; the flags those parts need are set once they are written.
// Inline: a load packs hundreds of thousands of values, and a call with ten
// arguments costs a tenth of what packing one does.
[[gnu::always_inline]] inline void PackedTranslationValues::Builder::putPacked(unsigned char flags, std::uint32_t shape, std::uint32_t createdBy, std::uint32_t modifiedBy,
                                               const platform::docdb::Timestamp& creationDate,
                                               const platform::docdb::Timestamp& modifiedDate,
                                               const SharedOptional<StatusViewModel>* status,
                                               const std::vector<TranslationIssue>* issues,
                                               TranslationProvidedBy providedBy, std::string_view phrase) {
  const bool withIssues = issues && !issues->empty();
  // The flags, at most five numbers and two dates of ten bytes each, the
  // issues and the text.
  char* const start = room(1 + 9 * 10 + (withIssues ? 10 * (issues->size() + 1) : 0) + phrase.size());
  char* at = start + 1;
  // The status's number among the key's, found before the flags are final.
  std::uint32_t statusNumber = 0;
  if (status && *status) {
    auto& statuses = statuses_;
    std::size_t n = 0;
    while (n < statuses.size() && !(statuses[n] == *status)) ++n;
    if (n == statuses.size()) statuses.push_back(*status);
    statusNumber = static_cast<std::uint32_t>(n);
  }
  {
    unsigned char full = flags;
    if (createdBy == modifiedBy) full |= kPackedSameAuthors;
    if (creationDate == modifiedDate) full |= kPackedSameDates;
    if (status && *status) full |= kPackedStatus;
    if (withIssues) full |= kPackedIssues;
    if (providedBy != TranslationProvidedBy::human) full |= kPackedProvider;
    auto& last = lastHeader_;
    if (last.set && building_.count_ > 0 && !withIssues && full == last.flags && createdBy == last.createdBy &&
        modifiedBy == last.modifiedBy && statusNumber == last.status && providedBy == last.providedBy &&
        creationDate == last.creationDate && modifiedDate == last.modifiedDate) {
      if (shape == last.shape + 1) {
        // On with the run the value before ended, or a run begun.
        if (last.runAt != 0 && last.runEnd == used_ &&
            static_cast<unsigned char>(bytes_[last.runAt]) < 0xFF) {
          bytes_[last.runAt] = static_cast<char>(static_cast<unsigned char>(bytes_[last.runAt]) + 1);
          at = start;
        } else {
          *start = static_cast<char>(kPackedRepeatRun);
          *at = 1;
          last.runAt = used_ + 1;
          ++at;
        }
        last.shape = shape;
        at = putVarint(at, phrase.size());
        at = putBytes(at, phrase);
        used_ = static_cast<std::size_t>(at - bytes_.data());
        last.runEnd = used_;
        return;
      } else {
        *start = static_cast<char>(kPackedRepeatShape);
        at = putVarint(at, shape);
      }
      last.shape = shape;
      at = putVarint(at, phrase.size());
      at = putBytes(at, phrase);
      used_ = static_cast<std::size_t>(at - bytes_.data());
      return;
    }
    last = {full, shape, createdBy, modifiedBy, statusNumber, creationDate, modifiedDate, providedBy, true, 0, 0};
  }
  at = putVarint(at, shape);
  at = putVarint(at, createdBy);
  if (createdBy == modifiedBy) {
    flags |= kPackedSameAuthors;
  } else {
    at = putVarint(at, modifiedBy);
  }
  at = putDate(at, creationDate);
  if (creationDate == modifiedDate) {
    flags |= kPackedSameDates;
  } else {
    at = putDate(at, modifiedDate);
  }
  if (status && *status) {
    flags |= kPackedStatus;
    // The values of a key share a few statuses, each kept once.
    at = putVarint(at, statusNumber);
  }
  if (withIssues) {
    flags |= kPackedIssues;
    at = putVarint(at, issues->size());
    for (auto issue : *issues) at = putVarint(at, rawOf(issue));
  }
  if (providedBy != TranslationProvidedBy::human) {
    flags |= kPackedProvider;
    at = putVarint(at, rawOf(providedBy));
  }
  *start = static_cast<char>(flags);
  at = putVarint(at, phrase.size());
  at = putBytes(at, phrase);
  used_ = static_cast<std::size_t>(at - bytes_.data());
}

bool PackedTranslationValues::Builder::add(const InternedText& id, const TranslationValueViewModel& value) {
  if (!takes(id)) return false;
  const std::size_t place = building_.count_;
  std::optional<std::uint32_t> shape, createdBy, modifiedBy;
  if (value.phrase.runs.empty() && !value.associatedConfirmationCode && !value.associatedTaskId &&
      !value.localizableContent) {
    shape = shapeNumber(place, {id, value.localeId, value.language, value.variant, value.pluralForm});
    createdBy = authorNumber(value.createdBy);
    modifiedBy = value.createdBy == value.modifiedBy ? createdBy : authorNumber(value.modifiedBy);
  }
  if (shape && createdBy && modifiedBy) {
    unsigned char flags = 0;
    if (value.isBaseValue) flags |= kPackedIsBase;
    if (value.isDeleted) flags |= kPackedIsDeleted;
    putPacked(flags, *shape, *createdBy, *modifiedBy, value.creationDate, value.modifiedDate, &value.translationStatus,
            &value.issues, value.providedBy, value.phrase.string);
  } else {
    char* at = room(1 + 10);
    *at++ = static_cast<char>(kPackedWhole);
    at = putVarint(at, wholes_.size());
    used_ = static_cast<std::size_t>(at - bytes_.data());
    wholes_.emplace_back(id, value);
  }
  last_ = id;
  lastId_ = last_;
  ++building_.count_;
  return true;
}

// The numbers of a stored value's shape and authors; `internedId` its id.
// Keys list the same values in the same order: the shape at a place is
// mostly the one the last key had there. False once a process table is full.
[[gnu::always_inline]] inline bool PackedTranslationValues::Builder::shapeAndAuthors(std::string_view id, const StoredParts& parts,
                                                       const std::function<StoredLocale(std::string_view)>& languageOf,
                                                       std::uint32_t& shape, std::uint32_t& createdBy,
                                                       std::uint32_t& modifiedBy, InternedText& internedId) {
  auto& recent = *recent_;
  const std::size_t place = building_.count_;
  if (place < recent.storedShapes.size() &&
      recent.storedShapes[place].matches(id, parts.localeId, parts.pluralForm, parts.variant)) {
    shape = recent.storedShapes[place].number;
    internedId = recent.storedShapes[place].internedId;
  } else if (!newStoredShapeNumber(recent, place, id, parts, languageOf, shape, internedId)) {
    return false;
  }
  if (!storedAuthorNumber(recent, parts.createdBy, createdBy)) return false;
  if (sameText(parts.modifiedBy, parts.createdBy)) {
    modifiedBy = createdBy;
  } else if (!storedAuthorNumber(recent, parts.modifiedBy, modifiedBy)) {
    return false;
  }
  return true;
}

bool PackedTranslationValues::Builder::addStored(std::string_view id, const StoredParts& parts,
                                                 const std::function<StoredLocale(std::string_view)>& languageOf) {
  if (!takes(id)) return false;
  std::uint32_t shape = 0, createdBy = 0, modifiedBy = 0;
  InternedText internedId = last_;
  if (!shapeAndAuthors(id, parts, languageOf, shape, createdBy, modifiedBy, internedId)) return false;
  unsigned char flags = 0;
  if (parts.isBase) flags |= kPackedIsBase;
  if (parts.isDeleted) flags |= kPackedIsDeleted;
  putPacked(flags, shape, createdBy, modifiedBy, parts.creationDate, parts.modifiedDate, parts.status, parts.issues,
            parts.providedBy, parts.phrase);
  last_ = internedId;
  lastId_ = last_;
  ++building_.count_;
  return true;
}

namespace {
const platform::docdb::Timestamp& storedReferenceDate() {
  static const platform::docdb::Timestamp reference = referenceDate();
  return reference;
}
}  // namespace

// The value's parts are locals, not a StoredParts: a record whose address
// the slow paths take would be kept in memory and cleared for every value.
template <bool kLaidOut>
[[gnu::always_inline]] inline bool PackedTranslationValues::Builder::addPlainEntries(
    std::string_view id, platform::docdb::FieldCursor& entries,
    const std::function<StoredLocale(std::string_view localeId)>& languageOf,
    const std::function<SharedOptional<StatusViewModel>(std::string_view statusId)>& statusOf) {
  using platform::docdb::Value;
  const auto& reference = storedReferenceDate();
  std::string_view localeId = "en", pluralForm, variant, phrase, statusId;
  std::string_view createdByText = fallbackUserId, modifiedByText = fallbackUserId;
  platform::docdb::Timestamp creationDate = reference, modifiedDate = reference;
  TranslationProvidedBy providedBy = TranslationProvidedBy::human;
  bool isBase = false, isDeleted = false, hasStatus = false;
  unsigned seen = 0;
  auto text = [&](std::string_view& into) {
    if (entries.type() == Value::Type::String) into = *entries.text();
  };
  while (kLaidOut ? entries.nextLaidOut() : entries.next()) {
    const int field = storedValueFieldOf(entries.name());
    if (field < 0 || (seen & (1u << field))) continue;
    seen |= 1u << field;
    switch (field) {
      case 0:
        if (auto b = entries.boolean()) isBase = *b;
        break;
      case 1: text(localeId); break;
      case 2: text(pluralForm); break;
      case 3: text(phrase); break;
      case 4:
        if (auto i = entries.integer()) providedBy = fromRaw<TranslationProvidedBy>(*i).value_or(TranslationProvidedBy::human);
        break;
      case 5:
        // No issue: an empty array, or no array at all.
        if (entries.type() == Value::Type::Array && !entries.isEmptyArray()) return false;
        break;
      case 6:
        if (entries.type() == Value::Type::String) {
          statusId = *entries.text();
          hasStatus = true;
        }
        break;
      case 10:
        if (auto t = entries.timestamp()) creationDate = *t;
        break;
      case 11:
        if (auto t = entries.timestamp()) modifiedDate = *t;
        break;
      case 12: text(createdByText); break;
      case 13: text(modifiedByText); break;
      case 14:
        if (auto b = entries.boolean()) isDeleted = *b;
        break;
      case 15: text(variant); break;
      default: return false;  // a hold or a file
    }
  }
  // Keys list the same values in the same order: the shape at a place is
  // mostly the one the last key had there.
  auto& recent = *recent_;
  const std::size_t place = building_.count_;
  std::uint32_t shape = 0, createdBy = 0, modifiedBy = 0;
  // Made only for a shape met anew: its making is a call.
  std::optional<InternedText> newId;
  const InternedText* internedId;
  if (place < recent.storedShapes.size() && recent.storedShapes[place].matches(id, localeId, pluralForm, variant)) {
    shape = recent.storedShapes[place].number;
    internedId = &recent.storedShapes[place].internedId;
  } else {
    StoredParts parts;
    parts.localeId = localeId;
    parts.pluralForm = pluralForm;
    parts.variant = variant;
    if (!newStoredShapeNumber(recent, place, id, parts, languageOf, shape, newId.emplace())) return false;
    internedId = &*newId;
  }
  if (!storedAuthorNumber(recent, createdByText, createdBy)) return false;
  if (sameText(modifiedByText, createdByText)) {
    modifiedBy = createdBy;
  } else if (!storedAuthorNumber(recent, modifiedByText, modifiedBy)) {
    return false;
  }
  unsigned char flags = 0;
  if (isBase) flags |= kPackedIsBase;
  if (isDeleted) flags |= kPackedIsDeleted;
  if (hasStatus) {
    const auto status = statusOf(statusId);
    putPacked(flags, shape, createdBy, modifiedBy, creationDate, modifiedDate, &status, nullptr, providedBy, phrase);
  } else {
    putPacked(flags, shape, createdBy, modifiedBy, creationDate, modifiedDate, nullptr, nullptr, providedBy, phrase);
  }
  last_ = *internedId;
  lastId_ = last_;
  ++building_.count_;
  return true;
}

[[gnu::flatten]] bool PackedTranslationValues::Builder::addPlainStored(
    std::string_view id, platform::docdb::FieldCursor entries,
    const std::function<StoredLocale(std::string_view localeId)>& languageOf,
    const std::function<SharedOptional<StatusViewModel>(std::string_view statusId)>& statusOf) {
  if (entries.laidOut()) return addPlainEntries<true>(id, entries, languageOf, statusOf);
  return addPlainEntries<false>(id, entries, languageOf, statusOf);
}

// The key's cursor and each value's are locals here, stepped inline, so
// that they stay in registers from value to value. Flattened: the steps, the
// name look-ups and the typed reads stay in this one loop.
[[gnu::flatten]] bool PackedTranslationValues::Builder::addPlainStoredRun(
    platform::docdb::FieldCursor& values, std::size_t& place,
    const std::function<StoredLocale(std::string_view localeId)>& languageOf,
    const std::function<SharedOptional<StatusViewModel>(std::string_view statusId)>& statusOf) {
  platform::docdb::FieldCursor entries = values;
  std::size_t at = place;
  bool stopped = false;
  while (entries.nextLaidOut()) {
    if (entries.type() != platform::docdb::Value::Type::Map) {
      ++at;
      continue;
    }
    auto value = *entries.map();
    const auto id = entries.name();
    place = at;  // `languageOf` reads it
    if (!takes(id) || !addPlainEntries<true>(id, value, languageOf, statusOf)) {
      stopped = true;
      break;
    }
    ++at;
  }
  place = at;
  values = entries;
  return stopped;
}

std::unique_ptr<const PackedTranslationValues::Extras> PackedTranslationValues::Builder::takeExtras() {
  if (statuses_.empty() && wholes_.empty()) return nullptr;
  auto extras = std::make_unique<Extras>();
  extras->statuses = std::move(statuses_);
  extras->statuses.shrink_to_fit();
  extras->wholes = std::move(wholes_);
  extras->wholes.shrink_to_fit();
  statuses_.clear();
  wholes_.clear();
  return extras;
}

struct PackedTranslationValues::Owned : PackedTranslationValues {
  std::string bytes;
};

std::shared_ptr<const PackedTranslationValues> PackedTranslationValues::Builder::finish() {
  if (building_.count_ == 0) return nullptr;
  auto packed = std::make_shared<Owned>();
  // Exactly as long as the values: a load keeps hundreds of thousands.
  packed->bytes.assign(bytes_.data() + begin_, used_ - begin_);
  packed->bytes_ = packed->bytes.data();
  packed->count_ = building_.count_;
  packed->extras_ = takeExtras();
  building_ = PackedTranslationValues();
  used_ = begin_;
  return packed;
}

void PackedTranslationValues::Builder::finishInto(TranslationValueMap& into) {
  if (!slab_) {
    into = TranslationValueMap(finish());
    return;
  }
  if (building_.count_ == 0) {
    into = TranslationValueMap();
    return;
  }
  building_.extras_ = takeExtras();
  slab_->staged_.push_back({std::move(building_), begin_, &into});
  building_ = PackedTranslationValues();
  slab_->used_ = begin_ = used_;
}

// Its values' headers, then their bytes: one allocation for them all.
struct PackedValueSlab::Block {
  std::size_t count = 0;
  std::unique_ptr<char[]> memory;
  PackedTranslationValues* values() { return reinterpret_cast<PackedTranslationValues*>(memory.get()); }
  ~Block() {
    for (std::size_t i = 0; i < count; ++i) values()[i].~PackedTranslationValues();
  }
};

PackedValueSlab::PackedValueSlab() { bytes_.swap(spareBuilderBuffer()); }

PackedValueSlab::~PackedValueSlab() {
  auto& spare = spareBuilderBuffer();
  if (bytes_.size() > spare.size()) spare.swap(bytes_);
}

void PackedValueSlab::seal() {
  if (staged_.empty()) return;
  const std::size_t headers = staged_.size() * sizeof(PackedTranslationValues);
  auto block = std::make_shared<Block>();
  block->memory.reset(new char[headers + used_]);
  // Fresh memory as a rule, written all over below.
  populateForWriting(block->memory.get(), headers + used_);
  char* const bytes = block->memory.get() + headers;
  std::memcpy(bytes, bytes_.data(), used_);
  for (auto& staged : staged_) {
    auto* values = new (block->values() + block->count) PackedTranslationValues(std::move(staged.values));
    ++block->count;
    values->bytes_ = bytes + staged.begin;
    *staged.into = TranslationValueMap(std::shared_ptr<const PackedTranslationValues>(block, values));
  }
  staged_.clear();
  used_ = 0;
}

PackedTranslationValues::Reader::Reader(const PackedTranslationValues& packed)
    : packed_(&packed), at_(packed.bytes_), left_(packed.count_) {}

bool PackedTranslationValues::Reader::next(Entry& into) {
  if (left_ == 0) return false;
  --left_;
  unsigned char lead = kPackedRepeatNextShape;
  if (runLeft_ > 0) {
    --runLeft_;
  } else {
    lead = static_cast<unsigned char>(*at_++);
    if (lead == kPackedRepeatRun) {
      runLeft_ = static_cast<unsigned char>(*at_++) - 1u;
      lead = kPackedRepeatNextShape;
    }
  }
  const bool repeat = lead == kPackedRepeatNextShape || lead == kPackedRepeatShape;
  if (!repeat && (lead & kPackedWhole)) {
    into = packed_->extras_->wholes[getVarint(at_)];
    return true;
  }
  auto& last = last_;
  if (repeat) {
    last.shape = lead == kPackedRepeatNextShape ? last.shape + 1 : static_cast<std::uint32_t>(getVarint(at_));
  } else {
    last.flags = lead;
    last.shape = static_cast<std::uint32_t>(getVarint(at_));
    last.createdBy = static_cast<std::uint32_t>(getVarint(at_));
    last.modifiedBy = lead & kPackedSameAuthors ? last.createdBy : static_cast<std::uint32_t>(getVarint(at_));
    last.creationDate = getDate(at_);
    last.modifiedDate = lead & kPackedSameDates ? last.creationDate : getDate(at_);
    if (lead & kPackedStatus) last.status = static_cast<std::uint32_t>(getVarint(at_));
  }
  const unsigned char flags = last.flags;
  const auto& shape = ShapeNumbering::shared().at(last.shape);
  auto& value = into.second;
  into.first = shape.id;
  value.localeId = shape.localeId;
  value.language = shape.language;
  value.variant = shape.variant;
  value.pluralForm = shape.pluralForm;
  const auto& authors = AuthorNumbering::shared();
  value.createdBy = authors.at(last.createdBy);
  value.modifiedBy = flags & kPackedSameAuthors ? value.createdBy : authors.at(last.modifiedBy);
  value.creationDate = last.creationDate;
  value.modifiedDate = last.modifiedDate;
  value.translationStatus = flags & kPackedStatus ? packed_->extras_->statuses[last.status] : SharedOptional<StatusViewModel>();
  value.issues.clear();
  if (!repeat) {
    // A repeat never follows a value with issues.
    if (flags & kPackedIssues) {
      for (auto n = getVarint(at_); n > 0; --n) value.issues.push_back(enumOf<TranslationIssue>(getVarint(at_)));
    }
    last.providedBy =
        flags & kPackedProvider ? enumOf<TranslationProvidedBy>(getVarint(at_)) : TranslationProvidedBy::human;
  }
  value.providedBy = last.providedBy;
  const auto length = getVarint(at_);
  value.phrase.string.assign(at_, length);
  value.phrase.runs.clear();
  at_ += length;
  value.associatedConfirmationCode.reset();
  value.associatedTaskId.reset();
  value.localizableContent.reset();
  value.isBaseValue = (flags & kPackedIsBase) != 0;
  value.isDeleted = (flags & kPackedIsDeleted) != 0;
  return true;
}

void PackedTranslationValues::unpack(std::vector<Entry>& into) const {
  into.reserve(into.size() + count_);
  Reader reader(*this);
  for (std::size_t i = 0; i < count_; ++i) {
    auto& entry = into.emplace_back();
    reader.next(entry);
  }
}

}  // namespace tavrine
