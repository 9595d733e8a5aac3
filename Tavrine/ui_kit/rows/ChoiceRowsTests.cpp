// The choice rows and controls, offscreen: what each shows and what it reports.

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/rows/ChoiceRows.h"
#include "Tavrine/ui_kit/rows/RowParts.h"
#include "platform/strings/Strings.h"

using namespace tavrine;
using platform::ui::AnyHashable;

namespace {

// Implements four delegate interfaces at once, so reports from different controls land in one log
// in the order they came. Tests compare the whole log where order or silence matters, and last()
// where only the newest report does. The controls keep their delegate as a weak_ptr, so each test
// has to hold the shared_ptr for as long as it expects reports.
struct ChoiceRecorder : MultiChoiceDelegate, FilteringMethodDelegate, AllOrNoneActionDelegate, ButtonGroupDelegate {
  std::vector<std::string> log;
  // Tries the held types one after another, since as() yields a null pointer for a type that is
  // not held. A string "desc" comes back as it is, EmptyViewModel{"choice-1"} becomes
  // "empty:choice-1", and a type not listed here becomes "?".
  static std::string id(const AnyHashable& h) {
    if (auto* s = h.as<std::string>()) return *s;
    if (auto* e = h.as<EmptyViewModel>()) return "empty:" + e->id;
    if (auto* m = h.as<FilteringMethod>()) return "method" + std::to_string(int(*m));
    if (auto* c = h.as<SegmentedControlConfig>()) return "config:" + c->title();
    if (auto* i = h.as<int>()) return "int" + std::to_string(*i);
    return "?";
  }
  void didSelectChoice(int i, const AnyHashable& h) override { log.push_back(std::to_string(i) + ":" + id(h)); }
  void didTapOnInfo(int i, const AnyHashable& h) override { log.push_back("info" + std::to_string(i) + ":" + id(h)); }
  // Logs the enumerator's integer, so expected strings depend on the order of FilteringMethod:
  // "method29" below is doesNotHave, and an enumerator inserted before it would change that text.
  void didSelectFilteringMethod(FilteringMethod m) override { log.push_back("method" + std::to_string(int(m))); }
  void didClearFilteringMethod() override { log.push_back("clear"); }
  void didSelectAllOrNoneAction(AllOrNoneAction a) override { log.push_back("allOrNone" + std::to_string(int(a))); }
  void didSelectSegment(int i, const SegmentedControlConfig& c) override {
    log.push_back("segment" + std::to_string(i) + ":" + c.title());
  }
  void didTapOnInfoDescription(const std::string& text) override { log.push_back("description:" + text); }
  // The empty check matters because back() on an empty vector is undefined; with no report yet, a
  // comparison simply sees "".
  std::string last() const { return log.empty() ? "" : log.back(); }
};

// Takes ownership of a freshly loaded cell, sizes it and shows it. Without show() the isVisible()
// checks would be false for every child, because Qt counts a child as visible only when its
// ancestors are shown.
template <typename Cell>
std::unique_ptr<Cell> shown(int width = 420, int height = 80) {
  std::unique_ptr<Cell> cell(loadCellFromNib<Cell>());
  cell->resize(width, height);
  cell->show();
  return cell;
}

// Tells a radio's state by the name of its image; an image view without a name reads as "none".
std::string radio(const ImageView* v) { return v->imageName().value_or("none"); }

// Clicks the segment's own button as a user would, so the tests cover the path from the mouse to
// the delegate and not just the handler.
void clickSegment(SegmentedControl* control, int index) {
  QTest::mouseClick(control->segmentButton(index), Qt::LeftButton);
}

}  // namespace

