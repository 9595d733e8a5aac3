#pragma once
// The answer of a machine-translation request to the backend. Internal to
// the service library.

#include "Tavrine/backend/BackendExchange.h"
#include "Tavrine/shared/coded/MachineTranslationProvider.h"

namespace tavrine {

// The JSON body of a successful exchange decoded as Answer (a
// TranslateHttpResponse or a BatchTranslateHttpResponse). A failed exchange
// throws the provider's network error, a body that does not decode its
// parsing error.
template <class Answer>
Answer decodeAnswer(const BackendExchange& exchange, MachineTranslationProvider provider);

}  // namespace tavrine
