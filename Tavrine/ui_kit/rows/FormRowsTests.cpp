// The shared form rows, offscreen: what each shows for its view model and what it
// sends its delegate.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <functional>
#include <QTest>

#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "platform/strings/Strings.h"
#include "platform/ui/Pasteboard.h"

using namespace tavrine;
namespace ui = platform::ui;

namespace {

// Every report of every row delegate, as one line of text each.
struct RowRecorder : EntityTransactionDelegate,
                     CopyToClipboardDelegate,
                     HeaderInfoDelegate,
                     FooterInteractionDelegate,
                     WizardInteractionDelegate,
                     FormTextEntryDelegate,
                     TextAreaDelegate,
                     EntityNameDelegate,
                     SemanticNameDelegate,
                     LabelCellDelegate {
  // Reports are kept in the order they arrive, so comparing the whole vector checks order and
  // count as well as content: a click that reported twice would fail the comparison.
  std::vector<std::string> log;
  void didRequestToCreate() override { log.push_back("create"); }
  void didRequestToUpdate() override { log.push_back("update"); }
  void didRequestToDelete() override { log.push_back("delete"); }
  void didRequestToCreateOrUpdate() override { log.push_back("createOrUpdate"); }
  void copyToClipboard(const std::string& text) override { log.push_back("copy:" + text); }
  void didTapOnHeaderInfo(const HeaderWithTitleViewModel& m) override { log.push_back("info:" + m.titleText); }
  void didTapOnSectionButton(int section) override { log.push_back("section:" + std::to_string(section)); }
  void didTapOnCallout(const FooterViewModel& m) override { log.push_back("callout:" + m.id); }
  void didRequestToCancelFlow() override { log.push_back("cancel"); }
  // Two overloads share this name and differ in their second parameter, an integer id here and a
  // bool below. The prefixes keep them apart in the log: an edit in the entry with id 7 reads
  // "text7:abcd", one in the text area "area:Hi".
  void didChangeText(const std::string& text, std::int64_t id) override {
    log.push_back("text" + std::to_string(id) + ":" + text);
  }
  void didChangeText(const std::string& text, bool) override { log.push_back("area:" + text); }
  void didChangeName(const std::string& text, TextFieldPurpose) override { log.push_back("name:" + text); }
  void didProvideVersion(const std::string& a, const std::string& b, const std::string& c) override {
    log.push_back("version:" + a + "." + b + "." + c);
  }
  void didDismissLabel() override { log.push_back("dismiss"); }
  // Gives an empty string when nothing was reported, because back() on an empty vector is
  // undefined. A missing report then shows up as a failed comparison instead of a crash.
  std::string last() const { return log.empty() ? "" : log.back(); }
};

// Takes ownership of the loaded cell, so it is destroyed when the test's pointer goes out of
// scope. It has to be shown before the checks: Qt's isVisible() is false for a child as long as a
// parent is hidden, whatever the child's own setting. A test passes its own size where the row
// needs more room or where geometry is checked.
template <typename Cell>
std::unique_ptr<Cell> shownCell(int width = 360, int height = 60) {
  std::unique_ptr<Cell> cell(loadCellFromNib<Cell>());
  cell->resize(width, height);
  cell->show();
  return cell;
}

// The buttons named `name` a screen reader meets in `root`, shown or not.
int buttonsNamed(QWidget* root, const QString& name) {
  // Walks the accessibility tree depth first and counts the nodes that match in both role and
  // name. The walker is a std::function captured by reference because it has to call itself. The
  // null check covers a widget without an accessible interface as well as a missing child. No
  // visibility test is made, so a leftover hidden button counts too.
  int found = 0;
  std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
    if (!node) return;
    if (node->role() == QAccessible::Button && node->text(QAccessible::Name) == name) ++found;
    for (int i = 0; i < node->childCount(); ++i) walk(node->child(i));
  };
  walk(QAccessible::queryAccessibleInterface(root));
  return found;
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty log. The
// recorder is held by shared pointer because that is how the rows are handed their delegates.
struct RowsTest : ::testing::Test {
  std::shared_ptr<RowRecorder> recorder = std::make_shared<RowRecorder>();
};

}  // namespace

