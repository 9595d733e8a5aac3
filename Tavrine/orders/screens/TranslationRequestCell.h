#pragma once
// The list cell of one translation request of an order: a single label,
// filled by whoever lists the requests. No behaviour of its own. GUI thread.

#include <QPointer>

#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"

namespace tavrine {

class TranslationRequestCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<TavrineLabel> translationRequest;
  void buildLayout();
};

}  // namespace tavrine
