#include "platform/docdb/internal/Write.h"

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/internal/Document.h"
#include "platform/docdb/internal/WireFormat.h"

namespace platform::docdb::internal {

const Value* lookupField(const Map& fields, const std::vector<std::string>& names) {
  const Map* m = &fields;
  for (size_t i = 0; i < names.size(); ++i) {
    auto it = m->find(names[i]);
    if (it == m->end()) return nullptr;
    if (i + 1 == names.size()) return &it->second;
    m = it->second.ifMap();
    if (!m) return nullptr;
  }
  return nullptr;
}

namespace {
// Where a value sits, for messages; built only when there is an error.
struct Trail {
  const Trail* parent;
  std::string_view name;
  std::string text() const { return parent ? parent->text() + "." + std::string(name) : std::string(name); }
};

[[noreturn]] void invalid(const std::string& what, const Trail* where) {
  throw DocdbError(ErrorCode::InvalidArgument, where ? what + " in " + where->text() : what);
}
[[noreturn]] void invalid(const std::string& what, const Trail& where) { invalid(what, &where); }

void validateName(std::string_view name, const Trail& where) {
  if (name.empty()) invalid("empty field name", where.parent);
  if (!isValidUtf8(name)) invalid("field name is not valid UTF-8", where);
}

void validateValue(const Value& v, bool inArray, bool allowDelete, const Trail& where) {
  if (v.isSentinel()) {
    if (inArray) invalid("a sentinel cannot be inside an array", where);
    if (v.type() == Value::Type::DeleteField && !allowDelete) invalid("deleteField() only in a merge or an update", where);
    for (auto& e : v.sentinelElements()) validateValue(e, true, false, where);
    return;
  }
  if (auto s = v.ifString()) {
    if (!isValidUtf8(*s)) invalid("text is not valid UTF-8; store bytes instead", where);
  } else if (auto a = v.ifArray()) {
    for (auto& e : *a) validateValue(e, true, false, where);
  } else if (auto m = v.ifMap()) {
    for (auto& [k, e] : *m) {
      Trail inner{&where, k};
      validateName(k, inner);
      validateValue(e, inArray, allowDelete && !inArray, inner);
    }
  }
}
}  // namespace

void validateWrite(const Write& w) {
  if (!w.path.isDocument())
    throw DocdbError(ErrorCode::InvalidArgument, "not a document path: \"" + w.path.canonical() + "\"");
  if (w.fieldsEncoded) {
    bool plain = false;
    if (!checkEncodedMap(w.encodedFields, &plain) || !plain)
      throw DocdbError(ErrorCode::InvalidArgument, "unreadable fields in a write of \"" + w.path.canonical() + "\"");
  }
  for (auto& [k, v] : w.fields) {
    Trail where{nullptr, k};
    validateName(k, where);
    validateValue(v, false, w.kind == Write::Kind::Merge, where);
  }
  for (auto& [f, v] : w.updates) {
    if (f.isDocumentId()) throw DocdbError(ErrorCode::InvalidArgument, "cannot update the document id");
    std::string name = f.toString();
    Trail where{nullptr, name};
    for (auto& n : f.names())
      if (!isValidUtf8(n)) invalid("field name is not valid UTF-8", where);
    validateValue(v, false, true, where);
  }
}

static Value resolve(const Value& v, const Value* existing, const std::optional<Timestamp>& commitTime);

// Plain maps nested in a written value may still hold sentinels.
static Value resolveNested(const Value& v, const std::optional<Timestamp>& commitTime) {
  if (v.isSentinel()) return resolve(v, nullptr, commitTime);
  if (auto m = v.ifMap()) {
    Map out;
    for (auto& [k, e] : *m)
      if (e.type() != Value::Type::DeleteField) out.emplace(k, resolveNested(e, commitTime));
    return Value(std::move(out));
  }
  return v;
}

static Value resolve(const Value& v, const Value* existing, const std::optional<Timestamp>& commitTime) {
  switch (v.type()) {
    case Value::Type::ServerTimestamp: return commitTime ? Value(*commitTime) : Value();
    case Value::Type::ArrayUnion: {
      Array out = existing && existing->ifArray() ? *existing->ifArray() : Array{};
      for (auto& e : v.sentinelElements()) {
        bool present = false;
        for (auto& o : out) present = present || o == e;
        if (!present) out.push_back(e);
      }
      return Value(std::move(out));
    }
    case Value::Type::ArrayRemove: {
      Array out;
      if (existing && existing->ifArray())
        for (auto& o : *existing->ifArray()) {
          bool removed = false;
          for (auto& e : v.sentinelElements()) removed = removed || o == e;
          if (!removed) out.push_back(o);
        }
      return Value(std::move(out));
    }
    default: return resolveNested(v, commitTime);
  }
}

static void mergeInto(Map& target, const Map& fields, const std::optional<Timestamp>& commitTime) {
  for (auto& [k, v] : fields) {
    auto it = target.find(k);
    if (v.type() == Value::Type::DeleteField) {
      if (it != target.end()) target.erase(it);
    } else if (v.isSentinel()) {
      target[k] = resolve(v, it == target.end() ? nullptr : &it->second, commitTime);
    } else if (auto m = v.ifMap()) {
      if (it == target.end() || !it->second.ifMap()) {
        Map fresh;
        mergeInto(fresh, *m, commitTime);
        target[k] = Value(std::move(fresh));
      } else {
        Map nested = *it->second.ifMap();
        mergeInto(nested, *m, commitTime);
        it->second = Value(std::move(nested));
      }
    } else {
      target[k] = v;
    }
  }
}

static void updateAt(Map& target, const std::vector<std::string>& names, size_t i, const Value& v,
                     const std::optional<Timestamp>& commitTime) {
  auto it = target.find(names[i]);
  if (i + 1 == names.size()) {
    if (v.type() == Value::Type::DeleteField) {
      if (it != target.end()) target.erase(it);
    } else {
      target[names[i]] = resolve(v, it == target.end() ? nullptr : &it->second, commitTime);
    }
    return;
  }
  if (it == target.end() || !it->second.ifMap()) {
    if (v.type() == Value::Type::DeleteField) return;
    Map fresh;
    updateAt(fresh, names, i + 1, v, commitTime);
    target[names[i]] = Value(std::move(fresh));
  } else {
    Map nested = *it->second.ifMap();
    updateAt(nested, names, i + 1, v, commitTime);
    it->second = Value(std::move(nested));
  }
}

// Encoded fields hold plain values only: decoded, they are the document a
// set makes, with nothing to resolve.
static Map decodedFields(const Write& w) {
  Map out;
  if (!decodeFields(w.encodedFields, out))
    throw DocdbError(ErrorCode::DataLoss, "unreadable fields in a write of \"" + w.path.canonical() + "\"");
  return out;
}

std::optional<Map> applyWrite(const std::optional<Map>& base, const Write& w,
                              const std::optional<Timestamp>& commitTime) {
  switch (w.kind) {
    case Write::Kind::Delete: return std::nullopt;
    case Write::Kind::Set: {
      if (w.fieldsEncoded) return decodedFields(w);
      Map out;
      mergeInto(out, w.fields, commitTime);
      return out;
    }
    case Write::Kind::Merge: {
      if (w.fieldsEncoded && !base) return decodedFields(w);
      Map out = base ? *base : Map{};
      if (w.fieldsEncoded) mergeInto(out, decodedFields(w), commitTime);
      else mergeInto(out, w.fields, commitTime);
      return out;
    }
    case Write::Kind::Update: {
      if (!base) return std::nullopt;
      Map out = *base;
      for (auto& [f, v] : w.updates) updateAt(out, f.names(), 0, v, commitTime);
      return out;
    }
  }
  return std::nullopt;
}

}  // namespace platform::docdb::internal