TEST_F(RowsTest, SaveRowShowsTheMacButtonAndAsksForItsPurpose) {
  auto cell = shownCell<EntitySaveCCell>();
  // The transaction mode picks the delegate call: update is reported as "update" here, and
  // createOrUpdate as "createOrUpdate" further down, through the same button.
  cell->configure({"Save", true, TransactionMode::update}, recorder);
  EXPECT_FALSE(cell->saveButton) << "the other idiom's button is gone";
  ASSERT_TRUE(cell->saveButtonMac->isVisible());
  EXPECT_EQ(cell->saveButtonMac->text(), "Save");
  EXPECT_EQ(buttonsNamed(cell.get(), "Save"), 1);
  QTest::mouseClick(cell->saveButtonMac, Qt::LeftButton);
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"update"}));
  // The row is switched off through its SaveButtonsCell base, the interface a caller would use
  // without knowing the concrete row. The click that follows must leave the log at one entry.
  SaveButtonsCell& saveRow = *cell;
  saveRow.setSaveButtonsEnabled(false);
  QTest::mouseClick(cell->saveButtonMac, Qt::LeftButton);
  EXPECT_EQ(recorder->log.size(), 1u);
  cell->configure({"Create", true, TransactionMode::createOrUpdate}, recorder);
  // Calls the handler directly, so this step checks the new mode without depending on the button,
  // which was disabled a moment ago.
  cell->didTapOnSave();
  EXPECT_EQ(recorder->last(), "createOrUpdate");
  // This drops the fixture's own reference. If the row kept the recorder alive, it would still be
  // reporting to it. There is no log left to inspect, so the step passes by getting through the
  // tap.
  recorder.reset();  // a gone delegate hears nothing and nothing breaks
  cell->didTapOnSave();
}

TEST_F(RowsTest, DeleteRowAsksToDeleteAndItsCancelVariantEndsTheFlow) {
  auto cell = shownCell<EntityDeleteCCell>();
  cell->configure({"Delete", "Gone for good", true, true}, recorder);
  EXPECT_EQ(cell->deleteButtonMac->text(), "Delete");
  // A screen reader met a second, hidden "Delete" beside it: the other idiom's button.
  EXPECT_FALSE(cell->deleteButton);
  EXPECT_EQ(buttonsNamed(cell.get(), "Delete"), 1);
  EXPECT_TRUE(cell->cellSeparator->isVisible());
  // The model carries the text "Gone for good", yet the warning label stays hidden in this row.
  EXPECT_FALSE(cell->deleteWarning->isVisible());
  QTest::mouseClick(cell->deleteButtonMac, Qt::LeftButton);
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"delete"}));

  auto wizard = shownCell<EntityDeleteCCell>();
  // The same row and the same button, but filled this way a click ends the flow and does not ask
  // for a deletion. The log already holds "delete" from the first row, so the check looks at the
  // last entry.
  wizard->configureForCancel({"Cancel", "", false}, recorder);
  QTest::mouseClick(wizard->deleteButtonMac, Qt::LeftButton);
  EXPECT_EQ(recorder->last(), "cancel");
  EXPECT_EQ(wizard->deleteButtonMac->text(), "Cancel");
  EXPECT_EQ(buttonsNamed(wizard.get(), "Cancel"), 1);
  // The table version of the row is held to the same rule as the collection version: exactly one
  // button with the name in the accessibility tree.
  auto table = shownCell<EntityDeleteCell>();
  table->configure({"Delete", "Gone for good", true, true}, recorder);
  EXPECT_EQ(buttonsNamed(table.get(), "Delete"), 1);
}

