// The factory's screens, for the tour (scripts/tour):
//   tavrine_screen_catalogue                 one line a screen: name, class, object name
//   tavrine_screen_catalogue --tour FOLDER   every screen against the pictures below
//                                            FOLDER that show it; fails when one has none
#include <cstdio>
#include <cstring>
#include <string>

#include "Tavrine/di/ScreenCatalogue.h"

int main(int argc, char** argv) {
  const auto catalogue = tavrine::screenCatalogue();
  if (argc == 1) {
    for (const auto& s : catalogue) std::printf("%s\t%s\t%s\n", s.name.c_str(), s.className.c_str(), s.variant.c_str());
    return 0;
  }
  if (argc != 3 || std::strcmp(argv[1], "--tour") != 0) {
    std::fprintf(stderr, "usage: %s [--tour FOLDER]\n", argv[0]);
    return 2;
  }
  const auto pictured = tavrine::picturedScreens(catalogue, argv[2]);
  int missing = 0;
  for (const auto& s : catalogue) {
    const auto it = pictured.find(s.name);
    if (it == pictured.end()) {
      ++missing;
      std::printf("%-34s NOT PICTURED\n", s.name.c_str());
      continue;
    }
    std::string more = it->second.size() > 1 ? " (+" + std::to_string(it->second.size() - 1) + " more)" : "";
    std::printf("%-34s %s%s\n", s.name.c_str(), it->second.front().c_str(), more.c_str());
  }
  std::printf("%zu screens catalogued, %zu pictured, %d never pictured\n", catalogue.size(),
              catalogue.size() - missing, missing);
  return missing ? 1 : 0;
}
