#include "Tavrine/ui_kit/forms/CellKinds.h"

#include <cxxabi.h>

#include <QtGlobal>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace tavrine::detail {

void reportUnboundCell(const platform::ui::CollectionViewCell& cell) {
  const char* mangled = typeid(cell).name();
  int status = -1;
  const std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                        std::free);
  qWarning("No binding of its screen fits the cell %s (reuse identifier \"%s\"); it is left as dequeued",
           status == 0 ? readable.get() : mangled, cell.reuseIdentifier().c_str());
}

}  // namespace tavrine::detail
