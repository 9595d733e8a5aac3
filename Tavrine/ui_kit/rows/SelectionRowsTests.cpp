// Check box and radio option rows, offscreen: what they show and report.

#include <gtest/gtest.h>

#include <QAccessible>
#include <algorithm>
#include <functional>
#include <QTest>
#include <QVBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/shared/coded/CapitalizationOptionNames.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "platform/strings/Strings.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"

using namespace tavrine;

namespace {

// Writes what both delegates are told into one list of strings, so a single comparison checks the
// kind of report, the id, the count and the order. An entity report also carries its type as a
// number, as in "entity:admin:25", and ends in ":nocell" when the cell pointer is null. An exact
// match without that ending therefore proves that the row passed a cell along.
struct OptionRecorder : IdentifiableOptionWithNameDelegate, EntitySelectionDelegate {
  std::vector<std::string> log;
  void didSelectOption(const IdentifiableOptionWithName& o) override { log.push_back("select:" + o.id); }
  void didDeselectOption(const IdentifiableOptionWithName& o) override { log.push_back("deselect:" + o.id); }
  void didRequestInfo(const IdentifiableOptionWithName& o) override { log.push_back("info:" + o.id); }
  void didSelectEntity(const SelectableEntityViewModel& e, EntityType t, BaseCollectionViewCell* cell) override {
    log.push_back("entity:" + e.id + ":" + std::to_string(int(t)) + (cell ? "" : ":nocell"));
  }
};

// The row has no parent, so the returned pointer is its owner. It has to be shown here because
// Qt's isVisible() is false for a child of a hidden window, and the tests' visibility checks on
// child parts would then fail.
template <typename Cell>
std::unique_ptr<Cell> shownRow() {
  std::unique_ptr<Cell> cell(loadCellFromNib<Cell>());
  cell->resize(360, 44);
  cell->show();
  return cell;
}

// A view without an image name gives "none", so a failed comparison prints a readable word.
std::string imageOf(const ImageView* v) { return v->imageName().value_or("none"); }

}  // namespace

// The same row is filled first as not selectable and then as selectable. The empty log after the
// first click shows that the refusal comes from the model and not from a missing delegate, as both
// fills pass the same recorder.
TEST(SelectionRowsTest, CheckmarkCardTogglesAndReportsOnlyWhenSelectable) {
  auto recorder = std::make_shared<OptionRecorder>();
  auto cell = shownRow<OptionWCheckmarkCell>();
  SelectableOptionViewModel zip{{"zip", "Zip archive", ""}, false, false, false};
  cell->configure(zip, recorder);
  EXPECT_EQ(cell->optionLabel->text(), "Zip archive");
  EXPECT_FALSE(cell->infoButton->isVisible());
  QTest::mouseClick(cell->cardBackground, Qt::LeftButton);
  EXPECT_TRUE(recorder->log.empty());
  zip.allowsSelection = true;
  zip.option.description = "Why";
  cell->configure(zip, recorder);
  cell->configure(zip, recorder);  // filled twice: still one report a click
  EXPECT_TRUE(cell->infoButton->isVisible());
  QTest::mouseClick(cell->cardBackground, Qt::LeftButton);
  // The card changes its own image on the click, with no new configure() between the click and
  // this check.
  EXPECT_EQ(imageOf(cell->checkmark), "icon_selected_square");
  QTest::mouseClick(cell->cardBackground, Qt::LeftButton);
  QTest::mouseClick(cell->infoButton, Qt::LeftButton);
  // One list covers the three clicks. The info click adds only its own entry, so it does not
  // toggle the card as well, and a handler connected twice would show up as extra entries.
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"select:zip", "deselect:zip", "info:zip"}));
  cell->prepareForReuse();
  EXPECT_FALSE(cell->checkmark->hasImage());
  // The flag adds 43 to the preferred width: 246 + 43 = 289.
  EXPECT_EQ(OptionWCheckmarkCell::preferredWidth(false), 246);
  EXPECT_EQ(OptionWCheckmarkCell::preferredWidth(true), 289);

  // The view is also driven without a cell around it, by calling its click handler directly.
  OptionWCheckmarkView view;
  view.delegate = recorder;
  view.didClickOnOption();  // no model: nothing
  // The view starts out selected, so its first click has to report a deselection and swap the
  // image to the unselected one.
  view.setViewModel({{"pdf", "PDF", ""}, true, false, true});
  view.didClickOnOption();
  EXPECT_EQ(recorder->log.back(), "deselect:pdf");
  EXPECT_EQ(imageOf(view.checkmark), "icon_not_selected_square");
}

