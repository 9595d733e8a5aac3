/*
 * Holds the untemplated parts of keyed decoding, mainly the building of its error messages.
 */
#include "platform/plist/Coding.h"

namespace platform::plist {

void throwTypeMismatch(const char* expected, const Value& got) {
  throw DecodingError(DecodingError::Kind::typeMismatch,
                      std::string("expected ") + expected + ", found " + typeName(got.type()));
}

// Keeps a pointer to the dictionary, so the value must outlive the decoder.
KeyedDecoder::KeyedDecoder(const Value& value) : dict_(value.asDictionary()) {
  if (!dict_) throwTypeMismatch("dictionary", value);
}

const Value& KeyedDecoder::require(std::string_view key) const {
  const Value* v = dict_->find(key);
  if (!v) throw DecodingError(DecodingError::Kind::keyNotFound, "no value for key \"" + std::string(key) + "\"");
  return *v;
}

// Nested records add their keys on the way out, outermost first.
void KeyedDecoder::rethrowWithKey(std::string_view key, const DecodingError& e) {
  throw DecodingError(e.kind(), std::string(key) + ": " + e.what());
}

}  // namespace platform::plist
