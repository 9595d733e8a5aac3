// Icon, create-new, add-another and colour rows, offscreen.

#include <gtest/gtest.h>

#include <algorithm>

#include <QAccessible>
#include <QTemporaryDir>
#include <QTest>

#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "platform/strings/Strings.h"
#include "testsupport/AccessibilityWalk.h"

using namespace tavrine;

namespace {

struct EntityRowRecorder : EntityImageReceivingDelegate,
                           CreateNewEntityDelegate,
                           AddAnotherDelegate,
                           ColorPickerReceiver {
  // One log for all four delegate roles, so a single vector comparison checks what was reported,
  // how often and in which order.
  std::vector<std::string> log;
  void didRequestToBrowseImage() override { log.push_back("browse"); }
  // The width stands in for the whole picture: an unnamed image five pixels wide is logged as
  // "image::5".
  void didReceiveImage(const QImage& image, const std::string& name) override {
    log.push_back("image:" + name + ":" + std::to_string(image.width()));
  }
  void didRequestToCreateNewEntity() override { log.push_back("new"); }
  void didRequestToCreateEphemeralEntity() override { log.push_back("ephemeral"); }
  // A request without a requester ends in ":none", one with a requester in its item number.
  // ":nosource" is added only for a null source widget, so an expected entry without it also
  // proves that the cell passed one.
  void didRequestToAddAnother(EntityType t, const std::optional<platform::ui::IndexPath>& r, QWidget* source) override {
    log.push_back("add:" + std::to_string(int(t)) + (r ? ":" + std::to_string(r->item) : ":none") +
                  (source ? "" : ":nosource"));
  }
  void didPickColor(const QColor& c) override { log.push_back("color:" + c.name().toStdString()); }
};

// The cell is shown as well as sized, because isVisible is false for a child of a hidden window
// whatever the cell has set on it. The caller owns the cell.
template <typename Cell>
std::unique_ptr<Cell> entityRow(int width = 360, int height = 70) {
  std::unique_ptr<Cell> cell(loadCellFromNib<Cell>());
  cell->resize(width, height);
  cell->show();
  return cell;
}

}  // namespace

// Runs the collection row through its three picture cases and its two permission cases, then the
// table row through a drag and a drop.
TEST(EntityRowsTest, IconRowPrefersThePickedImageAndHidesBrowsingWithoutPermission) {
  auto recorder = std::make_shared<EntityRowRecorder>();
  auto cell = entityRow<EntityIconCCell2>();
  QImage picked(5, 5, QImage::Format_RGB32);
  picked.fill(Qt::green);
  // Both a picked image and a path are given, and the picked image must win. Without permission
  // the browse button is hidden, disabled and emptied of its text, so it can be neither clicked
  // nor read out.
  cell->configure({picked, "Platform icon", "Browse", "", std::filesystem::path("/no/such/icon.png"),
                   UserInteractionStatus::insufficientPermissions},
                  recorder);
  EXPECT_EQ(cell->entityIcon->image(), picked);
  EXPECT_FALSE(cell->browseButton->isVisible());
  EXPECT_FALSE(cell->browseButton->isEnabled());
  EXPECT_TRUE(cell->browseButton->text().isEmpty());
  // With neither a picked image nor a path the row falls back to the stock icon.
  cell->configure({std::nullopt, "Platform icon", "Browse", "", std::nullopt, UserInteractionStatus::interactionEnabled},
                  recorder);
  EXPECT_EQ(cell->entityIcon->imageName(), "icon_undefined_icon");
  ASSERT_TRUE(cell->browseButton->isVisible());
  EXPECT_EQ(cell->browseButton->text(), "Browse");
  QTest::mouseClick(cell->browseButton, Qt::LeftButton);
  // A path that leads to no file leaves the picture empty; the stock icon is for a missing path,
  // not for a failed load.
  cell->configure({std::nullopt, "Platform icon", "Browse", "", std::filesystem::path("/no/such/icon.png"),
                   UserInteractionStatus::interactionEnabled},
                  recorder);
  EXPECT_FALSE(cell->entityIcon->hasImage());
  // The two models differ in the drop area's text alone, which must be enough to make them
  // unequal.
  EXPECT_NE((EntityIconViewModel2{std::nullopt, "a", "b", "drop here", std::nullopt, {}}),
            (EntityIconViewModel2{std::nullopt, "a", "b", "", std::nullopt, {}}));

  auto table = entityRow<EntityIconTCell>();
  // The delegate is set directly, so the drop methods are tried without configure.
  table->delegate = recorder;
  table->dropSessionDidEnter();
  EXPECT_EQ(table->entityDropStatus->imageName(), "icon_drag_and_drop_accept");
  table->dropSessionDidExit();
  EXPECT_FALSE(table->entityDropStatus->hasImage());
  // A drop without a suggested name is still shown and reported, with an empty name.
  table->didDropImage(picked, std::nullopt);
  EXPECT_EQ(table->entityIcon->image(), picked);
  // A single "browse" shows that one click was reported once and that configuring the row three
  // times reported nothing.
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"browse", "image::5"}));
}

