// The key editor's setting rows: what they report and what a locked row refuses.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTimer>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "Tavrine/modules/keyeditor/screens/KeyEditorCells.h"
#include "Tavrine/modules/keyeditor/screens/KeyEditorText.h"
#include <QVBoxLayout>
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

// One recorder implements the four delegate interfaces, so a test can see that an action produced
// its own report and no second one. The cells hold it only weakly: the shared pointer in each test
// keeps it alive, and without it the reports would have nowhere to go.
struct SettingReports : PluralSettingDelegate, CharacterLimitDelegate, CustomAttributesDelegate, AutoTranslateDelegate {
  std::vector<bool> plural;
  std::vector<std::string> limits;
  std::vector<UserInteractionStatus> blockedTaps;
  std::vector<CustomAttributesViewModel> changed, removed;
  std::vector<MachineTranslationProvider> providers;
  int translateClicks = 0, tooltips = 0;
  void didChangePluralSetting(bool isOn) override { plural.push_back(isOn); }
  void didChangeCharacterLimit(const std::string& text) override { limits.push_back(text); }
  void didChangeAbbreviation(bool) override {}
  void didClickWhileBlocked(UserInteractionStatus status) override { blockedTaps.push_back(status); }
  void didChangeCustomAttribute(const CustomAttributesViewModel& row) override { changed.push_back(row); }
  void didRequestToRemoveCustomAttribute(const CustomAttributesViewModel& row) override { removed.push_back(row); }
  void didRequestRequiredAttributeTooltip() override { ++tooltips; }
  void didSelectMachineTranslationProvider(MachineTranslationProvider p) override { providers.push_back(p); }
  void didClickOnTranslate() override { ++translateClicks; }
  void didClickOnAutoTranslateInfo() override {}
};

// Builds the cell, sizes it and shows it before any model is set, so each test configures a cell
// that is already on screen. The caller owns it.
template <typename Cell>
std::unique_ptr<Cell> shownCell(int width = 520, int height = 60) {
  std::unique_ptr<Cell> cell(loadCellFromNib<Cell>());
  cell->resize(width, height);
  cell->show();
  return cell;
}

// Pixels of the style's focus colour in a grab of the field.
int highlightPixels(QWidget& w) {
  // Bluish border pixels: the style draws a focused field's frame in its highlight colour.
  const QImage image = w.grab().toImage();
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      // Only a band three pixels wide along each edge counts, which keeps text and caret out of
      // the sum. In an image 100 pixels high, rows 0 to 2 and 97 to 99 are read in full, the
      // others only at their left and right ends.
      if (y > 2 && y < image.height() - 3 && x > 2 && x < image.width() - 3) continue;
      const QColor c = image.pixelColor(x, y);
      // Grey has equal channels and gives 0, so plain borders are not counted; a colour such as
      // (60, 120, 200) gives 140 and is.
      if (c.blue() - c.red() > 40) ++n;
    }
  return n;
}

// The value field has no frame of its own; reached by Tab or by the mouse it shows its focus.
TEST(KeySettingRowsTest, AValueFieldShowsItsFocusReachedByTabOrByTheMouse) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  // A second field is needed to take the focus away, both for the measurement without focus and as
  // the place Tab starts from.
  auto* before = new QLineEdit(&window);
  auto* field = new GrowingTextView(&window);
  field->minimumTextHeight = 45;
  field->setPlainText("Hello");
  layout->addWidget(before);
  layout->addWidget(field);
  window.resize(400, 120);
  window.show();
  window.activateWindow();
  // Without an active window no widget in it gets the keyboard focus, and the checks below would
  // fail for that reason alone.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  before->setFocus(Qt::TabFocusReason);
  QTest::qWait(20);
  // The unfocused count is measured, not taken as 0, since the edges may hold bluish pixels of
  // their own.
  const int unfocused = highlightPixels(*field);
  QTest::keyClick(before, Qt::Key_Tab);
  ASSERT_TRUE(field->hasFocus());
  QTest::qWait(20);
  EXPECT_GT(highlightPixels(*field), unfocused + 50) << "no focus ring after Tab";
  test::saveScreenshot(window, "key-editor-value-field-focus.png");
  before->setFocus(Qt::TabFocusReason);
  QTest::qWait(20);
  EXPECT_LE(highlightPixels(*field), unfocused + 5) << "the ring goes with the focus";
  // In a scrolling text view the viewport receives the mouse, while the focus goes to the view
  // itself.
  QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, field->viewport()->rect().center());
  ASSERT_TRUE(field->hasFocus());
  QTest::qWait(20);
  EXPECT_GT(highlightPixels(*field), unfocused + 50) << "no focus ring after a click";
}