TEST_F(RowsTest, HeaderShowsItsButtonsOnlyWhenItHasTextsAndReportsThem) {
  auto cell = shownCell<HeaderCCell>();
  // The 3 is the section number. It comes back in the section button's report as "section:3",
  // while the info button's report hands back the model, logged by its title.
  HeaderWithTitleViewModel model{"Languages", std::string("Which languages"), true, std::string("Add"), 3, {}};
  cell->configure(model, recorder);
  EXPECT_EQ(cell->headerTitle->text(), "Languages");
  EXPECT_TRUE(cell->infoButton->isVisible());
  EXPECT_TRUE(cell->headerButton->isVisible());
  EXPECT_EQ(cell->headerButton->text(), "Add");
  QTest::mouseClick(cell->infoButton, Qt::LeftButton);
  QTest::mouseClick(cell->headerButton, Qt::LeftButton);
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"info:Languages", "section:3"}));
  // Reuse must clear the old title, or a recycled header could show "Languages" for another
  // section. The configure after it has neither text, so both buttons that were visible a moment
  // ago have to be hidden again.
  cell->prepareForReuse();
  EXPECT_TRUE(cell->headerTitle->text().isEmpty());
  cell->configure({"Plain", {}, false, {}, 0, {}}, recorder);
  EXPECT_FALSE(cell->infoButton->isVisible());
  EXPECT_FALSE(cell->headerButton->isVisible());

  auto jumbo = shownCell<JumboHeaderCCell>();
  jumbo->configure(model);
  EXPECT_EQ(jumbo->headerTitle->text(), "Languages");
  EXPECT_FALSE(jumbo->infoButton->isVisible());  // the jumbo header keeps no buttons
  // The first header is still alive here to compare with. Qt's pointSize() returns -1 for a font
  // sized in pixels, so the comparison needs both titles to be sized in points.
  EXPECT_GT(jumbo->headerTitle->font().pointSize(), cell->headerTitle->font().pointSize());
}

TEST_F(RowsTest, FooterShowsItsCalloutAlignedAndReportsClickableCalloutsAndCopies) {
  auto cell = shownCell<FooterCCell>();
  FooterViewModel plain;
  plain.id = "f";
  plain.callout = "Only letters";
  plain.shouldShowCopyButton = true;
  plain.viewAlignment = ViewAlignment(ViewAlignment::leading);
  // The recorder is passed twice because the row takes its footer delegate and its copy delegate
  // separately. The second configure below leaves the copy delegate out, as that footer has no
  // copy button.
  cell->configure(plain, recorder, recorder);
  EXPECT_EQ(cell->calloutLabel->text(), "Only letters");
  // alignment() returns a set of flags that can hold a vertical part as well, so the left bit is
  // tested by itself and not by equality.
  EXPECT_TRUE(cell->calloutLabel->alignment() & Qt::AlignLeft);
  EXPECT_TRUE(cell->copyButton->isVisible());
  cell->didClickOnCallOutLabel();  // not clickable: nothing
  EXPECT_TRUE(recorder->log.empty());
  QTest::mouseClick(cell->copyButton, Qt::LeftButton);
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"copy:Only letters"}));
  // The recorder's copyToClipboard only writes to its log, so the text on the pasteboard was put
  // there by the row itself. One click does both.
  EXPECT_EQ(ui::Pasteboard::string(), "Only letters");

  // Starts as a copy of the plain footer, so it keeps the id "f" and the callout "Only letters".
  // The clickable text takes precedence over that callout in the label, and the id is what the tap
  // reports.
  FooterViewModel link = plain;
  link.clickableCallout = AttributedText{"Read the guide"};
  link.shouldShowCopyButton = false;
  link.shouldIncludeTopAndBottomPadding = false;
  cell->prepareForReuse();
  cell->configure(link, recorder);
  EXPECT_EQ(cell->calloutLabel->text(), "Read the guide");
  EXPECT_FALSE(cell->copyButton->isVisible());
  EXPECT_FALSE(cell->topPadding->isVisible());
  cell->didClickOnCallOutLabel();
  EXPECT_EQ(recorder->last(), "callout:f");
}

