#pragma once
// An optional immutable value kept on the heap and shared by copies: the
// size of a pointer where std::optional would hold the whole value in
// place. For rarely present or widely repeated parts of values that exist by
// the hundred thousand. Reads like std::optional; to change it, assign anew.

#include <atomic>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>

#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

template <class T>
class SharedOptional {
 public:
  SharedOptional() = default;
  SharedOptional(std::nullopt_t) {}  // NOLINT: as std::optional
  // From anything a T is made of, as std::optional takes it ("" for a text).
  template <class U = T>
    requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, SharedOptional> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::nullopt_t> &&
             !std::is_same_v<std::remove_cvref_t<U>, std::optional<T>>)
  SharedOptional(U&& value) : box_(new Box(std::forward<U>(value))) {}  // NOLINT
  SharedOptional(const std::optional<T>& value)  // NOLINT
      : box_(value ? new Box(*value) : nullptr) {}
  SharedOptional(std::optional<T>&& value)  // NOLINT
      : box_(value ? new Box(std::move(*value)) : nullptr) {}

  SharedOptional(const SharedOptional& other) noexcept : box_(other.box_) {
    if (box_) box_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  SharedOptional(SharedOptional&& other) noexcept : box_(std::exchange(other.box_, nullptr)) {}
  SharedOptional& operator=(const SharedOptional& other) noexcept {
    SharedOptional(other).swap(*this);
    return *this;
  }
  SharedOptional& operator=(SharedOptional&& other) noexcept {
    SharedOptional(std::move(other)).swap(*this);
    return *this;
  }
  ~SharedOptional() { release(); }

  bool has_value() const { return box_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const T& operator*() const { return box_->value; }
  const T* operator->() const { return &box_->value; }
  const T& value() const {
    if (!box_) throw std::bad_optional_access();
    return box_->value;
  }
  template <class U>
  T value_or(U&& fallback) const {
    return box_ ? box_->value : static_cast<T>(std::forward<U>(fallback));
  }
  void reset() {
    release();
    box_ = nullptr;
  }
  std::optional<T> toOptional() const { return box_ ? std::optional<T>(box_->value) : std::nullopt; }
  void swap(SharedOptional& other) noexcept { std::swap(box_, other.box_); }

  friend bool operator==(const SharedOptional& a, const SharedOptional& b) {
    if (a.box_ == b.box_) return true;
    return a.box_ && b.box_ && a.box_->value == b.box_->value;
  }
  friend bool operator==(const SharedOptional& a, std::nullopt_t) { return !a.box_; }
  friend bool operator==(const SharedOptional& a, const std::optional<T>& b) {
    return a.box_ ? b && a.box_->value == *b : !b;
  }
  friend bool operator==(const SharedOptional& a, const T& b) { return a.box_ && a.box_->value == b; }

 private:
  // The value with its count of holders in one block: one pointer per
  // holder, half of what a shared_ptr takes.
  struct Box {
    template <class... Args>
    explicit Box(Args&&... args) : value(std::forward<Args>(args)...) {}
    std::atomic<std::size_t> refs{1};
    const T value;
  };
  void release() noexcept {
    if (box_ && box_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete box_;
  }

  Box* box_ = nullptr;
};

template <class T>
void hashCombine(std::size_t& seed, const SharedOptional<T>& value) {
  hashMix(seed, value ? 1 : 0);
  if (value) hashCombine(seed, *value);
}

}  // namespace tavrine
