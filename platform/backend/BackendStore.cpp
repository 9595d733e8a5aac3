/*
 * Decides whether a write made over earlier reads may still go in, by comparing the fields the
 * writer saw with the document as it stands now.
 */
#include "platform/backend/BackendStore.h"

namespace platform::backend {

namespace {

// A missing field, null and empty text read the same.
bool sameSeen(const Value* now, const std::optional<Value>& seen) {
  const auto blank = [](const Value* v) {
    return !v || v->type() == Value::Type::Null || (v->type() == Value::Type::String && v->stringValue().empty());
  };
  // Past this line both pointers can be dereferenced. A blank value matches only another blank:
  // missing now and "" seen agree, "o1" now and nothing seen do not.
  if (blank(now) || !seen) return blank(now) && (!seen || blank(&*seen));
  return *now == *seen;
}

const Value* fieldOf(const std::optional<Map>& doc, const std::string& name) {
  if (!doc) return nullptr;
  auto it = doc->find(name);
  return it == doc->end() ? nullptr : &it->second;
}

}  // namespace

bool stillAsSeen(const std::optional<Map>& current, const BackendStore::Write& write) {
  for (const auto& [name, seen] : write.seen) {
    const Value* now = fieldOf(current, name);
    if (sameSeen(now, seen)) continue;
    // Already what the write makes it.
    std::optional<Value> made;
    if (write.data) {
      // A delete, or a replacement that leaves the field out, keeps `made` empty, so only a blank
      // current value passes.
      if (const Value* v = fieldOf(write.data, name)) made = *v;
      else if (write.merge && now) made = *now;
    }
    if (sameSeen(now, made)) continue;
    return false;
  }
  return true;
}

}  // namespace platform::backend
