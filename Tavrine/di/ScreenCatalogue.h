#pragma once
// The screens the factory builds, each under a stable name, so that a picture
// of the program can say which of them it shows. Every builder file lists the
// screens it builds in a CataloguedScreens of its own, next to the builders.
// A screen is known in a picture by the class of its view controller (or of
// its widget) and, for a class several screens share, by the controller's
// object name as well.

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

struct QMetaObject;

namespace tavrine {

struct CataloguedScreen {
  std::string name;       // stable and unique: "sign-in"
  std::string className;  // as the meta-object spells it: "tavrine::SignInViewController"
  std::string variant;    // the controller's object name; empty: any
};

class CataloguedScreens {
 public:
  struct Entry {
    const char* name;
    const QMetaObject* type;
    const char* variant = "";
  };
  // Adds the entries to the process's catalogue (at static initialisation).
  CataloguedScreens(std::initializer_list<Entry> entries);
};

// Every screen of the builders linked into the process, sorted by name.
std::vector<CataloguedScreen> screenCatalogue();

// The catalogued screen shown by a controller or widget of this class and
// object name; null when none.
const CataloguedScreen* findCataloguedScreen(const std::vector<CataloguedScreen>& catalogue,
                                             const std::string& className, const std::string& objectName);

// The pictures (paths below `folder`) each catalogued screen appears in, read
// from the ".screens" lists that the tests' picture helper leaves beside every
// picture: one line "class<TAB>object name" a shown controller or widget.
std::map<std::string, std::vector<std::string>> picturedScreens(const std::vector<CataloguedScreen>& catalogue,
                                                               const std::filesystem::path& folder);

}  // namespace tavrine
