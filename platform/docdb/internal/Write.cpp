/*
 * Checks a write, computes the document it makes of an earlier one, and finds the fields it would
 * overwrite although they changed meanwhile. validateWrite goes first: the functions that apply a
 * write rely on sentinels being where it allows them. applyWrite works on copies, so its base
 * stays as it was; sets and merges run through mergeInto, updates go path by path through
 * updateAt, and both turn sentinels into plain values with resolve. changedSinceSeen applies the
 * write as a trial and compares three states of a field: seen, current and made.
 */
#include "platform/docdb/internal/Write.h"

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/internal/Document.h"
#include "platform/docdb/internal/WireFormat.h"

namespace platform::docdb::internal {

// The result points into `fields` and holds only as long as that map is unchanged. An empty path,
// a missing name or a value other than a map along the way gives null.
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
  // Links the callers' stack frames and views their names, so a Trail must not outlive the walk
  // that made it.
  const Trail* parent;
  std::string_view name;
  std::string text() const { return parent ? parent->text() + "." + std::string(name) : std::string(name); }
};

[[noreturn]] void invalid(const std::string& what, const Trail* where) {
  throw DocdbError(ErrorCode::InvalidArgument, where ? what + " in " + where->text() : what);
}
[[noreturn]] void invalid(const std::string& what, const Trail& where) { invalid(what, &where); }

[[noreturn]] void tooDeep(const Trail* where) {
  invalid("maps and arrays nested more than " + std::to_string(kMaxNesting) +
              " deep, more than a document may hold",
          where);
}

void validateName(std::string_view name, const Trail& where) {
  // An empty name has nothing to show, so the message names the map around it, or no place at all
  // for a top-level field.
  if (name.empty()) invalid("empty field name", where.parent);
  if (!isValidUtf8(name)) invalid("field name is not valid UTF-8", where);
}

// `depth`: the maps and arrays around `v` in the document the write makes,
// checked before each step down so that no input nests the walk deeper.
void validateValue(const Value& v, bool inArray, bool allowDelete, const Trail& where, int depth) {
  if (v.isSentinel()) {
    if (inArray) invalid("a sentinel cannot be inside an array", where);
    if (v.type() == Value::Type::DeleteField && !allowDelete) invalid("deleteField() only in a merge or an update", where);
    if (v.type() == Value::Type::ArrayUnion || v.type() == Value::Type::ArrayRemove) {
      // The elements sit in an array once the sentinel is resolved, so it counts as a level like a
      // plain array.
      if (depth + 1 > kMaxNesting) tooDeep(&where);
      for (auto& e : v.sentinelElements()) validateValue(e, true, false, where, depth + 1);
    }
    return;
  }
  if (auto s = v.ifString()) {
    if (!isValidUtf8(*s)) invalid("text is not valid UTF-8; store bytes instead", where);
  } else if (auto a = v.ifArray()) {
    // An array at depth 99 makes level 100 and passes; at depth 100 even an empty one is refused,
    // while a text there is still fine.
    if (depth + 1 > kMaxNesting) tooDeep(&where);
    for (auto& e : *a) validateValue(e, true, false, where, depth + 1);
  } else if (auto m = v.ifMap()) {
    if (depth + 1 > kMaxNesting) tooDeep(&where);
    for (auto& [k, e] : *m) {
      Trail inner{&where, k};
      validateName(k, inner);
      // inArray is handed on through maps, so a sentinel in a map inside an array is refused too.
      validateValue(e, inArray, allowDelete && !inArray, inner, depth + 1);
    }
  }
}

// A field path in messages: its first names only, when it is long.
std::string shortName(const FieldPath& f) {
  const auto& names = f.names();
  // Up to eight names are shown whole; nine names a to i give "a.b.c.... (9 names)".
  if (names.size() <= 8) return f.toString();
  std::string out;
  for (size_t i = 0; i < 3; ++i) out += names[i] + ".";
  return out + "... (" + std::to_string(names.size()) + " names)";
}

