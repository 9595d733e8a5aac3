// Reads every #include "..." of the source tree and fails on an include that
// the layer table (layers.txt at the repository root) does not allow, or that
// reaches up from a room into a folder the table says stands above it.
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

// "folder refuses: families": no file of the folder includes a system header of
// those families (<QtWidgets/QLabel>, or <QLabel> found in a --headers folder's QtWidgets).
struct Refusal {
  std::string folder;
  std::vector<std::string> families;
  int line = 0;
};

struct Table {
  std::vector<std::string> roots{"."};
  std::map<std::string, Unit> units;
  std::vector<Floor> floors;
  std::vector<Refusal> refusals;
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
      table.errors.push_back(where + "expected \"folder:\", \"folder tests:\", \"folder above:\" or \"folder refuses:\"");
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
  int refused = 0, files = 0;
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
    ++files;
    const auto& may = tavrine::checks::isTestFile(rel) ? allowedInTests[*from] : allowed[*from];
    std::ifstream in(p);
    std::string text;
    std::vector<const Refusal*> refusals;
    for (const auto& refusal : table.refusals)
      if (within(rel, refusal.folder)) refusals.push_back(&refusal);
    for (int number = 1; std::getline(in, text); ++number) {
      std::smatch m;
      if (!refusals.empty() && std::regex_search(text, m, systemLine)) {
        for (const auto* refusal : refusals)
          if (auto family = familyOf(m[1], refusal->families)) {
            ++refused;
            std::cout << rel << ":" << number << ": includes <" << m[1] << ">: " << refusal->folder << " refuses "
                      << *family << " (layers.txt)\n";
            break;
          }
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
      const Floor* over = nullptr;
      const std::string* room = nullptr;
      for (const auto& floor : table.floors)
        if (within(target, floor.folder))
          for (const auto& r : floor.below)
            if (within(rel, r)) over = &floor, room = &r;
      if (over) {
        ++refused;
        std::cout << rel << ":" << number << ": includes \"" << included << "\": " << *room << " stands below "
                  << over->folder << " (layers.txt)\n";
        continue;
      }
      const auto to = unitOf(table, target);
      if (!to || *to == *from || may.count(*to)) continue;
      ++refused;
      std::cout << rel << ":" << number << ": includes \"" << included << "\": " << *from << " may not use " << *to
                << " (layers.txt)\n";
    }
  }
  for (const auto& folder : unlisted)
    std::cout << folder << ": this folder is not in layers.txt; add a line for it\n";
  if (refused || !unlisted.empty()) {
    std::cout << refused << " include(s) refused, " << unlisted.size() << " folder(s) unlisted\n";
    return 1;
  }
  std::cout << files << " files follow layers.txt\n";
  return 0;
}
