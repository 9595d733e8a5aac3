// Links in a label by keyboard, offscreen: Tab stops on each link and a screen
// reader is told of it as a link by its text, Return opens it, Backtab goes
// back through them and out, a label without a link is no stop.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocumentFragment>
#include <functional>
#include <QVBoxLayout>

#include "Tavrine/ui_kit/controls/LinkLabel.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"

using namespace tavrine;

namespace {

// Role number and name in one string, the form the accessibility helpers' results are compared
// with: a link "the terms" becomes "30 the terms". The name is filled in last, so a percent sign
// in it is not taken for a place marker.
QString spoken(QAccessible::Role role, const QString& name) { return QStringLiteral("%1 %2").arg(int(role)).arg(name); }

// One label text and the links expected from it. The name serves twice, in the screenshot's file
// name and, with its hyphens replaced, in the test's name.
struct LinkCase {
  const char* name;
  QString html;
  std::vector<std::pair<QString, QString>> links;  // text, href, in reading order
};

class LinkLabelKeys : public ::testing::TestWithParam<LinkCase> {};

// Walks the focus from the button before the label to the one after it and back again, then reads
// the accessible interface while the label has no focus.
TEST_P(LinkLabelKeys, EachLinkIsATabStopToldAsALinkAndOpenedByReturn) {
  const LinkCase& c = GetParam();
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* before = new QPushButton("Before", &window);
  auto* label = new LinkLabel(&window);
  label->setWordWrap(true);
  label->setText(c.html);
  // Stands between the label and the last button so that a Tab landing on that button proves it
  // was skipped. Tab order follows the order in which the children are created here, not the
  // layout.
  auto* plain = new LinkLabel("No link here", &window);
  auto* after = new QPushButton("After", &window);
  column->addWidget(before);
  column->addWidget(label);
  column->addWidget(plain);
  column->addWidget(after);
  window.resize(360, 160);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.activateWindow();
  // The first Tab must come from outside the label, so that focusInEvent gets the Tab reason and
  // picks the first link.
  before->setFocus();
  // The label does not open external links unless told to, so Return emits this signal with the
  // href and no browser is started.
  QSignalSpy opened(label, &QLabel::linkActivated);
  test::AccessibleEventLog told;

  // Forward through every link, each told as the focus and opened by Return.
  for (std::size_t i = 0; i < c.links.size(); ++i) {
    // Emptied at each step, so that what is read below was told by this key press and not by an
    // earlier one.
    told.clear();
    // Sent to whatever has the focus: the button the first time, the label after that. From the
    // second link on the focus stays in the label and focusNextPrevChild moves only the current
    // link.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), label) << "link " << i;
    // In the case with bold text inside a link, this also shows that links() joins the differently
    // styled pieces into one "the privacy note".
    EXPECT_EQ(label->selectedText(), c.links[i].first) << "the link's focus shows as the selection";
    EXPECT_EQ(told.lastFocusSpoken(), spoken(QAccessible::Link, c.links[i].first));
    ASSERT_TRUE(told.lastFocus());
    EXPECT_TRUE(told.lastFocus()->state.focused);
    EXPECT_EQ(test::spokenFocus(), spoken(QAccessible::Link, c.links[i].first));
    QTest::keyClick(label, Qt::Key_Return);
    // Exactly one signal for each Return: 1 after the first link, 2 after the second.
    ASSERT_EQ(opened.size(), int(i) + 1);
    EXPECT_EQ(opened.last().at(0).toString(), c.links[i].second);
    if (i == 0) test::saveScreenshot(window, (std::string("link-label-") + c.name + ".png").c_str());
  }
  // The label without a link is passed over.
  QTest::keyClick(label, Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), after);

  // Back through the links from the last, and out to the control before (a text that starts with a link
  // holds Qt's own label there).
  for (std::size_t i = c.links.size(); i-- > 0;) {
    told.clear();
    // The first Backtab is sent to the last button, passes the label without links and enters at
    // the last link; the next ones step down inside the label.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), label);
    EXPECT_EQ(told.lastFocusSpoken(), spoken(QAccessible::Link, c.links[i].first));
  }
  // From link 0 the step back would be -1, so the label hands the key to QWidget, which moves the
  // focus out.
  QTest::keyClick(label, Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), before);
  EXPECT_TRUE(label->selectedText().isEmpty()) << "no link is shown with the focus once it has left";

  // What the tree says of it, focus or not: a link by its text, the sentence its description.
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
  ASSERT_TRUE(iface);
  EXPECT_EQ(iface->role(), QAccessible::Link);
  // With no current link the name falls back to the first one, which is why the front of the list
  // is expected.
  EXPECT_EQ(iface->text(QAccessible::Name), c.links.front().first);
  // Worked out from the HTML and not from the label, so the expectation does not lean on the code
  // under test.
  const QString sentence = QTextDocumentFragment::fromHtml(c.html).toPlainText();
  // A link that is the whole text, such as "12 keys", has an empty description, or a screen reader
  // would say the same words twice.
  EXPECT_EQ(iface->text(QAccessible::Description), sentence == c.links.front().first ? QString() : sentence);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(plain)->role(), QAccessible::StaticText);
  EXPECT_EQ(plain->focusPolicy(), Qt::NoFocus);
}

