#pragma once
// How a filter-editor window hands its filter back and when it closes: a
// one-time filter goes to the filter lists listening, a stored one through
// the store, and the window waits for that write before it closes. GUI thread.

#include <exception>
#include <functional>

#include "Tavrine/filters/FilterViewModel.h"

namespace tavrine {

class AuxiliaryWindow;
class CreateFilterViewController;

// Writes a stored filter; `done` gets the write's error, or none, on any thread.
using FilterStore = std::function<void(const FilterViewModel&, std::function<void(std::exception_ptr)> done)>;

// Connects `editor` to `window`. A failed write keeps the window open and
// shows why there; `unreadableFilter` closes the window again at once.
void returnFilterToOpener(CreateFilterViewController& editor, AuxiliaryWindow* window, FilterStore store,
                          bool unreadableFilter);

}  // namespace tavrine
