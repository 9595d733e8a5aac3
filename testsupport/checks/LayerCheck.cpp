// Reads every #include "..." of the source tree and fails on an include that
// the layer table (layers.txt at the repository root) does not allow, that
// reaches up from a room into a folder the table says stands above it, or that
// brings a refused header family into a folder, directly or through the
// tree's own headers; and on a plain lock type (std::mutex, QMutex ...)
// outside the checked wrapper, test code and the places the table lists.
//   tavrine_layer_check SOURCE_DIR [BUILD_DIR]
//   [--headers=DIR ...]  where the system's header families live (DIR/QtWidgets/...)
// Prints one line per refused include (file:line: ...) and exits 1 when there is
// any, or when the table itself is malformed or has a cycle.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/checks/TestFiles.h"

namespace fs = std::filesystem;

namespace {

struct Unit {
  std::vector<std::string> uses;       // the units its files may include
  std::vector<std::string> testUses;   // what its test files may include besides
  int line = 0;
};

// "folder above: rooms": no file of those rooms, tests included, includes a
// file of the folder, whatever their units' lines allow.
struct Floor {
  std::string folder;
  std::vector<std::string> below;
  int line = 0;
};

// "folder refuses: families": no file of the folder's unit (not those of a
// sub-folder with a line of its own) includes a system header of those families (<QtWidgets/QLabel>, or <QLabel> found in a --headers folder's QtWidgets).
struct Refusal {
  std::string folder;
  std::vector<std::string> families;
  int line = 0;
};

// "plain locks: paths": folders and files where any lock type may stand;
// "recursive locks: paths": files that hold a listed recursive lock and its guards.
struct LockPlaces {
  std::vector<std::string> plain, recursive;
  std::vector<int> lines;
};

struct Table {
  std::vector<std::string> roots{"."};
  std::map<std::string, Unit> units;
  std::vector<Floor> floors;
  std::vector<Refusal> refusals;
  LockPlaces locks;
  std::vector<std::string> errors;
};

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

Table readTable(const fs::path& file) {
  Table table;
  std::ifstream in(file);
  if (!in) {
    table.errors.push_back(file.string() + ": cannot be read");
    return table;
  }
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    if (auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    auto colon = text.find(':');
    auto head = words(text.substr(0, colon));
    if (head.empty()) continue;
    const std::string where = "layers.txt:" + std::to_string(number) + ": ";
    if (colon == std::string::npos) {
      table.errors.push_back(where + "expected \"folder: folders it may include\"");
      continue;
    }
    auto tail = words(text.substr(colon + 1));
    if (head.size() == 1 && head[0] == "roots") {
      table.roots = tail;
    } else if (head.size() == 2 && head[1] == "locks" && (head[0] == "plain" || head[0] == "recursive")) {
      auto& list = head[0] == "plain" ? table.locks.plain : table.locks.recursive;
      list.insert(list.end(), tail.begin(), tail.end());
      table.locks.lines.push_back(number);
    } else if (head.size() == 1) {
      auto [it, added] = table.units.try_emplace(head[0]);
      if (!added && it->second.line != 0) table.errors.push_back(where + head[0] + " is listed twice");
      it->second.uses = tail;
      it->second.line = number;
    } else if (head.size() == 2 && head[1] == "tests") {
      table.units[head[0]].testUses = tail;
    } else if (head.size() == 2 && head[1] == "above") {
      table.floors.push_back({head[0], tail, number});
    } else if (head.size() == 2 && head[1] == "refuses") {
      table.refusals.push_back({head[0], tail, number});
    } else {
      table.errors.push_back(where +
                             "expected \"folder:\", \"folder tests:\", \"folder above:\", \"folder refuses:\", "
                             "\"plain locks:\" or \"recursive locks:\"");
    }
  }
  for (const auto& [name, unit] : table.units) {
    if (unit.line == 0) table.errors.push_back("layers.txt: " + name + " has a tests line but no line of its own");
    for (const auto* list : {&unit.uses, &unit.testUses})
      for (const auto& used : *list)
        if (!table.units.count(used))
          table.errors.push_back("layers.txt:" + std::to_string(unit.line) + ": " + name + " uses " + used +
                                 ", which has no line of its own");
  }
  return table;
}

// A cycle of the table's own edges, as "a -> b -> a", if there is one.
std::optional<std::string> findCycle(const Table& table) {
  std::map<std::string, int> state;  // 1 on the path, 2 done
  std::vector<std::string> path;
  std::optional<std::string> found;
  std::function<void(const std::string&)> visit = [&](const std::string& name) {
    if (found) return;
    state[name] = 1;
    path.push_back(name);
    auto it = table.units.find(name);
    if (it != table.units.end())
      for (const auto& next : it->second.uses) {
        if (state[next] == 1) {
          std::string text;
          for (auto p = std::find(path.begin(), path.end(), next); p != path.end(); ++p) text += *p + " -> ";
          found = text + next;
          return;
        }
        if (state[next] == 0) visit(next);
        if (found) return;
      }
    path.pop_back();
    state[name] = 2;
  };
  for (const auto& [name, unit] : table.units)
    if (state[name] == 0) visit(name);
  return found;
}

std::set<std::string> closure(const Table& table, const std::vector<std::string>& start) {
  std::set<std::string> seen;
  std::vector<std::string> todo(start.begin(), start.end());
  while (!todo.empty()) {
    auto name = todo.back();
    todo.pop_back();
    if (!seen.insert(name).second) continue;
    if (auto it = table.units.find(name); it != table.units.end())
      todo.insert(todo.end(), it->second.uses.begin(), it->second.uses.end());
  }
  return seen;
}

// The unit that owns a repository-relative path: its longest listed folder.
std::optional<std::string> unitOf(const Table& table, const std::string& path) {
  std::optional<std::string> best;
  for (const auto& [name, unit] : table.units)
    if (path.size() > name.size() && path.compare(0, name.size(), name) == 0 && path[name.size()] == '/' &&
        (!best || name.size() > best->size()))
      best = name;
  return best;
}

bool within(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

bool withinOrIs(const std::string& path, const std::string& place) { return path == place || within(path, place); }

// A lock type on a line of code, and whether it is a recursive lock or a
// guard (which a listed recursive lock's files may use).
struct LockUse {
  std::string type;
  bool recursiveOrGuard = false;
};

std::optional<LockUse> lockTypeIn(const std::string& code) {
  static const std::regex lockType(
      R"re(\b(std::(mutex|timed_mutex|shared_mutex|shared_timed_mutex|recursive_mutex|recursive_timed_mutex|)re"
      R"re(lock_guard|unique_lock|scoped_lock|shared_lock|condition_variable|condition_variable_any)|)re"
      R"re(Q(Mutex|RecursiveMutex|ReadWriteLock|MutexLocker|ReadLocker|WriteLocker|WaitCondition)|)re"
      R"re(pthread_(mutex|rwlock|spinlock|cond)_t)\b)re");
  std::smatch m;
  if (!std::regex_search(code, m, lockType)) return std::nullopt;
  const std::string type = m[1];
  const bool recursiveOrGuard = type == "std::recursive_mutex" || type == "std::recursive_timed_mutex" ||
                                type == "std::lock_guard" || type == "std::unique_lock" || type == "std::scoped_lock";
  return LockUse{type, recursiveOrGuard};
}

// A line without its comments; `inBlock` carries a /* */ comment across lines.
std::string codeOf(const std::string& line, bool& inBlock) {
  std::string out;
  for (std::size_t i = 0; i < line.size();) {
    if (inBlock) {
      const auto end = line.find("*/", i);
      if (end == std::string::npos) return out;
      inBlock = false;
      i = end + 2;
    } else if (line.compare(i, 2, "//") == 0) {
      return out;
    } else if (line.compare(i, 2, "/*") == 0) {
      inBlock = true;
      i += 2;
    } else if (line[i] == '"') {
      // A string's text is no code: "std::mutex" in a message stays.
      auto end = i + 1;
      while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
      out += "\"\"";
      i = end + 1;
    } else if (line[i] == '\'' && i + 2 < line.size()) {
      // A character: '"' opens no string.
      const auto end = line.find('\'', i + (line[i + 1] == '\\' ? 3 : 2));
      if (end == std::string::npos || end > i + 8) {
        out += line[i++];
        continue;
      }
      out += "' '";
      i = end + 1;
    } else {
      out += line[i++];
    }
  }
  return out;
}

bool isSource(const fs::path& p) {
  static const std::set<std::string> kinds{".h", ".hpp", ".cpp", ".cc", ".c", ".def", ".inc"};
  return kinds.count(p.extension().string()) > 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> positional;
  std::vector<fs::path> headerDirs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("--headers="))
      headerDirs.emplace_back(arg.substr(10));
    else
      positional.push_back(arg);
  }
  if (positional.empty()) {
    std::cerr << "usage: tavrine_layer_check SOURCE_DIR [BUILD_DIR] [--headers=DIR ...]\n";
    return 2;
  }
  const fs::path root = fs::weakly_canonical(positional[0]);
  const std::optional<fs::path> build =
      positional.size() > 1 ? std::optional<fs::path>(fs::weakly_canonical(positional[1])) : std::nullopt;
  Table table = readTable(root / "layers.txt");
  if (auto cycle = findCycle(table)) table.errors.push_back("layers.txt: the table has a cycle: " + *cycle);
  // A misspelt room would hold the rule for nothing.
  for (const auto& floor : table.floors)
    for (const auto& room : floor.below)
      if (!fs::is_directory(root / room))
        table.errors.push_back("layers.txt:" + std::to_string(floor.line) + ": " + room + " is not a folder");
  for (const auto& refusal : table.refusals)
    if (!fs::is_directory(root / refusal.folder))
      table.errors.push_back("layers.txt:" + std::to_string(refusal.line) + ": " + refusal.folder + " is not a folder");
    else if (!table.units.count(refusal.folder))
      table.errors.push_back("layers.txt:" + std::to_string(refusal.line) + ": " + refusal.folder +
                             " refuses, but has no line of its own");
  for (const auto* list : {&table.locks.plain, &table.locks.recursive})
    for (const auto& place : *list)
      if (!fs::exists(root / place)) table.errors.push_back("layers.txt: lock place " + place + " does not exist");
  for (const auto& e : table.errors) std::cout << e << "\n";
  if (!table.errors.empty()) return 1;
  // The family of a system header, if a refusal names it.
  auto familyOf = [&](const std::string& header, const std::vector<std::string>& families) -> std::optional<std::string> {
    for (const auto& family : families) {
      if (header == family || header.starts_with(family + "/")) return family;
      for (const auto& dir : headerDirs)
        if (fs::exists(dir / family / header)) return family;
    }
    return std::nullopt;
  };

