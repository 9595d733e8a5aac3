/*
 * Runs a SceneToolbarController against an in-memory toolbar and reads the result back from it:
 * which identifiers stand where and which are enabled. The controller works on the fake through a
 * plain pointer, so each test that has a toolbar declares it first and it is destroyed last.
 * Screens are passed with the calls because enabled flags are stored under a key made from the
 * screen's class, apart from what the bar shows at the moment.
 */
#include <gtest/gtest.h>

#include "Tavrine/app/SceneToolbarController.h"
#include "platform/ui/ViewController.h"

namespace tavrine {
namespace {

using I = MacToolbarItem;

// ids and enabled run in parallel: index i describes the same item in both, so insertion and
// removal must change the two together. A new entry starts as false.
struct FakeToolbar : ToolbarSurface {
  std::vector<std::string> ids;
  std::vector<bool> enabled;
  std::string centered;
  std::vector<std::string> itemIdentifiers() const override { return ids; }
  void insertItem(const std::string& id, int index) override {
    ids.insert(ids.begin() + index, id);
    enabled.insert(enabled.begin() + index, false);
  }
  void removeItemAt(int index) override {
    ids.erase(ids.begin() + index);
    enabled.erase(enabled.begin() + index);
  }
  void setItemEnabled(int index, bool on) override { enabled[size_t(index)] = on; }
  void setCenteredItem(const std::string& id) override { centered = id; }
  // An item missing from the bar reads as disabled, so a false result alone does not prove that it
  // is there.
  bool isEnabled(I item) const {
    for (size_t i = 0; i < ids.size(); ++i)
      if (ids[i] == toolbarIdentifier(item)) return enabled[i];
    return false;
  }
};

class ListScreen : public platform::ui::ViewController {};
class FormScreen : public platform::ui::ViewController {};

std::string id(I item) { return toolbarIdentifier(item); }

TEST(SceneToolbar, IdentifiersRoundTrip) {
  EXPECT_EQ(identifier(I::goBack), "io.tavrine.desk.nstoolbaritem.goBack");
  EXPECT_EQ(allMacToolbarItems().size(), 27u);
  for (I item : allMacToolbarItems()) EXPECT_EQ(fromToolbarIdentifier(toolbarIdentifier(item)), item);
  EXPECT_EQ(fromToolbarIdentifier("something else"), I::fixedSpace);
  EXPECT_FALSE(macToolbarItemFromIdentifier("io.tavrine.desk.nstoolbaritem.nothing"));
  ListScreen s;
  EXPECT_EQ(SceneToolbarController::toolbarStateKey(s), "ListScreen-unspecified");
}

TEST(SceneToolbar, PlacesItemsInTheirGroups) {
  FakeToolbar bar;
  SceneToolbarController c(&bar);
  ListScreen s;
  c.insertItem(I::search, std::nullopt, s);
  EXPECT_EQ(bar.ids, (std::vector<std::string>{kFlexibleSpaceIdentifier, id(I::search)}));
  c.insertItem(I::addNew, std::nullopt, s);  // in front of the earlier trailing item
  c.insertItem(I::goBack, std::nullopt, s);
  c.insertItem(I::goBack, std::nullopt, s);  // already there: unchanged
  EXPECT_EQ(bar.ids, (std::vector<std::string>{id(I::goBack), kFlexibleSpaceIdentifier, id(I::addNew), id(I::search)}));
  c.insertItem(I::keyActionsSelector, std::nullopt, s);
  EXPECT_EQ(bar.ids[1], id(I::keyActionsSelector));
  EXPECT_EQ(bar.centered, id(I::keyActionsSelector));
  // Swapping an item for another at the same place; a too large index falls back.
  auto at = c.removeItem(I::addNew, s);
  // The bar holds goBack, keyActionsSelector, the flexible space, addNew and search, which puts
  // addNew at index 3.
  ASSERT_EQ(at, 3);
  c.insertItem(I::inspectorPane, at, s);
  EXPECT_EQ(bar.ids[3], id(I::inspectorPane));
  c.insertItem(I::sort, 99, s);
  // 99 lies past the end, so sort goes to its own group instead, at index 1.
  EXPECT_EQ(bar.ids[1], id(I::sort));
  EXPECT_FALSE(c.removeItem(I::addNew, s));
}

TEST(SceneToolbar, RemembersEnabledFlagsPerKindOfScreen) {
  FakeToolbar bar;
  SceneToolbarController c(&bar);
  ListScreen list, sameKind;
  FormScreen form;
  c.insertItem(I::addNew, std::nullopt, list);
  EXPECT_FALSE(bar.isEnabled(I::addNew));  // new items start disabled
  c.setItemEnabled(I::addNew, true, list);
  EXPECT_TRUE(bar.isEnabled(I::addNew));
  // Another screen inserting an item already there keeps what it shows.
  c.insertItem(I::addNew, std::nullopt, form);
  EXPECT_TRUE(bar.isEnabled(I::addNew));
  EXPECT_TRUE(c.removeAllItems());
  EXPECT_FALSE(c.removeAllItems());
  c.insertItem(I::addNew, std::nullopt, form);
  // form has no stored flag for addNew: the flag was set through list, and the earlier insertion
  // for form stored none.
  EXPECT_FALSE(bar.isEnabled(I::addNew));
  c.removeAllItems();
  c.insertItem(I::addNew, std::nullopt, sameKind);  // same class: the stored flag comes back
  EXPECT_TRUE(bar.isEnabled(I::addNew));
  // save is not in the bar yet, and the fake indexes without a check, so the controller must not
  // forward an index for it.
  c.setItemEnabled(I::save, false, form);
  c.insertItem(I::save, std::nullopt, form);
  EXPECT_FALSE(bar.isEnabled(I::save));
}

TEST(SceneToolbar, ResetOnlyWhenAWantedItemIsMissing) {
  FakeToolbar bar;
  SceneToolbarController c(&bar);
  ListScreen s;
  c.insertItem(I::sort, std::nullopt, s);
  c.insertItem(I::filter, std::nullopt, s);
  c.insertItem(I::clone, std::nullopt, s);
  // The extra clone does not count as a difference; the four identifiers are three items and the
  // flexible space.
  EXPECT_FALSE(c.resetIfItemsDiffer({I::sort, I::filter}));
  EXPECT_EQ(bar.ids.size(), 4u);
  EXPECT_TRUE(c.resetIfItemsDiffer({I::sort, I::addNewKey}));
  EXPECT_TRUE(bar.ids.empty());
  // Without a toolbar nothing is placed but flags are still recorded.
  SceneToolbarController none;
  none.insertItem(I::goBack, std::nullopt, s);
  none.setItemEnabled(I::goBack, true, s);
  EXPECT_FALSE(none.removeItem(I::goBack, s));
  EXPECT_FALSE(none.removeAllItems());
}

}  // namespace
}  // namespace tavrine
