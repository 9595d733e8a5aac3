#pragma once
// One member's edits of a key laid onto a newer stored version of it: what
// the member changed since the version their editor loaded wins, everything
// else comes from the newer version, so an edit saved by somebody else in the
// meantime survives. Values are matched by their ids; a value the member did
// not touch keeps the newer version's text, state and files.

#include "Tavrine/translations/keys/TranslationKeyViewModel.h"

namespace tavrine {

TranslationKeyViewModel mergeKeyEdits(const TranslationKeyViewModel& loaded, const TranslationKeyViewModel& edited,
                                      const TranslationKeyViewModel& newer);

}  // namespace tavrine
