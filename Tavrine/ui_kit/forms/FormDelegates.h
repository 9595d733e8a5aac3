#pragma once
// The small interfaces of the form framework: what save and delete rows and copy
// buttons call, what a form's entity type offers, and where new document ids come from.

#include <concepts>
#include <string>

namespace tavrine {

// The delegate of save and delete rows and of the bottom bar's delete button. Rows hold
// it weakly; every request defaults to nothing.
class EntityTransactionDelegate {
 public:
  virtual ~EntityTransactionDelegate() = default;
  virtual void didRequestToCreate() {}
  virtual void didRequestToUpdate() {}
  virtual void didRequestToDelete() {}
  virtual void didRequestToCreateOrUpdate() {}
};

// Rows with a copy button ask their delegate to copy a text and confirm it.
class CopyToClipboardDelegate {
 public:
  virtual ~CopyToClipboardDelegate() = default;
  virtual void copyToClipboard(const std::string& text) = 0;
};

// Every entity a form edits has an empty value, which stands for "creating".
template <typename T>
concept EmptyTestable = requires(const T& value) {
  { T::makeEmpty() } -> std::convertible_to<T>;
  { value.isEmpty() } -> std::convertible_to<bool>;
};

// New document ids for entities a form creates.
class EntityIdGenerator {
 public:
  virtual ~EntityIdGenerator() = default;
  virtual std::string newDocumentId() = 0;
};

}  // namespace tavrine