TEST(KeySettingRowsTest, ThePluralSwitchReportsAndALockOfPendingWorkReportsTheTap) {
  auto reports = std::make_shared<SettingReports>();
  auto cell = shownCell<PluralSettingCell>();
  cell->configure(PluralSettingsViewModel{"Has plural forms", false, UserInteractionStatus::interactionEnabled}, reports);
  QTest::mouseClick(cell->checkBox, Qt::LeftButton);
  // Comparing the whole vector checks the number of reports as well as the value: one click from
  // off gives exactly one true.
  EXPECT_EQ(reports->plural, std::vector<bool>{true});

  cell->configure(PluralSettingsViewModel{"Has plural forms", true, UserInteractionStatus::pendingTask}, reports);
  // Stops here if there is no cover, since the click below needs a widget to land on.
  ASSERT_TRUE(cell->translationTextBlocker);
  QTest::mouseClick(cell->translationTextBlocker, Qt::LeftButton);
  EXPECT_EQ(reports->plural.size(), 1u) << "the covered switch does not change";
  EXPECT_EQ(reports->blockedTaps, std::vector<UserInteractionStatus>{UserInteractionStatus::pendingTask});
  EXPECT_FALSE(cell->lockStatus->isHidden());

  // The cover is still there for this lock, but the count stays at the one tap recorded under
  // pendingTask.
  cell->configure(PluralSettingsViewModel{"Has plural forms", true, UserInteractionStatus::insufficientPermissions}, reports);
  QTest::mouseClick(cell->translationTextBlocker, Qt::LeftButton);
  EXPECT_EQ(reports->blockedTaps.size(), 1u) << "only locks of pending work report taps";
}

TEST(KeySettingRowsTest, TheCharacterLimitTakesDigitsOnlyAndReportsWhenEditingEnds) {
  EXPECT_TRUE(CharacterLimitCell::mayChange("120"));
  EXPECT_TRUE(CharacterLimitCell::mayChange(""));
  EXPECT_FALSE(CharacterLimitCell::mayChange("12a"));
  auto reports = std::make_shared<SettingReports>();
  auto cell = shownCell<CharacterLimitCell>();
  cell->configure(CharacterLimitViewModel{40, false, "", UserInteractionStatus::interactionEnabled}, reports);
  EXPECT_EQ(cell->charLimitText->text(), "40");
  cell->charLimitText->setFocus();
  // With the old text selected, the first digit replaces it: "40" becomes "8", the x is refused,
  // and the 0 makes "80". Without the selection the digits would join the 40.
  cell->charLimitText->selectAll();
  QTest::keyClicks(cell->charLimitText, "8x0");
  // Return ends the editing, which is what makes the cell report.
  QTest::keyClick(cell->charLimitText, Qt::Key_Return);
  ASSERT_FALSE(reports->limits.empty());
  EXPECT_EQ(reports->limits.back(), "80");
}

TEST(KeySettingRowsTest, ARequiredAttributeKeepsItsNameAndCannotBeRemoved) {
  auto reports = std::make_shared<SettingReports>();
  auto cell = shownCell<CustomAttributesCell>();
  cell->configure(CustomAttributesViewModel{"a1", "owner", "", UserInteractionStatus::interactionEnabled, true, false}, reports);
  EXPECT_FALSE(cell->keyTextField->isEnabled());
  EXPECT_TRUE(cell->valueTextField->isEnabled());
  EXPECT_TRUE(cell->removeButton->isHidden());
  EXPECT_FALSE(cell->requiredAttributeButton->isHidden());
  // No Return follows, so the report has to come from the typing itself, unlike the character
  // limit's.
  QTest::keyClicks(cell->valueTextField, "ops");
  ASSERT_FALSE(reports->changed.empty());
  EXPECT_EQ(reports->changed.back().value, "ops");
  // A report carries the whole row: the name and the required mark must come through an edit of
  // the value unchanged.
  EXPECT_EQ(reports->changed.back().key, "owner");
  EXPECT_TRUE(reports->changed.back().isRequired);
  QTest::mouseClick(cell->requiredAttributeButton, Qt::LeftButton);
  EXPECT_EQ(reports->tooltips, 1);

  // The same cell takes an ordinary row, so everything the required row disabled or hid has to be
  // restored.
  cell->configure(CustomAttributesViewModel{"a2", "team", "web", UserInteractionStatus::interactionEnabled, false, false}, reports);
  EXPECT_TRUE(cell->keyTextField->isEnabled());
  ASSERT_FALSE(cell->removeButton->isHidden());
  QTest::mouseClick(cell->removeButton, Qt::LeftButton);
  ASSERT_EQ(reports->removed.size(), 1u);
  // The id shows that the report follows the latest configuration and not the earlier row, a1.
  EXPECT_EQ(reports->removed[0].id, "a2");
}

