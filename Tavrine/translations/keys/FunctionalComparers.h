#pragma once
// Whether an edit changed something that matters to a key's users: audit
// fields and the bucket never count. Also whether two attributed texts carry
// the same attribute runs. Stateless; safe from any thread.

#include <memory>

namespace tavrine {

struct AttributedText;
struct TranslationKeyDbModel;
struct TranslationValueDbModel;

class FunctionalTranslationComparer {
 public:
  virtual ~FunctionalTranslationComparer() = default;
  virtual bool hasChanged(const TranslationValueDbModel& lhs, const TranslationValueDbModel& rhs) const = 0;
};

class FunctionalTranslationComparerImpl : public FunctionalTranslationComparer {
 public:
  bool hasChanged(const TranslationValueDbModel& lhs, const TranslationValueDbModel& rhs) const override;
};

class FunctionalKeyComparer {
 public:
  virtual ~FunctionalKeyComparer() = default;
  virtual bool hasChanged(const TranslationKeyDbModel& lhs, const TranslationKeyDbModel& rhs) const = 0;
};

class FunctionalKeyComparerImpl : public FunctionalKeyComparer {
 public:
  explicit FunctionalKeyComparerImpl(std::shared_ptr<const FunctionalTranslationComparer> translationComparer);
  bool hasChanged(const TranslationKeyDbModel& lhs, const TranslationKeyDbModel& rhs) const override;

 private:
  std::shared_ptr<const FunctionalTranslationComparer> translationComparer_;
};

class AttributedTextComparer {
 public:
  virtual ~AttributedTextComparer() = default;
  virtual bool hasSameAttributes(const AttributedText& lhs, const AttributedText& rhs) const = 0;
};

class AttributedTextComparerImpl : public AttributedTextComparer {
 public:
  // Compares only the sequence of attribute maps, not characters or run lengths.
  bool hasSameAttributes(const AttributedText& lhs, const AttributedText& rhs) const override;
};

}  // namespace tavrine