TEST(SelectionRowsTest, InfoButtonsOfACardColumnAreNamedAfterTheirOptions) {
  // Three cards in a column each with an info button: a screen reader tells them apart.
  auto recorder = std::make_shared<OptionRecorder>();
  // Lives on the stack and owns the cards, which become its children below. They are deleted with
  // it, so they must not be held by a unique_ptr as the rows from shownRow() are.
  QWidget column;
  auto* layout = new QVBoxLayout(&column);
  // Borrowed pointers, valid as long as the column is.
  std::vector<OptionWCheckmarkCell*> cells;
  // A required card's " *" is seen, not said.
  for (const char* name : {"Keys", "Translations *", "Comments"}) {
    auto* cell = loadCellFromNib<OptionWCheckmarkCell>();
    cell->setParent(&column);
    // The name serves as id and as text, so the info click further down is logged as
    // "info:Comments".
    cell->configure({{name, name, "Why"}, false, true, false}, recorder);
    layout->addWidget(cell);
    cells.push_back(cell);
  }
  column.resize(360, 160);
  column.show();
  const char* subjects[] = {"Keys", "Translations", "Comments"};
  for (std::size_t i = 0; i < cells.size(); ++i) {
    QAccessibleInterface* info = QAccessible::queryAccessibleInterface(cells[i]->infoButton);
    // An assertion rather than an expectation, because the next statement dereferences the
    // pointer.
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->text(QAccessible::Name).toStdString(),
              platform::strings::localizedFormat("more_info_about", {subjects[i]}));
  }
  // The loop builds its expected text from a string key, so it would not notice a change of
  // wording. This literal pins the sentence itself and shows that " *" is left out of it.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(cells[1]->infoButton)->text(QAccessible::Name),
            "More information about Translations");
  QTest::mouseClick(cells[2]->infoButton, Qt::LeftButton, {}, cells[2]->infoButton->rect().center());
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"info:Comments"}));
  test::saveScreenshot(column, "selection-rows-info-buttons.png");
  // A card without a name keeps the plain name.
  cells[0]->configure({{"x", "", "Why"}, false, true, false}, recorder);
  // The first card was called "Keys" before this second fill, so the check also shows that the
  // earlier spoken name does not linger.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(cells[0]->infoButton)->text(QAccessible::Name).toStdString(),
            platform::strings::localized("more_info"));
}

// The keyboard stands on a row's clickable part, not on the row: that part is heard ticked
// or chosen, as the row is, and each change of it is told there.
TEST(SelectionRowsTest, TheClickablePartOfATickedOrChosenRowIsHeardCheckedAndItsChangesTold) {
  // Held by shared_ptr and captured by the lambdas below, which pass it on to configure().
  auto recorder = std::make_shared<OptionRecorder>();
  // Each case builds its row only when the loop calls make, so a failure while building is already
  // reported under that case's name.
  struct Case {
    const char* what;
    std::function<QWidget*(OptionRecorder&)> make;  // configured, not chosen; returns its clickable part
    QAccessible::Role role;
  };
  // Keeps each row alive after its lambda returns. The clickable part handed back belongs to the
  // row and would dangle if the row were destroyed there.
  std::vector<std::unique_ptr<QWidget>> rows;
  const std::vector<Case> cases = {
      {"check box card",
       [&](OptionRecorder&) {
         auto cell = shownRow<OptionWCheckmarkCell>();
         cell->configure(SelectableOptionViewModel{{"de", "German (de)", ""}, false, false, true}, recorder);
         // Read before the move: afterwards cell is null and could not be dereferenced. The two
         // cases below keep the same order.
         QWidget* part = cell->cardBackground;
         rows.push_back(std::move(cell));
         return part;
       },
       QAccessible::CheckBox},
      {"role row",
       [&](OptionRecorder&) {
         auto cell = shownRow<RadioButtonTCell>();
         cell->configure({"viewer", "Viewer", false, EntityType::role, false, true}, recorder);
         QWidget* part = cell->contentView;
         rows.push_back(std::move(cell));
         return part;
       },
       QAccessible::RadioButton},
      {"radio option",
       [&](OptionRecorder&) {
         auto cell = shownRow<RadioButtonCCell>();
         cell->configure(SelectableEntityViewModel{"fr", "French", false, EntityType::language, false, true}, recorder);
         QWidget* part = cell->clickableArea;
         rows.push_back(std::move(cell));
         return part;
       },
       QAccessible::RadioButton},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget* part = c.make(*recorder);
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(part);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->role(), c.role);
    EXPECT_TRUE(heard->state().checkable);
    // The same interface is asked again after the key press, so the state it gives must follow the
    // row and not be a copy from the time of the query.
    EXPECT_FALSE(heard->state().checked);
    test::AccessibleEventLog log;
    part->setFocus();
    QTest::keyClick(part, Qt::Key_Space);
    EXPECT_TRUE(heard->state().checked) << "chosen by Space, heard checked where the keyboard is";
    // The three conditions belong together. A change told on the row instead of the part, or one
    // that reports the part as unchecked, does not count.
    const auto told = std::find_if(log.all().begin(), log.all().end(), [&](const auto& t) {
      return t.type == QAccessible::StateChanged && t.object == part && t.state.checked;
    });
    EXPECT_NE(told, log.all().end()) << "the change is told on the focused part";
  }
}

