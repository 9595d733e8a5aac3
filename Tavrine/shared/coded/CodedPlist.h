#pragma once
// Property-list coding of every coded enumeration with text raw values: the
// raw value as one string. A string that is no raw value is data corruption.
// Include where records are coded as property lists.

#include "Tavrine/shared/coded/CodedEnum.h"
#include "platform/plist/Coding.h"

template <class E>
struct platform::plist::Coding<E, std::enable_if_t<tavrine::CodedEnum<E> &&
                                                   std::is_same_v<tavrine::RawValueOf<E>, std::string_view>>> {
  static Value encode(E value) { return Value(std::string(tavrine::toRaw(value))); }
  static E decode(const Value& value) {
    const std::string* text = value.asString();
    if (!text) throwTypeMismatch("string", value);
    if (auto e = tavrine::fromRaw<E>(*text)) return *e;
    throw DecodingError(DecodingError::Kind::dataCorrupted, "cannot initialize from invalid raw value " + *text);
  }
};
