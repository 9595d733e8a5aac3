// A type-erased, hashable, equality-comparable value (immutable, cheap to copy).
// Two values are equal only when they hold the same type and that type's == says so.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

namespace platform::ui {

class AnyHashable {
 public:
  AnyHashable() = default;

  template <typename T, typename = std::enable_if_t<!std::is_same_v<std::decay_t<T>, AnyHashable>>>
  AnyHashable(T value)  // NOLINT: implicit on purpose, as in the platform's type
      : box_(std::make_shared<Box<std::decay_t<T>>>(std::move(value))) {}

  bool hasValue() const { return box_ != nullptr; }

  // The held value when it is exactly of type T, else nullptr.
  template <typename T>
  const T* as() const {
    if (!box_ || box_->type() != typeid(T)) return nullptr;
    return &static_cast<const Box<T>*>(box_.get())->value;
  }

  template <typename T>
  bool is() const {
    return as<T>() != nullptr;
  }

  std::size_t hash() const { return box_ ? box_->hash() : 0; }
  // A textual form for logs: AnyHashable("text"), AnyHashable(42), or the value's own
  // description() when it has one.
  std::string description() const { return box_ ? "AnyHashable(" + box_->describe() + ")" : "nil"; }
  const std::type_info& type() const { return box_ ? box_->type() : typeid(void); }

  friend bool operator==(const AnyHashable& a, const AnyHashable& b) {
    if (a.box_ == b.box_) return true;
    if (!a.box_ || !b.box_) return false;
    return a.box_->type() == b.box_->type() && a.box_->equals(*b.box_);
  }

 private:
  struct BoxBase {
    virtual ~BoxBase() = default;
    virtual const std::type_info& type() const = 0;
    virtual std::size_t hash() const = 0;
    virtual bool equals(const BoxBase& other) const = 0;
    virtual std::string describe() const = 0;
  };
  template <typename T>
  struct Box final : BoxBase {
    explicit Box(T v) : value(std::move(v)) {}
    const std::type_info& type() const override { return typeid(T); }
    std::size_t hash() const override { return std::hash<T>()(value) ^ typeid(T).hash_code(); }
    bool equals(const BoxBase& other) const override {
      return value == static_cast<const Box<T>&>(other).value;
    }
    std::string describe() const override {
      if constexpr (std::is_convertible_v<const T&, std::string>) {
        return "\"" + std::string(value) + "\"";
      } else if constexpr (std::is_arithmetic_v<T>) {
        return std::to_string(value);
      } else if constexpr (requires(const T& t) { { t.description() } -> std::convertible_to<std::string>; }) {
        return value.description();
      } else {
        return typeid(T).name();
      }
    }
    T value;
  };

  std::shared_ptr<const BoxBase> box_;
};

}  // namespace platform::ui

template <>
struct std::hash<platform::ui::AnyHashable> {
  std::size_t operator()(const platform::ui::AnyHashable& v) const noexcept { return v.hash(); }
};