// The same click has three outcomes, depending on the row and its model. An option row keeps its
// image, a role row toggles, and a record in the collection row stays selected however often it is
// clicked.
TEST(SelectionRowsTest, RadioRowsReportOptionsAndRecords) {
  auto recorder = std::make_shared<OptionRecorder>();
  auto cell = shownRow<RadioButtonCCell>();
  cell->configure(SelectableOptionViewModel{{"upper", "Upper case", ""}, false, true, true}, recorder);
  EXPECT_FALSE(cell->cellSeperator->isVisible());  // option rows never show it
  QTest::mouseClick(cell->clickableArea, Qt::LeftButton);
  EXPECT_EQ(imageOf(cell->radioButton), "icon_radio_button_not_selected");  // the list reloads the row
  // Reusing the row and filling it with a model that refuses selection must drop the earlier tap.
  // Otherwise the next click would add a second entry to the log.
  cell->prepareForReuse();
  cell->configure(SelectableOptionViewModel{{"lower", "Lower case", ""}, true, false, false}, recorder);
  QTest::mouseClick(cell->clickableArea, Qt::LeftButton);  // not selectable; the old tap is gone
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"select:upper"}));
  // The call goes through the SelectableCell interface. The row was last filled as selected, so
  // there is a state to clear.
  SelectableCell& selectable = *cell;
  selectable.deselectCell();
  EXPECT_FALSE(cell->isRadioButtonSelected);

  auto role = shownRow<RadioButtonTCell>();
  role->configure({"admin", "Administrator", true, EntityType::role, true, true}, recorder);
  EXPECT_TRUE(role->cellSeperator->isVisible());
  QTest::mouseClick(role->contentView, Qt::LeftButton);  // a selected role toggles off, still reported
  EXPECT_FALSE(role->isRadioButtonSelected);
  // 25 is the number of EntityType::role. The missing ":nocell" shows that the row passed a cell.
  EXPECT_EQ(recorder->log.back(), "entity:admin:25");

  auto entity = shownRow<RadioButtonCCell>();
  entity->configure(SelectableEntityViewModel{"de", "German", false, EntityType::language, false, true}, recorder);
  QTest::mouseClick(entity->clickableArea, Qt::LeftButton);
  QTest::mouseClick(entity->clickableArea, Qt::LeftButton);  // the collection row always marks selected
  EXPECT_TRUE(entity->isRadioButtonSelected);
  EXPECT_EQ(recorder->log.back(), "entity:de:" + std::to_string(int(EntityType::language)));

  // The records differ only in whether they are selected, so that state takes part in equality.
  EXPECT_NE((SelectableEntityViewModel{"a", "A", false}), (SelectableEntityViewModel{"a", "A", true}));
  // Only the last flag differs here, so unequal hashes show that it is mixed into the hash.
  EXPECT_NE(std::hash<SelectableEntityViewModel>()({"a", "A", true, EntityType::role, false, true}),
            std::hash<SelectableEntityViewModel>()({"a", "A", true, EntityType::role, false, false}));
  EXPECT_EQ(IncludedOptionViewModel{"Proofreading"}, IncludedOptionViewModel{"Proofreading"});
}