TEST(ChoiceRowsTest, RadioCellShowsTheModelAndReportsTapsWithTheirIdentifiers) {
  auto recorder = std::make_shared<ChoiceRecorder>();
  auto cell = shown<TwoChoiceRadioButtonCell>();
  EXPECT_EQ(cell->reminderLeadingSpace(), 15);
  // Two cases in one model: missing identifiers are filled in as EmptyViewModel "choice-0" and
  // "choice-1", and the selected index 2 matches neither option, so the cell ends up at -1 with
  // both radios off. The final false removes the reminder and its leading space.
  TwoChoiceViewModel model("", "Equals", "Differs", std::nullopt, std::nullopt, 2, false);
  EXPECT_EQ(model.choice0Identifier, AnyHashable(EmptyViewModel{"choice-0"}));
  // The selected index takes part in equality: these two models differ only in 2 against 1.
  EXPECT_NE(model, TwoChoiceViewModel("", "Equals", "Differs", std::nullopt, std::nullopt, 1, false));
  cell->configure(model, recorder);
  EXPECT_EQ(cell->selectedIndex, -1);
  EXPECT_EQ(radio(cell->option0RadioButton), "icon_radio_button_not_selected");
  EXPECT_EQ(radio(cell->option1RadioButton), "icon_radio_button_not_selected");
  EXPECT_EQ(cell->reminderLeadingSpace(), 0);
  EXPECT_FALSE(cell->multiSelectionReminder->isVisible());
  QTest::mouseClick(cell->option1, Qt::LeftButton);
  QTest::mouseClick(cell->option1, Qt::LeftButton);  // the selected option again reports again
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"1:empty:choice-1", "1:empty:choice-1"}));
  EXPECT_EQ(radio(cell->option1RadioButton), "icon_radio_button_selected");

  // Identifiers that are methods: selectChoice picks by method, reporting nothing.
  cell->configure(TwoChoiceViewModel("", "Has", "Has not", AnyHashable(FilteringMethod::doesHave),
                                     AnyHashable(FilteringMethod::doesNotHave), 0, true),
                  recorder);
  EXPECT_EQ(cell->reminderLeadingSpace(), 15);
  cell->selectChoice(FilteringMethod::doesNotHave);
  EXPECT_EQ(cell->selectedIndex, 1);
  // The identifiers are methods here, but contains is neither of them, so the earlier selection is
  // dropped instead of kept.
  cell->selectChoice(FilteringMethod::contains);
  EXPECT_EQ(cell->selectedIndex, -1);
  cell->configure(model, recorder);
  cell->selectFirstChoice();
  cell->selectChoice(FilteringMethod::contains);  // not methods: nothing changes
  EXPECT_EQ(cell->selectedIndex, 0);
  // Still the two entries from the mouse clicks: configure, selectChoice and selectFirstChoice
  // have added nothing.
  EXPECT_EQ(recorder->log.size(), 2u);
}

TEST(ChoiceRowsTest, HeaderRadioReportsMethodsAndClearsEvenWhenNothingIsSelected) {
  auto recorder = std::make_shared<ChoiceRecorder>();
  TwoChoiceRadioButton control;
  control.resize(420, 80);
  control.show();
  EXPECT_EQ(control.selectedIndex, -1);
  EXPECT_EQ(control.clearButton->text().toStdString(), platform::strings::localized("common_clear"));
  control.delegate = recorder;
  control.didClearSelections();
  control.setFilteringMethods(FilteringMethod::doesHave, "has", FilteringMethod::doesNotHave, "has not");
  EXPECT_EQ(control.option2Label->text(), "has not");
  QTest::mouseClick(control.option2, Qt::LeftButton);
  EXPECT_EQ(radio(control.option2RadioButton), "icon_radio_button_selected");
  control.showFilteringMethod(FilteringMethod::doesHave);
  EXPECT_EQ(control.selectedIndex, 0);
  // A method that neither option stands for clears the selection, so the control goes from 0 to
  // -1.
  control.showFilteringMethod(FilteringMethod::on);
  EXPECT_EQ(control.selectedIndex, -1);
  // The clear was reported although nothing was selected, and the click gave the method. Neither
  // showFilteringMethod call left an entry.
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"clear", "method29"}));

  TwoChoiceRadioButton2 plain;
  plain.delegate = recorder;
  plain.didSelectOption1();  // no view model: nothing
  plain.setViewModel(TwoChoiceViewModel("", "A", "B", std::string("a"), std::string("b"), 0));
  QTest::mouseClick(plain.option2, Qt::LeftButton);
  EXPECT_EQ(recorder->last(), "1:b");
  // Two entries came from the header control above and one from this click, which shows that the
  // tap without a model and setViewModel itself stayed silent.
  EXPECT_EQ(recorder->log.size(), 3u);
}

