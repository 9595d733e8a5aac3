// The team road's task: the owner makes a milestone and a status, saves a
// filter of the singular keys not yet translated and gives the colleague a
// task of them, due on the milestone's release day; the colleague finds the
// task on home, translates its keys in the key editor, completes each job,
// marks the status and mentions the owner in a key's discussion; the owner's
// desktop shows the mention, its click opens the discussion and the owner
// replies; every job done, the task is complete, and the owner reviews it.

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QToolButton>
#include <gtest/gtest.h>

#include "Tavrine/app/AppDelegate.h"
#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/app/deeplinks/DeeplinkManagerImpl.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/discussions/screens/KeyDiscussViewController.h"
#include "Tavrine/e2e/DesktopNotifications.h"
#include "Tavrine/e2e/TeamRoadTestSupport.h"
#include "Tavrine/filters/screens/CreateFilterViewController.h"
#include "Tavrine/filters/screens/ManageFiltersViewController.h"
#include "Tavrine/milestones/screens/MilestoneScreens.h"
#include "Tavrine/modules/home/screens/HomeCards.h"
#include "Tavrine/modules/keyeditor/screens/KeyAttributesViewController.h"
#include "Tavrine/modules/keyeditor/screens/KeyEditorPresenter.h"
#include "Tavrine/modules/keyeditor/screens/KeyParentViewController.h"
#include "Tavrine/modules/keyeditor/screens/StatusListViewController.h"
#include "Tavrine/modules/keyeditor/screens/TranslationValueCell.h"
#include "Tavrine/modules/keyeditor/screens/UpdateTranslationKeyViewController.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/modules/keylist/screens/TranslationAttributesViewController.h"
#include "Tavrine/modules/notification/NotificationHandler.h"
#include "Tavrine/wizard/screens/NameEntityViewController.h"
#include "Tavrine/translations/settings/screens/ColorSelectionRows.h"
#include "Tavrine/pickers/CalendarViews.h"
#include "Tavrine/settings/screens/SettingsScreens.h"
#include "Tavrine/pickers/DateSelectionViewController.h"
#include "Tavrine/pickers/LanguageRows.h"
#include "Tavrine/wizard/screens/ProjectLangsViewController.h"
#include "Tavrine/tasks/TaskProvider.h"
#include "Tavrine/tasks/screens/CreateTaskViewController.h"
#include "Tavrine/tasks/screens/LangAssignmentViewController.h"
#include "Tavrine/tasks/screens/ManageTasksViewController.h"
#include "Tavrine/tasks/screens/ReviewTaskViewController.h"
#include "Tavrine/tasks/screens/TaskAssigneeView.h"
#include "Tavrine/tasks/screens/TaskCell.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/UpdateKeyPage.h"
#include "Tavrine/ui_kit/controls/SegmentedControl.h"
#include "Tavrine/pickers/PickerControls.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/ui_kit/lists/ListSections.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "platform/docdb/Database.h"
#include "platform/strings/Strings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationBar.h"

namespace tavrine {
namespace {

namespace docdb = platform::docdb;
namespace ui = platform::ui;
using e2e::click;
using e2e::eventually;
using e2e::typeInto;
using platform::strings::localized;

QString text(const char* key) { return QString::fromStdString(localized(key)); }

// The item scrolled into view and clicked in its middle; false when it is not there.
bool clickItem(ui::CollectionView* view, ui::IndexPath path) {
  if (!view || path.section >= view->numberOfSections() || path.item >= view->numberOfItems(path.section)) return false;
  view->scrollToItem(path);
  QWidget* cell = nullptr;
  if (!eventually([&] { return (cell = view->cellForItem(path)) != nullptr; }, 5)) return false;
  click(cell);
  return true;
}

template <class Section>
ui::IndexPath at(Section section, int item = 0) {
  return {static_cast<int>(section), item};
}

// The day clicked in an open calendar, its month turned to first.
void pickDay(DateSelectionViewController& picker, Date day) {
  // A wizard's step page shows once the event loop is back: a month turned
  // before that would pass over a day of the month it opens on.
  ROAD_STEP(eventually([&] { return picker.calendarView->isVisible(); })) << "the calendar is shown";
  CalendarCell* cell = nullptr;
  for (int turns = 0; turns < 3 && !(cell = picker.calendarView->cellFor(day)); ++turns) {
    click(picker.scrollToNextMonth);
    eventually([&] { return (cell = picker.calendarView->cellFor(day)) != nullptr; }, 2);
  }
  ROAD_STEP(cell) << "the day is in the calendar";
  click(cell);
}

// Back to the project's actions with the back button at the left of the
// screen's own bar (the window's toolbar may still be the closed form's).
void backToTheProject(e2e::RoadProgram& program) {
  QToolButton* back = nullptr;
  ROAD_STEP(eventually([&] {
    back = nullptr;
    for (auto* bar : program.widgets<ui::NavigationBar>())
      for (auto* b : e2e::visibleWidgets<QToolButton>(bar))
        if (b->isEnabled() && b->geometry().center().x() < bar->width() / 4 && (!back || b->x() < back->x())) back = b;
    return back != nullptr;
  }));
  click(back);
  ROAD_STEP(eventually([&] { return program.showing("Manage translations") != nullptr; }));
}

// The team road with the desktop's notification service of the test's own on
// the run's private session bus, answering the owner's program.
class TeamRoadTasks : public TeamRoad {
 protected:
  void SetUp() override {
    if (!e2e::DesktopNotificationsOnBus::hasSessionBus())
      GTEST_SKIP() << "no D-Bus session (scripts/run-tests starts a private one)";
    const QString failed = bus.start("team-road-notifications");
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    TeamRoad::SetUp();
  }
  void TearDown() override {
    if (!bus.running()) return;
    AppDelegate::notificationCenter().setDelegate({});
    TeamRoad::TearDown();
    bus.stop();
  }