TEST(SelectionRowsTest, AddonCardTogglesTheAddonAndAsksForItsInfo) {
  auto recorder = std::make_shared<OptionRecorder>();
  auto cell = shownRow<OptionWCheckmarkCell>();
  // The id "pro" given here does not turn up in the reports below: they carry 37 as the option's
  // id.
  StatefulOrderAddon pro{"pro", OrderAddon::proQuality, {}};
  // Starting selected makes the first click a deselection, which is why "deselect" leads the
  // expected log.
  pro.state.selected = true;
  cell->configure(pro, recorder);
  cell->configure(pro, recorder);  // a second fill adds no second tap
  EXPECT_EQ(cell->optionLabel->text().toStdString(), platform::strings::localized("order_addon_pro_level"));
  EXPECT_EQ(imageOf(cell->checkmark), "icon_selected_square");
  QTest::mouseClick(cell->cardBackground, Qt::LeftButton);
  QTest::mouseClick(cell->cardBackground, Qt::LeftButton);
  // Calls the handler directly, so the check does not depend on the info button being visible.
  cell->didClickOnLearnMore();
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"deselect:37", "select:37", "info:37"}));
  EXPECT_EQ(orderAddonOption(OrderAddon::proQuality).description,
            platform::strings::localized("order_addon_pro_level_description"));
}

TEST(SelectionRowsTest, CapitalisationRowShowsItsTitleAndPicksItselfWhileInteractionIsAllowed) {
  auto recorder = std::make_shared<OptionRecorder>();
  auto cell = shownRow<RadioButtonCCell>();
  StatefulCapitalizationOption upper{"row", CapitalizationOption::upperCase, {}};
  // The status alone blocks the tap. The second half of the test changes nothing else in the
  // model, so the different outcome comes from this field.
  upper.state.userInteractionStatus = UserInteractionStatus::insufficientPermissions;
  cell->configure(upper, recorder);
  EXPECT_EQ(cell->optionLabel->text().toStdString(), name(CapitalizationOption::upperCase));
  EXPECT_EQ(imageOf(cell->radioButton), "icon_radio_button_not_selected");
  QTest::mouseClick(cell->clickableArea, Qt::LeftButton);  // not allowed: no tap
  EXPECT_TRUE(recorder->log.empty());

  upper.state.userInteractionStatus = UserInteractionStatus::interactionEnabled;
  cell->configure(upper, recorder);
  cell->configure(upper, recorder);  // a second fill adds no second tap
  QTest::mouseClick(cell->clickableArea, Qt::LeftButton);
  // Filled with this model the row marks itself on the tap, unlike the plain option row, whose
  // image waits for a reload.
  EXPECT_TRUE(cell->isRadioButtonSelected);
  EXPECT_EQ(imageOf(cell->radioButton), "icon_radio_button_selected");
  // The reported id is that of the capitalization option, not the "row" id of the record that
  // holds it.
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"select:" + std::string(optionId(CapitalizationOption::upperCase))}));
}

TEST(SelectionRowsTest, PlaceholderRecordIsEmptyByIdAndCannotBeDeleted) {
  DummyViewModel empty = DummyViewModel::makeEmpty();
  EXPECT_TRUE(empty.isEmpty());
  // An empty record still gets a creation date other than the clock's epoch, so a date cannot be
  // taken as a sign that a record is filled.
  EXPECT_NE(empty.creationDate, std::chrono::system_clock::time_point{});
  DummyViewModel placeholder = empty;
  // The id is the only field changed, and it alone turns the record from empty to not empty.
  placeholder.id = "version";
  EXPECT_FALSE(placeholder.isEmpty());
  const DummyDbModel record = placeholder.toDbModel();
  EXPECT_EQ(record.id, "version");
  // The expected date goes through Timestamp as well, so precision lost in that conversion affects
  // both sides alike.
  EXPECT_EQ(record.creationDate.toTimePoint(), platform::docdb::Timestamp::fromTimePoint(empty.creationDate).toTimePoint());
  // FAIL() records the failure and returns without reaching the handler. An exception of a type
  // other than logic_error passes the handler and is reported by the test framework.
  try {
    (void)placeholder.markedDeleted("u1");
    FAIL();
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "DummyViewModel cannot be deleted");
  }
}