TEST(ChoiceRowsTest, SegmentedRowsFollowTheirModelsAndReportThePickedSegment) {
  auto recorder = std::make_shared<ChoiceRecorder>();
  auto cell = shown<SegmentedControlCCell>(500, 90);
  // A title of blanks alone hides the title container, and the index -1 falls back to segment 0.
  // The click then goes to segment 1, so that it is a real change.
  cell->configure(TwoChoiceViewModel("   ", "Ascending", "Descending", std::string("asc"), std::string("desc"), -1,
                                     false, UserInteractionStatus::notAllowed),
                  ViewAlignment(ViewAlignment::leading), recorder);
  EXPECT_FALSE(cell->segmentedControlContainer->isVisible());
  EXPECT_EQ(cell->segmentedControl->selectedSegmentIndex(), 0);
  EXPECT_TRUE(cell->segmentedControl->isEnabled());  // the two-option row ignores the status
  clickSegment(cell->segmentedControl, 1);
  EXPECT_EQ(recorder->last(), "1:desc");

  auto group = shown<SegmentedControlCCell>(500, 90);
  SegmentedChoiceViewModel segments;
  segments.title = "";
  // The middle segment has no title on purpose; it must show the localized "not_available" text.
  segments.buttonGroup = {{0, std::string("Day"), {}, {}, {}}, {1, {}, {}, {}, {}}, {2, std::string("Year"), {}, {}, {}}};
  segments.selectedChoiceIndex = 2;
  segments.userInteractionStatus = UserInteractionStatus::interactionEnabled;
  group->horizontallyRegular = true;
  group->configure(segments, ViewAlignment(), recorder);
  EXPECT_TRUE(group->segmentedControlContainer->isVisible());  // an empty title is still a title
  EXPECT_EQ(group->segmentedControl->titleForSegment(1).toStdString(), platform::strings::localized("not_available"));
  // The width is scaled per segment and then multiplied by the number of segments: three times 120
  // points in a regular window, three times 90 otherwise.
  EXPECT_EQ(group->segmentedControlMinWidth(), 3 * scaledPoints(120));
  group->horizontallyRegular = false;
  // horizontallyRegular is a plain field, so setting it recalculates nothing; updateMinimumWidth
  // has to follow.
  group->updateMinimumWidth();
  EXPECT_EQ(group->segmentedControlMinWidth(), 3 * scaledPoints(90));
  clickSegment(group->segmentedControl, 0);
  EXPECT_EQ(recorder->last(), "0:config:Day");
  group->didTapOnInfoButton();
  // The index is the segment picked by the click, 0, while the identifier is the int 2, equal to
  // the selectedChoiceIndex the model was configured with.
  EXPECT_EQ(recorder->last(), "info0:int2");
  segments.userInteractionStatus = UserInteractionStatus::displayOnlyMode;
  // A missing title hides the container, unlike the empty string checked above.
  segments.title.reset();
  group->configure(segments, ViewAlignment(), recorder);
  EXPECT_FALSE(group->segmentedControl->isEnabled());
  EXPECT_FALSE(group->segmentedControlContainer->isVisible());

  auto footed = shown<SegmentedControlCCell2>(500, 110);
  // Interaction is switched back on because the same model object is reused, and a disabled
  // control would swallow the click.
  segments.userInteractionStatus = UserInteractionStatus::interactionEnabled;
  segments.infoButtonDescription = "About periods";
  segments.buttonGroup[0].footerDescription = "Resets daily";
  footed->configure(segments, recorder);
  clickSegment(footed->segmentedControl, 0);
  // This cell reports through ButtonGroupDelegate and hands over the segment's config, hence
  // "segment0:Day" and not "0:config:Day". Its info button sends the description text instead of
  // an index.
  EXPECT_EQ(recorder->last(), "segment0:Day");
  EXPECT_EQ(footed->footerLabel->text(), "Resets daily");
  footed->didTapOnInfoButton();
  EXPECT_EQ(recorder->last(), "description:About periods");

  auto table = shown<SegmentedControlTCell>();
  EXPECT_EQ(SegmentedControlTCell::rowHeight(), scaledPoints(45));
  // Unlike the two-option collection cell above, the table cell obeys notAllowed and disables its
  // segments.
  table->configure(TwoChoiceViewModel("", "A to Z", "Z to A", std::string("az"), std::string("za"), 1, false,
                                      UserInteractionStatus::notAllowed),
                   recorder);
  EXPECT_FALSE(table->segmentedControl->isEnabled());
  // Without a status argument the control is enabled again, and it starts at segment 1, so
  // clicking segment 0 changes the selection.
  table->configure(TwoChoiceViewModel("", "A to Z", "Z to A", std::string("az"), std::string("za"), 1), recorder);
  clickSegment(table->segmentedControl, 0);
  EXPECT_EQ(recorder->last(), "0:az");
}

TEST(ChoiceRowsTest, AllOrNoneSelectorOffersItsDefaultsOrOneButton) {
  auto recorder = std::make_shared<ChoiceRecorder>();
  // No configure call comes before the first checks, so they see the default choices and the
  // instruction line.
  AllOrNoneCompoundButton2 control;
  control.delegate = recorder;
  control.resize(500, 80);
  control.show();
  EXPECT_EQ(control.segmentedControl->titleForSegment(0), capitalized(qs(platform::strings::localized("common_all"))));
  EXPECT_EQ(capitalized("ALLE"), "Alle");
  EXPECT_EQ(capitalized(""), "");
  EXPECT_FALSE(control.singleButton->isVisible());
  EXPECT_TRUE(control.buttonStackInstructions->isVisible());
  clickSegment(control.segmentedControl, 1);
  clickSegment(control.segmentedControl, 0);
  control.configure("Every", std::string("Nothing"), std::nullopt);
  EXPECT_FALSE(control.buttonStackInstructions->isVisible());
  // Leaving out the second title switches from the two segments to the single button.
  control.configure("Clear", std::nullopt, std::nullopt);
  EXPECT_FALSE(control.segmentedControl->isVisible());
  QTest::mouseClick(control.singleButton, Qt::LeftButton);
  // The integers are AllOrNoneAction values: segment 1 gives 1, segment 0 gives 0 and the single
  // button gives 2. The two configure calls in between report nothing.
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"allOrNone1", "allOrNone0", "allOrNone2"}));
  EXPECT_EQ(control.intrinsicContentSize(), QSize(scaledPoints(500), scaledPoints(60)));

  auto reminder = shown<MultiSelectReminderCell>();
  EXPECT_EQ(reminder->reminderLabel->text().toStdString(), platform::strings::localized("macos_multi_select_reminder"));
}
