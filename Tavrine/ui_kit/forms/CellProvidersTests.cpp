/*
 * Checks what the cell providers put on screen by drawing a real collection view and reading the
 * texts back. The path under test runs from snapshot to data source to view, which calls the
 * provider, which dequeues a ListCell and hands it to the test's binding. Two small adapter types,
 * one with a map and one without, steer the choice between mapped and drawn item. Rows appear
 * after the snapshot is applied and pending Qt events have run, so lookups come last.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/ListCell.h"

using namespace tavrine;
namespace ui = platform::ui;

namespace {

// The member names matter: detail::mappedItem looks for indexPathToDataMapper with a requires
// test, so renaming the map would still compile but fall through to the branch for adapters with
// no map.
struct TableAdapter {
  std::map<ui::IndexPath, ui::AnyHashable> indexPathToDataMapper;
  std::string reuseIdentifier(ui::IndexPath) const { return "row"; }
};

// The screen's binding: the adapter it is given is the one the provider holds.
auto bindRow(const TableAdapter* expected) {
  return [expected](const std::shared_ptr<TableAdapter>& adapter, ui::CollectionViewCell& cell,
                    const ui::AnyHashable& item) {
    // The raw pointer is compared and not followed, so the binding may outlive the adapter.
    EXPECT_EQ(adapter.get(), expected);
    static_cast<ui::ListCell&>(cell).setText(*item.as<std::string>());
  };
}

std::string textAt(const ui::CollectionView& view, ui::IndexPath path) {
  // The lookup can give null, so the pointer is tested before text() is called.
  auto* cell = static_cast<ui::ListCell*>(view.cellForItem(path));
  return cell ? cell->text() : "";
}

// Has no mappedItem, map or cellItem, so shownItem ends at value_or(drawn) and the snapshot's item
// is shown.
struct UnmappedAdapter {
  static std::string reuseIdentifier(ui::IndexPath) { return "row"; }
};

// A list of two rows, "first" and "second", drawn by `provider`.
void showTwoRows(ui::CollectionView& view, ui::CollectionView::CellProvider provider,
                 const std::shared_ptr<ui::DiffableDataSource>& source) {
  view.resize(300, 200);
  view.registerCell("row", [] { return new ui::ListCell; });
  view.setCellProvider(std::move(provider));
  view.setDataSource(source);
  view.show();
  ui::DiffableSnapshot snapshot;
  snapshot.appendSections({ui::AnyHashable(0)});
  snapshot.appendItems({ui::AnyHashable(std::string("first")), ui::AnyHashable(std::string("second"))});
  source->apply(snapshot, false);
  QApplication::processEvents();
}

}  // namespace

TEST(CellProviderTest, TheScreensBindingFillsMappedItemsOverSnapshotItemsUntilTheAdapterIsGone) {
  auto adapter = std::make_shared<TableAdapter>();
  // Row 1 alone is mapped: row 0 must fall back to "first", while "mapped" must replace "second".
  adapter->indexPathToDataMapper[{0, 1}] = ui::AnyHashable(std::string("mapped"));
  ui::CollectionView view;
  view.resize(300, 200);
  view.registerCell("row", [] { return new ui::ListCell; });
  view.setCellProvider(makeCellProvider(std::weak_ptr<TableAdapter>(adapter), bindRow(adapter.get())));
  auto source = std::make_shared<ui::DiffableDataSource>();
  view.setDataSource(source);
  view.show();
  ui::DiffableSnapshot snapshot;
  snapshot.appendSections({ui::AnyHashable(0)});
  snapshot.appendItems({ui::AnyHashable(std::string("first")), ui::AnyHashable(std::string("second"))});
  source->apply(snapshot, false);
  QApplication::processEvents();
  EXPECT_EQ(textAt(view, {0, 0}), "first");
  EXPECT_EQ(textAt(view, {0, 1}), "mapped");

  ui::CollectionView::CellProvider provider =
      makeCellProvider(std::weak_ptr<TableAdapter>(adapter), bindRow(adapter.get()));
  // This drops the last strong reference, as the view's provider and this one hold weak ones.
  // lock() then gives null and the provider returns before it dequeues or binds.
  adapter.reset();
  EXPECT_EQ(provider(view, {0, 0}, ui::AnyHashable(std::string("x"))), nullptr);
}

TEST(CellProviderTest, TheDrawnItemStandsWhenAskedForOrWhenTheAdapterHasNoMap) {
  auto mapped = std::make_shared<TableAdapter>();
  mapped->indexPathToDataMapper[{0, 1}] = ui::AnyHashable(std::string("mapped"));
  auto unmapped = std::make_shared<UnmappedAdapter>();
  // The generic first parameter lets one binding serve both adapter types.
  const auto setText = [](const auto&, ui::CollectionViewCell& cell, const ui::AnyHashable& item) {
    static_cast<ui::ListCell&>(cell).setText(*item.as<std::string>());
  };
  const std::vector<std::pair<const char*, ui::CollectionView::CellProvider>> cases = {
      {"drawn over the map", makeCellProvider(std::weak_ptr<TableAdapter>(mapped), setText, CellItem::drawn)},
      {"no map", makeCellProvider(std::weak_ptr<UnmappedAdapter>(unmapped), setText)},
  };
  for (const auto& [name, provider] : cases) {
    SCOPED_TRACE(name);
    // A fresh view per case keeps rows drawn by the previous provider out of the check.
    ui::CollectionView view;
    showTwoRows(view, provider, std::make_shared<ui::DiffableDataSource>());
    EXPECT_EQ(textAt(view, {0, 0}), "first");
    EXPECT_EQ(textAt(view, {0, 1}), "second");
  }
}

TEST(CellProviderTest, AListWithNoAdapterBindsEveryRowWithItsItemAndPlace) {
  ui::CollectionView view;
  showTwoRows(view,
              makeCellProvider("row",
                               [](ui::CollectionViewCell& cell, const ui::AnyHashable& item, const CellPlace& place) {
                                 // Row 1 holds "second" and has path.item 1, hence "second 1".
                                 static_cast<ui::ListCell&>(cell).setText(*item.as<std::string>() + " " +
                                                                          std::to_string(place.path.item));
                               }),
              std::make_shared<ui::DiffableDataSource>());
  EXPECT_EQ(textAt(view, {0, 0}), "first 0");
  EXPECT_EQ(textAt(view, {0, 1}), "second 1");
}