// Whether `v`, with `depth` maps and arrays around it, stays within what a
// reader takes; the walk stops at the limit.
bool fitsNesting(const Value& v, int depth) {
  if (depth > kMaxNesting) return false;
  if (auto a = v.ifArray()) {
    for (auto& e : *a)
      if (!fitsNesting(e, depth + 1)) return false;
    // The loop does not run for an empty array, so its own level is tested here; this keeps the
    // limit equal to validateValue's.
    return depth + 1 <= kMaxNesting;
  }
  if (auto m = v.ifMap()) {
    for (auto& [k, e] : *m)
      if (!fitsNesting(e, depth + 1)) return false;
    return depth + 1 <= kMaxNesting;
  }
  if (v.type() == Value::Type::ArrayUnion || v.type() == Value::Type::ArrayRemove) {
    for (auto& e : v.sentinelElements())
      if (!fitsNesting(e, depth + 1)) return false;
    return depth + 1 <= kMaxNesting;
  }
  return true;
}

// Each name of a field path but the last is a map around its value.
bool fitsNesting(const FieldPath& f, const Value& v) {
  // With 101 names the value starts at depth 100, so a number fits but a map or array does not.
  // The size is tested first, which also keeps the cast to int in range.
  return f.names().size() <= size_t(kMaxNesting) + 1 && fitsNesting(v, int(f.names().size()) - 1);
}
}  // namespace

void validateWrite(const Write& w) {
  if (!w.path.isDocument())
    throw DocdbError(ErrorCode::InvalidArgument, "not a document path: \"" + w.path.canonical() + "\"");
  if (w.fieldsEncoded) {
    bool plain = false;
    // Encoded fields are later stored or merged without resolving anything, so bytes that hold a
    // sentinel or an empty name are refused along with malformed ones.
    if (!checkEncodedMap(w.encodedFields, &plain) || !plain)
      throw DocdbError(ErrorCode::InvalidArgument, "unreadable fields in a write of \"" + w.path.canonical() + "\"");
  }
  for (auto& [k, v] : w.fields) {
    Trail where{nullptr, k};
    validateName(k, where);
    validateValue(v, false, w.kind == Write::Kind::Merge, where, 0);
  }
  for (auto& [f, v] : w.updates) {
    if (f.isDocumentId()) throw DocdbError(ErrorCode::InvalidArgument, "cannot update the document id");
    // Kept in a local because the Trail only views it.
    std::string name = shortName(f);
    Trail where{nullptr, name};
    // Tested apart from the value, since validateValue looks at depth only when it meets a map, an
    // array or an array sentinel: a number under 102 names would pass it.
    if (f.names().size() > size_t(kMaxNesting) + 1) tooDeep(&where);
    for (auto& n : f.names())
      if (!isValidUtf8(n)) invalid("field name is not valid UTF-8", where);
    validateValue(v, false, true, where, int(f.names().size()) - 1);
  }
}

static Value resolve(const Value& v, const Value* existing, const std::optional<Timestamp>& commitTime);

// Plain maps nested in a written value may still hold sentinels.
static Value resolveNested(const Value& v, const std::optional<Timestamp>& commitTime) {
  // A nested map replaces what was there, so its sentinels have no existing value to build on: an
  // arrayUnion gives just its own elements.
  if (v.isSentinel()) return resolve(v, nullptr, commitTime);
  if (auto m = v.ifMap()) {
    Map out;
    for (auto& [k, e] : *m)
      if (e.type() != Value::Type::DeleteField) out.emplace(k, resolveNested(e, commitTime));
    return Value(std::move(out));
  }
  // Arrays are returned as they are, since validateWrite lets no sentinel into them.
  return v;
}

static Value resolve(const Value& v, const Value* existing, const std::optional<Timestamp>& commitTime) {
  switch (v.type()) {
    case Value::Type::ServerTimestamp: return commitTime ? Value(*commitTime) : Value();
    case Value::Type::ArrayUnion: {
      // Anything but an array counts as empty. Each element is compared with the result so far, so
      // repeats within the sentinel are added once: [1, 2] with a union of [2, 3, 3] gives [1, 2,
      // 3].
      Array out = existing && existing->ifArray() ? *existing->ifArray() : Array{};
      for (auto& e : v.sentinelElements()) {
        bool present = false;
        for (auto& o : out) present = present || o == e;
        if (!present) out.push_back(e);
      }
      return Value(std::move(out));
    }
    case Value::Type::ArrayRemove: {
      // Drops every equal element: [1, 2, 1] without [1] gives [2]. A missing or non-array value
      // becomes an empty array.
      Array out;
      if (existing && existing->ifArray())
        for (auto& o : *existing->ifArray()) {
          bool removed = false;
          for (auto& e : v.sentinelElements()) removed = removed || o == e;
          if (!removed) out.push_back(o);
        }
      return Value(std::move(out));
    }
    // Callers must deal with deleteField themselves: resolveNested hands any sentinel straight
    // back here, so the two would call each other without end.
    default: return resolveNested(v, commitTime);
  }
}

