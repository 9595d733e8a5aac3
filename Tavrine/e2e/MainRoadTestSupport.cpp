/*
 * Drives the program's real window as a user would: find a widget, click or type, then wait for
 * the effect. The finders and click() rest on eventually(), which polls while Qt's event loop
 * runs; the longer flows for projects, imports, members and sign-up are built from them. Those
 * flows return nothing and report through fatal test assertions, so a caller wraps them in
 * ASSERT_NO_FATAL_FAILURE to stop with them. RoadHands carries the window, the current center
 * screen and the camera through the flows. A road starts with prepareRoad, then
 * makeEmbeddedProgram, then openMainWindow.
 */
#include "Tavrine/e2e/MainRoadTestSupport.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"

#include <QAbstractAnimation>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QAbstractButton>
#include <QCheckBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <QTimer>
#include <QToolBar>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QDropEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QRegularExpression>
#include <QScreen>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QWindow>
#include <algorithm>
#include <mutex>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/modules/auth/onboarding/OnboardingEvent.h"
#include "platform/rx/Disposable.h"
#include "Tavrine/modules/import/adapters/ImportAdapter.h"
#include "Tavrine/import/model/ImportFileViewModel.h"
#include "Tavrine/modules/import/screens/ImportResultsViewController.h"
#include "Tavrine/modules/import/screens/ImportViewController.h"
#include "Tavrine/modules/auth/screens/SignUpViewController.h"
#include "Tavrine/modules/members/screens/ManageMembersViewController.h"
#include "Tavrine/modules/project/adapters/CreateProjectAdapter.h"
#include "Tavrine/modules/project/screens/CreateProjectViewController.h"
#include "Tavrine/pickers/LanguageRows.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "platform/strings/Strings.h"
#include "Tavrine/ui_kit/DragAndDropCell.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "Tavrine/pickers/PickerTable.h"
#include "platform/ui/SearchBar.h"
#include "testsupport/QtTestSupport.h"
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include "Tavrine/modules/members/adapters/CreateMemberAdapter.h"
#include "Tavrine/modules/members/screens/CreateMemberViewController.h"
#include "Tavrine/modules/members/screens/InviteNewMemberViewController.h"
#include "Tavrine/modules/members/screens/ManageMembersViewController.h"
#include "Tavrine/modules/members/screens/MemberCells.h"
#include "Tavrine/modules/auth/screens/AuthScreenParts.h"
#include "Tavrine/modules/organizations/screens/PendingInvitationViewController.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "platform/strings/Strings.h"
#include "PanelLayout/Lattiva.h"
#include "Tavrine/app/MainWindow.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/modules/auth/screens/WelcomeViewController.h"
#include "platform/cloud/RemoteConfigSource.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/prefs/InMemoryKeychain.h"
#include "platform/prefs/InMemoryUserDefaults.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "platform/http/testserver/FakeServer.h"
#include "testsupport/TestSupport.h"