INSTANTIATE_TEST_SUITE_P(
    Sentences, LinkLabelKeys,
    ::testing::Values(
        LinkCase{"in-a-sentence", "Agree to <a href=\"terms\">terms of service</a>", {{"terms of service", "terms"}}},
        LinkCase{"whole-text", "<a href=\"keys\">12 keys</a>", {{"12 keys", "keys"}}},
        LinkCase{"two", "Read <a href=\"terms\">the terms</a> and <a href=\"privacy\">the <b>privacy</b> note</a>.",
                 {{"the terms", "terms"}, {"the privacy note", "privacy"}}}),
    [](const auto& info) {
      // GoogleTest takes only letters, digits and underscores in these names, so "in-a-sentence"
      // becomes "in_a_sentence".
      std::string name = info.param.name;
      for (char& ch : name)
        if (ch == '-') ch = '_';
      return name;
    });

// However the label gets the keyboard, one link has it: shown, told as the focus, opened by Return.
// A click beside the links once left the label focused with no link, deaf to Return until Tab.
struct FocusWay {
  const char* name;
  // Does the whole act of giving the focus; the test body adds nothing of its own before it checks
  // the result.
  std::function<void(LinkLabel*)> give;
  QString link;  // the one that then has the keyboard
  QString href;
};

// GoogleTest finds this by argument lookup and prints the name, where it would otherwise dump the
// bytes of the struct.
void PrintTo(const FocusWay& way, std::ostream* out) { *out << way.name; }

class LinkLabelFocus : public ::testing::TestWithParam<FocusWay> {};

// The middle of a piece of text, measured from the widths of what stands before it and of the
// piece itself. It holds for a label whose text is on one line and starts at the left edge of its
// contents.
QPoint pointOnText(const LinkLabel* label, const QString& before, const QString& on) {
  const QFontMetrics m = label->fontMetrics();
  return {label->contentsRect().left() + m.horizontalAdvance(before) + m.horizontalAdvance(on) / 2, label->height() / 2};
}

void clickAt(LinkLabel* label, QPoint at) {
  QTest::mouseMove(label, at);  // a pointer moves before it presses: Qt tells the link under it
  QTest::mousePress(label, Qt::LeftButton, {}, at);
  QTest::mouseRelease(label, Qt::LeftButton, {}, at);
}

// Every way must end in the same state: one current link, shown and told once. Only then is Return
// pressed, to show that the link told is the link opened.
TEST_P(LinkLabelFocus, ALinkHasTheKeyboardToldAndReturnOpensIt) {
  const FocusWay& way = GetParam();
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* before = new QPushButton("Before", &window);
  auto* label = new LinkLabel("Read <a href=\"terms\">the terms</a> and <a href=\"privacy\">the privacy note</a>.", &window);
  column->addWidget(before);
  column->addWidget(label);
  window.resize(420, 120);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::setActiveWindow(&window);
  window.activateWindow();
  // The focus widget belongs to the active window, so the focus is set only after the window has
  // become active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  before->setFocus();
  QSignalSpy opened(label, &QLabel::linkActivated);
  // Created after the button took the focus, so that the count of focus events below covers only
  // the label's.
  test::AccessibleEventLog told;

  way.give(label);
  // A click on a link opens it by itself, so this is 1 for that way and 0 for the others. Return
  // must add one more to it.
  const int openedByTheWay = opened.size();
  ASSERT_EQ(QApplication::focusWidget(), label);
  EXPECT_EQ(label->selectedText(), way.link) << "the link's focus shows";
  EXPECT_EQ(told.lastFocusSpoken(), spoken(QAccessible::Link, way.link));
  ASSERT_TRUE(told.lastFocus());
  EXPECT_TRUE(told.lastFocus()->state.focused);
  // For the click on the second link, focusInEvent already chooses the link under the pointer; the
  // release finds the same one current and tells nothing more.
  EXPECT_EQ(told.focusEvents().size(), 1u) << "one focus, told once";
  EXPECT_EQ(test::spokenFocus(), spoken(QAccessible::Link, way.link));
  test::saveScreenshot(window, (std::string("link-label-focus-") + way.name + ".png").c_str());

  QTest::keyClick(label, Qt::Key_Return);
  ASSERT_EQ(opened.size(), openedByTheWay + 1);
  EXPECT_EQ(opened.last().at(0).toString(), way.href);
}