TEST_F(RowsTest, TextEntryReportsEditsWithItsIdentifierAndCutsToItsLimit) {
  auto cell = shownCell<FreeFormCCell>();
  TextEntryViewModel model;
  model.text = "ab";
  model.placeholder = "Code";
  model.identifier = 7;
  model.errorText = "Too short";
  model.maxNumberOfChars = 4;
  cell->configure(model, recorder);
  EXPECT_TRUE(recorder->log.empty());  // filling the field is no edit
  EXPECT_EQ(cell->freeFormText->text(), "ab");
  EXPECT_EQ(cell->freeFormText->placeholderText(), "Code");
  EXPECT_TRUE(cell->errorLabel->isVisible());
  EXPECT_FALSE(cell->descriptionLabel->isVisible());
  cell->freeFormText->setFocus();
  // Moves the cursor to the end without selecting, so the keys are added after "ab" and do not
  // replace it.
  cell->freeFormText->end(false);
  // With a limit of 4 and "ab" already in the field, "c" and "d" fit and "e" and "f" are dropped.
  // The report carries the text after the cut, "abcd".
  QTest::keyClicks(cell->freeFormText, "cdef");
  EXPECT_EQ(cell->freeFormText->text(), "abcd");
  EXPECT_EQ(recorder->last(), "text7:abcd");

  model.isSecureText = true;
  model.errorText = " ";
  // The row is filled again without prepareForReuse, so configure by itself has to switch the echo
  // mode and hide the error that was visible before.
  cell->configure(model, recorder);
  EXPECT_EQ(cell->freeFormText->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(cell->errorLabel->isVisible());  // a blank error shows nothing
}

TEST_F(RowsTest, TextAreaShowsItsPlaceholderUntilEditedAndReportsTheText) {
  auto cell = shownCell<EditableTextAreaCell>(360, 120);
  TextEntryViewModel model;
  model.placeholder = "Describe the key";
  cell->configure(model, recorder);
  EXPECT_TRUE(cell->showsPlaceholder());
  // The step that comes before editing has to take the placeholder out of the document. Left in,
  // it would mix with the typed keys and be reported as the user's text.
  cell->textViewShouldBeginEditing();
  EXPECT_TRUE(cell->textArea->toPlainText().isEmpty());
  cell->textArea->setFocus();
  QTest::keyClicks(cell->textArea, "Hi");
  EXPECT_EQ(recorder->last(), "area:Hi");
  // Ending the edit with an empty area brings the placeholder back, so the two editing hooks work
  // as a pair around the typing.
  cell->textArea->clear();
  cell->textViewDidEndEditing();
  EXPECT_TRUE(cell->showsPlaceholder());
}

TEST_F(RowsTest, NameRowsShowTheirValuesAndReportEachKeystroke) {
  auto cell = shownCell<EntityNameCCell>();
  cell->configure({"Check", "Name", TextFieldPurpose::name, UserInteractionStatus::interactionEnabled}, recorder);
  EXPECT_EQ(cell->entityName->text(), "Check");
  EXPECT_EQ(cell->entityName->field->placeholderText(), "Name");
  cell->entityName->field->setFocus();
  // With the cursor at the end, the single key "s" turns "Check" into "Checks". The report carries
  // the whole name and not just the key.
  cell->entityName->field->end(false);
  QTest::keyClicks(cell->entityName->field, "s");
  EXPECT_EQ(recorder->last(), "name:Checks");
  // Missing permission makes the inner field read-only while the row still shows its value. The
  // row was editable just before, so configure has to set this state each time.
  cell->configure({"Locked", "Name", TextFieldPurpose::name, UserInteractionStatus::insufficientPermissions}, recorder);
  EXPECT_TRUE(cell->entityName->field->isReadOnly());
  cell->prepareForReuse();
  EXPECT_TRUE(cell->entityName->text().isEmpty());

  auto version = shownCell<SemanticNameCCell>();
  // The first three strings are the titles of the parts and the next three their values, with the
  // patch left empty. Typing "3" there reports all three parts together, "1", "2" and "3", so a
  // delegate need not remember the other two.
  version->configure({"Major", "Minor", "Patch", "1", "2", "", UserInteractionStatus::interactionEnabled}, recorder);
  version->patchTextField->field->setFocus();
  QTest::keyClicks(version->patchTextField->field, "3");
  EXPECT_EQ(recorder->last(), "version:1.2.3");
}

TEST_F(RowsTest, IdRowIsReadOnlyAndCopiesItsId) {
  auto cell = shownCell<EntityIdCCell>();
  cell->configure({"KEY-42", "Identifier"}, recorder);
  EXPECT_EQ(cell->entityId->text(), "KEY-42");
  EXPECT_TRUE(cell->entityId->field->isReadOnly());
  // Read-only applies to editing; copying still works, and the report carries the id without its
  // "Identifier" title.
  QTest::mouseClick(cell->copyButton, Qt::LeftButton);
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"copy:KEY-42"}));
}