  std::map<std::string, std::set<std::string>> allowed, allowedInTests;
  for (const auto& [name, unit] : table.units) {
    allowed[name] = closure(table, unit.uses);
    allowedInTests[name] = allowed[name];
    auto extra = closure(table, unit.testUses);
    allowedInTests[name].insert(extra.begin(), extra.end());
  }

  const std::regex includeLine(R"re(^\s*#\s*include\s*"([^"]+)")re");
  const std::regex systemLine(R"re(^\s*#\s*include\s*<([^>]+)>)re");
  // Every file's includes first: a refusing folder's files are followed
  // through the headers they bring in.
  struct Include {
    int line = 0;
    std::string spelling, target;  // target: repository-relative, the spelling where it is not in the tree
  };
  struct SourceFile {
    std::string unit;
    std::vector<Include> includes, systems;
    std::vector<std::pair<int, LockUse>> locks;
  };
  std::map<std::string, SourceFile> sources;
  std::set<std::string> unlisted;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& p = it->path();
    const std::string name = p.filename().string();
    if (it->is_directory()) {
      // Skip hidden folders, fixtures and build trees (any folder with a CMake cache).
      if (name.starts_with(".") || name == "testdata" || (build && fs::equivalent(p, *build)) ||
          fs::exists(p / "CMakeCache.txt"))
        it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file() || !isSource(p)) continue;
    const std::string rel = fs::relative(p, root).generic_string();
    const auto from = unitOf(table, rel);
    if (!from) {
      unlisted.insert(fs::path(rel).parent_path().generic_string());
      continue;
    }
    SourceFile& file = sources[rel];
    file.unit = *from;
    std::ifstream in(p);
    std::string text;
    bool inComment = false;
    for (int number = 1; std::getline(in, text); ++number) {
      const std::string code = codeOf(text, inComment);
      if (auto lock = lockTypeIn(code)) file.locks.emplace_back(number, *lock);
      std::smatch m;
      if (std::regex_search(text, m, systemLine)) {
        file.systems.push_back({number, m[1], m[1]});
        continue;
      }
      if (!std::regex_search(text, m, includeLine)) continue;
      const std::string included = m[1];
      // Beside the file first, then each include root; a header that is not
      // in the tree (generated ones) counts by its spelling.
      std::string target;
      const fs::path beside = p.parent_path() / included;
      if (fs::exists(beside)) {
        target = fs::relative(fs::weakly_canonical(beside), root).generic_string();
      } else {
        for (const auto& r : table.roots) {
          const fs::path candidate = root / r / included;
          if (fs::exists(candidate)) {
            target = fs::relative(fs::weakly_canonical(candidate), root).generic_string();
            break;
          }
        }
        if (target.empty()) target = included;
      }
      file.includes.push_back({number, included, target});
    }
  }

  // The first refused header a file brings in through the tree's headers, as
  // "<QLabel> (through a.h, b.h)"; each file's answer once per refusal.
  std::map<std::pair<const Refusal*, std::string>, std::optional<std::string>> broughtIn;
  std::function<std::optional<std::string>(const Refusal&, const std::string&, std::set<std::string>&)> refusedThrough =
      [&](const Refusal& refusal, const std::string& rel, std::set<std::string>& visiting) -> std::optional<std::string> {
    const auto key = std::pair(&refusal, rel);
    if (auto it = broughtIn.find(key); it != broughtIn.end()) return it->second;
    const auto file = sources.find(rel);
    if (file == sources.end() || !visiting.insert(rel).second) return std::nullopt;
    std::optional<std::string> found;
    for (const auto& system : file->second.systems)
      if (familyOf(system.spelling, refusal.families)) {
        found = "<" + system.spelling + "> (" + rel + ":" + std::to_string(system.line) + ")";
        break;
      }
    for (std::size_t i = 0; !found && i < file->second.includes.size(); ++i)
      if (auto deeper = refusedThrough(refusal, file->second.includes[i].target, visiting)) found = deeper;
    visiting.erase(rel);
    broughtIn[key] = found;
    return found;
  };

  int refused = 0;
  for (const auto& [path, file] : sources) {
    const std::string& rel = path;  // a lambda may not capture a structured binding (clang 14)
    const auto& may = tavrine::checks::isTestFile(rel) ? allowedInTests[file.unit] : allowed[file.unit];
    std::vector<const Refusal*> refusals;
    for (const auto& refusal : table.refusals)
      if (file.unit == refusal.folder) refusals.push_back(&refusal);
    for (const auto& system : file.systems)
      for (const auto* refusal : refusals)
        if (auto family = familyOf(system.spelling, refusal->families)) {
          ++refused;
          std::cout << rel << ":" << system.line << ": includes <" << system.spelling << ">: " << refusal->folder
                    << " refuses " << *family << " (layers.txt)\n";
          break;
        }
    for (const auto& include : file.includes) {
      // A header of the tree outside the folder that brings in a refused family.
      for (const auto* refusal : refusals) {
        if (unitOf(table, include.target) == refusal->folder) continue;  // its own files answer for themselves
        std::set<std::string> visiting;
        if (auto through = refusedThrough(*refusal, include.target, visiting)) {
          ++refused;
          std::cout << rel << ":" << include.line << ": includes \"" << include.spelling << "\", which brings in "
                    << *through << ": " << refusal->folder << " refuses " << refusal->families.front()
                    << " (layers.txt)\n";
          break;
        }
      }
      const Floor* over = nullptr;
      const std::string* room = nullptr;
      for (const auto& floor : table.floors)
        if (within(include.target, floor.folder))
          for (const auto& r : floor.below)
            if (within(rel, r)) over = &floor, room = &r;
      if (over) {
        ++refused;
        std::cout << rel << ":" << include.line << ": includes \"" << include.spelling << "\": " << *room
                  << " stands below " << over->folder << " (layers.txt)\n";
        continue;
      }
      const auto to = unitOf(table, include.target);
      if (!to || *to == file.unit || may.count(*to)) continue;
      ++refused;
      std::cout << rel << ":" << include.line << ": includes \"" << include.spelling << "\": " << file.unit
                << " may not use " << *to << " (layers.txt)\n";
    }
    // Plain locks escape the compiler's lock check: platform::Mutex and its lock instead.
    if (tavrine::checks::isTestFile(rel)) continue;
    const auto placed = [&](const std::vector<std::string>& places) {
      return std::any_of(places.begin(), places.end(), [&](const auto& place) { return withinOrIs(rel, place); });
    };
    if (placed(table.locks.plain)) continue;
    const bool recursivePlace = placed(table.locks.recursive);
    for (const auto& [line, lock] : file.locks) {
      if (recursivePlace && lock.recursiveOrGuard) continue;
      ++refused;
      std::cout << rel << ":" << line << ": " << lock.type
                << ": a lock the thread-safety analysis cannot check; use platform::Mutex (platform/sync), "
                   "or list the file in layers.txt\n";
    }
  }
  const auto files = sources.size();
  for (const auto& folder : unlisted)
    std::cout << folder << ": this folder is not in layers.txt; add a line for it\n";
  if (refused || !unlisted.empty()) {
    std::cout << refused << " include(s) or lock(s) refused, " << unlisted.size() << " folder(s) unlisted\n";
    return 1;
  }
  std::cout << files << " files follow layers.txt\n";
  return 0;
}