namespace tavrine::e2e {

// Answers a translation request without a real service: target_lang "DE" with the texts "Hello"
// and "Bye" gives "[DE] Hello" and "[DE] Bye", in the order asked. The prefix lets a test see
// which language a text was requested for. A body that is not a JSON object gives an empty list,
// still with status 200.
platform::http::test::CannedResponse deeplTranslations(const platform::http::test::RecordedRequest& request) {
  const auto body = QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
  const QString target = body.value("target_lang").toString();
  QJsonArray out;
  for (const auto& text : body.value("text").toArray())
    out.append(QJsonObject{{"detected_source_language", "EN"}, {"text", "[" + target + "] " + text.toString()}});
  return platform::http::test::CannedResponse{
      200, QJsonDocument(QJsonObject{{"translations", out}}).toJson(QJsonDocument::Compact).toStdString()};
}


// Counts polls, not clock time: 30 seconds are at most 3000 waits of 10 ms, and the time done()
// itself takes comes on top, so a nested eventually() stretches the outer one. On success done()
// runs at least twice, in the loop and in the return, so it must bear repetition. Pointers it
// stores come from its last run.
bool eventually(const std::function<bool()>& done, int seconds) {
  for (int i = 0; i < seconds * 100 && !done(); ++i) QTest::qWait(10);
  return done();
}

// The active window comes first, so a search that takes the first match prefers it to the windows
// behind it. It is skipped in the loop so as not to be listed twice.
std::vector<QWidget*> visibleWindows() {
  std::vector<QWidget*> windows;
  QWidget* active = QApplication::activeWindow();
  if (active && active->isVisible()) windows.push_back(active);
  for (auto* w : QApplication::topLevelWidgets()) {
    if (w != active && w->isVisible() && w->isWindow()) windows.push_back(w);
  }
  return windows;
}

QString shownText(const QAbstractButton* button) {
  QString text = button->text();
  // Drops an ampersand that is not followed by another: "&Save" becomes "Save" and "Cut && Paste"
  // becomes "Cut & Paste", as Qt shows them.
  text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  return text.trimmed();
}

// The same mnemonic rule as for buttons, applied to the function's own copy of the title.
QString plainMenuTitle(QString title) { return title.remove(QRegularExpression(QStringLiteral("&(?!&)"))).trimmed(); }

// The text must match in full once mnemonics are removed. Disabled and covered buttons are passed
// over, so a polling caller waits until the button can really be pressed; null means not yet.
QAbstractButton* buttonWithText(const QString& text, QWidget* root) {
  auto found = visibleWidgets<QAbstractButton>(
      root, [&](QAbstractButton* b) { return b->isEnabled() && onScreen(b) && shownText(b) == text; });
  return found.empty() ? nullptr : found.front();
}

// The identifier is the object name of the action, not of the button. An action may exist while
// its button is hidden or disabled, so both are checked and the search goes on past such a one.
QAbstractButton* toolbarButton(QWidget* window, const std::string& identifier) {
  for (auto* bar : visibleWidgets<QToolBar>(window)) {
    for (QAction* action : bar->actions()) {
      if (action->objectName() != QString::fromStdString(identifier) || !action->isEnabled()) continue;
      auto* button = qobject_cast<QAbstractButton*>(bar->widgetForAction(action));
      if (button && button->isVisible() && button->isEnabled()) return button;
    }
  }
  return nullptr;
}

QString plainText(const QLabel* label) {
  QString text = label->text();
  // The quick way out for text without markup; the rest is converted so that "a&nbsp;<b>b</b>"
  // compares equal to "a b".
  if (label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(text)) return text;
  // Entities and markup as the label renders them (highlights of a search come as spans).
  return QTextDocumentFragment::fromHtml(text).toPlainText().replace(QChar::Nbsp, QLatin1Char(' '));
}

namespace {

// Whether a click that lands on `hit` reaches `widget`: it is the widget or
// its child, or the widget lets clicks through to its card, which took it.
bool clickReaches(const QWidget* widget, const QWidget* hit) {
  if (hit == widget || (hit && widget->isAncestorOf(hit))) return true;
  return hit && widget->testAttribute(Qt::WA_TransparentForMouseEvents) && hit->isAncestorOf(widget);
}

}  // namespace

bool onScreen(const QWidget* widget) {
  // Empty for a hidden widget and for one clipped away completely, such as a row scrolled out of
  // its list.
  if (widget->visibleRegion().isEmpty()) return false;
  // Not under another widget: what a click on its middle reaches is it or its child.
  QWidget* top = widget->window();
  QWidget* hit = top->childAt(widget->mapTo(top, widget->rect().center()));
  // childAt gives null where no child lies under the point. That counts as a hit only when the
  // widget is the window itself.
  return clickReaches(widget, hit) || (!hit && widget == top);
}

// Labels are tried before buttons, so a text shown by both gives the label. A click on it goes
// through the window at that point and reaches whatever takes clicks there.
QWidget* widgetShowing(const QString& text, QWidget* root) {
  auto labels = visibleWidgets<QLabel>(root, [&](QLabel* l) { return onScreen(l) && plainText(l) == text; });
  if (!labels.empty()) return labels.front();
  auto buttons =
      visibleWidgets<QAbstractButton>(root, [&](QAbstractButton* b) { return onScreen(b) && shownText(b) == text; });
  return buttons.empty() ? nullptr : buttons.front();
}

namespace {

// Where a user clicks a widget: the middle, except for a check box or radio
// button stretched wider than its label, which takes clicks only on its mark
// and label.
QPoint clickPoint(QWidget* widget) {
  const bool check = qobject_cast<QCheckBox*>(widget) != nullptr;
  if (!check && !qobject_cast<QRadioButton*>(widget)) return widget->rect().center();
  QStyleOptionButton option;
  option.initFrom(widget);
  // initFrom copies the general state such as rectangle and palette but not the text, and without
  // the text the style would measure the click area for an empty label.
  option.text = static_cast<QAbstractButton*>(widget)->text();
  // A check box stretched to 400 pixels whose mark and label end at 120 would not react in its
  // middle at 200; the center of this area, about 60, does toggle it.
  const QRect area = widget->style()->subElementRect(
      check ? QStyle::SE_CheckBoxClickRect : QStyle::SE_RadioButtonClickRect, &option, widget);
  return area.isValid() ? area.center() : widget->rect().center();
}

// A slide or a fade running in the window.
bool animating(const QWidget* window) {
  // Searches the window's whole object tree, so an animation is seen only if it is parented to
  // something inside the window.
  for (auto* animation : window->findChildren<QAbstractAnimation*>())
    if (animation->state() == QAbstractAnimation::Running) return true;
  return false;
}

}  // namespace

// Has no result: a null widget is passed over, as is one that disappears while being waited for.
// Callers learn whether the click worked by waiting for its effect.
void click(QWidget* widget) {
  if (!widget) return;
  // As a user would: once it is laid out where it can be clicked (a loaded
  // machine shows a new screen late) and has come to rest: a panel sliding in
  // squeezes its rows, and the middle of a squeezed row may be a margin that
  // takes no click.
  QPointer<QWidget> target(widget);
  // The QPointer turns null if the screen is deleted while events run, which ends the wait at once
  // instead of using a dead widget.
  eventually([&] { return !target || (target->isEnabled() && onScreen(target) && !animating(target->window())); }, 10);
  if (!target) return;
  // Through the window, as a real click goes: the widget under the point gets it.
  QPointer<QWidget> top = target->window();
  QPointer<QWindow> handle = top->windowHandle();
  // Without a native window there is nothing to send the event through, so the click goes straight
  // to the widget.
  if (!handle) {
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, clickPoint(target));
    return;
  }
  // The point is taken again once the pointer is there: a screen still
  // settling (a toolbar item added above it, a sliding panel on a loaded
  // machine) moves its widgets under it. The move is delivered at once and
  // may replace the screen: the widget is looked at again after it. A widget
  // whose screen left the window meanwhile is not there to be clicked (and
  // mapping it to the window would walk past the top of its own parents).
  auto inWindow = [&] { return target && top && target->window() == top; };
  QPoint at;
  // Up to 250 tries of 20 ms, about five seconds. The loop ends early when the point reaches the
  // target, and also when the target leaves its window.
  for (int tries = 0; tries < 250 && inWindow() && handle; ++tries) {
    at = target->mapTo(top, clickPoint(target));
    QTest::mouseMove(handle, at);
    if (!inWindow()) return;
    // Measured again because handling the move may have shifted the layout; the click at the end
    // uses this newer point.
    at = target->mapTo(top, clickPoint(target));
    if (clickReaches(target, top->childAt(at))) break;
    QTest::qWait(20);
  }
  if (!inWindow() || !handle) return;
  QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, at);
}

// False when no such button turns up, or when it does not become checked. One that is already
// checked is left alone, since another click would untick a check box.
bool choose(const QString& text, QWidget* root) {
  QPointer<QAbstractButton> choice;
  if (!eventually([&] { return (choice = buttonWithText(text, root)) != nullptr; }, 10)) return false;
  if (!choice->isChecked()) click(choice);
  // The choice may be deleted if the click rebuilds the screen; the QPointer then reads as null
  // and the answer is false.
  return eventually([&] { return choice && choice->isChecked(); }, 10);
}

// Replaces what the field holds: select all, delete, then type. Key events are used instead of
// setText because setText does not emit textEdited, which a form may listen to.
void typeInto(QLineEdit* field, const QString& text) {
  if (!field) return;
  field->setFocus();
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(field, Qt::Key_Delete);
  QTest::keyClicks(field, text);
}