TEST(EntityRowsTest, CreateNewAndAddAnotherReportTheirKind) {
  auto recorder = std::make_shared<EntityRowRecorder>();
  auto card = entityRow<CreateNewCCell>();
  card->delegate = recorder;
  // "plus" is no asset of the kit, so the card draws a system symbol: it has an image but no image
  // name.
  card->configure(CreateNewViewModel{"New tag", "plus", "Group keys", EntityType::tag, std::nullopt, false});
  EXPECT_EQ(card->createNewTitle->text(), "New tag");
  EXPECT_TRUE(card->createNewImage->hasImage());  // a system symbol
  EXPECT_FALSE(card->createNewImage->imageName());
  QTest::mouseClick(card->createNewButtonContainer, Qt::LeftButton);
  // The last field marks the entity as ephemeral, which sends the same click to the other delegate
  // method.
  card->configure(CreateNewViewModel{"Draft filter", "icon_filter", "", EntityType::filter, std::nullopt, true});
  QTest::mouseClick(card->createNewButtonContainer, Qt::LeftButton);
  card->prepareForReuse();
  EXPECT_TRUE(card->createNewTitle->text().isEmpty());

  auto add = entityRow<MiniAddAnotherCell>(200, 40);
  // The model made for an entity type brings its own title and icon, and no requester, hence the
  // ":none" in the log below.
  const AddAnotherViewModel language = AddAnotherViewModel::forEntity(EntityType::language);
  EXPECT_EQ(language.addNewEntityTitle, platform::strings::localized("common_add_another"));
  EXPECT_EQ(language.addNewEntityIconName, "icon_add_another");
  add->configure(language, recorder);
  QTest::mouseClick(add->buttonContainer, Qt::LeftButton);
  {
    // "Replace" is heard as what it replaces, and the new name is told as it changes.
    test::AccessibleEventLog log;
    add->configure(ReplaceEntityViewModel{"Replace", "plus", "", EntityType::milestone, false,
                                          platform::ui::IndexPath{2, 3}, "Replace the milestone Spring"},
                   recorder);
    EXPECT_EQ(add->addNewLabel->text(), "Replace");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(add->buttonContainer)->text(QAccessible::Name),
              "Replace the milestone Spring");
    // The event must come from the button container, the element a screen reader stands on, not
    // from the label inside it.
    const auto named = log.others(QAccessible::NameChanged);
    EXPECT_TRUE(std::any_of(named.begin(), named.end(), [&](const auto& t) { return t.object == add->buttonContainer; }));
  }
  EXPECT_FALSE(add->addButtonImage->hasImage());  // no symbol fallback here
  QTest::mouseClick(add->buttonContainer, Qt::LeftButton);
  // The language row is logged with its enum number, 87. The replace row's requester is
  // IndexPath{2, 3}, whose item gives the final ":3".
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"new", "ephemeral", "add:87:none",
                                                     "add:" + std::to_string(int(EntityType::milestone)) + ":3"}));
  const CreateNewViewModel a{"t", "i", "d", EntityType::tag, std::nullopt, false};
  CreateNewViewModel b = a;
  // The requester counts in both equality and hash, so two cards alike in every text but asked for
  // by different rows stay distinct.
  b.requester = platform::ui::IndexPath{0, 1};
  EXPECT_NE(a, b);
  EXPECT_NE(std::hash<CreateNewViewModel>()(a), std::hash<CreateNewViewModel>()(b));
}

TEST(EntityRowsTest, SwatchesPickTheirColourOnceAndThePaletteSpreadsThem) {
  auto recorder = std::make_shared<EntityRowRecorder>();
  auto swatch = entityRow<ColorCardCell>(ColorCardCell::cardWidth, ColorCardCell::cardHeight);
  // A swatch without permission shows its colour but ignores the click, so the log stays empty.
  swatch->configure({"ff0000", QColor("#ff0000"), UserInteractionStatus::insufficientPermissions}, recorder);
  QTest::mouseClick(swatch->cardColor, Qt::LeftButton);
  EXPECT_TRUE(recorder->log.empty());
  swatch->prepareForReuse();
  // Reuse takes the old colour off, so that a recycled swatch doesn't flash it.
  EXPECT_EQ(swatch->cardColor->layer().backgroundColor, systemBackgroundColor());
  swatch->configure({"00ff00", QColor("#00ff00"), UserInteractionStatus::interactionEnabled}, recorder);
  QTest::mouseClick(swatch->cardColor, Qt::LeftButton);
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"color:#00ff00"}));
  EXPECT_EQ(swatch->cardColor->accessibleName(), "Color #00ff00") << "a swatch shows no text to name it";

  // Four items of 48 take 192 of the 232, and the 40 left over make five gaps of 8: three between
  // the items and one at each end.
  EXPECT_DOUBLE_EQ(CollectionViewItemSpacerImpl().spacing(48, 232), 8);
  // An item wider than its line gets no spacing rather than a negative one.
  EXPECT_DOUBLE_EQ(CollectionViewItemSpacerImpl().spacing(48, 40), 0);
  auto palette = entityRow<ColorPickerCell>(300, 120);
  // A palette without a model counts zero items.
  EXPECT_EQ(palette->numberOfItems(), 0);
  palette->delegate = recorder;
  palette->setViewModel({"Pick one", {"111111", "222222"}, {QColor("#111111"), QColor("#222222")}});
  ASSERT_EQ(palette->swatches.size(), 2u);
  QTest::mouseClick(palette->swatches[1], Qt::LeftButton);
  QTest::mouseClick(palette->swatches[1], Qt::LeftButton);  // stays selected, reported again
  EXPECT_TRUE(palette->swatches[1]->isSelected());
  EXPECT_EQ(recorder->log.back(), "color:#222222");
  // One report came from the single swatch and two from the clicks on the palette, so selecting a
  // swatch again is told again.
  EXPECT_EQ(recorder->log.size(), 3u);
}