// The click beside the links lands 4 pixels from the label's right edge, past the end of the
// sentence, where no link is under the pointer and the first is chosen.
INSTANTIATE_TEST_SUITE_P(
    Ways, LinkLabelFocus,
    ::testing::Values(
        FocusWay{"click_beside_the_links",
                 [](LinkLabel* label) { clickAt(label, {label->width() - 4, label->height() / 2}); }, "the terms", "terms"},
        FocusWay{"click_on_the_second_link",
                 [](LinkLabel* label) { clickAt(label, pointOnText(label, "Read the terms and ", "the privacy")); },
                 "the privacy note", "privacy"},
        FocusWay{"screen_reader",
                 [](LinkLabel* label) {
                   QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
                   // A failure here leaves only the lambda; the test body goes on and stops at its
                   // own check of the focus widget.
                   ASSERT_TRUE(iface && iface->actionInterface());
                   // This focus comes with neither a Tab nor a mouse reason, and no link was
                   // current before, so focusInEvent falls back to the first.
                   iface->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
                 },
                 "the terms", "terms"}),
    [](const auto& info) { return std::string(info.param.name); });

// Differs from the click above in that the label already has the focus: no focusInEvent runs, and
// the press and release handlers alone must keep the link.
TEST(LinkLabel, ClickedBesideTheLinksAfterTabTheLinkWithTheKeyboardKeepsIt) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* label = new LinkLabel("Read <a href=\"terms\">the terms</a> and <a href=\"privacy\">the privacy note</a>.", &window);
  auto* after = new QPushButton("After", &window);
  column->addWidget(label);
  column->addWidget(after);
  window.resize(420, 120);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QApplication::setActiveWindow(&window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // The Tab reason makes link 0 current, and the key press after it moves on to link 1. The second
  // link is used because falling back to the first would then be noticed.
  label->setFocus(Qt::TabFocusReason);
  QTest::keyClick(label, Qt::Key_Tab);
  ASSERT_EQ(label->currentLink(), 1);
  QSignalSpy opened(label, &QLabel::linkActivated);
  test::AccessibleEventLog told;
  // The press clears the selection and the release puts it back from the current index, which the
  // press leaves alone.
  clickAt(label, {label->width() - 4, label->height() / 2});
  EXPECT_EQ(label->selectedText(), "the privacy note");
  EXPECT_TRUE(told.focusEvents().empty()) << "nothing moved, nothing to tell";
  EXPECT_TRUE(opened.isEmpty());
  QTest::keyClick(label, Qt::Key_Return);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened.front().at(0).toString(), "privacy");
}

// No pointer move comes first here: opening the link is QLabel's own work on press and release,
// while the hovered link only decides which one gets the keyboard.
TEST(LinkLabel, AClickOnTheLinkOpensIt) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* label = new LinkLabel(&window);
  label->setTextFormat(Qt::RichText);
  label->setText("<a href=\"https://example.com/help\">https://example.com/help</a>");
  column->addWidget(label);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QSignalSpy opened(label, &QLabel::linkActivated);
  const int textWidth = label->fontMetrics().horizontalAdvance("https://example.com/help");
  // Half the measured width lands in the middle of the link, since the link is the whole text.
  const QPoint at(label->contentsRect().left() + textWidth / 2, label->height() / 2);
  QTest::mousePress(label, Qt::LeftButton, {}, at);
  QTest::mouseRelease(label, Qt::LeftButton, {}, at);
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened.front().at(0).toString(), "https://example.com/help");
}

// The focus policy is worked out again on each change of text or flags, so the same label is taken
// through each of its states in turn.
TEST(LinkLabel, ALinkThatComesWithTheTextBecomesAStopAndOneThatGoesLeavesNone) {
  QWidget window;
  auto* column = new QVBoxLayout(&window);
  auto* label = new LinkLabel("Counting keys...", &window);
  column->addWidget(label);
  window.show();
  EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
  label->setText("<a href=\"keys\">3 keys</a>");
  EXPECT_EQ(label->focusPolicy(), Qt::StrongFocus);
  // A label a click may select keeps that when its link goes.
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // A link outranks the selection flags, and the mouse's link handling is put back although the
  // caller passed only the selection flag.
  EXPECT_EQ(label->focusPolicy(), Qt::StrongFocus);
  label->setText("No keys");
  EXPECT_EQ(label->focusPolicy(), Qt::ClickFocus);
  // A screen reader's press opens the link as Return does.
  label->setText("<a href=\"keys\">3 keys</a>");
  QSignalSpy opened(label, &QLabel::linkActivated);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(label);
  ASSERT_TRUE(iface && iface->actionInterface());
  // Gives the same href with or without the focus: when no link is current, doAction emits the
  // signal for the first one.
  iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened.front().at(0).toString(), "keys");
}

}  // namespace
