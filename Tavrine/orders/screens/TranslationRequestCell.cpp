/*
 * Lays out the cell as one word-wrapping label that takes all the width between the scaled
 * margins; its text is left unset here.
 */
#include "Tavrine/orders/screens/TranslationRequestCell.h"

#include <QHBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"

namespace tavrine {

void TranslationRequestCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), scaledPoints(4), scaledPoints(15), scaledPoints(4));
  translationRequest = new TavrineLabel(this);
  translationRequest->setWordWrap(true);
  row->addWidget(translationRequest, 1);
}

}  // namespace tavrine