  e2e::DesktopNotificationsOnBus bus;
  e2e::DesktopNotifications& service = bus.service;
  QDBusConnection& connection = bus.connection;
};

TEST_F(TeamRoadTasks, ATaskFromAFilterIsTranslatedDiscussedAndCompleted) {
  ASSERT_NO_FATAL_FAILURE(makeTheTeam());
  // The owner's program is the one whose notifications the desktop shows.
  auto handler = owner->factory->makeNotificationHandler();
  AppDelegate::notificationCenter().setDelegate(
      std::dynamic_pointer_cast<platform::notifications::UserNotificationCenterDelegate>(handler));

  // --- The owner: a milestone with its release day.
  owner->activate();
  ROAD_STEP(owner->backUntil([&] { return owner->showing("Manage translations") != nullptr; }));
  click(owner->showing(text("title_milestones")));
  ManageMilestonesViewController* milestones = nullptr;
  ROAD_STEP(eventually([&] { return (milestones = owner->centerIs<ManageMilestonesViewController>(1)) != nullptr; }));
  ROAD_STEP(eventually([&] {
    return milestones->mainCollectionView->numberOfItems(static_cast<int>(ManageMilestonesSection::createNewMilestone)) == 1;
  }));
  ROAD_STEP(clickItem(milestones->mainCollectionView, at(ManageMilestonesSection::createNewMilestone)));
  std::shared_ptr<SettingsFormViewController> opened;
  CreateMilestoneViewController* milestone = nullptr;
  ROAD_STEP(eventually([&] {
    opened = milestones->openEditor.lock();
    milestone = dynamic_cast<CreateMilestoneViewController*>(opened.get());
    return milestone && milestone->view()->isVisible();
  }));
  ui::CollectionView* milestoneRows = milestone->mainCollectionView;
  QLineEdit* milestoneName = nullptr;
  ROAD_STEP(eventually([&] {
    auto* cell = milestoneRows->cellForItem(at(CreateMilestoneSection::freeFormStyleName));
    milestoneName = cell ? cell->findChild<QLineEdit*>() : nullptr;
    return milestoneName && milestoneName->isVisible();
  }));
  typeInto(milestoneName, "Spring release");
  const Date releaseDay = calendar::addDays(calendar::startOfDay(static_cast<Date>(std::time(nullptr))), 10);
  ROAD_STEP(clickItem(milestoneRows, at(CreateMilestoneSection::releaseDate)));
  std::shared_ptr<DateSelectionViewController> releasePicker;
  ROAD_STEP(eventually([&] { return (releasePicker = milestone->presentedDatePicker()) && releasePicker->view()->isVisible(); }));
  ASSERT_NO_FATAL_FAILURE(pickDay(*releasePicker, releaseDay));
  owner->shot("milestone-release-day");
  // The picker closes itself after the choice.
  ROAD_STEP(eventually([&] { return !milestone->presentedDatePicker() || !milestone->presentedDatePicker()->view()->isVisible(); }));
  releasePicker.reset();
  QPushButton* saveMilestone = nullptr;
  ROAD_STEP(eventually([&] {
    saveMilestone = milestone->macStyleBottomBar ? milestone->macStyleBottomBar->primaryButton.data() : nullptr;
    return saveMilestone && saveMilestone->isVisible() && saveMilestone->isEnabled();
  }));
  owner->shot("milestone-form");
  click(saveMilestone);
  ROAD_STEP(eventually([&] {
    return milestones->mainCollectionView->numberOfItems(static_cast<int>(ManageMilestonesSection::currentMilestones)) == 1;
  }, 30)) << "the milestone is listed";
  owner->shot("milestones");
  ASSERT_NO_FATAL_FAILURE(backToTheProject(*owner));

  // --- The owner: the status the colleague marks a translation with.
  click(owner->showing(text("manage_statuses_action")));
  SettingsListViewController* statusList = nullptr;
  ROAD_STEP(eventually([&] { return (statusList = owner->centerIs<SettingsListViewController>(1)) != nullptr; }));
  ROAD_STEP(eventually([&] {
    return statusList->mainCollectionView->numberOfItems(static_cast<int>(ManageStatusSection::createNewStatus)) == 1;
  }));
  ROAD_STEP(clickItem(statusList->mainCollectionView, at(ManageStatusSection::createNewStatus)));
  QLineEdit* statusName = nullptr;
  ROAD_STEP(eventually([&] {
    auto form = statusList->openEditor.lock();
    statusName = nullptr;
    if (form && form->view()->isVisible())
      for (auto* e : e2e::visibleWidgets<QLineEdit>(form->view(), [](QLineEdit* e) { return e->isEnabled(); }))
        if (!statusName) statusName = e;
    return statusName != nullptr;
  }));
  typeInto(statusName, "Translated");
  // A colour of the owner's choosing: the drawn one may be the palette's light
  // grey, which looks like no status at all.
  EntityColorSelectionCell* colorRow = nullptr;
  ROAD_STEP(eventually([&] {
    auto form = statusList->openEditor.lock();
    colorRow = form ? form->view()->findChild<EntityColorSelectionCell*>() : nullptr;
    return colorRow && colorRow->hexColorTextField && colorRow->hexColorTextField->isVisible();
  }));
  click(colorRow->hexColorTextField);
  colorRow->hexColorTextField->selectAll();
  QTest::keyClicks(colorRow->hexColorTextField, "0CA000");
  click(statusName);
  owner->shot("status-form");
  // Return is the form's Save.
  QTest::keyClick(statusName, Qt::Key_Return);
  ROAD_STEP(eventually([&] { return e2e::widgetShowing("Translated", statusList->view()) != nullptr; }, 30))
      << "Return saved the status";
  owner->shot("statuses");
  ASSERT_NO_FATAL_FAILURE(backToTheProject(*owner));

  // --- The owner saves a filter: singular keys with a blank translation.
  click(owner->showing(text("manage_filters_action")));
  ManageFiltersViewController* filters = nullptr;
  ROAD_STEP(eventually([&] { return (filters = owner->centerIs<ManageFiltersViewController>(1)) != nullptr; }));
  ROAD_STEP(eventually([&] {
    return filters->mainCollectionView->numberOfItems(static_cast<int>(ManageFiltersSection::createNewFilter)) == 1;
  }));
  owner->shot("filters");
  ROAD_STEP(clickItem(filters->mainCollectionView, at(ManageFiltersSection::createNewFilter)));
  std::shared_ptr<CreateFilterViewController> filter;
  ROAD_STEP(eventually([&] { return (filter = filters->openEditor()) && filter->view()->isVisible(); }));
  ui::CollectionView* criteria = filter->mainCollectionView;
  // Key attributes: plural is not.
  ROAD_STEP(clickItem(criteria, at(CreateFilterSection::keyAttributes)));
  ROAD_STEP(eventually([&] { return filter->keyAttributesVC && filter->keyAttributesVC->view()->isVisible(); }));
  auto pickMethod = [&](BaseViewController& panel, ui::IndexPath path) {
    RadioButtonCCell* row = nullptr;
    ROAD_STEP(eventually([&] {
      panel.mainCollectionView->scrollToItem(path);
      return (row = dynamic_cast<RadioButtonCCell*>(panel.mainCollectionView->cellForItem(path))) != nullptr;
    }));
    click(row);
  };
  ASSERT_NO_FATAL_FAILURE(pickMethod(*filter->keyAttributesVC, at(KeyAttributesSection::pluralMethods, 1)));
  ROAD_STEP(eventually([&] { return filter->createFilterAdapter->activeFilterSelections.count(CreateFilterSection::keyAttributes) == 1; }));
  owner->shot("filter-not-plural");
  // Translations: blank.
  ROAD_STEP(clickItem(criteria, at(CreateFilterSection::translationAttributes)));
  ROAD_STEP(eventually([&] { return filter->translationAttributeVC && filter->translationAttributeVC->view()->isVisible(); }));
  ASSERT_NO_FATAL_FAILURE(pickMethod(*filter->translationAttributeVC, at(TranslationAttributesSection::blankMethods, 0)));
  ROAD_STEP(eventually([&] { return filter->createFilterAdapter->activeFilterSelections.count(CreateFilterSection::translationAttributes) == 1; }));
  typeInto(filter->nameField, "Untranslated");
  ROAD_STEP(eventually([&] { return filter->saveButton && filter->saveButton->isEnabled(); }));
  ROAD_STEP(eventually([&] { return e2e::plainText(filter->keysInScopeView).contains("4"); }))
      << e2e::plainText(filter->keysInScopeView).toStdString();
  owner->shot("filter-untranslated");
  click(filter->saveButton);
  ROAD_STEP(eventually([&] {
    return filters->mainCollectionView->numberOfItems(static_cast<int>(ManageFiltersSection::currentFilters)) == 1;
  }, 30)) << "the filter is saved";
  filter.reset();
  owner->shot("filters-saved");
  ASSERT_NO_FATAL_FAILURE(backToTheProject(*owner));

  // --- The owner's task from the filter: German for the colleague, due on the release day.
  click(owner->showing(text("manage_tasks_action")));
  ManageTasksViewController* tasks = nullptr;
  ROAD_STEP(eventually([&] { return (tasks = owner->centerIs<ManageTasksViewController>(1)) != nullptr; }));
  ROAD_STEP(eventually([&] { return tasks->mainCollectionView->numberOfItems(static_cast<int>(ManageTasksSection::createNewTask)) == 1; }));
  ROAD_STEP(clickItem(tasks->mainCollectionView, at(ManageTasksSection::createNewTask)));
  auto* wizard = owner->centerIs<CreateTaskViewController>(20);
  ROAD_STEP(wizard) << "the create card opens the task wizard";
  // The scope step is the project's filters: the saved one picked from its card.
  ManageFiltersViewController* scope = nullptr;
  int untranslated = -1;
  ROAD_STEP(eventually([&] {
    scope = dynamic_cast<ManageFiltersViewController*>(wizard->stepScreen.get());
    if (!scope) return false;
    const auto saved = scope->manageFiltersAdapter->primaryEntities();
    for (std::size_t i = 0; i < saved.size(); ++i)
      if (saved[i].name == "Untranslated") untranslated = static_cast<int>(i);
    return untranslated >= 0 && scope->mainCollectionView->numberOfItems(
                                    static_cast<int>(ManageFiltersSection::currentFilters)) == static_cast<int>(saved.size());
  })) << "the scope offers the saved filter";
  ROAD_STEP(clickItem(scope->mainCollectionView, at(ManageFiltersSection::currentFilters, untranslated)));
  ROAD_STEP(eventually([&] {
    const auto picked = wizard->createTaskAdapter->selectedFilterRelay.value();
    return picked && picked->name == "Untranslated";
  }));
  ROAD_STEP(eventually([&] { return wizard->views.nextButton && wizard->views.nextButton->isEnabled(); }));
  ROAD_STEP(eventually([&] { return wizard->createTaskAdapter->inScopeKeys().size() == 4; }));
  owner->shot("task-scope");
  click(wizard->views.nextButton);
  // German.
  ROAD_STEP(eventually([&] { return wizard->shownStep == WizardStep::selectLanguage; }));
  auto* languages = dynamic_cast<ProjectLangsViewController*>(wizard->stepScreen.get());
  ROAD_STEP(languages);
  LanguageCCell* germanRow = nullptr;
  ROAD_STEP(eventually([&] {
    germanRow = nullptr;
    for (auto* c : e2e::visibleWidgets<LanguageCCell>(languages->view()))
      if (c->languageTitle && e2e::plainText(c->languageTitle).startsWith("German")) germanRow = c;
    return germanRow != nullptr;
  }));
  click(germanRow);
  ROAD_STEP(eventually([&] { return languages->projectLangsAdapter->chosenLanguages().size() == 1 && wizard->views.nextButton->isEnabled(); }));
  owner->shot("task-language");
  click(wizard->views.nextButton);
  // The colleague for German.
  ROAD_STEP(eventually([&] { return wizard->shownStep == WizardStep::assignUsers; }));
  auto* assign = dynamic_cast<LangAssignmentViewController*>(wizard->stepScreen.get());
  ROAD_STEP(assign);
  ROAD_STEP(eventually([&] { return assign->mainCollectionView->numberOfItems(0) == 1; }));
  ROAD_STEP(clickItem(assign->mainCollectionView, {0, 0}));
  std::shared_ptr<AssigneePickerViewController> assignee;
  ROAD_STEP(eventually([&] { return (assignee = std::dynamic_pointer_cast<AssigneePickerViewController>(assign->presentedPicker())) != nullptr; }));
  QListWidget* people = assignee->memberList;
  int jean = -1;
  ROAD_STEP(eventually([&] {
    for (int i = 0; i < people->count(); ++i)
      if (people->item(i)->text().contains("Jean")) jean = i;
    return jean >= 0;
  })) << "the colleague is offered";
  owner->shot("task-assignee");
  QTest::mouseClick(people->viewport(), Qt::LeftButton, {}, people->visualItemRect(people->item(jean)).center());
  assignee.reset();
  ROAD_STEP(eventually([&] { return assign->langAssignmentsAdapter->assignments().size() == 1 && wizard->views.nextButton->isEnabled(); }));
  click(wizard->views.nextButton);
  // Due on the milestone's release day.
  ROAD_STEP(eventually([&] { return wizard->shownStep == WizardStep::dueDate; }));
  auto* due = dynamic_cast<DateSelectionViewController*>(wizard->stepScreen.get());
  ROAD_STEP(due);
  ASSERT_NO_FATAL_FAILURE(pickDay(*due, releaseDay));
  ROAD_STEP(eventually([&] { return wizard->views.nextButton->isEnabled(); }));
  owner->shot("task-due-date");
  click(wizard->views.nextButton);
  // Its name, then Return.
  ROAD_STEP(eventually([&] { return wizard->shownStep == WizardStep::nameTask; }));
  auto* naming = dynamic_cast<NameEntityViewController*>(wizard->stepScreen.get());
  ROAD_STEP(naming);
  QLineEdit* taskName = nullptr;
  ROAD_STEP(eventually([&] { return (taskName = naming->view()->findChild<QLineEdit*>()) && taskName->isVisible(); }));
  // Offered the name the hint beside it describes: the number of keys and the languages.
  EXPECT_EQ(taskName->text(), "Task (keys: 4), de");
  EXPECT_NE(e2e::widgetShowing(text("save_task_naming_explantion"), naming->view()), nullptr);
  typeInto(taskName, "German for the spring release");
  owner->shot("task-name");
  ROAD_STEP(eventually([&] { return wizard->views.nextButton->isEnabled(); }));
  click(wizard->views.nextButton);
  const int currentTasks = static_cast<int>(ManageTasksSection::currentTasks);
  ROAD_STEP(eventually([&] { return tasks->mainCollectionView->numberOfItems(currentTasks) == 1; }, 30)) << "the task is listed";
  // No mail service is set up on this team's server: the owner is told once,
  // in plain words, that the colleague was not e-mailed (no error), the notice
  // waits in the server's outbox, and Return takes the message away.
  QLabel* notMailed = nullptr;
  ROAD_STEP(eventually([&] {
    notMailed = owner->first<QLabel>([](QLabel* l) { return e2e::plainText(l).contains("No e-mail service is set up"); });
    return notMailed != nullptr;
  }, 30));
  EXPECT_TRUE(e2e::plainText(notMailed).contains("Jean Bartik")) << e2e::plainText(notMailed).toStdString();
  EXPECT_EQ(owner->first<QLabel>([](QLabel* l) { return e2e::plainText(l).contains("Error code"); }), nullptr)
      << "a notice kept in the outbox is no error";
  EXPECT_EQ(server->messages(platform::identity::OutboxMessage::Kind::taskNotice).size(), 1u)
      << "one notice, the colleague's, on the team server; the owner is not told of their own task";
  EXPECT_TRUE(owner->outboxMessages(platform::identity::OutboxMessage::Kind::taskNotice).empty());
  owner->shot("task-not-mailed");
  {
    QPointer<QWidget> alert = notMailed->window();
    QTest::keyClick(alert->focusWidget() ? alert->focusWidget() : alert.data(), Qt::Key_Return);
    ROAD_STEP(eventually([&] { return !alert || !alert->isVisible(); }));
  }
  owner->shot("tasks");
  // Stored with its four jobs, the colleague's.
  ROAD_STEP(eventually([&] {
    for (const auto& t : e2e::serverDocuments(*owner->db, "tasks")) {
      const auto data = t.data();
      if (data.count("projectId") && data.at("projectId") == docdb::Value(projectId) && data.count("jobs") &&
          data.at("jobs").type() == docdb::Value::Type::Map && data.at("jobs").mapValue().size() == 4)
        return true;
    }
    return false;
  }, 30)) << "the task is stored with a job for each key";

  // --- The colleague: a translator's side menu has no organisation details.
  colleague->activate();
  ROAD_STEP(eventually([&] { return colleague->showing(text("title_switch_organization")) != nullptr; }));
  EXPECT_EQ(colleague->showing(text("title_organization")), nullptr) << "organisation details are the owner's";
  EXPECT_NE(owner->showing(text("title_switch_organization")), nullptr);

  // The task on the colleague's home; its card opens the task's keys.
  TaskOverviewCell* card = nullptr;
  ROAD_STEP(eventually([&] {
    auto cards = e2e::visibleWidgets<TaskOverviewCell>(colleagueHome->view());
    card = cards.empty() ? nullptr : cards.front();
    return card && e2e::plainText(card->taskName) == "German for the spring release";
  }, 30)) << "the colleague's home shows the task";
  // Its count is the colleague's open jobs: one for each of the four keys.
  ROAD_STEP(eventually([&] { return e2e::plainText(card->remainingTranslations) == "Remaining translations: 4"; }, 30))
      << e2e::plainText(card->remainingTranslations).toStdString();
  // A key the owner translates meanwhile no longer counts, and counts again once its text is blank.
  auto ownersGerman = [&](const std::string& phrase) {
    auto done = std::make_shared<e2e::Reply<docdb::Status>>();
    // A singular key's German job is its "one" form, an English base's singular.
    const docdb::Map value{{"isBase", false}, {"localeId", "de"}, {"pluralForm", "one"}, {"phrase", phrase},
                           {"isDeleted", false}};
    owner->db->document("projects/" + projectId + "/translationKeys/app_name")
        .setData({{"translations", docdb::Value(docdb::Map{{"de|~|one", docdb::Value(value)}})}}, true,
                 [done](const docdb::Status& s) { done->set(s); });
    eventually([&] { return done->has_value(); }, 30);
    return done->value_or(docdb::Status(docdb::ErrorCode::Unavailable, "no answer"));
  };
  struct Step {
    const char* phrase;
    const char* remaining;
  };
  for (const Step& step : {Step{"Flow-Matic", "Remaining translations: 3"}, Step{"", "Remaining translations: 4"}}) {
    const std::string phrase = step.phrase;
    const QString remaining = step.remaining;
    const auto written = ownersGerman(phrase);
    ASSERT_TRUE(written.ok()) << written.toString();
    // Home may draw its cards anew as the keys come in: the card is looked up each time.
    QString shown;
    ROAD_STEP(eventually([&] {
      auto cards = e2e::visibleWidgets<TaskOverviewCell>(colleagueHome->view());
      card = cards.empty() ? nullptr : cards.front();
      shown = card ? e2e::plainText(card->remainingTranslations) : QString();
      return shown == remaining;
    }, 30)) << shown.toStdString() << " after \"" << phrase << "\"";
  }
  colleague->shot("home-with-task");
  click(card);
  ManageKeysViewController* keyList = nullptr;
  ROAD_STEP(eventually([&] {
    keyList = colleague->first<ManageKeysViewController>();
    return keyList && keyList->currentSnapshot().keys.size() == 4;
  }, 30)) << "the key list shows the task's four keys";
  colleague->shot("task-keys");

  // Each key translated in the key editor, its job done and its status set.
  const std::map<std::string, QString> german = {
      {"Compile the program", "Das Programm kompilieren"},
      {"status::Tape loaded", "Band geladen"},
      {"app_name", "Flow-Matic"},
      {"run_button", "Die Routine starten"},
  };
  KeyEditorPresenter* presenter = nullptr;
  for (const auto& keyIdAndPhrase : german) {
    const auto& keyId = keyIdAndPhrase.first;
    const auto& phrase = keyIdAndPhrase.second;
    int row = -1;
    const auto& keys = keyList->currentSnapshot().keys;
    for (size_t i = 0; i < keys.size(); ++i)
      if (keys[i]->id == keyId) row = static_cast<int>(i);
    ROAD_STEP(row >= 0) << keyId << " is one of the task's keys";
    ROAD_STEP(clickItem(keyList->mainView, {0, row}));
    ROAD_STEP(eventually([&] { return (presenter = keyList->findChild<KeyEditorPresenter*>()) != nullptr; }));
    // The editor may keep hidden rows of the key before: the German row shown.
    auto shownGerman = [&]() -> QTextEdit* {
      QWidget* editor = presenter->editorView();
      if (editor)
        for (auto* t : editor->findChildren<QTextEdit*>())
          if (t->objectName().startsWith("translationText:de|~|") && t->isVisible()) return t;
      return nullptr;
    };
    QTextEdit* field = nullptr;
    ROAD_STEP(eventually([&] {
      auto page = presenter->container() ? presenter->container()->updateKeyVC : nullptr;
      field = shownGerman();
      return field && page && page->updateKeyAdapter->formFields().formTranslationKeyId == keyId;
    })) << keyId << " opens in the editor";
    click(field->viewport());
    QTest::keyClicks(field, phrase);
    auto* cell = qobject_cast<TranslationValueCell*>(field->parentWidget()->parentWidget());
    ROAD_STEP(cell);
    ROAD_STEP(eventually([&] { return cell->taskCompleteActionButton && cell->taskCompleteActionButton->isVisible(); }))
        << "the value is the colleague's job";
    if (keyId == german.begin()->first) colleague->shot("key-editor-job");
    click(cell->taskCompleteActionButton);
    // Done: the key leaves the list of the task's keys left to do.
    ROAD_STEP(eventually([&] {
      for (const auto& k : keyList->currentSnapshot().keys)
        if (k->id == keyId) return false;
      return true;
    }, 30)) << "the job of " << keyId << " is done";
    ROAD_STEP(eventually([&] { return !cell->notificationContainer->isVisible(); }))
        << "the notice of " << keyId << "'s job goes once it is done";
    // Its status from the picker.
    click(cell->translationStatusContainer);
    auto page = presenter->container()->updateKeyVC;
    std::shared_ptr<StatusListViewController> statuses;
    ROAD_STEP(eventually([&] {
      statuses = page->statusPicker.lock();
      return statuses && statuses->view()->isVisible() && statuses->mainView->numberOfItems(0) > 0;
    })) << "the picker lists the project's statuses";
    if (keyId == german.begin()->first) colleague->shot("status-picker");
    ROAD_STEP(clickItem(statuses->mainView, {0, 0}));
    ROAD_STEP(eventually([&] { return !statuses->view()->isVisible(); }));
    statuses.reset();
    ROAD_STEP(eventually([&] {
      for (const auto& v : page->updateKeyAdapter->formFields().formAddtnlTranslations)
        if (v.localeId == "de") return v.translationStatus.has_value();
      return false;
    })) << "the German value of " << keyId << " has its status";
    // Its mark shows the status's colour.
    ROAD_STEP(eventually([&] {
      QTextEdit* shown = shownGerman();
      auto* row = shown ? qobject_cast<TranslationValueCell*>(shown->parentWidget()->parentWidget()) : nullptr;
      if (!row || row->translationStatusContainer->toolTip() != "Translated") return false;
      const QImage mark = row->translationStatus->pixmap().toImage();
      return !mark.isNull() && mark.pixelColor(mark.width() / 2, mark.height() / 2).name() == "#0ca000";
    })) << "the German mark of " << keyId << " shows the status's colour";
  }
  colleague->shot("key-editor-translated");

  // --- The colleague mentions the owner in the last key's discussion.
  auto parent = presenter->container();
  ROAD_STEP(parent && parent->pageControl);
  click(parent->pageControl->segmentedControl->segmentButton(static_cast<int>(UpdateKeyPage::conversation)));
  std::shared_ptr<KeyDiscussViewController> discussion;
  ROAD_STEP(eventually([&] { return (discussion = parent->keyDiscussVC) && discussion->messageInputBar && discussion->messageInputBar->isVisible(); }));
  // The members one may mention are loaded before the "@" offers them.
  ROAD_STEP(eventually([&] {
    for (const auto& m : discussion->keyDiscussAdapter->membersWithinProject())
      if (m.userId == ownerUserId) return true;
    return false;
  }, 30)) << discussion->keyDiscussAdapter->membersWithinProject().size() << " members";
  click(discussion->messageInputBar);
  QTest::keyClicks(discussion->messageInputBar, "@Gra");
  ROAD_STEP(eventually([&] { return discussion->mentionSuggestions->isVisible() && discussion->mentionSuggestions->count() == 1; }))
      << "the owner is offered";
  EXPECT_EQ(discussion->mentionSuggestions->item(0)->text(), "Grace Hopper");
  QTest::keyClick(discussion->messageInputBar, Qt::Key_Return);
  ROAD_STEP(eventually([&] { return !discussion->mentionSuggestions->isVisible(); }));
  QTest::keyClicks(discussion->messageInputBar, "is \"Routine\" the word we use?");
  colleague->shot("mention-typed");
  QTest::keyClick(discussion->messageInputBar, Qt::Key_Return);
  ROAD_STEP(eventually([&] { return discussion->mainView->numberOfItems(0) == 1; }, 30)) << "the message is sent";

  // --- The owner's desktop shows the mention; its click opens the discussion.
  ROAD_STEP(eventually([&] { return !service.shown().empty(); }, 60)) << "the owner is notified";
  EXPECT_EQ(service.shown().front().summary, "Jean Bartik mentioned you");
  EXPECT_TRUE(service.shown().front().body.contains("Routine")) << service.shown().front().body.toStdString();
  owner->activate();
  auto clicked = QDBusMessage::createSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                            "ActionInvoked");
  clicked << uint(101) << QString("default");
  connection.send(clicked);
  std::shared_ptr<KeyDiscussViewController> ownersDiscussion;
  ROAD_STEP(eventually([&] {
    ownersDiscussion = owner->factory->deeplinkManager()->keyDiscussVC;
    return ownersDiscussion && ownersDiscussion->view()->isVisible() && ownersDiscussion->mainView->numberOfItems(0) == 1;
  }, 30)) << "the notification opens the key's discussion";
  pictures.take("owner-mention-discussion", ownersDiscussion->view()->window());
  click(ownersDiscussion->messageInputBar);
  QTest::keyClicks(ownersDiscussion->messageInputBar, "Yes, keep \"Routine\".");
  QTest::keyClick(ownersDiscussion->messageInputBar, Qt::Key_Return);
  ROAD_STEP(eventually([&] { return ownersDiscussion->mainView->numberOfItems(0) == 2; }, 30)) << "the reply is sent";
  pictures.take("owner-mention-replied", ownersDiscussion->view()->window());
  EXPECT_EQ(service.shown().size(), 1u) << "the owner's own reply notifies nobody here";
  // The colleague's discussion, still open, shows the reply.
  ROAD_STEP(eventually([&] { return discussion->mainView->numberOfItems(0) == 2; }, 30))
      << "the owner's reply reaches the colleague's open discussion";
  // The discussion's sheet closed with Escape.
  QTest::keyClick(ownersDiscussion->messageInputBar, Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return !ownersDiscussion->isViewLoaded() || !ownersDiscussion->view()->isVisible(); }));
  ownersDiscussion.reset();
  // Pictured once the owner's sheet is gone: on the one screen of the road it lay over the colleague's window.
  pictures.take("colleague-discussion-replied", discussion->view()->window());

  // --- A second mention after the owner closed the discussion: the owner's
  // program stays up and opens the discussion again, once.
  auto mention = [&](const QString& text) {
    colleague->activate();
    click(discussion->messageInputBar);
    QTest::keyClicks(discussion->messageInputBar, "@Gra");
    ROAD_STEP(eventually([&] { return discussion->mentionSuggestions->isVisible(); }));
    QTest::keyClick(discussion->messageInputBar, Qt::Key_Return);
    ROAD_STEP(eventually([&] { return !discussion->mentionSuggestions->isVisible(); }));
    QTest::keyClicks(discussion->messageInputBar, text);
    QTest::keyClick(discussion->messageInputBar, Qt::Key_Return);
  };
  auto clickNotification = [&](uint id) {
    owner->activate();
    auto signal = QDBusMessage::createSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                             "ActionInvoked");
    signal << id << QString("default");
    connection.send(signal);
  };
  // Typed with a space after the completed name, as one does: the completion's space is that one.
  mention(" and \"Subroutine\"?");
  ROAD_STEP(eventually([&] { return discussion->mainView->numberOfItems(0) == 3; }, 30));
  ROAD_STEP(eventually([&] { return service.shown().size() == 2; }, 60)) << "the owner is notified again";
  EXPECT_TRUE(service.shown().back().body.contains("Hopper and \"Subroutine\"?")) << service.shown().back().body.toStdString();
  EXPECT_FALSE(service.shown().back().body.contains("  ")) << service.shown().back().body.toStdString();
  clickNotification(102);
  std::shared_ptr<KeyDiscussViewController> reopened;
  ROAD_STEP(eventually([&] {
    reopened = owner->factory->deeplinkManager()->keyDiscussVC;
    return reopened && reopened->isViewLoaded() && reopened->view()->isVisible() && reopened->mainView &&
           reopened->mainView->numberOfItems(0) == 3;
  }, 30)) << "the closed discussion opens again with the new mention";
  QWidget* reopenedWindow = reopened->view()->window();
  pictures.take("owner-mention-reopened", reopenedWindow);
  // A third one while it is open reaches that window; no second window opens.
  mention("and \"Compiler\"?");
  ROAD_STEP(eventually([&] { return service.shown().size() == 3; }, 60));
  clickNotification(103);
  ROAD_STEP(eventually([&] { return reopened->mainView->numberOfItems(0) == 4; }, 30));
  EXPECT_EQ(owner->factory->deeplinkManager()->keyDiscussVC, reopened);
  int discussionWindows = 0;
  for (auto* w : QApplication::topLevelWidgets()) {
    auto* page = w->isVisible() ? w->findChild<QWidget*>("keyDiscussion") : nullptr;
    if (page && page->isVisible() && w != discussion->view()->window()) ++discussionWindows;
  }
  EXPECT_EQ(discussionWindows, 1) << "one discussion window of the owner's";
  QTest::keyClick(reopened->messageInputBar, Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return !reopened->isViewLoaded() || !reopened->view()->isVisible(); }));
  reopened.reset();
  // A message after the close reaches nothing of the owner's closed window.
  colleague->activate();
  click(discussion->messageInputBar);
  QTest::keyClicks(discussion->messageInputBar, "thanks");
  QTest::keyClick(discussion->messageInputBar, Qt::Key_Return);
  ROAD_STEP(eventually([&] { return discussion->mainView->numberOfItems(0) == 5; }, 30));
  QTest::qWait(500);
  owner->activate();

  // --- The owner reviews the task, done at 100 %, and closes it.
  owner->activate();
  const int completedTasks = static_cast<int>(ManageTasksSection::completedTasks);
  ROAD_STEP(eventually([&] { return tasks->mainCollectionView->numberOfItems(completedTasks) == 1; }, 30))
      << "every job done, the task is among the completed";
  ROAD_STEP(clickItem(tasks->mainCollectionView, {completedTasks, 0}));
  std::shared_ptr<ReviewTaskViewController> review;
  ROAD_STEP(eventually([&] { return (review = tasks->inspectorVC.lock()) && review->view()->isVisible(); }));
  // Every job done: the review reads the task completed, on its day.
  ROAD_STEP(eventually([&] {
    return e2e::widgetShowing("Completed", review->view()) != nullptr &&
           e2e::widgetShowing("Completed on:", review->view()) != nullptr;
  }, 30)) << "the review shows the task completed";
  owner->shot("task-review-completed");
  // Stored with every job completed.
  bool allDone = false;
  for (const auto& t : e2e::serverDocuments(*owner->db, "tasks")) {
    const auto data = t.data();
    if (!data.count("projectId") || data.at("projectId") != docdb::Value(projectId)) continue;
    allDone = data.count("jobs") && data.at("jobs").type() == docdb::Value::Type::Map;
    for (const auto& [id, job] : data.at("jobs").mapValue())
      allDone = allDone && job.type() == docdb::Value::Type::Map && job.mapValue().count("completionDate") &&
                job.mapValue().at("completionDate").type() != docdb::Value::Type::Null;
  }
  EXPECT_TRUE(allDone) << "each of the task's jobs is stored completed";
}

