#pragma once
// What the organisation screens share: the centred form rows, the cells of the
// forms registered under their class names, and the form adapter bound to its
// list. GUI thread.

#include <memory>
#include <utility>

#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/SectionLayout.h"

namespace tavrine {

// One row of `points` tablet points (scaled for the desktop), at most
// `maxWidth` wide and centred, 15 points from the sides.
platform::ui::SectionLayout centredFormRow(int points, bool estimated, int maxWidth, bool firstSection,
                                           bool lastSection);

// Header, name, footer, save, free-form text and switch cells.
void registerOrganizationFormCells(platform::ui::CollectionView& list);

// The adapter renders into `list` from now on, its cells filled by the screen's
// `bind(adapter, cell, item)`; the adapter holds the data source.
template <class Adapter, class Bind>
void attachFormAdapter(platform::ui::CollectionView& list, const std::shared_ptr<Adapter>& adapter, Bind bind) {
  auto source = std::make_shared<platform::ui::DiffableDataSource>();
  list.setCellProvider(makeCellProvider(std::weak_ptr<Adapter>(adapter), std::move(bind)));
  list.setDataSource(source);
  adapter->setDataSource(source);
  list.allowsSelection = false;
}

}  // namespace tavrine