// Call it before the click that opens the dialog. A modal dialog blocks its caller in a loop of
// its own, and only something already scheduled, like this timer, can still run and answer it. It
// looks every 50 ms and handles a single dialog.
void answerNextFolderDialog(const QString& folder) {
  auto* poll = new QTimer(qApp);
  poll->setInterval(50);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, folder] {
    for (auto* w : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      if (!dialog || !dialog->isVisible()) continue;
      // Stopped before the dialog is touched, so that events handled during typing cannot start
      // the same answer a second time.
      poll->stop();
      poll->deleteLater();
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
      // These are the object names inside Qt's own dialog. If they are not found the dialog is
      // rejected, since leaving it open would block the test in the dialog's loop.
      if (!name || !buttons) {
        dialog->reject();
        return;
      }
      typeInto(name, folder);
      // A folder the name's completion did not take is opened, then chosen.
      if (dialog->selectedFiles() != QStringList{folder}) {
        dialog->setDirectory(folder);
        name->clear();
      }
      // The name's completion list would take a Return key: the button chooses.
      for (auto* button : buttons->buttons()) {
        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) {
          QTest::mouseClick(button, Qt::LeftButton);
          return;
        }
      }
      // Reached when no button has the accept role; rejecting returns control to whoever opened
      // the dialog.
      dialog->reject();
      return;
    }
  });
  poll->start();
}

