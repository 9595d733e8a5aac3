/*
 * Checks the toolbar controller's placement rules and flag memory on an in-memory toolbar, and the
 * Qt toolbar surface on a real QToolBar. In the controller tests a call goes in with a screen as
 * owner, the controller turns it into surface calls, and the assertions read the resulting row
 * back from the fake's vectors. The owner screens are never shown: their class, through the state
 * key, decides which remembered flags apply. The tool tip test leaves the controller out and
 * inserts straight into QtToolbarSurface.
 */
#include <gtest/gtest.h>

#include "Tavrine/ui_kit/SceneToolbarController.h"
#include "platform/strings/Strings.h"
#include "platform/ui/ViewController.h"

#include <QAction>
#include <QToolBar>

namespace tavrine {
namespace {

using ToolbarItem = MacToolbarItem;

// Keeps ids and enabled as parallel vectors: an item's flag sits at the item's own index, so an
// insert or removal has to change both.
struct FakeToolbarSurface : ToolbarSurface {
  std::vector<std::string> ids;
  std::vector<bool> enabled;
  std::string centered;
  std::vector<std::string> itemIdentifiers() const override { return ids; }
  void insertItem(const std::string& id, int index) override {
    // The index is used as given, so the controller has to hand over one from 0 to ids.size().
    ids.insert(ids.begin() + index, id);
    // An item comes in disabled, so a true flag seen later can only have come through
    // setItemEnabled.
    enabled.insert(enabled.begin() + index, false);
  }
  void removeItemAt(int index) override {
    ids.erase(ids.begin() + index);
    enabled.erase(enabled.begin() + index);
  }
  void setItemEnabled(int index, bool on) override { enabled[size_t(index)] = on; }
  void setCenteredItem(const std::string& id) override { centered = id; }
  bool isEnabled(ToolbarItem item) const {
    // Finds the first item with that identifier, and an item that is not on the bar reads as
    // disabled too.
    for (size_t i = 0; i < ids.size(); ++i)
      if (ids[i] == toolbarIdentifier(item)) return enabled[i];
    return false;
  }
};

// Two empty classes that differ in name, which is enough to give their screens different state
// keys.
class ToolbarTestListScreen : public platform::ui::ViewController {};
class ToolbarTestFormScreen : public platform::ui::ViewController {};

std::string toolbarItemId(ToolbarItem item) { return toolbarIdentifier(item); }

TEST(SceneToolbar, IdentifiersRoundTrip) {
  EXPECT_EQ(identifier(ToolbarItem::goBack), "io.tavrine.desk.nstoolbaritem.goBack");
  for (ToolbarItem item : allMacToolbarItems()) EXPECT_EQ(fromToolbarIdentifier(toolbarIdentifier(item)), item);
  EXPECT_EQ(fromToolbarIdentifier("something else"), ToolbarItem::fixedSpace);
  // The strict lookup yields nothing for a name it doesn't know, where fromToolbarIdentifier falls
  // back to the fixed space.
  EXPECT_FALSE(macToolbarItemFromIdentifier("io.tavrine.desk.nstoolbaritem.nothing"));
  ToolbarTestListScreen s;
  EXPECT_EQ(SceneToolbarController::toolbarStateKey(s), "ToolbarTestListScreen-unspecified");
}

TEST(SceneToolbar, PlacesItemsInTheirGroups) {
  FakeToolbarSurface bar;
  SceneToolbarController c(&bar);
  ToolbarTestListScreen s;
  c.insertItem(ToolbarItem::search, std::nullopt, s);
  // The first trailing item brings the flexible space along in front of it, so one insert leaves
  // two entries.
  EXPECT_EQ(bar.ids, (std::vector<std::string>{kFlexibleSpaceIdentifier, toolbarItemId(ToolbarItem::search)}));
  c.insertItem(ToolbarItem::addNew, std::nullopt, s);  // in front of the earlier trailing item
  c.insertItem(ToolbarItem::goBack, std::nullopt, s);
  c.insertItem(ToolbarItem::goBack, std::nullopt, s);  // already there: unchanged
  EXPECT_EQ(bar.ids, (std::vector<std::string>{toolbarItemId(ToolbarItem::goBack), kFlexibleSpaceIdentifier, toolbarItemId(ToolbarItem::addNew), toolbarItemId(ToolbarItem::search)}));
  c.insertItem(ToolbarItem::keyActionsSelector, std::nullopt, s);
  // The centre item stands behind the leading goBack (index 0) and before the flexible space,
  // which moves to index 2.
  EXPECT_EQ(bar.ids[1], toolbarItemId(ToolbarItem::keyActionsSelector));
  EXPECT_EQ(bar.centered, toolbarItemId(ToolbarItem::keyActionsSelector));
  // Swapping an item for another at the same place; a too large index falls back.
  auto at = c.removeItem(ToolbarItem::addNew, s);
  // The row was goBack, keyActionsSelector, flexible space, addNew, search, so addNew leaves index
  // 3 free for its replacement.
  ASSERT_EQ(at, 3);
  c.insertItem(ToolbarItem::inspectorPane, at, s);
  EXPECT_EQ(bar.ids[3], toolbarItemId(ToolbarItem::inspectorPane));
  c.insertItem(ToolbarItem::sort, 99, s);
  // 99 lies beyond the five items, so sort goes to its own group's default place, right behind
  // goBack.
  EXPECT_EQ(bar.ids[1], toolbarItemId(ToolbarItem::sort));
  EXPECT_FALSE(c.removeItem(ToolbarItem::addNew, s));
}

TEST(SceneToolbar, RemembersEnabledFlagsPerKindOfScreen) {
  FakeToolbarSurface bar;
  SceneToolbarController c(&bar);
  // Two screens of one class share the key "ToolbarTestListScreen-unspecified" and with it their
  // stored flags.
  ToolbarTestListScreen list, sameKind;
  ToolbarTestFormScreen form;
  c.insertItem(ToolbarItem::addNew, std::nullopt, list);
  EXPECT_FALSE(bar.isEnabled(ToolbarItem::addNew));  // new items start disabled
  c.setItemEnabled(ToolbarItem::addNew, true, list);
  EXPECT_TRUE(bar.isEnabled(ToolbarItem::addNew));
  // Another screen inserting an item already there keeps what it shows.
  c.insertItem(ToolbarItem::addNew, std::nullopt, form);
  EXPECT_TRUE(bar.isEnabled(ToolbarItem::addNew));
  EXPECT_TRUE(c.removeAllItems());
  // Nothing is left to take away, which the second call reports as false.
  EXPECT_FALSE(c.removeAllItems());
  c.insertItem(ToolbarItem::addNew, std::nullopt, form);
  // The bar was emptied and the form screen has no enabled flag of its own for addNew, so the item
  // list had enabled comes back disabled.
  EXPECT_FALSE(bar.isEnabled(ToolbarItem::addNew));
  c.removeAllItems();
  c.insertItem(ToolbarItem::addNew, std::nullopt, sameKind);  // same class: the stored flag comes back
  EXPECT_TRUE(bar.isEnabled(ToolbarItem::addNew));
  // The flag is given before the item is on the bar; it is recorded under the form's key and
  // applies when the item arrives.
  c.setItemEnabled(ToolbarItem::save, false, form);
  c.insertItem(ToolbarItem::save, std::nullopt, form);
  EXPECT_FALSE(bar.isEnabled(ToolbarItem::save));
}

TEST(SceneToolbar, ResetOnlyWhenAWantedItemIsMissing) {
  FakeToolbarSurface bar;
  SceneToolbarController c(&bar);
  ToolbarTestListScreen s;
  c.insertItem(ToolbarItem::sort, std::nullopt, s);
  c.insertItem(ToolbarItem::filter, std::nullopt, s);
  c.insertItem(ToolbarItem::clone, std::nullopt, s);
  // An item beyond the wanted ones (clone) is no reason to reset.
  EXPECT_FALSE(c.resetIfItemsDiffer({ToolbarItem::sort, ToolbarItem::filter}));
  // Three items and their flexible space.
  EXPECT_EQ(bar.ids.size(), 4u);
  EXPECT_TRUE(c.resetIfItemsDiffer({ToolbarItem::sort, ToolbarItem::addNewKey}));
  EXPECT_TRUE(bar.ids.empty());
  // Without a toolbar nothing is placed but flags are still recorded.
  SceneToolbarController none;
  none.insertItem(ToolbarItem::goBack, std::nullopt, s);
  none.setItemEnabled(ToolbarItem::goBack, true, s);
  // With no surface there is no index to return, so the result is empty.
  EXPECT_FALSE(none.removeItem(ToolbarItem::goBack, s));
  EXPECT_FALSE(none.removeAllItems());
}

// The items' tool tips are the program's texts, not words of the code.
TEST(SceneToolbar, ItemsShowTheirLocalizedToolTips) {
  QToolBar bar;
  QtToolbarSurface surface(&bar, nullptr);
  const struct {
    ToolbarItem item;
    const char* key;
  } rows[] = {{ToolbarItem::syncData, "tooltip_sync_chats"},       {ToolbarItem::goBack, "tooltip_go_back"},
              {ToolbarItem::navigationPane, "tooltip_hide_or_show_navigator"},
              {ToolbarItem::addNewKey, "tooltip_add_new_key"},     {ToolbarItem::sort, "sort_keys"},
              {ToolbarItem::save, "common_save"},                  {ToolbarItem::clone, "tooltip_duplicate_this_key"}};
  for (const auto& row : rows) {
    // Inserting at 0 builds the row back to front, which doesn't matter since items are looked up
    // by identifier.
    surface.insertItem(toolbarIdentifier(row.item), 0);
    QAction* action = surface.item(toolbarIdentifier(row.item));
    ASSERT_TRUE(action) << row.key;
    EXPECT_EQ(action->toolTip().toStdString(), platform::strings::localized(row.key)) << row.key;
    ASSERT_TRUE(bar.widgetForAction(action)) << row.key;
    EXPECT_TRUE(bar.widgetForAction(action)->focusPolicy() & Qt::TabFocus) << row.key << ": Tab reaches it";
  }
  // The loop compares with whatever localized() returns; this pins one text itself.
  EXPECT_EQ(surface.item(toolbarIdentifier(ToolbarItem::syncData))->toolTip(), "Sync chats");
  surface.insertItem(toolbarIdentifier(ToolbarItem::done), 0);
  EXPECT_TRUE(surface.item(toolbarIdentifier(ToolbarItem::done))->text().isEmpty()) << "an item without a tip has none";
}

}  // namespace
}  // namespace tavrine