TEST_F(RowsTest, SeparatorLineFollowsItsAlignmentAndLabelChipDismisses) {
  auto cell = shownCell<SeparatorCCell>(300, 40);
  // A new row shows no line until an alignment is set.
  EXPECT_FALSE(cell->separatorLine->isVisible());
  cell->setSeparatorAlignment(SeparatorAlignment::bottom);
  EXPECT_TRUE(cell->separatorLine->isVisible());
  // QRect::bottom() is the last row of pixels inside the rectangle, y + height - 1. In a row 40
  // high the line therefore ends at 39, which is why 1 is subtracted.
  EXPECT_EQ(cell->separatorLine->geometry().bottom(), cell->height() - 1);
  cell->setSeparatorAlignment(SeparatorAlignment::top);
  EXPECT_EQ(cell->separatorLine->y(), 0);
  cell->setSeparatorAlignment(SeparatorAlignment::none);
  EXPECT_FALSE(cell->separatorLine->isVisible());

  auto chip = shownCell<LabelCCell>(200, 30);
  chip->delegate = recorder;
  chip->label->setText("iOS");
  QTest::mouseClick(chip->dismissLabelButton, Qt::LeftButton);
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"dismiss"}));
}

TEST_F(RowsTest, InteractableLabelCopiesItsPlainText) {
  InteractableLabel label("Ready to ship");
  label.copy();
  EXPECT_EQ(ui::Pasteboard::string(), "Ready to ship");
  // With its menu enabled the label goes through opening and closing it. Any highlight that marks
  // the label meanwhile must be gone afterwards, and the text must be unchanged.
  label.menuEnabled = true;
  label.showContextMenu();  // offscreen: the menu closes at once and the text stays plain
  EXPECT_FALSE(label.isHighlighted());
  EXPECT_EQ(label.text(), "Ready to ship");
}

TEST(FormRowLimitTest, LimitBelowOneMeansNone) {
  QLineEdit field;
  setMaxLength(&field, 0);
  // No limit is given as the largest 64-bit value. QLineEdit's own maxLength property is an int
  // and cannot hold it, so this answer does not come straight from the field's property.
  EXPECT_EQ(maxLength(&field), std::numeric_limits<std::int64_t>::max());
  setMaxLength(&field, 2);
  EXPECT_EQ(maxLength(&field), 2);
}

// ---- display rows

#include "Tavrine/shared/ui/AttributedTextFormatter.h"
#include "Tavrine/ui_kit/rows/DisplayRows.h"

namespace {

// Both kinds of report share one log, so a test can tell a row tap, logged by id, from an info
// tap, logged by title.
struct DisplayRecorder : ReadOnlyInteractionDelegate, DisplayInfoDelegate {
  std::vector<std::string> log;
  void didTapReadOnlyRow(const std::string& id) override { log.push_back("row:" + id); }
  void didTapInfoButton(const DisplayOnlyViewModel& m) override { log.push_back("info:" + m.titleText); }
};

}  // namespace

TEST(DisplayRowsTest, ReadOnlyRowShowsItsLabelValueAndOneOfChevronOrCopy) {
  auto recorder = std::make_shared<DisplayRecorder>();
  auto cell = shownCell<ReadOnlyCCell>();
  cell->didClickToCopyInfo();  // before any configure: nothing
  // Compared with the second model below, the first two of the three flags are swapped. This one
  // gives a chevron and a label 120 points wide; the other gives a copy button, a label 145 points
  // wide and a row that is not tappable.
  ReadOnlyViewModel both("r1", "Scope", "All keys", std::nullopt, nullptr, nullptr, true, false, true);
  cell->configure(both, recorder);
  EXPECT_EQ(cell->formKey->text(), "Scope:");
  EXPECT_EQ(cell->formValue->text(), "All keys");
  EXPECT_TRUE(cell->chevronIndicator->isVisible());
  EXPECT_FALSE(cell->copyButton->isVisible());  // the chevron wins
  // The icon buttons have names for screen readers: the chevron its row's, the copy button its tip.
  EXPECT_EQ(cell->chevronIndicator->accessibleName(), "Scope");
  EXPECT_EQ(cell->copyButton->toolTip().toStdString(), platform::strings::localized("title_copy"));
  EXPECT_EQ(cell->formKey->width(), scaledPoints(120));
  // The click goes to the row itself, near its corner, and not to the chevron, so the tap is
  // handled by the whole row.
  QTest::mouseClick(cell.get(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"row:r1"}));

  ReadOnlyViewModel copy("r2", "Id", "KEY-1", std::nullopt, nullptr, nullptr, false, true, true);
  cell->prepareForReuse();
  EXPECT_TRUE(cell->formKey->text().isEmpty());
  cell->configure(copy, recorder);
  EXPECT_FALSE(cell->isTappable());
  EXPECT_TRUE(cell->copyButton->isVisible());
  EXPECT_EQ(cell->formKey->width(), scaledPoints(145));
  // The copy button reports through the same call as a row tap. The total of two entries shows
  // that the click was not also counted as a tap on the row.
  QTest::mouseClick(cell->copyButton, Qt::LeftButton);
  EXPECT_EQ(recorder->log.back(), "row:r2");  // the id, not the value
  EXPECT_EQ(recorder->log.size(), 2u);
}