// Gives the program's exit code, or -1 when it does not start within ten seconds or crashes.
// Output is written only after a successful start and may be null when nobody wants it.
int runTool(const QString& program, const QStringList& arguments, QString* output) {
  QProcess process;
  // Error output is merged into the normal output, so a failing tool's message appears in the text
  // the test prints.
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  if (!process.waitForStarted(10000)) return -1;
  process.waitForFinished(60000);
  if (output) *output = QString::fromUtf8(process.readAll());
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

namespace {

// Writes one line for a widget and then its children two spaces deeper, for example QPushButton
// #save "Save" (disabled) [10,20 80x24]. Positions are relative to the parent. A hidden widget is
// left out together with its children.
void describe(QWidget* w, int depth, std::ostringstream& out) {
  if (!w->isVisible()) return;
  out << std::string(static_cast<size_t>(depth) * 2, ' ') << w->metaObject()->className();
  if (!w->objectName().isEmpty()) out << " #" << w->objectName().toStdString();
  QString text;
  if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
  // An empty field is described by its placeholder, so that it can still be recognised in the
  // listing.
  if (auto* e = qobject_cast<QLineEdit*>(w)) text = e->text().isEmpty() ? e->placeholderText() : e->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
  if (!text.isEmpty()) out << " \"" << text.left(60).toStdString() << "\"";
  if (!w->isEnabled()) out << " (disabled)";
  const auto g = w->geometry();
  out << " [" << g.x() << "," << g.y() << " " << g.width() << "x" << g.height() << "]\n";
  // Direct children only, because the recursion visits the deeper ones; a full search here would
  // print them again at each level.
  for (auto* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) describe(child, depth + 1, out);
}

}  // namespace

// Streamed into assertions throughout these helpers. The text is built only when an assertion
// fails, so it shows the screen at that moment and costs nothing otherwise.
std::string describeScreen() {
  std::ostringstream out;
  for (auto* w : visibleWindows()) {
    out << "window \"" << w->windowTitle().toStdString() << "\"\n";
    describe(w, 1, out);
  }
  return out.str();
}

// Follows parentWidget() across window borders, so a sheet or dialog whose parent chain leads to
// the window belongs to it. QWidget::isAncestorOf would stop at the dialog's own border.
bool belongsTo(const QWidget* widget, const QWidget* window) {
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (w == window) return true;
  return false;
}

// The visible window itself and its sheets, with the active one first, so a text on both an open
// sheet and the window under it is found on the sheet.
std::vector<QWidget*> windowsOf(QWidget* window) {
  std::vector<QWidget*> found;
  for (auto* w : visibleWindows())
    if (belongsTo(w, window)) found.push_back(w);
  return found;
}

// Works for a filled field as well, since the placeholder stays set while text covers it.
QLineEdit* fieldWithPlaceholder(const QString& placeholder, QWidget* root) {
  auto found = visibleWidgets<QLineEdit>(root, [&](QLineEdit* e) { return e->placeholderText() == placeholder; });
  return found.empty() ? nullptr : found.front();
}

KeyValues valuesOf(ManageKeysViewController& list) {
  KeyValues out;
  for (const auto& key : list.currentSnapshot().keys) {
    // Creates the key's entry before its values are looked at, so a key without a translation is
    // present with an empty map, while empty phrases are left out. A key that is missing
    // altogether can thus be told from an untranslated one.
    auto& values = out[key->id];
    for (const auto& [id, value] : key->translationValues)
      if (!value.phrase.string.empty()) values[id] = value.phrase.string;
  }
  return out;
}

// Sends enter, move and drop in the order a real drag has them, straight to the area. sendEvent
// returns after the event is handled, so the mime data on the stack outlives all three.
void dropFiles(QWidget* area, const std::vector<std::filesystem::path>& files) {
  QMimeData data;
  QList<QUrl> urls;
  for (const auto& f : files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(f.string())));
  data.setUrls(urls);
  const QPoint at = area->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(area, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(area, &move);
  QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(area, &dropped);
}

namespace {

// The language rows the picker shows, each with its shown name.
std::vector<std::pair<LanguageTCell*, QString>> languageRows(QWidget* sheet) {
  std::vector<std::pair<LanguageTCell*, QString>> rows;
  // The table's callbacks are checked before use, so a table not yet set up yields no rows. Cells
  // of another type or without a name label are skipped.
  for (auto* table : visibleWidgets<PickerTable>(sheet))
    for (int section = 0; table->numberOfSections && section < table->numberOfSections(); ++section)
      for (int i = 0; table->numberOfRows && i < table->numberOfRows(section); ++i)
        if (auto* language = dynamic_cast<LanguageTCell*>(table->cellForRowAt({section, i}));
            language && language->languageName)
          rows.emplace_back(language, plainText(language->languageName));
  return rows;
}

}  // namespace

// Ticks the given rows one by one through the search field and leaves with the picker closed. A
// picker that closes itself on the first choice works too, as does one that needs Save.
void pickLanguages(QWidget* root, const std::vector<QString>& rows, const std::function<void()>& picture) {
  platform::ui::SearchBar* search = nullptr;
  ASSERT_TRUE(eventually([&] {
    // Looked up at each poll, because the picker may still be opening when this is called.
    auto bars = visibleWidgets<platform::ui::SearchBar>(root);
    // The picker's sheet rather than a list of the window under it.
    std::stable_partition(bars.begin(), bars.end(), [&](auto* bar) { return !root || bar->window() != root; });
    search = bars.empty() ? nullptr : bars.front();
    return search != nullptr;
  })) << describeScreen();
  QPointer<QWidget> sheet = search->window();  // gone once the picker closes
  for (const auto& row : rows) {
    // "German (de)" is searched as "German". Without " (" indexOf gives -1, and left(-1) keeps the
    // whole text.
    const QString typed = row.left(row.indexOf(" ("));
    typeInto(search->field(), typed);
    // The row once the table shows only rows that match: a cell of the list
    // before the search lands is replaced when it does.
    LanguageTCell* cell = nullptr;
    // Two conditions together: the rows shown all contain the typed text, and one of them has
    // exactly the wanted name. An empty table meets the first but not the second, so the wait goes
    // on while results load.
    ASSERT_TRUE(eventually([&] {
      cell = nullptr;
      bool searched = true;
      for (const auto& [language, name] : languageRows(sheet)) {
        searched = searched && name.contains(typed, Qt::CaseInsensitive);
        if (name == row) cell = language;
      }
      return searched && cell != nullptr;
    })) << row.toStdString() << " is not listed alone; shown:\n" << [&] {
      std::string shown;
      for (const auto& [language, name] : languageRows(sheet)) shown += "  " + name.toStdString() + "\n";
      return shown;
    }() << describeScreen();
    QPointer<LanguageTCell> ticked = cell;
    click(cell);
    // A picker that has closed counts as ticked, since its cells are gone with it. Otherwise the
    // cell's own selection state must say so.
    ASSERT_TRUE(eventually([&] {
      return !sheet || !sheet->isVisible() ||
             (ticked && ticked->languageSelectionInfo && ticked->languageSelectionInfo->isSelected);
    })) << row.toStdString() << " is ticked by the click\n" << describeScreen();
  }
  if (picture) picture();
  // Only a picker that is still open needs Save; one that closed on the choice is already done.
  if (sheet && sheet->isVisible())
    if (auto* save = buttonWithText("Save", sheet)) click(save);
  ASSERT_TRUE(eventually([&] { return !sheet || !sheet->isVisible(); })) << describeScreen();
}

// The quick sign-up: fields get the focus directly rather than by a click, unlike signUpByMouse.
// It ends with the click on the button, and the caller waits for the next screen.
void signUpWith(SignUpViewController& form, const QString& first, const QString& last, const QString& email,
                const QString& password, const std::function<void()>& picture) {
  typeInto(form.firstNameTextField, first);
  typeInto(form.lastNameTextField, last);
  typeInto(form.usernameTextField, email);
  typeInto(form.passwordTextField, password);
  // Clicks only while the box is unchecked, because the condition runs repeatedly and a second
  // click would take the tick away again.
  ASSERT_TRUE(eventually([&] {
    if (!form.tosAcceptanceCheckbox->isChecked()) click(form.tosAcceptanceCheckbox);
    return form.tosAcceptanceCheckbox->isChecked();
  })) << describeScreen();
  // The enabled button shows that the form has taken the typed values and the tick.
  ASSERT_TRUE(eventually([&] { return form.signUpButtonMac->isEnabled(); })) << describeScreen();
  if (picture) picture();
  click(form.signUpButtonMac);
}

// With a window set, only that window and its sheets are searched, so several open windows do not
// disturb each other. With none, the search has no root.
QWidget* RoadHands::showing(const QString& text) const {
  if (!window) return widgetShowing(text, nullptr);
  for (auto* w : windowsOf(window))
    if (QWidget* found = widgetShowing(text, w)) return found;
  return nullptr;
}

namespace {

// The same choice of windows as RoadHands::showing, for a field known by its placeholder.
QLineEdit* fieldIn(const RoadHands& hands, const QString& placeholder) {
  if (!hands.window) return fieldWithPlaceholder(placeholder, nullptr);
  for (auto* w : windowsOf(hands.window))
    if (QLineEdit* found = fieldWithPlaceholder(placeholder, w)) return found;
  return nullptr;
}

}  // namespace

// Home must have its add button already; it is looked up once, without waiting. From the click on,
// fillProjectForm does the work and brings the program back to home.
void createProject(const RoadHands& hands, QWidget* home, const QString& name, const std::vector<QString>& targets,
                   const std::string& picture, bool* reachedMembers) {
  ASSERT_TRUE(home) << describeScreen();
  auto* newProject = home->findChild<QPushButton*>("addNewProjectButton");
  ASSERT_TRUE(newProject) << describeScreen();
  click(newProject);
  ASSERT_NO_FATAL_FAILURE(fillProjectForm(hands, name, targets, picture, reachedMembers));
}

// Expects the project form to be opening. Saving leads either straight home or, for a first
// project, to the members screen, which is passed through; home is in the center at the end in
// both cases.
void fillProjectForm(const RoadHands& hands, const QString& name, const std::vector<QString>& targets,
                     const std::string& picture, bool* reachedMembers) {
  QLineEdit* projectName = nullptr;
  ASSERT_TRUE(eventually([&] { return (projectName = fieldIn(hands, "Project name")) != nullptr; })) << describeScreen();
  typeInto(projectName, name);
  QLineEdit* baseLanguage = fieldIn(hands, "Base language");
  ASSERT_TRUE(baseLanguage) << describeScreen();
  click(baseLanguage);
  ASSERT_NO_FATAL_FAILURE(pickLanguages(hands.window, {"English (en)"}, [&] { hands.shot(picture + "-base-language"); }));
  // The field shows the choice only once the picker has handed it back, so the form is not filled
  // further before that.
  ASSERT_TRUE(eventually([&] { return baseLanguage->text() == "English (en)"; })) << describeScreen();
  auto* form = dynamic_cast<BaseViewController*>(hands.center());
  ASSERT_TRUE(form) << describeScreen();
  platform::ui::CollectionView* formList = visibleWidgets<platform::ui::CollectionView>(form->view()).front();
  const int languages = static_cast<int>(CreateProjectSection::languages);
  // The section holds at least its add card; until that row exists, the last index computed below
  // would be -1.
  ASSERT_TRUE(eventually([&] { return formList->numberOfItems(languages) >= 1; })) << describeScreen();
  // The languages' add card, the last of their section.
  const platform::ui::IndexPath addLanguage{languages, formList->numberOfItems(languages) - 1};
  // Rows above it measured as they come into view move it: scrolled to again until it shows.
  ASSERT_TRUE(eventually([&] {
    formList->scrollToItem(addLanguage);
    return formList->cellForItem(addLanguage) != nullptr;
  })) << describeScreen();
  click(formList->cellForItem(addLanguage));
  ASSERT_NO_FATAL_FAILURE(pickLanguages(hands.window, targets, [&] { hands.shot(picture + "-target-languages"); }));
  // One row for each target plus the add card: {"German (de)"} makes two.
  ASSERT_TRUE(eventually([&] { return formList->numberOfItems(languages) == static_cast<int>(targets.size()) + 1; }))
      << describeScreen();
  hands.shot(picture + "-form");
  QPushButton* save = form->macStyleBottomBar->primaryButton;
  ASSERT_TRUE(eventually([&] { return save->isEnabled(); })) << describeScreen();
  click(save);
  ManageMembersViewController* members = nullptr;
  // Either screen ends the wait. members keeps the result of the last look, so null afterwards
  // means the program went home.
  ASSERT_TRUE(eventually([&] {
    members = dynamic_cast<ManageMembersViewController*>(hands.center());
    return members || dynamic_cast<HomeViewController*>(hands.center()) != nullptr;
  }, 30)) << describeScreen();
  // Tells the caller which way the program took; a caller that does not care passes null.
  if (reachedMembers) *reachedMembers = members != nullptr;
  if (!members) return;
  // The first project goes on to its members; the form is no longer behind them.
  ASSERT_EQ(members->workflow, ViewWorkflow::initialProjectCreation);
  auto* nav = members->navigationController();
  ASSERT_TRUE(nav) << describeScreen();
  // Waits until the finished form has left the navigation stack, so that leaving the members
  // screen cannot lead back to it.
  ASSERT_TRUE(eventually([&] {
    const auto& stack = nav->viewControllers();
    return std::none_of(stack.begin(), stack.end(), [](const auto& s) {
      return dynamic_cast<CreateProjectViewController*>(s.get()) != nullptr;
    });
  })) << describeScreen();
  QTest::qWait(300);
  hands.shot(picture + "-members");
  // The window's add-new invites a member from here, as on the members list.
  QAbstractButton* addNew = nullptr;
  ASSERT_TRUE(eventually([&] { return (addNew = toolbarButton(hands.window, identifier(MacToolbarItem::addNew))) != nullptr; }))
      << "the owner may add members after the first project\n" << describeScreen();
  click(addNew);
  // The inspector is held weakly by the members screen, so it is locked anew at each look and
  // counts only once its view is loaded and visible.
  ASSERT_TRUE(eventually([&] {
    auto form = members->inspectorVC.lock();
    return form && form->isViewLoaded() && form->view()->isVisible();
  })) << "add-new opens the member form\n" << describeScreen();
  hands.shot(picture + "-members-add");
  // Done, in the members' bar, leads home.
  QAbstractButton* done = buttonWithText(QString::fromStdString(platform::strings::localized("common_done")),
                                         nav->navigationBar());
  ASSERT_TRUE(done && onScreen(done)) << describeScreen();
  click(done);
  ASSERT_TRUE(eventually([&] { return dynamic_cast<HomeViewController*>(hands.center()) != nullptr; }))
      << describeScreen();
}

// Opens the import screen from the project, runs importOnScreen there and cancels out again, so
// the program ends on the project where it began. The files as the results screen reports them
// come back in imported.
void importFiles(const RoadHands& hands, const std::vector<std::filesystem::path>& files, const std::string& picture,
                 std::vector<ImportFileViewModel>& imported, const QString& language,
                 const std::function<void(ImportResultsViewController&)>& atResults) {
  // If the entry is not there the click does nothing, and the wait below fails with a picture of
  // the screen in words.
  click(hands.showing("Manage imports"));
  ImportViewController* import = nullptr;
  ASSERT_TRUE(eventually([&] { return (import = dynamic_cast<ImportViewController*>(hands.center())) != nullptr; }))
      << describeScreen();
  ASSERT_NO_FATAL_FAILURE(importOnScreen(hands, *import, files, picture, imported, language, atResults));
  click(import->macStyleBottomBar->cancelButton);
  ASSERT_TRUE(eventually([&] { return hands.showing("Manage translations") != nullptr; })) << describeScreen();
}

// Starts on an import screen and ends on the same one with the results closed. The list should be
// empty at the start, since the dropped files are counted against the whole list.
void importOnScreen(const RoadHands& hands, ImportViewController& screen, const std::vector<std::filesystem::path>& files,
                    const std::string& picture, std::vector<ImportFileViewModel>& imported, const QString& language,
                    const std::function<void(ImportResultsViewController&)>& atResults) {
  ImportViewController* import = &screen;
  ASSERT_TRUE(eventually([&] { return import->dropCell && import->dropCell->isVisible(); })) << describeScreen();
  dropFiles(import->dropCell->dragAndDropArea, files);
  // Counted in the list the adapter publishes: its own list is its scheduler's.
  auto listed = [&] {
    std::size_t n = 0;
    // Only rows that hold a file are counted; the sections may carry rows of other kinds.
    for (const auto& [section, rows] : import->importAdapter->snapshotRelay.value().sections)
      for (const auto& row : rows) n += std::holds_alternative<ImportFileViewModel>(row) ? 1 : 0;
    return n;
  };
  ASSERT_TRUE(eventually([&] { return listed() == files.size(); }))
      << describeScreen();
  // A file whose language the screen cannot tell asks for it; the rows settle first.
  QTest::qWait(300);
  hands.shot(picture + "-dropped");
  // At most one question for each file. With three files of which one lacks a language, the first
  // round answers it and the second finds no "Select" within a second and leaves the loop.
  for (size_t asked = 0; asked < files.size(); ++asked) {
    QWidget* selectLanguage = nullptr;
    if (!eventually([&] { return (selectLanguage = hands.showing("Select")) != nullptr; }, 1)) break;
    click(selectLanguage);
    ASSERT_NO_FATAL_FAILURE(pickLanguages(hands.window, {language}, [&] { hands.shot(picture + "-file-language"); }));
    QTest::qWait(300);
  }
  QPushButton* importButton = import->macStyleBottomBar->primaryButton;
  ASSERT_TRUE(eventually([&] { return importButton->isEnabled(); })) << describeScreen();
  hands.shot(picture + "-files");
  click(importButton);
  ImportResultsViewController* results = nullptr;
  // The results stand in a navigation controller presented over the import screen. Each call sets
  // results again, so it is never older than the last look.
  const auto resultsShown = [&] {
    auto* nav = dynamic_cast<platform::ui::NavigationController*>(import->presentedViewController());
    results = nav ? dynamic_cast<ImportResultsViewController*>(nav->topViewController()) : nullptr;
    return results != nullptr;
  };
  // Texts in languages the project lacks are offered to be added first; the road imports without them.
  QAbstractButton* without = nullptr;
  // The import goes one of two ways: directly to the results, or first to the question about
  // missing languages. Waiting for only one of them would time out on the other.
  ASSERT_TRUE(eventually([&] { return resultsShown() || (without = buttonWithText("Import without them")) != nullptr; }, 60))
      << describeScreen();
  if (!results) {
    hands.shot(picture + "-add-languages");
    click(without);
  }
  // Waits again because after the question is answered the import itself still has to run; on the
  // direct way this is true at once.
  ASSERT_TRUE(eventually(resultsShown, 60)) << describeScreen();
  // Taken while the results screen is still up, since closing it may take the adapter away.
  imported = results->importResultsAdapter->importFileList.files;
  hands.shot(picture + "-results");
  if (atResults) {
    atResults(*results);
    // A fatal assertion inside atResults returns only from atResults, so the failure is asked for
    // here to stop this function too.
    if (::testing::Test::HasFatalFailure()) return;
  }
  // Searched in the results' own window, so that a Close button elsewhere is not pressed.
  click(buttonWithText("Close", results->view()->window()));
  ASSERT_TRUE(eventually([&] { return import->presentedViewController() == nullptr; })) << describeScreen();
}

// Names pictures by step number. The call on the shown windows runs first and in each take, also
// when no folder is set and no picture is made.
void StepPictures::take(const std::string& name, QWidget* window) {
  for (QWidget* w : window ? windowsOf(window) : visibleWindows()) test::everyShownListNamed(*w, name.c_str());
  const char* dir = std::getenv("TAVRINE_SCREENSHOT_DIR");
  // With the variable unset or empty nothing is drawn and the step number does not advance.
  if (!dir || !*dir) return;
  QDir().mkpath(QString::fromLocal8Bit(dir));
  // Fades and slides end first (a picture caught mid-way shows two screens
  // washed into each other), then the last layout and paint land.
  auto animating = [] {
    for (auto* top : QApplication::topLevelWidgets()) {
      for (auto* animation : top->findChildren<QAbstractAnimation*>()) {
        if (animation->state() == QAbstractAnimation::Running) return true;
      }
    }
    return false;
  };
  // Gives up after about three seconds, so an animation that runs endlessly, such as a busy
  // indicator, cannot hold the test.
  for (int waited = 0; animating() && waited < 3000; waited += 20) QTest::qWait(20);
  QTest::qWait(150);
  char prefix[8];
  // Two digits keep the files in step order when sorted by name: step 7 called "home" becomes
  // 07-home.png. The number is used up even if saving fails.
  std::snprintf(prefix, sizeof prefix, "%02d-", next_++);
  const QString file = QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromStdString(prefix + name + ".png"));
  QPixmap picture;
  auto windows = window ? windowsOf(window) : visibleWindows();
  // Only without a given window and on a real display is the whole screen grabbed; the offscreen
  // platform and pictures of one window use the drawing below.
  if (!window && QGuiApplication::platformName() != QLatin1String("offscreen")) {
    if (auto* screen = QApplication::primaryScreen()) picture = screen->grabWindow(0);
  } else if (!windows.empty()) {
    // One window with its sheets, or no screen to grab offscreen: the window
    // (the largest one), the others drawn where they stand on it. Drawn, not
    // grabbed from the screen: with no window manager there, a window raised
    // for its picture covers its own sheets, and another program's window
    // may stand over it.
    QWidget* main = window && window->isVisible()
                        ? window
                        : *std::max_element(windows.begin(), windows.end(), [](QWidget* a, QWidget* b) {
                            return a->width() * a->height() < b->width() * b->height();
                          });
    // The picture has the size of the main window, so the parts of a sheet that reach beyond it
    // are cut off.
    picture = main->grab();
    QPainter painter(&picture);
    for (auto* w : windows) {
      if (w == main) continue;
      // The offset between the two windows on the screen: a sheet at (300,200) over a window at
      // (100,50) is drawn at (200,150).
      const QPoint at = w->mapToGlobal(QPoint(0, 0)) - main->mapToGlobal(QPoint(0, 0));
      painter.drawPixmap(at, w->grab());
      // The frame a window manager would draw, so that a window of its own
      // does not read as part of the one under it.
      const QPalette& palette = w->palette();
      const QRect frame(at, w->size());
      if (!w->windowTitle().isEmpty()) {
        // A strip of 24 pixels directly above the sheet: with the sheet's top at 150 it covers
        // rows 126 to 149.
        const QRect bar(frame.left(), frame.top() - 24, frame.width(), 24);
        painter.fillRect(bar, palette.color(QPalette::Window).darker(115));
        painter.setPen(palette.color(QPalette::WindowText));
        painter.drawText(bar, Qt::AlignCenter, w->windowTitle());
        painter.setPen(palette.color(QPalette::Dark));
        // A rectangle's outline is drawn one pixel past its right and bottom edge, so moving only
        // left and top outwards puts the line just outside the sheet on all four sides.
        painter.drawRect(frame.united(bar).adjusted(-1, -1, 0, 0));
      } else {
        painter.setPen(palette.color(QPalette::Dark));
        painter.drawRect(frame.adjusted(-1, -1, 0, 0));
      }
    }
  }
  // A picture is listed and recorded only when its file was really written.
  if (!picture.isNull() && picture.save(file)) {
    taken_.push_back(file.toStdString());
    test::recordPicturedScreens(QList<QWidget*>(windows.begin(), windows.end()), file);
  }
}

