/*
 * Gathers the screens that static objects register into one process-wide store, then matches them
 * against the lists left beside pictures. Registration copies only pointers; screenCatalogue()
 * later turns them into sorted strings, which the two lookups take as an argument instead of
 * reading the store. A screen found this way points into the caller's vector, so that vector must
 * outlive it.
 */
#include "Tavrine/di/ScreenCatalogue.h"

#include <QMetaObject>
#include <algorithm>
#include <fstream>

namespace tavrine {

namespace {

// Kept as given: the meta-objects are read only once main has begun.
std::vector<CataloguedScreens::Entry>& catalogueStore() {
  // Built on the first call, so registrations from other source files work in whatever order their
  // static objects are initialised.
  static std::vector<CataloguedScreens::Entry> store;
  return store;
}

}  // namespace

CataloguedScreens::CataloguedScreens(std::initializer_list<Entry> entries) {
  catalogueStore().insert(catalogueStore().end(), entries.begin(), entries.end());
}

std::vector<CataloguedScreen> screenCatalogue() {
  std::vector<CataloguedScreen> all;
  for (const auto& e : catalogueStore()) all.push_back({e.name, e.type->className(), e.variant});
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return all;
}

const CataloguedScreen* findCataloguedScreen(const std::vector<CataloguedScreen>& catalogue,
                                             const std::string& className, const std::string& objectName) {
  // A screen named by its variant wins over one that takes the class's any.
  const CataloguedScreen* any = nullptr;
  for (const auto& s : catalogue) {
    if (s.className != className) continue;
    if (!s.variant.empty() && s.variant == objectName) return &s;
    if (s.variant.empty() && !any) any = &s;
  }
  return any;
}

std::map<std::string, std::vector<std::string>> picturedScreens(const std::vector<CataloguedScreen>& catalogue,
                                                               const std::filesystem::path& folder) {
  std::map<std::string, std::vector<std::string>> pictured;
  std::error_code ec;
  std::vector<std::filesystem::path> lists;
  // With the error code, a missing folder yields an empty result instead of an exception.
  for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file() && it->path().extension() == ".screens") lists.push_back(it->path());
  }
  std::sort(lists.begin(), lists.end());
  for (const auto& list : lists) {
    auto picture = list;
    picture.replace_extension(".png");
    const std::string name = picture.lexically_relative(folder).generic_string();
    std::ifstream in(list);
    for (std::string line; std::getline(in, line);) {
      const auto tab = line.find('\t');
      const std::string cls = line.substr(0, tab);
      // A line without a tab is all class name: npos makes the substr above take the whole line.
      const std::string object = tab == std::string::npos ? std::string() : line.substr(tab + 1);
      const auto* screen = findCataloguedScreen(catalogue, cls, object);
      if (!screen) continue;
      auto& pictures = pictured[screen->name];
      // One list's lines are read together, so comparing with the last name is enough to enter a
      // picture once when two of its lines show the same screen.
      if (pictures.empty() || pictures.back() != name) pictures.push_back(name);
    }
  }
  return pictured;
}

}  // namespace tavrine