// The colleague mentions the owner; the owner's desktop shows it, its click opens
// the discussion in a window of its own, named for the key. The owner replies and
// closes the window at once (Escape right after Return, before the program's
// queues run): the reply was stored before the window went, reaches the team
// server and the colleague's open discussion, with nothing left unsent. Once more,
// with the owner's program quit right after Send: the reply goes out at its next start.
TEST_F(TeamRoadTasks, AReplySentAsTheDiscussionWindowClosesReachesTheServer) {
  ASSERT_NO_FATAL_FAILURE(makeTheTeam());
  auto handler = owner->factory->makeNotificationHandler();
  AppDelegate::notificationCenter().setDelegate(
      std::dynamic_pointer_cast<platform::notifications::UserNotificationCenterDelegate>(handler));
  colleague->activate();
  ASSERT_NO_FATAL_FAILURE(colleague->openProject(colleagueHome, kProject));
  click(colleague->showing("Manage translations"));
  ManageKeysViewController* list = nullptr;
  ROAD_STEP(eventually([&] {
    list = colleague->first<ManageKeysViewController>();
    return list && list->currentSnapshot().keys.size() == static_cast<size_t>(importedKeys);
  }, 30));
  ROAD_STEP(eventually([&] { return list->mainView->cellForItem({0, 0}) != nullptr; }));
  const std::string keyId = list->currentSnapshot().keys.at(0)->id;
  const std::string messagesPath = "projects/" + projectId + "/translationKeys/" + keyId + "/messages";
  click(list->mainView->cellForItem({0, 0}));
  auto* presenter = list->findChild<KeyEditorPresenter*>();
  ROAD_STEP(presenter);
  std::shared_ptr<KeyParentViewController> parent;
  ROAD_STEP(eventually([&] { return (parent = presenter->container()) && parent->pageControl; }));
  // The segment's button is asked for each time: the editor may make its page control anew as it settles.
  auto conversation = [&]() -> QWidget* {
    auto* control = parent->pageControl ? parent->pageControl->segmentedControl.data() : nullptr;
    return control ? control->segmentButton(static_cast<int>(UpdateKeyPage::conversation)) : nullptr;
  };
  ROAD_STEP(eventually([&] { return conversation() && conversation()->isVisible() && conversation()->isEnabled(); }, 30));
  std::shared_ptr<KeyDiscussViewController> discussion;
  // The page opens once the key's editor has settled; a click before that is not taken.
  ROAD_STEP(eventually([&] {
    if (!(discussion = parent->keyDiscussVC) || !discussion->messageInputBar || !discussion->messageInputBar->isVisible())
      if (QWidget* button = conversation()) click(button);
    return eventually([&] {
      return (discussion = parent->keyDiscussVC) && discussion->messageInputBar && discussion->messageInputBar->isVisible();
    }, 3);
  }, 30));
  ROAD_STEP(eventually([&] {
    for (const auto& m : discussion->keyDiscussAdapter->membersWithinProject())
      if (m.userId == ownerUserId) return true;
    return false;
  }, 30));
  click(discussion->messageInputBar);
  QTest::keyClicks(discussion->messageInputBar, "@Gra");
  ROAD_STEP(eventually([&] { return discussion->mentionSuggestions->isVisible(); }));
  QTest::keyClick(discussion->messageInputBar, Qt::Key_Return);
  ROAD_STEP(eventually([&] { return !discussion->mentionSuggestions->isVisible(); }));
  QTest::keyClicks(discussion->messageInputBar, "can you look at this one?");
  QTest::keyClick(discussion->messageInputBar, Qt::Key_Return);
  ROAD_STEP(eventually([&] { return discussion->mainView->numberOfItems(0) == 1; }, 30));

  // The owner's desktop shows the mention; its click opens the discussion's window.
  ROAD_STEP(eventually([&] { return !service.shown().empty(); }, 60)) << "the owner is notified";
  owner->activate();
  auto clicked = QDBusMessage::createSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                            "ActionInvoked");
  clicked << uint(100 + service.shown().size()) << QString("default");
  connection.send(clicked);
  std::shared_ptr<KeyDiscussViewController> reply;
  ROAD_STEP(eventually([&] {
    reply = owner->factory->deeplinkManager()->keyDiscussVC;
    return reply && reply->view()->isVisible() && reply->mainView->numberOfItems(0) == 1;
  }, 30)) << "the notification opens the key's discussion";
  QWidget* window = reply->view()->window();
  ROAD_STEP(window != owner->window);
  EXPECT_EQ(window->windowTitle().toStdString(), "Discussion of \u201c" + keyId + "\u201d") << "the window bears the key";
  pictures.take("owner-discussion-window", window);

  // Sent and closed at once.
  click(reply->messageInputBar);
  QTest::keyClicks(reply->messageInputBar, "Looked at it, it is fine.");
  QTest::keyClick(reply->messageInputBar, Qt::Key_Return);
  QTest::keyClick(reply->messageInputBar, Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return !reply->isViewLoaded() || !reply->view()->isVisible(); }, 10));
  reply.reset();

  // Read through the colleague's store, which may so get the reply before its
  // stream does: the open discussion is told of it all the same.
  auto stored = [&](const char* body) {
    for (const auto& m : e2e::serverDocuments(*colleague->db, messagesPath))
      if (m.data().count("body") && m.data().at("body") == docdb::Value(body)) return true;
    return false;
  };
  ROAD_STEP(eventually([&] { return stored("Looked at it, it is fine."); }, 30)) << "the reply reaches the team server";
  ROAD_STEP(eventually([&] { return discussion->mainView->numberOfItems(0) == 2; }, 30))
      << "and the colleague's open discussion";
  ROAD_STEP(eventually([&] { return owner->db->pendingWriteCount() == 0; }, 30)) << "nothing of it left unsent";
  pictures.take("colleague-discussion-reply-after-close", discussion->view()->window());

  // Once more, and the owner's program quits right after Send: the reply was in its
  // store, and goes out when the program starts again.
  colleague->activate();
  click(discussion->messageInputBar);
  QTest::keyClicks(discussion->messageInputBar, "@Gra");
  ROAD_STEP(eventually([&] { return discussion->mentionSuggestions->isVisible(); }));
  QTest::keyClick(discussion->messageInputBar, Qt::Key_Return);
  ROAD_STEP(eventually([&] { return !discussion->mentionSuggestions->isVisible(); }));
  QTest::keyClicks(discussion->messageInputBar, "and this one?");
  QTest::keyClick(discussion->messageInputBar, Qt::Key_Return);
  ROAD_STEP(eventually([&] { return discussion->mainView->numberOfItems(0) == 3; }, 30));
  ROAD_STEP(eventually([&] { return service.shown().size() >= 2; }, 60)) << "the owner is notified again";
  owner->activate();
  auto again = QDBusMessage::createSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                          "ActionInvoked");
  again << uint(100 + service.shown().size()) << QString("default");
  connection.send(again);
  ROAD_STEP(eventually([&] {
    reply = owner->factory->deeplinkManager()->keyDiscussVC;
    return reply && reply->view()->isVisible() && reply->mainView->numberOfItems(0) == 3;
  }, 30)) << "the notification opens the discussion again";
  click(reply->messageInputBar);
  QTest::keyClicks(reply->messageInputBar, "That one too.");
  QTest::keyClick(reply->messageInputBar, Qt::Key_Return);
  reply.reset();
  AppDelegate::notificationCenter().setDelegate({});
  handler.reset();
  ASSERT_NO_FATAL_FAILURE(startAgain(owner, "owner"));
  ROAD_STEP(eventually([&] { return stored("That one too."); }, 60)) << "the reply sent as the program quit goes out";
  ROAD_STEP(eventually([&] { return discussion->mainView->numberOfItems(0) == 4; }, 30));
}

}  // namespace
}  // namespace tavrine