// ---- starting a road and its program

void prepareRoad() {
  // The program's main-scheduler work runs in Qt's event loop from here on, which is why the waits
  // in these helpers let it proceed.
  platform::rx::bindMainSchedulerToQt();
  // A setting for the whole process: it stays in force for tests that run after this one.
  Pacing::scale = 0.01;
  // Otherwise Qt would ask the application to quit when one test's last window closes, while later
  // tests still need it.
  QApplication::setQuitOnLastWindowClosed(false);
}

// Backend, cache and identity data go under the given folder, while user defaults and remote
// configuration are new in memory for each program. A keychain passed in is used as it is, so a
// caller can keep it and hand it to another program; null gives a fresh one.
EmbeddedProgram makeEmbeddedProgram(const std::filesystem::path& folder,
                                    std::shared_ptr<platform::prefs::Keychain> keychain) {
  EmbeddedProgram program;
  DIFactory::Options options;
  program.backend = platform::docdb::EmbeddedBackend::open(folder / "backend");
  // The database gets the same backend object that is returned in the program, so a test can reach
  // the data the program works on.
  options.db = platform::docdb::Database::open({folder / "cache", program.backend});
  options.remoteConfigSource = std::make_shared<platform::cloud::InMemoryRemoteConfigSource>();
  options.userDefaults = std::make_shared<platform::prefs::InMemoryUserDefaults>();
  options.keychain = keychain ? std::move(keychain) : std::make_shared<platform::prefs::InMemoryKeychain>();
  platform::identity::EmbeddedIdentityOptions identity;
  identity.folder = folder / "identity";
  // Password hashing is slow on purpose; the minimum cost keeps the sign-ups in the tests short.
  identity.hashCost = platform::identity::PasswordHashCost::minimum();
  program.identityService = std::make_shared<platform::identity::EmbeddedIdentityService>(identity);
  options.identityService = program.identityService;
  options.identityOutbox = folder / "identity" / "outbox";
  program.factory = DIFactory::make(options);
  return program;
}