TEST(DisplayRowsTest, ReadOnlyRichPassageIsTheFirstOccurrenceInAnyCase) {
  auto cell = shownCell<ReadOnlyCCell>();
  auto formatter = std::make_shared<const AttributedTextFormatter>();
  cell->configure({"r", "Due", "Ship it, ship IT", std::string("SHIP"), formatter}, {});
  EXPECT_EQ(cell->formValue->textFormat(), Qt::RichText);
  const QString html = cell->formValue->text();
  // The search for "SHIP" ignores case, but indexOf here does not: "Ship" is the first occurrence
  // and "ship" the second, both in the spelling of the value and not of the searched passage.
  EXPECT_LT(html.indexOf("Ship"), html.indexOf("ship"));
  EXPECT_TRUE(html.contains("underline"));
  // Without a match the value is shown as plain text. The label was in rich text mode from the
  // previous configure, so the format has to be set back and not just the text.
  cell->configure({"r", "Due", "Nothing here", std::string("SHIP"), formatter}, {});
  EXPECT_EQ(cell->formValue->textFormat(), Qt::PlainText);
  EXPECT_EQ(cell->formValue->text(), "Nothing here");
  // The colon is added whatever the label ends with, so "L:" becomes "L::". Labels should be
  // passed without one.
  EXPECT_EQ(ReadOnlyViewModel("a", "L:", "v").label, "L::");
}

TEST(DisplayRowsTest, DisplayOnlyRowShowsInfoForAnyPresentTextAndReportsIt) {
  auto recorder = std::make_shared<DisplayRecorder>();
  auto cell = shownCell<DisplayOnlyCCell>();
  // What counts is that the info text is present, not that it has content: an empty string shows
  // the button, while std::nullopt further down hides it.
  cell->configure({"12 keys in scope", std::string(""), true}, recorder);
  EXPECT_EQ(cell->textViewTitle->text(), "12 keys in scope");
  EXPECT_TRUE(cell->infoButton->isVisible());
  EXPECT_TRUE(cell->cellSeperator->isVisible());
  QTest::mouseClick(cell->infoButton, Qt::LeftButton);
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"info:12 keys in scope"}));
  cell->prepareForReuse();
  EXPECT_FALSE(cell->infoButton->isVisible());
  EXPECT_FALSE(cell->cellSeperator->isVisible());
  cell->configure({"No additional cost", std::nullopt, false}, recorder);
  EXPECT_FALSE(cell->infoButton->isVisible());
}

// ---- dropdown rows

#include "Tavrine/ui_kit/rows/DropdownRows.h"

namespace {

// The intent is logged as its integer value, so selectDate reads "open0". Reordering the enum
// would change the expected strings.
struct DropdownRecorder : DropdownMenuDelegate {
  std::vector<std::string> log;
  void didTapOnDropdown(DropdownIntent intent) override { log.push_back("open" + std::to_string(int(intent))); }
  void didClearDropdown() override { log.push_back("clear"); }
};

}  // namespace

TEST(DropdownRowsTest, ValueSwitchesChevronAndClearAndTapsOpenOrClear) {
  auto recorder = std::make_shared<DropdownRecorder>();
  auto cell = shownCell<DropdownCCell>();
  cell->configure({"Release date", "", DropdownIntent::selectDate, UserInteractionStatus::interactionEnabled, true},
                  recorder);
  EXPECT_TRUE(cell->dropDownImage->isVisible());
  EXPECT_FALSE(cell->clearButton->isVisible());
  // The click lands on the inner text field, which has to pass it on as a request to open the
  // dropdown and must not take the focus.
  QTest::mouseClick(cell->dropdownText->field, Qt::LeftButton);
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"open0"}));
  EXPECT_FALSE(cell->dropdownText->field->hasFocus());  // never edits

  cell->configure({"Country", "Norway", DropdownIntent::selectCountry, UserInteractionStatus::interactionEnabled, true},
                  recorder);
  EXPECT_EQ(cell->dropdownText->text(), "Norway");
  EXPECT_FALSE(cell->dropDownImage->isVisible());
  ASSERT_TRUE(cell->clearButton->isVisible());
  // Clearing both tells the delegate and resets the row: the text goes and the chevron takes the
  // button's place again, without another configure.
  QTest::mouseClick(cell->clearButton, Qt::LeftButton);
  EXPECT_EQ(recorder->log.back(), "clear");
  EXPECT_TRUE(cell->dropdownText->text().isEmpty());  // at once, before any reload
  EXPECT_TRUE(cell->dropDownImage->isVisible());
}