TEST(KeySettingRowsTest, MachineTranslationOffersTheProvidersAndMarksTheChosenOne) {
  auto reports = std::make_shared<SettingReports>();
  auto cell = shownCell<AutoTranslateCell>();
  cell->configure(MachineTranslationProvider::google, reports);
  const auto actions = cell->providerActions();
  ASSERT_EQ(actions.size(), 3u);
  // Each action carries its provider's identity as data, so the test finds entries by that and not
  // by title or position.
  auto idOf = [](MachineTranslationProvider p) { return QString::fromStdString(std::string(identity(p))); };
  QAction* deepl = nullptr;
  for (QAction* a : actions) {
    if (a->data().toString() == idOf(MachineTranslationProvider::deepl)) deepl = a;
    EXPECT_EQ(a->isChecked(), a->data().toString() == idOf(MachineTranslationProvider::google));
  }
  ASSERT_TRUE(deepl);
  deepl->trigger();
  // Exactly one entry also means that marking google during configure was not reported as a
  // choice.
  EXPECT_EQ(reports->providers, std::vector<MachineTranslationProvider>{MachineTranslationProvider::deepl});
  // The mark moves with the choice itself, before any new configure.
  EXPECT_TRUE(deepl->isChecked());
  QTest::mouseClick(cell->machineTranslateButton.data(), Qt::LeftButton);
  EXPECT_EQ(reports->translateClicks, 1);

  // The engine's button shows its whole name beside its menu's arrow, and a
  // click in its middle opens the menu, where the keyboard chooses.
  QAbstractButton* engine = cell->providerSelectorButton.data();
  // Adds up the text, the arrow and a margin on both sides: a text of 60 pixels, an arrow of 12
  // and margins of 8 need 60 + 12 + 16 = 88.
  auto fitsItsText = [](QAbstractButton* b) {
    QStyleOptionButton option;
    option.initFrom(b);
    // initFrom fills in only the general widget state, so the menu feature is added by hand for
    // the style to measure a button with an arrow.
    option.features |= QStyleOptionButton::HasMenu;
    const int needed = b->fontMetrics().horizontalAdvance(b->text()) +
                       b->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, b) +
                       2 * b->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, b);
    return b->width() >= needed;
  };
  cell->configure(MachineTranslationProvider::google, reports);
  QTest::qWait(20);
  EXPECT_TRUE(fitsItsText(engine)) << engine->text().toStdString() << " in " << engine->width() << " px";
  bool menuShown = false;
  // The timer is set before the click, so the keys reach the menu even if the click does not
  // return while the menu is open.
  QTimer::singleShot(100, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    menuShown = menu != nullptr;
    // With no menu open nothing is chosen, and the wait below runs out with its message.
    if (!menu) return;
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Down);
    // The third Down reaches the last of the three entries, chatgpt.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  QTest::mouseClick(engine, Qt::LeftButton, {}, engine->rect().center());
  // The first report is the deepl choice above; configuring google again added none, so the menu's
  // choice is the second.
  ASSERT_TRUE(test::waitUntil([&] { return reports->providers.size() == 2; })) << "the menu did not choose";
  EXPECT_TRUE(menuShown);
  EXPECT_EQ(reports->providers.back(), MachineTranslationProvider::chatgpt);
  QTest::qWait(20);
  // Measured again because the choice changes the provider, and the button must fit the new name
  // as well.
  EXPECT_TRUE(fitsItsText(engine)) << engine->text().toStdString() << " in " << engine->width() << " px";
  test::saveScreenshot(*cell, "key-editor-engine-button.png");
}

}  // namespace
}  // namespace tavrine