MainWindow* openMainWindow(const std::shared_ptr<DIFactory>& factory) {
  // Set before the window is opened. The lambda keeps the factory alive until another root factory
  // is set, so tests put null in its place when they finish.
  MainWindow::setRootFactory([factory] { return factory->makeMainViewController(); });
  MainWindow* window = MainWindow::open(nullptr);
  // A fixed size gives the screens the same layout in each run. The window is handed over as a raw
  // pointer, and the caller deletes it.
  window->resize(1280, 800);
  return window;
}

// Asks the layout's model at each call, so the answer is the screen on top of the center panel
// now. The pointer is not owned and goes stale when that screen is replaced.
platform::ui::ViewController* centerOf(MainWindow* window) {
  return window->mainViewController()->layout()->model().topViewController(panels::Panel::center());
}

// Presses the chosen button on the welcome screen until arrived() holds. The button comes as a
// pointer to member, so the same loop serves for signing up and for other ways in.
bool throughWelcome(const std::function<platform::ui::ViewController*()>& center,
                    QPointer<QPushButton> WelcomeViewController::*button, const std::function<bool()>& arrived) {
  // Remembers the view already clicked, so one welcome gets one click while a welcome that
  // replaces it gets its own. As a QPointer it turns null when that view is deleted, so a new view
  // at the same address is not taken for the old one.
  QPointer<QWidget> clicked;
  return eventually([&] {
    if (auto* shown = dynamic_cast<WelcomeViewController*>(center()); shown && shown->view() != clicked) {
      clicked = shown->view();
      click(shown->*button);
    }
    return arrived();
  });
}