TEST(DropdownRowsTest, LockedOrUnclearableRowsHideTheClearButton) {
  auto recorder = std::make_shared<DropdownRecorder>();
  auto cell = shownCell<DropdownCCell>();
  // A locked row with a value shows neither indicator. The clear button also loses its tap, so
  // hiding it is not the only thing that keeps it from acting.
  cell->configure({"Country", "Norway", DropdownIntent::selectCountry, UserInteractionStatus::notAllowed, true},
                  recorder);
  EXPECT_FALSE(cell->clearButton->isVisible());
  EXPECT_FALSE(cell->dropDownImage->isVisible());
  EXPECT_FALSE(cell->clearButton->hasTap());
  cell->configure({"Country", "Norway", DropdownIntent::selectCountry, UserInteractionStatus::interactionEnabled, false},
                  recorder);
  EXPECT_FALSE(cell->clearButton->isVisible());
  // The button is shown by force so that the click reaches it. The empty log then proves that an
  // unclearable row has its tap switched off as well.
  cell->clearButton->show();
  QTest::mouseClick(cell->clearButton, Qt::LeftButton);
  EXPECT_TRUE(recorder->log.empty());

  auto titled = shownCell<DropdownWithTitleCell>();
  // The intent already has a value before any configure.
  EXPECT_EQ(titled->dropdownIntent, DropdownIntent::selectDate);
  titled->configure({"Created", "1 May", DropdownIntent::selectDate, UserInteractionStatus::interactionEnabled, true},
                    recorder);
  EXPECT_EQ(titled->dropdownLabel->text(), "1 May");
  QTest::mouseClick(titled->dropdownLabel, Qt::LeftButton);
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"open0"}));
}

// ---- switch rows

#include "Tavrine/ui_kit/rows/SwitchRows.h"

namespace {

// A toggle logs the new state next to the state in the model that came with it. "on:zip(was off)"
// therefore shows that the delegate gets the model as it was filled in, not one updated by the
// click.
struct SwitchRecorder : SwitchDelegate {
  std::vector<std::string> log;
  void didToggleSwitch(bool on, const SwitchViewModel& m) override {
    log.push_back(std::string(on ? "on:" : "off:") + m.id + (m.isTurnedOn ? "(was on)" : "(was off)"));
  }
  void didRequestLearnMore(const SwitchViewModel& m) override { log.push_back("learn:" + m.id); }
};

}  // namespace

TEST(SwitchRowsTest, CheckBoxShowsTheStateAndReportsTogglesWithTheFilledModel) {
  auto recorder = std::make_shared<SwitchRecorder>();
  auto cell = shownCell<SwitchCell>();
  EXPECT_TRUE(cell->macCheckbox->isVisible());
  EXPECT_FALSE(cell->switchButton->isVisible());
  cell->configure({"zip", "Deliver as a zip archive", false, "Why zip", UserInteractionStatus::interactionEnabled},
                  recorder);
  EXPECT_EQ(cell->optionLabel->text(), "Deliver as a zip archive");
  EXPECT_TRUE(cell->infoButton->isVisible());
  // The spoken name is built from the option's label, so several info buttons in one form can be
  // told apart by ear.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(cell->infoButton)->text(QAccessible::Name),
            "More information about Deliver as a zip archive");
  EXPECT_FALSE(cell->macCheckbox->isChecked());
  QTest::mouseClick(cell->macCheckbox, Qt::LeftButton);
  QTest::mouseClick(cell->infoButton, Qt::LeftButton);
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"on:zip(was off)", "learn:zip"}));

  SelectableCell& selectable = *cell;
  // Called through the SelectableCell base, this changes the check box from code. Only the user's
  // own clicks reach the delegate, so the log stays at two entries.
  selectable.deselectCell();  // shown, not reported
  EXPECT_FALSE(cell->macCheckbox->isChecked());
  EXPECT_FALSE(cell->isSelected());
  EXPECT_EQ(recorder->log.size(), 2u);

  // An empty info text hides the button here, unlike in the display-only row, where an empty
  // string still shows it. The selected state follows the model's value.
  cell->configure({"lock", "Locked", true, "", UserInteractionStatus::insufficientPermissions}, recorder);
  EXPECT_TRUE(cell->macCheckbox->isChecked());
  EXPECT_TRUE(cell->isSelected());
  EXPECT_FALSE(cell->infoButton->isVisible());
  QTest::mouseClick(cell->macCheckbox, Qt::LeftButton);
  EXPECT_EQ(recorder->log.size(), 2u);  // a locked option cannot change
  EXPECT_TRUE(cell->macCheckbox->isChecked());
}

