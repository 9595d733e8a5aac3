#include "platform/plist/PropertyList.h"

#include <plist/plist.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_set>

namespace platform::plist {

namespace {

// Seconds between 1970-01-01 and 2001-01-01, the epoch of property-list dates.
constexpr std::int64_t kEpochOffset = 978307200;

struct NodeDeleter {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

void checkText(const std::string& s, const char* what) {
  // libplist takes C strings: a NUL would silently cut the text.
  if (s.find('\0') != std::string::npos) throw EncodingError(std::string(what) + " contains a NUL character");
  if (!isValidUtf8(s)) throw EncodingError(std::string(what) + " is not valid UTF-8");
}

plist_t toNode(const Value& value) {
  switch (value.type()) {
    case Value::Type::boolean: return plist_new_bool(*value.asBool() ? 1 : 0);
    // libplist keeps integers as 64-bit patterns; negative numbers round-trip.
    case Value::Type::integer: return plist_new_uint(static_cast<std::uint64_t>(*value.asInteger()));
    case Value::Type::real: return plist_new_real(*value.asReal());
    case Value::Type::string:
      checkText(*value.asString(), "text");
      return plist_new_string(value.asString()->c_str());
    case Value::Type::data: {
      const auto& d = *value.asData();
      return plist_new_data(reinterpret_cast<const char*>(d.data()), d.size());
    }
    case Value::Type::date: {
      auto us = value.asDate()->time_since_epoch().count() - kEpochOffset * 1'000'000;
      auto sec = us / 1'000'000;
      auto usec = us % 1'000'000;
      if (usec < 0) {
        usec += 1'000'000;
        sec -= 1;
      }
      if (sec < std::numeric_limits<std::int32_t>::min() || sec > std::numeric_limits<std::int32_t>::max()) {
        throw EncodingError("date outside the property-list range");
      }
      return plist_new_date(static_cast<std::int32_t>(sec), static_cast<std::int32_t>(usec));
    }
    case Value::Type::array: {
      Node node(plist_new_array());
      for (const auto& item : *value.asArray()) plist_array_append_item(node.get(), toNode(item));
      return node.release();
    }
    case Value::Type::dictionary: {
      Node node(plist_new_dict());
      for (const auto& [key, item] : *value.asDictionary()) {
        checkText(key, "dictionary key");
        plist_dict_set_item(node.get(), key.c_str(), toNode(item));
      }
      return node.release();
    }
  }
  throw EncodingError("unknown value type");
}

std::string takeString(char* s) {
  std::string out = s ? s : "";
  std::free(s);
  return out;
}

Value fromNode(plist_t node, int depth) {
  if (depth > 512) throw DecodingError(DecodingError::Kind::dataCorrupted, "property list nested too deeply");
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      std::uint8_t b = 0;
      plist_get_bool_val(node, &b);
      return Value(b != 0);
    }
    case PLIST_UINT: {
      std::uint64_t v = 0;
      plist_get_uint_val(node, &v);
      return Value(static_cast<std::int64_t>(v));
    }
    case PLIST_REAL: {
      double d = 0;
      plist_get_real_val(node, &d);
      return Value(d);
    }
    case PLIST_STRING: {
      char* s = nullptr;
      plist_get_string_val(node, &s);
      return Value(takeString(s));
    }
    case PLIST_DATA: {
      char* d = nullptr;
      std::uint64_t len = 0;
      plist_get_data_val(node, &d, &len);
      Bytes bytes(reinterpret_cast<std::uint8_t*>(d), reinterpret_cast<std::uint8_t*>(d) + (d ? len : 0));
      std::free(d);
      return Value(std::move(bytes));
    }
    case PLIST_DATE: {
      std::int32_t sec = 0, usec = 0;
      plist_get_date_val(node, &sec, &usec);
      // libplist splits a negative time toward zero and keeps the fraction positive.
      std::int64_t us = std::int64_t{sec} * 1'000'000 + (sec < 0 ? -std::int64_t{usec} : std::int64_t{usec});
      return Value(Date(std::chrono::microseconds(us + kEpochOffset * 1'000'000)));
    }
    case PLIST_ARRAY: {
      Array out;
      auto n = plist_array_get_size(node);
      out.reserve(n);
      for (std::uint32_t i = 0; i < n; ++i) out.push_back(fromNode(plist_array_get_item(node, i), depth + 1));
      return Value(std::move(out));
    }
    case PLIST_DICT: {
      Dictionary out;
      // Looking each key up in the dictionary would make large ones quadratic.
      std::unordered_set<std::string> seen;
      plist_dict_iter it = nullptr;
      plist_dict_new_iter(node, &it);
      for (;;) {
        char* key = nullptr;
        plist_t item = nullptr;
        plist_dict_next_item(node, it, &key, &item);
        if (!item) {
          std::free(key);
          break;
        }
        std::string k = takeString(key);
        if (seen.insert(k).second) {
          out.append(std::move(k), fromNode(item, depth + 1));
        } else {
          out.set(std::move(k), fromNode(item, depth + 1));
        }
      }
      std::free(it);
      return Value(std::move(out));
    }
    default:
      throw DecodingError(DecodingError::Kind::dataCorrupted, "unsupported property-list node");
  }
}

}  // namespace

Bytes write(const Value& value, Format format) {
  Node node(toNode(value));
  char* out = nullptr;
  std::uint32_t len = 0;
  if (format == Format::binary) {
    plist_to_bin(node.get(), &out, &len);
  } else {
    plist_to_xml(node.get(), &out, &len);
  }
  if (!out) throw EncodingError("property list could not be written");
  Bytes bytes(reinterpret_cast<std::uint8_t*>(out), reinterpret_cast<std::uint8_t*>(out) + len);
  std::free(out);
  return bytes;
}

std::string writeXml(const Value& value) {
  auto bytes = write(value, Format::xml);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool isBinary(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 8 && std::memcmp(bytes.data(), "bplist00", 8) == 0;
}

Value read(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) throw DecodingError(DecodingError::Kind::dataCorrupted, "empty property list");
  if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, "property list too large");
  }
  plist_t raw = nullptr;
  auto data = reinterpret_cast<const char*>(bytes.data());
  auto len = static_cast<std::uint32_t>(bytes.size());
  if (isBinary(bytes)) {
    plist_from_bin(data, len, &raw);
  } else {
    plist_from_xml(data, len, &raw);
  }
  if (!raw) throw DecodingError(DecodingError::Kind::dataCorrupted, "not a property list");
  Node node(raw);
  return fromNode(node.get(), 0);
}

Value read(std::string_view bytes) {
  return read(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace platform::plist