// Gives the road its own copies, so that a test changing them leaves the fixtures as they were.
// The order returned is the order in the list, and copying into the same folder again replaces the
// earlier copies. A missing fixture throws.
std::vector<std::filesystem::path> copyRoadFiles(const std::filesystem::path& into) {
  std::filesystem::create_directories(into);
  std::vector<std::filesystem::path> files;
  for (const char* name : {"messages.po", "strings.xml", "Localizable.xcstrings"}) {
    std::filesystem::copy_file(test::fixturePath(std::string("Tavrine/e2e/fixtures/") + name), into / name,
                               std::filesystem::copy_options::overwrite_existing);
    files.push_back(into / name);
  }
  return files;
}

// ---- the invitation


namespace {

using S = CreateMemberSection;

// Null when there is no cell at that place or it is of another type, which lets callers poll until
// the wanted row is there.
template <class Cell>
Cell* formRow(CreateMemberViewController& form, S section, int item = 0) {
  return dynamic_cast<Cell*>(form.mainTableView->cellForItem({static_cast<int>(section), item}));
}

}  // namespace

// Matches the row by the role's raw id instead of its title, so the choice does not depend on the
// language of the interface.
void chooseRole(CreateMemberViewController& form, TavrineRole role) {
  RadioButtonTCell* found = nullptr;
  ROAD_STEP(eventually([&] {
    found = nullptr;
    // Looks at the first six rows of the section, so a role listed further down would not be
    // found.
    for (int i = 0; i < 6 && !found; ++i)
      if (auto* r = formRow<RadioButtonTCell>(form, S::availableRoles, i);
          r && r->viewModel && r->viewModel->id == std::string(toRaw(role)))
        found = r;
    return found != nullptr;
  }));
  click(found->contentView);
  // Waits for the adapter's form to carry the role, not just for the button to look chosen, since
  // saving works from that form.
  ROAD_STEP(eventually([&] { return form.createMemberAdapter->form().selectedRole == role; }));
}

// Takes names without a code: "German" matches a row reading "German (de)". Where several rows
// begin with the name, the last of them is clicked. The languages must not be selected yet,
// because a click on a selected one would not raise the count.
void chooseLanguages(CreateMemberViewController& form, const std::vector<QString>& languages) {
  for (const auto& language : languages) {
    LanguageTCell* row = nullptr;
    ROAD_STEP(eventually([&] {
      row = nullptr;
      for (int i = 0; i < form.mainTableView->numberOfItems(static_cast<int>(S::availableLanguages)); ++i)
        if (auto* r = formRow<LanguageTCell>(form, S::availableLanguages, i);
            r && r->languageName && plainText(r->languageName).startsWith(language))
          row = r;
      return row != nullptr;
    })) << language.toStdString();
    // Taken just before the click: with one language selected, the wait below ends when the form
    // holds two.
    const auto before = form.createMemberAdapter->form().selectedLanguages.size();
    click(row->contentView);
    ROAD_STEP(eventually([&] { return form.createMemberAdapter->form().selectedLanguages.size() == before + 1; }));
  }
}

// Unlike typeInto it neither sets the focus itself nor clears the field: the click has to bring
// the focus, and the text is added to what is there. Use it on empty fields.
void typeByMouse(QLineEdit* field, const QString& text) {
  ROAD_STEP(field);
  // A click into a window makes it the active one, as the window manager does.
  if (QWidget* top = field->window(); top && QApplication::activeWindow() != top) {
    top->activateWindow();
    QApplication::setActiveWindow(top);
  }
  click(field);
  ROAD_STEP(eventually([&] { return field->hasFocus(); }, 5));
  QTest::keyClicks(field, text);
}

// Expects a screen that shows the members entry; a caller already on the members list uses
// inviteByEmailOn directly.
void inviteByEmail(const RoadHands& hands, const QString& name, const QString& email, TavrineRole role,
                   const std::vector<QString>& languages, const std::string& picture) {
  click(hands.showing(QString::fromStdString(platform::strings::localized("title_members"))));
  ManageMembersViewController* members = nullptr;
  ROAD_STEP(eventually([&] { return (members = dynamic_cast<ManageMembersViewController*>(hands.center())) != nullptr; }));
  inviteByEmailOn(hands, members, name, email, role, languages, picture);
}

