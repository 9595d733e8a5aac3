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
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/modules/translations/keys/TranslationValueMap.h"

namespace tavrine {

class PackedTranslationValues {
 public:
  using Entry = TranslationValueMap::value_type;

  class Builder {
   public:
    Builder();
    // Ids must ascend, each once; false (nothing added) for an id that does
    // not sort after the last one added.
    bool add(const InternedText& id, const TranslationValueViewModel& value);
    // Whether `add` takes `id` next.
    bool takes(std::string_view id) const;
    std::size_t size() const;
    // The block; null when nothing was added.
    std::shared_ptr<const PackedTranslationValues> finish();

   private:
    std::shared_ptr<PackedTranslationValues> packed_;
    std::string bytes_;
    InternedText last_;
  };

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
  };

  std::size_t size() const { return count_; }
  // Every value, in order, appended to `into`.
  void unpack(std::vector<Entry>& into) const;

 private:
  std::uint32_t count_ = 0;
  std::vector<SharedOptional<StatusViewModel>> statuses_;
  std::vector<Entry> wholes_;
  std::string bytes_;
};

}  // namespace tavrine