// Maps merge name by name, other values replace: {a: {x: 1}} merged with {a: {y: 2}} gives {a: {x:
// 1, y: 2}}. An array is replaced whole.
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
        // Merged into an empty map instead of copied, so that nested sentinels are resolved and
        // nested deletes leave no entry.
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

// Down the path and back up, without recursion: the maps along it are
// copied out, the last one changed, and each put back into the one above.
static void updateAt(Map& target, const std::vector<std::string>& names, const Value& v,
                     const std::optional<Timestamp>& commitTime) {
  // `names` must not be empty. For a.b.c, along[0] is the map at a and along[1] the one at a.b,
  // where c is changed.
  std::vector<Map> along;
  along.reserve(names.size() - 1);
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    const Map& at = along.empty() ? target : along.back();
    auto it = at.find(names[i]);
    if (it == at.end() || !it->second.ifMap()) {
      if (v.type() == Value::Type::DeleteField) return;  // nothing there to delete
      // A missing value, or one that is not a map, gives way to a new map.
      along.emplace_back();
    } else {
      along.push_back(*it->second.ifMap());
    }
  }
  Map& last = along.empty() ? target : along.back();
  auto it = last.find(names.back());
  if (v.type() == Value::Type::DeleteField) {
    if (it != last.end()) last.erase(it);
  } else {
    // Unlike in a merge, a map given here replaces the old one whole.
    last[names.back()] = resolve(v, it == last.end() ? nullptr : &it->second, commitTime);
  }
  // Deepest first: each map is moved into the one above, which must be complete before it is moved
  // itself.
  for (size_t i = along.size(); i-- > 0;) {
    Map& above = i == 0 ? target : along[i - 1];
    above[names[i]] = Value(std::move(along[i]));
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
      // With no document to merge into, the decoded fields already are the result.
      if (w.fieldsEncoded && !base) return decodedFields(w);
      Map out = base ? *base : Map{};
      if (w.fieldsEncoded) mergeInto(out, decodedFields(w), commitTime);
      else mergeInto(out, w.fields, commitTime);
      return out;
    }
    case Write::Kind::Update: {
      if (!base) return std::nullopt;
      Map out = *base;
      // An update no reader could read changes nothing: validateWrite refuses
      // it, and one left pending by a client that did not must not build it.
      for (auto& [f, v] : w.updates)
        if (fitsNesting(f, v)) updateAt(out, f.names(), v, commitTime);
      return out;
    }
  }
  return std::nullopt;
}

namespace {
bool readsEmpty(const Value* v) {
  if (!v || v->type() == Value::Type::Null) return true;
  const auto* text = v->ifString();
  return text && text->empty();
}
bool sameSeen(const Value* a, const Value* b) {
  // Past this line neither pointer is null, so both can be read.
  if (readsEmpty(a) || readsEmpty(b)) return readsEmpty(a) && readsEmpty(b);
  return *a == *b;
}
}  // namespace

std::vector<FieldPath> changedSinceSeen(const std::optional<Map>& current, const Write& write) {
  std::vector<FieldPath> changed;
  if (write.seen.empty()) return changed;
  // The outer optional says whether the trial was run, the inner one whether it leaves a document.
  // It runs at most once, at the first field that differs from what was seen.
  std::optional<std::optional<Map>> after;
  for (const auto& [field, seen] : write.seen) {
    const Value* now = current ? lookupField(*current, field.names()) : nullptr;
    if (sameSeen(now, seen ? &*seen : nullptr)) continue;
    // Without a commit time a server timestamp compares as null, so it conflicts with any current
    // value that does not read as empty.
    if (!after) after = applyWrite(current, write, std::nullopt);
    const Value* made = *after ? lookupField(**after, field.names()) : nullptr;
    // Seen 1 and now 2: a write that makes it 2, or leaves the field alone, is no conflict; one
    // that makes it 3 is.
    if (sameSeen(now, made)) continue;
    changed.push_back(field);
  }
  return changed;
}

}  // namespace platform::docdb::internal