// Goes from the members list to the member form, from there to the invitation sheet and back to
// the form for role and languages. It ends on the members list with the invitee in it.
void inviteByEmailOn(const RoadHands& hands, ManageMembersViewController* members, const QString& name,
                     const QString& email, TavrineRole role, const std::vector<QString>& languages,
                     const std::string& picture) {
  CreateNewCCell* create = nullptr;
  ROAD_STEP(eventually([&] {
    return (create = dynamic_cast<CreateNewCCell*>(members->mainCollectionView->cellForItem({1, 0}))) != nullptr;
  }));
  click(create->createNewButtonContainer);
  std::shared_ptr<CreateMemberViewController> form;
  // The members screen holds the form weakly; the shared pointer taken here keeps it alive until
  // the function returns.
  ROAD_STEP(eventually([&] { return (form = members->inspectorVC.lock()) != nullptr && form->view()->isVisible(); }));
  InviteMemberButtonCell* invite = nullptr;
  ROAD_STEP(eventually([&] { return (invite = formRow<InviteMemberButtonCell>(*form, S::inviteOrReplaceMember)); }));
  click(invite->macInviteButton);
  InviteNewMemberViewController* sheet = nullptr;
  // The sheet is the top screen of a navigation controller presented by the form, so both levels
  // must be there before it can be used.
  ROAD_STEP(eventually([&] {
    auto* presented = dynamic_cast<platform::ui::NavigationController*>(form->presentedViewController());
    return presented && (sheet = dynamic_cast<InviteNewMemberViewController*>(presented->topViewController()));
  }));
  ASSERT_NO_FATAL_FAILURE(typeByMouse(sheet->invitedMemberName->field, name));
  ASSERT_NO_FATAL_FAILURE(typeByMouse(sheet->invitedMemberEmail->field, email));
  ROAD_STEP(eventually([&] { return sheet->macStyleBottomBar->primaryButton->isEnabled(); }));
  click(sheet->macStyleBottomBar->primaryButton);
  ROAD_STEP(eventually([&] { return form->presentedViewController() == nullptr; }));
  // The closed sheet alone does not show that its data arrived; the address in the form does. Role
  // and languages are chosen after that.
  ROAD_STEP(eventually([&] { return form->createMemberAdapter->form().memberEmail == email.toStdString(); }));
  ASSERT_NO_FATAL_FAILURE(chooseRole(*form, role));
  ASSERT_NO_FATAL_FAILURE(chooseLanguages(*form, languages));
  // The camera is optional: an empty function means no picture.
  if (hands.shot) hands.shot(picture);
  QPushButton* save = form->macStyleBottomBar->primaryButton;
  ROAD_STEP(eventually([&] { return save->isVisible() && save->isEnabled(); }));
  click(save);
  // Counts the members' section: one member already there and the invitee make two. On a longer
  // list this holds from the start and proves nothing new.
  ROAD_STEP(eventually([&] { return members->mainCollectionView->numberOfItems(0) >= 2; }, 30)) << "the invitee is listed";
}

// The same steps as signUpWith, but each field gets its focus from a click, which also shows that
// a user can reach it with the mouse. The fields must be empty at the start.
void signUpByMouse(SignUpViewController& form, const QString& first, const QString& last, const QString& email,
                   const QString& password, const RoadHands& hands, const std::string& picture) {
  ASSERT_NO_FATAL_FAILURE(typeByMouse(form.firstNameTextField, first));
  ASSERT_NO_FATAL_FAILURE(typeByMouse(form.lastNameTextField, last));
  ASSERT_NO_FATAL_FAILURE(typeByMouse(form.usernameTextField, email));
  ASSERT_NO_FATAL_FAILURE(typeByMouse(form.passwordTextField, password));
  // Ticks the box only while it is empty, as the condition is run more than once.
  ROAD_STEP(eventually([&] {
    if (!form.tosAcceptanceCheckbox->isChecked()) click(form.tosAcceptanceCheckbox);
    return form.tosAcceptanceCheckbox->isChecked();
  }));
  ROAD_STEP(eventually([&] { return form.signUpButtonMac->isEnabled(); }));
  if (hands.shot) hands.shot(picture);
  click(form.signUpButtonMac);
}

// Reads the first invitation into plain values, so the result can be used after the row is gone.
// Nothing is returned if the organisation's row, with its inviter, does not appear within 30
// seconds.
std::optional<ShownInvitation> shownInvitation(PendingInvitationViewController& screen, const QString& organisation) {
  PendingInviteTCell* row = nullptr;
  const bool shown = eventually([&] {
    row = dynamic_cast<PendingInviteTCell*>(screen.mainTableView->cellForItem({1, 0}));
    // The inviter's name comes a moment after the row.
    return row && row->orgName->text() == organisation && !row->invitedBy->text().isEmpty();
  }, 30);
  if (!shown) return std::nullopt;
  // The last value is true when the check mark's label carries a picture, that is, when the row is
  // marked as accepted.
  return ShownInvitation{row->orgName->text(), row->projectName->text(), row->invitedBy->text(),
                         row->roleAndLanguages->text(), !row->acceptedCheckMark->pixmap().isNull()};
}

// What the subscriber and the reader share. The names are written on another thread than the one
// reading them, so both sides take the mutex.
struct ScreensTaken::State {
  mutable std::mutex mutex;
  std::vector<std::string> names;
  platform::rx::Disposable subscription;
};

ScreensTaken::ScreensTaken(DIFactory& factory) : state_(std::make_shared<State>()) {
  // The state holds the subscription, which holds the callback; a strong pointer in the callback
  // would close the circle and the state would never be freed.
  std::weak_ptr<State> weak = state_;
  // Decided on the network scheduler.
  state_->subscription = factory.sharedOnboardingState->takeUserToThisScreenSubject.asObservable().subscribe(
      [weak](const OnboardingScreen& screen) {
        // Locking keeps the state alive while the name is added. A screen that comes after the
        // recorder is gone finds nothing to lock and is dropped.
        if (auto state = weak.lock()) {
          std::lock_guard lock(state->mutex);
          state->names.push_back(screen.logName());
        }
      });
}

// Ends the subscription explicitly instead of waiting for the last reference to the state, which a
// running callback may still hold for a moment.
ScreensTaken::~ScreensTaken() { state_->subscription.dispose(); }

// Returns a copy made under the lock, so the caller can go through it while more screens arrive.
std::vector<std::string> ScreensTaken::names() const {
  std::lock_guard lock(state_->mutex);
  return state_->names;
}

// Takes a count noted earlier: with names a, b, c, since(1) gives b and c, and since(3) or more
// gives an empty list. The names are copied once, so the size check and the range refer to the
// same list.
std::vector<std::string> ScreensTaken::since(std::size_t from) const {
  auto all = names();
  return from < all.size() ? std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end())
                           : std::vector<std::string>{};
}

}  // namespace tavrine::e2e