// ---- empty and error results

#include "Tavrine/ui_kit/rows/ResultViews.h"

namespace {

// Actions are logged by their integer value, so addNewKey reads "action0".
struct ResultRecorder : ErrorResultDelegate, EmptyResultActionDelegate {
  std::vector<std::string> log;
  void didTakeActionUponError() override { log.push_back("retry"); }
  void didSelectEmptyResultAction(EmptyResultAction a) override { log.push_back("action" + std::to_string(int(a))); }
};

}  // namespace

TEST(ResultViewsTest, ErrorCardReadsAsAnErrorUntilFilledAndReportsItsAction) {
  auto recorder = std::make_shared<ResultRecorder>();
  ErrorResultView card;
  card.resize(300, 300);
  card.show();
  // Before any configure the card already shows the general error text, and no button, since it
  // has no action title yet.
  EXPECT_EQ(card.errorTextLabel->text().toStdString(), platform::strings::localized("common_error"));
  EXPECT_FALSE(card.errorActionButton->isVisible());
  card.delegate = recorder;
  card.configure("The keys could not be loaded.", std::nullopt, std::string("Try again"));
  EXPECT_EQ(card.errorTextLabel->text(), "The keys could not be loaded.");
  ASSERT_TRUE(card.errorActionButton->isVisible());
  QTest::mouseClick(card.errorActionButton, Qt::LeftButton);
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"retry"}));
  // Without an action title the button has to disappear again, even though the card still has its
  // delegate.
  card.configure("Nothing to retry", std::nullopt, std::nullopt);
  EXPECT_FALSE(card.errorActionButton->isVisible());
}

TEST(ResultViewsTest, EmptyRowShowsOnlyWhatItHasAndOffersItsAction) {
  auto recorder = std::make_shared<ResultRecorder>();
  auto cell = shownCell<EmptyResultCCell>(360, 200);
  cell->configure({"No keys yet", std::string("icon_wave"), EmptyResultAction::addNewKey}, recorder);
  EXPECT_EQ(cell->resultText->text(), "No keys yet");
  EXPECT_TRUE(cell->resultImage->isVisible());
  // The model names only the action; the row derives the button's title from it.
  EXPECT_EQ(cell->actionButton->text().toStdString(), platform::strings::localized("title_add_new_key"));
  QTest::mouseClick(cell->actionButton, Qt::LeftButton);
  EXPECT_EQ(recorder->log, (std::vector<std::string>{"action0"}));
  cell->configure({"No match", std::nullopt, std::nullopt}, recorder);
  EXPECT_FALSE(cell->resultImage->isVisible());
  EXPECT_FALSE(cell->actionButton->isVisible());
  // Raw value 1 maps to an action, while 2 is outside the known values and gives an empty result
  // instead of an invalid enum value.
  EXPECT_EQ(emptyResultActionFromRaw(1), EmptyResultAction::addNewLocalizableAsset);
  EXPECT_FALSE(emptyResultActionFromRaw(2));
  // An absent image name and an empty one make the models unequal. The extra parentheses are
  // needed because the preprocessor would otherwise split the macro's arguments at the commas
  // inside the braces.
  EXPECT_NE((EmptyResultViewModel{"a", std::nullopt, std::nullopt}),
            (EmptyResultViewModel{"a", std::string(""), std::nullopt}));
}
