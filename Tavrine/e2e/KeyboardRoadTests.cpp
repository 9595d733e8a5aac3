// The main road by keyboard alone, through the program's real main window at
// 800 x 600: every step is a key sent to the control that has the focus (Tab,
// Backtab, arrows, Space, Return, typed text), never a click (but for the toolbar's Go back
// clicked on the key editor) and never a
// widget's focus set by the test. From the first start: sign-up, the address
// verified, the organisation, the first project with its languages picked in
// the pickers, its members left by Done, the project's exports, a template
// made step by step and run into a zip archive saved in a folder typed into
// the folder dialog. At each main screen the accessibility tree is walked: no
// control a user can act on is without a name.

#include "Tavrine/e2e/KeyboardRoadTestSupport.h"

namespace tavrine {
namespace keyboard_road {

TEST_F(KeyboardRoad, FromSignUpToAnExportByKeyboardAlone) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  QStringList passed;

  // The project's actions: Down to Manage exports without opening anything on the way, Return.
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  platform::ui::CollectionView* actionList = actions->mainCollectionView;
  ROAD_STEP(eventually([&] { return actionList->numberOfItems(0) > 0; }));
  passed.clear();
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == actionList; }, &passed)) << passed.join(", ").toStdString();
  everyControlNamed("project-actions");
  ROAD_STEP(downUntil(actionList, [](QWidget* cell) { return showsText(cell, "Manage exports"); })) << describeScreen();
  ROAD_STEP(center() == actions) << "Down opened nothing";
  shot("project-actions");
  press(Qt::Key_Return);

  // The exports: Tab to the new template's card, Return; the wizard by keyboard.
  auto* templates = centerIs<ExportTemplatesViewController>();
  ROAD_STEP(templates);
  ROAD_STEP(eventually([&] { return templates->createNewCard && templates->createNewCard->isVisible(); }));
  passed.clear();
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == templates->createNewCard.data(); }, &passed))
      << passed.join(", ").toStdString();
  everyControlNamed("export-templates");
  press(Qt::Key_Return);
  auto* wizard = centerIs<CreateTemplateViewController>();
  ROAD_STEP(wizard);
  auto& v = wizard->views;
  const auto stepFocused = [&](WizardStep step) {
    return eventually([&] {
      return wizard->shownStep == step && v.stepPage && focused() && v.stepPage->isAncestorOf(focused());
    });
  };
  const auto tabToNext = [&] {
    QStringList on;
    const bool reached = tabUntil([&](QWidget* w) { return w == v.nextButton.data() && v.nextButton->isEnabled(); }, &on, 25);
    EXPECT_TRUE(reached) << on.join(", ").toStdString() << "\nNext: "
                         << (!v.nextButton ? "none"
                             : v.nextButton->isEnabled() ? "enabled"
                                                         : "disabled")
                         << (v.nextButton && v.nextButton->isVisible() ? ", shown" : ", hidden") << "; the step shown: "
                         << (wizard->shownStep ? static_cast<int>(*wizard->shownStep) : -1) << "; active window: "
                         << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none")
                         << "\n" << describeScreen();
    return reached;
  };
  // The format: Down to Android strings, Space chooses it.
  ROAD_STEP(stepFocused(WizardStep::chooseFileFormat)) << describeFocus().toStdString();
  auto* formatList = qobject_cast<platform::ui::CollectionView*>(focused());
  ROAD_STEP(formatList) << describeFocus().toStdString();
  const QString android = QString::fromStdString(exportFormatName(SupportedExportFile::androidXml));
  ROAD_STEP(downUntil(formatList, [&](QWidget* cell) { return showsText(cell, android); })) << describeScreen();
  press(Qt::Key_Space);
  everyControlNamed("export-format");
  shot("template-format");
  ROAD_STEP(tabToNext());
  press(Qt::Key_Return);
  ROAD_STEP(stepFocused(WizardStep::selectScope)) << describeFocus().toStdString();
  ROAD_STEP(tabToNext());
  press(Qt::Key_Return);
  ROAD_STEP(stepFocused(WizardStep::selectLanguage)) << describeFocus().toStdString();
  shot("template-languages");
  ROAD_STEP(tabToNext());
  press(Qt::Key_Return);
  // The delivery: a zip archive, each language's file at its path.
  ROAD_STEP(stepFocused(WizardStep::fileDeliveryOptions)) << describeFocus().toStdString();
  const QString zip = QString::fromStdString(deliveryName(ExportFileDelivery::zipArchive));
  // The deliveries are radio buttons: the arrows move along them, checking each (the page is built
  // anew for each, the focus staying on its radio).
  const auto onZip = [&] {
    auto* b = qobject_cast<QAbstractButton*>(focused());
    return b && e2e::shownText(b) == zip;
  };
  ROAD_STEP(qobject_cast<QAbstractButton*>(focused())) << "the first delivery: " << describeFocus().toStdString();
  for (int i = 0; i < 6 && !onZip(); ++i) {
    press(Qt::Key_Right);
    QTest::qWait(150);
    ROAD_STEP(eventually([&] { return v.stepPage && focused() && v.stepPage->isAncestorOf(focused()); }))
        << describeFocus().toStdString();
  }
  ROAD_STEP(onZip()) << describeFocus().toStdString();
  if (!qobject_cast<QAbstractButton*>(focused())->isChecked()) press(Qt::Key_Space);
  QTest::qWait(200);
  ROAD_STEP(eventually([&] {
    auto* path = v.stepPage ? v.stepPage->findChild<QLineEdit*>("dynamicPath") : nullptr;
    return path && path->isVisible() && focused() && v.stepPage->isAncestorOf(focused());
  })) << "the page built anew keeps the focus: " << describeFocus().toStdString();
  passed.clear();
  ROAD_STEP(tabUntil([&](QWidget* w) { return w->objectName() == "dynamicPath"; }, &passed, 10))
      << passed.join(", ").toStdString();
  press(Qt::Key_A, Qt::ControlModifier);
  type("values-{android_language_tag}/strings.xml");
  shot("template-delivery");
  ROAD_STEP(tabToNext());
  press(Qt::Key_Return);
  ROAD_STEP(stepFocused(WizardStep::exportOptions)) << describeFocus().toStdString();
  ROAD_STEP(tabToNext());
  press(Qt::Key_Return);
  // The name: its field has the focus; Return in it saves the template.
  ROAD_STEP(stepFocused(WizardStep::nameTemplate)) << describeFocus().toStdString();
  ROAD_STEP(focused()->objectName() == "templateName") << describeFocus().toStdString();
  type("Flow-Matic android");
  shot("template-name");
  press(Qt::Key_Return);

  // The run: Tab to the folder's button, Return; the folder typed into the dialog; OK by Return.
  ROAD_STEP(eventually([&] { return wizard->shownStep == WizardStep::wizardComplete && wizard->exportCompleteScreen; }));
  ExportCompleteViewController* run = wizard->exportCompleteScreen.get();
  ROAD_STEP(eventually([&] { return run->views.browseButtonMac && run->views.browseButtonMac->isVisible(); }));
  passed.clear();
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == run->views.browseButtonMac.data(); }, &passed))
      << passed.join(", ").toStdString();
  everyControlNamed("export-run");
  shot("export-run");
  const fs::path folder = dir / "export";
  fs::create_directories(folder);
  answerNextFolderDialogByKeyboard(QString::fromStdString(folder.string()));
  press(Qt::Key_Return);
  QAbstractButton* ok = nullptr;
  ROAD_STEP(eventually([&] {
    auto* b = qobject_cast<QAbstractButton*>(focused());
    ok = b && e2e::shownText(b) == QString::fromStdString(localized("common_ok")) ? b : nullptr;
    return ok != nullptr;
  })) << "the result's OK has the focus: " << describeFocus().toStdString() << "\n" << describeScreen();
  shot("exported");
  press(Qt::Key_Return);
  ROAD_STEP(fs::is_regular_file(folder / "tavrine.zip")) << describeScreen();
  ROAD_STEP(eventually([&] { return focused() != nullptr; }));
  ROAD_STEP(tabToNext());
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return dynamic_cast<ExportTemplatesViewController*>(center()) == templates; }));
  ROAD_STEP(eventually([&] { return templates->cards.size() == 1; }));
  shot("export-templates");
}

// The translator's and the manager's day by keyboard alone, from the first
// project's actions: its key list, a key added, searched for and opened in the
// editor, a value typed and stored, its status and a tag, its discussion with
// a mention chosen by arrows; a filter, a task and a milestone with its day
// picked by arrows; Home's counts; signing out.
TEST_F(KeyboardRoad, ATranslatorsAndAManagersDayByKeyboardAlone) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  QStringList passed;

  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  platform::ui::CollectionView* actionList = actions->mainCollectionView;
  ROAD_STEP(eventually([&] { return actionList->numberOfItems(0) > 0; }));
  // A card of the project's actions: Tab into their list, Down to it (moving opens nothing), Return.
  const auto openAction = [&](const QString& title) {
    ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions; }))
        << "back on the project's actions";
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == actionList; }, &passed)) << passed.join(", ").toStdString();
    ROAD_STEP(downUntil(actionList, [&](QWidget* cell) { return showsText(cell, title); })) << title.toStdString();
    ROAD_STEP(center() == actions) << "Down opened nothing";
    press(Qt::Key_Return);
  };
  // Back to the project's actions: Backtab to the screen's own "<", Return.
  const auto backToActions = [&] {
    ROAD_STEP(tabUntil(barsBackButton, &passed, 40, true)) << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions; }));
  };
  // A record of a settings list (a tag, a status): Tab into the list, Down to its create card (moving
  // opens nothing), Return, the name typed, Return saves.
  const auto createRecord = [&](const QString& action, const QString& name, const std::string& picture,
                                const std::function<void(SettingsFormViewController&)>& more = nullptr) {
    ASSERT_NO_FATAL_FAILURE(openAction(action));
    SettingsListViewController* list = nullptr;
    ROAD_STEP(eventually([&] { return (list = dynamic_cast<SettingsListViewController*>(center())) != nullptr; }));
    platform::ui::CollectionView* cards = list->mainCollectionView;
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == cards; }, &passed)) << passed.join(", ").toStdString();
    ROAD_STEP(downUntil(cards, inCreateCard)) << describeScreen();
    ROAD_STEP(!list->openEditor.lock()) << "Down opened nothing";
    everyControlNamed(picture + "-list");
    shot(picture + "-list");
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] {
      auto form = list->openEditor.lock();
      return form && form->view()->isVisible() && qobject_cast<QLineEdit*>(focused()) &&
             form->view()->isAncestorOf(focused());
    })) << "the form's name field has the focus: " << describeFocus().toStdString();
    type(name);
    if (more) {
      auto form = list->openEditor.lock();
      ASSERT_NO_FATAL_FAILURE(more(*form));
      everyControlNamed(picture + "-form");
      shot(picture + "-form");
      ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("common_save"))), &passed, 30))
          << passed.join(", ").toStdString();
    } else {
      everyControlNamed(picture + "-form");
      shot(picture + "-form");
    }
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] { return e2e::widgetShowing(name, list->view()) != nullptr; }, 30)) << "Return saved it";
    shot(picture + "s");
    ASSERT_NO_FATAL_FAILURE(backToActions());
  };
  ASSERT_NO_FATAL_FAILURE(aColleagueJoinsTheProject());
  ASSERT_NO_FATAL_FAILURE(createRecord("Tags", "reviewed", "tag"));
  ASSERT_NO_FATAL_FAILURE(createRecord(QString::fromStdString(localized("manage_statuses_action")), "Translated", "status"));

  // The key list, empty: Tab to its "+", Return opens the new key's form; its name
  // field has the focus, Tab on to the base text, Tab on to Save, Return.
  ASSERT_NO_FATAL_FAILURE(openAction("Manage translations"));
  ManageKeysViewController* keyList = nullptr;
  ROAD_STEP(eventually([&] {
    auto lists = e2e::visibleWidgets<ManageKeysViewController>(window);
    keyList = lists.empty() ? nullptr : lists.front();
    return keyList && keyList->addNewKeyButton && keyList->addNewKeyButton->isEnabled();
  }));
  auto* keys = keyList->findChild<KeyEditorPresenter*>();
  ROAD_STEP(keys);
  const auto addKey = [&](const QString& name, const QString& base) {
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == keyList->addNewKeyButton.data(); }, &passed))
        << passed.join(", ").toStdString();
    if (keyList->currentSnapshot().keys.empty()) {
      everyControlNamed("key-list-empty");
      shot("key-list-empty");
    }
    press(Qt::Key_Return);
    std::shared_ptr<CreateTranslationKeyViewController> newKey;
    ROAD_STEP(eventually([&] { return (newKey = keys->createForm()) && newKey->view()->isVisible(); }));
    ROAD_STEP(eventually([&] { return qobject_cast<QLineEdit*>(focused()) && newKey->view()->isAncestorOf(focused()); }))
        << describeFocus().toStdString();
    type(name);
    ROAD_STEP(tabUntil([](QWidget* w) { return w->objectName() == "baseTranslationText"; }, &passed, 10))
        << passed.join(", ").toStdString();
    type(base);
    everyControlNamed("create-key");
    shot("create-key");
    ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("common_save"))), &passed, 20))
        << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] { return !keys->createForm(); })) << "the form closes once the key is made";
    ROAD_STEP(eventually([&] {
      for (const auto& k : keyList->currentSnapshot().keys)
        if (k->id == name.toStdString()) return true;
      return false;
    }));
  };
  ASSERT_NO_FATAL_FAILURE(addKey("tape_rewound", "The tape is rewound"));
  ASSERT_NO_FATAL_FAILURE(addKey("tape_loaded", "The tape is loaded"));

  // The search field: typed into, the list shows the key it finds.
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == keyList->searchBar->field(); }, &passed, 60, true))
      << passed.join(", ").toStdString();
  type("rewound");
  ROAD_STEP(eventually([&] {
    const auto& found = keyList->currentSnapshot().keys;
    return found.size() == 1 && found.front()->id == "tape_rewound";
  })) << keyList->currentSnapshot().keys.size() << " keys";
  shot("key-list-search");
  // Tab into the list, Down to the key (the editor follows the current row), Return opens it.
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == keyList->mainView.data(); }, &passed, 10))
      << passed.join(", ").toStdString();
  press(Qt::Key_Down);
  ROAD_STEP(downUntilSelected(keyList->mainView, [](QWidget* cell) { return showsText(cell, "tape_rewound"); }))
      << describeScreen();
  press(Qt::Key_Return);
  std::shared_ptr<KeyParentViewController> editor;
  ROAD_STEP(eventually([&] {
    editor = keys->container();
    return editor && editor->updateKeyVC && keys->editorView() && keys->editorView()->isVisible() &&
           editor->updateKeyVC->updateKeyAdapter->formFields().formTranslationKeyId == "tape_rewound";
  })) << "the key opens in the editor";

  // Its German value: Tab to it, typed.
  ROAD_STEP(tabUntil([](QWidget* w) { return w->objectName().startsWith("translationText:de|"); }, &passed, 40))
      << passed.join(", ").toStdString();
  type("Das Band ist zurueckgespult");
  auto* germanText = focused();
  TranslationValueCell* germanRow = nullptr;
  for (QWidget* w = germanText; w && !germanRow; w = w->parentWidget()) germanRow = qobject_cast<TranslationValueCell*>(w);
  ROAD_STEP(germanRow);
  // Its status: Tab to the value's dot, Space opens the picker, Down to the status, Return chooses it.
  std::shared_ptr<StatusListViewController> statuses;
  ASSERT_NO_FATAL_FAILURE(openBySpace<StatusListViewController>(
      [&](QWidget* w) { return w == germanRow->translationStatusContainer.data(); }, statuses,
      [&] { return editor->updateKeyVC->statusPicker.lock(); }, 4,
      [](StatusListViewController& picker) { return picker.mainView->numberOfItems(0) > 0; }));
  ROAD_STEP(downUntil(statuses->mainView, [](QWidget* cell) { return showsText(cell, "Translated"); })) << describeScreen();
  everyControlNamed("status-picker");
  shot("status-picker");
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return !statuses->isViewLoaded() || !statuses->view()->isVisible(); }));
  statuses.reset();
  ROAD_STEP(eventually([&] {
    for (const auto& v : editor->updateKeyVC->updateKeyAdapter->formFields().formAddtnlTranslations)
      if (v.localeId == "de") return v.translationStatus && v.translationStatus->name == "Translated";
    return false;
  })) << "the German value has its status";
  ROAD_STEP(eventually([&] { return focused() && keys->editorView()->isAncestorOf(focused()); }))
      << "the focus is back in the editor: " << describeFocus().toStdString();
  everyControlNamed("key-editor");
  shot("key-editor");

  // A page of the editor: Tab to its button over the pages (Backtab, from below), Space shows it.
  const auto showPage = [&](UpdateKeyPage page) {
    ROAD_STEP(editor->pageControl && editor->pageControl->segmentedControl);
    QAbstractButton* button = editor->pageControl->segmentedControl->segmentButton(static_cast<int>(page));
    ROAD_STEP(button);
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == button; }, &passed, 60, true)) << passed.join(", ").toStdString();
    press(Qt::Key_Space);
  };
  // The key made plural: the advanced page, Tab to its box, Space; each language has a value of
  // each of its forms.
  ASSERT_NO_FATAL_FAILURE(showPage(UpdateKeyPage::advanced));
  QWidget* pluralBox = nullptr;
  ROAD_STEP(eventually([&] { return (pluralBox = keys->editorView()->findChild<QWidget*>("pluralSetting")) && pluralBox->isVisible(); }));
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == pluralBox; }, &passed, 40)) << passed.join(", ").toStdString();
  press(Qt::Key_Space);
  ROAD_STEP(eventually([&] { return editor->updateKeyVC->updateKeyAdapter->formFields().formIsPlural; })) << "Space makes it plural";
  ASSERT_NO_FATAL_FAILURE(showPage(UpdateKeyPage::basics));
  // The value of `locale` in its plural `form` shown in the editor.
  const auto valueRow = [&](const QString& locale, const QString& form) -> TranslationValueCell* {
    for (auto* cell : e2e::visibleWidgets<TranslationValueCell>(keys->editorView()))
      if (cell->translationText && cell->translationText->objectName() == "translationText:" + locale + "|~|" + form)
        return cell;
    return nullptr;
  };
  ROAD_STEP(eventually([&] {
    auto* german = valueRow("de", "one");
    return german && german->translationStatusContainer->toolTip() == "Translated" && valueRow("fr", "one");
  })) << "the German mark shows its status, and French its first plural form: " << describeScreen();
  hearName("the German value's status mark", valueRow("de", "one")->translationStatusContainer);
  hearName("the French value's status mark", valueRow("fr", "one")->translationStatusContainer);
  namesOnOneLine("key-editor");
  shot("key-editor-plural");
  // A record linked on the tags page: Tab to the add card of its kind, Return opens the project's
  // records of it; the arrows to it (the list's first row heard checkable), Space ticks it, Tab to
  // Done, Return links it (a single choice closes the picker itself).
  const auto linkOnTheTagsPage = [&](EntityType entity, const QString& record, const std::string& picture) {
    ASSERT_NO_FATAL_FAILURE(showPage(UpdateKeyPage::tags));
    ROAD_STEP(tabUntil(addCard(entity), &passed, 30)) << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    SettingsListViewController* picker = nullptr;
    ROAD_STEP(eventually([&] {
      picker = dynamic_cast<SettingsListViewController*>(editor->updateKeyVC->entityPicker.lock().get());
      return picker && picker->view()->isVisible() && e2e::widgetShowing(record, picker->view()) != nullptr;
    })) << picture << " opens";
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == picker->mainCollectionView.data(); }, &passed, 20))
        << passed.join(", ").toStdString();
    ASSERT_NO_FATAL_FAILURE(downToldInTicks(picker->mainCollectionView));
    ROAD_STEP(downUntil(picker->mainCollectionView, [&](QWidget* cell) { return showsText(cell, record); }))
        << describeScreen();
    press(Qt::Key_Space);
    ROAD_STEP(eventually([&] {
      return !picker->view()->isVisible() || !picker->mainCollectionView->indexPathsForSelectedItems().empty();
    })) << "Space ticks " << record.toStdString();
    if (!picker->view()->isVisible()) return;
    everyControlNamed(picture);
    shot(picture);
    ROAD_STEP(tabUntil(buttonShowing(QString::fromStdString(localized("common_done"))), &passed, 20))
        << passed.join(", ").toStdString();
    // Done hands the choice over before the sheet goes: a key pressed before it has gone, and
    // the keyboard is back in the editor, would be the sheet's.
    const std::weak_ptr<BaseViewController> sheet = editor->updateKeyVC->entityPicker;
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] {
      const auto open = sheet.lock();
      return (!open || !open->view()->isVisible()) && focused() && focused()->window() == window;
    })) << picture << " closes by Done and gives the keyboard back: " << describeFocus().toStdString();
  };
  ASSERT_NO_FATAL_FAILURE(linkOnTheTagsPage(EntityType::tag, "reviewed", "tag-picker"));
  ROAD_STEP(eventually([&] {
    const auto tagged = editor->updateKeyVC->updateKeyAdapter->formFields().formTags;
    return tagged.size() == 1 && tagged.front().name == "reviewed";
  })) << "the chosen tag is linked";
  shot("key-editor-tagged");

  // Its discussion: the page, Tab to the message field, "@Bo", Down and Return choose the
  // colleague from the mention list, the message typed, Return sends it.
  ASSERT_NO_FATAL_FAILURE(showPage(UpdateKeyPage::conversation));
  std::shared_ptr<KeyDiscussViewController> discussion;
  ROAD_STEP(eventually([&] {
    discussion = editor->keyDiscussVC;
    return discussion && discussion->messageInputBar && discussion->messageInputBar->isVisible();
  }));
  ROAD_STEP(eventually([&] { return !discussion->keyDiscussAdapter->membersWithinProject().empty(); }, 30))
      << "the colleague may be mentioned";
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == discussion->messageInputBar.data(); }, &passed, 20))
      << passed.join(", ").toStdString();
  type("@Bo");
  ROAD_STEP(eventually([&] { return discussion->mentionSuggestions->isVisible() && discussion->mentionSuggestions->count() >= 1; }))
      << "the colleague is offered";
  press(Qt::Key_Down);
  ROAD_STEP(discussion->mentionSuggestions->currentItem() &&
            discussion->mentionSuggestions->currentItem()->text() == "Bob Bemer");
  shot("mention-list");
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return !discussion->mentionSuggestions->isVisible(); }));
  type("is rewound the word we use?");
  ROAD_STEP(discussion->messageInputBar->toPlainText().contains("Bob Bemer"))
      << discussion->messageInputBar->toPlainText().toStdString();
  everyControlNamed("discussion");
  shot("discussion-typed");
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return discussion->mainView->numberOfItems(0) == 1; }, 30)) << "the message is sent";
  shot("discussion");

  // Escape closes the editor, not only its page; what was typed is stored.
  press(Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return dynamic_cast<CallToActionViewController*>(center()) != nullptr; }))
      << "the list's prompt is back in the centre";
  ROAD_STEP(eventually([&] { return !keys->container(); })) << "the editor is closed, not hidden";
  ROAD_STEP(eventually([&] {
    const auto stored = e2e::valuesOf(*keyList);
    return stored.count("tape_rewound") && stored.at("tape_rewound").count("de|~|one") &&
           stored.at("tape_rewound").at("de|~|one") == "Das Band ist zurueckgespult";
  })) << "the German value is stored";

  // Back to the project's actions with the list's "<".
  ASSERT_NO_FATAL_FAILURE(backToActions());

  // A milestone: its name, then Tab to its release date, Return opens the calendar on today;
  // Right moves a day on at a time, Return picks the day and closes the calendar.
  const Date today = calendar::startOfDay(static_cast<Date>(std::time(nullptr)));
  Date releaseDay{};
  ASSERT_NO_FATAL_FAILURE(createRecord(QString::fromStdString(localized("title_milestones")), "Spring release", "milestone",
                                       [&](SettingsFormViewController& form) {
    auto& milestone = dynamic_cast<CreateMilestoneViewController&>(form);
    ROAD_STEP(tabUntil([&](QWidget* w) {
      QWidget* row = milestone.mainCollectionView->cellForItem(
          {static_cast<int>(CreateMilestoneSection::releaseDate), 0});
      return row && (row == w || row->isAncestorOf(w));
    }, &passed, 20)) << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    std::shared_ptr<DateSelectionViewController> picker;
    ROAD_STEP(eventually([&] {
      picker = milestone.presentedDatePicker();
      return picker && picker->view()->isVisible() && focused() && picker->view()->isAncestorOf(focused());
    })) << "the calendar has the focus: " << describeFocus().toStdString();
    everyControlNamed("release-day");
    for (int i = 0; i < 3; ++i) press(Qt::Key_Right);
    shot("release-day");
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] { return !milestone.presentedDatePicker() || !picker->view()->isVisible(); }))
        << "the calendar closes once the day is picked";
    picker.reset();
    ROAD_STEP(eventually([&] { return milestone.createMilestoneAdapter->fields().releaseDate.has_value(); }));
    releaseDay = calendar::startOfDay(static_cast<Date>(milestone.createMilestoneAdapter->fields().releaseDate->seconds()));
  }));
  EXPECT_EQ(releaseDay, calendar::addDays(today, 3)) << "three days on from today";

  // A filter of the keys tagged "reviewed": its create card, Return; Tab into the criteria,
  // Down to the tags (the pane beside follows), Tab into them, Down and Space tick the tag;
  // the name typed, Tab to Save, Return.
  ASSERT_NO_FATAL_FAILURE(openAction(QString::fromStdString(localized("manage_filters_action"))));
  ManageFiltersViewController* filters = nullptr;
  ROAD_STEP(eventually([&] { return (filters = dynamic_cast<ManageFiltersViewController*>(center())) != nullptr; }));
  ROAD_STEP(tabUntil(inCreateCard, &passed)) << passed.join(", ").toStdString();
  everyControlNamed("filters");
  press(Qt::Key_Return);
  std::shared_ptr<CreateFilterViewController> filter;
  ROAD_STEP(eventually([&] { return (filter = filters->openEditor()) && filter->view()->isVisible(); }));
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == filter->mainCollectionView.data(); }, &passed, 30))
      << passed.join(", ").toStdString();
  press(Qt::Key_Down);
  ROAD_STEP(downUntilSelected(filter->mainCollectionView, [](QWidget* cell) { return showsText(cell, "Tag"); }))
      << describeScreen();
  ROAD_STEP(eventually([&] { return filter->manageTagsVC && filter->manageTagsVC->view()->isVisible(); }))
      << "the tags show beside the criteria";
  auto* tagCriterion = dynamic_cast<SettingsListViewController*>(filter->manageTagsVC.get());
  ROAD_STEP(tagCriterion);
  // The tags arrive after the pane shows: Down before their card would move nowhere.
  ROAD_STEP(eventually([&] { return tagCriterion->mainCollectionView->cellForItem({0, 0}) != nullptr; }))
      << "the project's tags show";
  // Tab from the criteria through the tags' pane follows its reading order: the controls above
  // the list, the list, those below it; each stop told as the focus.
  {
    QWidget* pane = tagCriterion->view();
    QStringList order;
    QList<QWidget*> stops;
    test::AccessibleEventLog log;
    for (int i = 0; i < 30 && (stops.isEmpty() || pane->isAncestorOf(focused())); ++i) {
      log.clear();
      press(Qt::Key_Tab);
      QWidget* f = focused();
      if (!f || !pane->isAncestorOf(f)) continue;
      if (!stops.isEmpty() && stops.back() == f) continue;
      stops << f;
      order << QStringLiteral("%1 at %2").arg(describeFocus()).arg(f->mapTo(pane, QPoint()).y());
      EXPECT_EQ(log.lastFocusSpoken(), test::spokenFocus()) << "the stop is told: " << describeFocus().toStdString();
    }
    ROAD_STEP(stops.contains(tagCriterion->mainCollectionView.data())) << order.join(", ").toStdString();
    for (int i = 1; i < stops.size(); ++i)
      EXPECT_LE(stops[i - 1]->mapTo(pane, QPoint()).y(), stops[i]->mapTo(pane, QPoint()).y())
          << "Tab goes up the tags' pane: " << order.join(", ").toStdString();
    EXPECT_NE(stops.front(), tagCriterion->mainCollectionView.data()) << "the controls above the list come first";
    shot("filter-tag-step");
  }
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == tagCriterion->mainCollectionView.data(); }, &passed, 30))
      << passed.join(", ").toStdString();
  ASSERT_NO_FATAL_FAILURE(downToldInTicks(tagCriterion->mainCollectionView));
  press(Qt::Key_Space);
  // The form holds a tag row from its start, ticked or not: the tags it filters by tell.
  ROAD_STEP(eventually([&] {
    const auto& tags = filter->createFilterAdapter->filteredTags;
    return tags.size() == 1 && tags.front().name == "reviewed";
  })) << "Space ticks the tag into the filter";
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == filter->nameField.data(); }, &passed, 40))
      << passed.join(", ").toStdString();
  type("Reviewed keys");
  ROAD_STEP(eventually([&] { return e2e::plainText(filter->keysInScopeView).contains("1"); }))
      << e2e::plainText(filter->keysInScopeView).toStdString();
  everyControlNamed("filter");
  shot("filter");
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == filter->saveButton.data() && filter->saveButton->isEnabled(); }, &passed, 40))
      << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] {
    return filters->mainCollectionView->numberOfItems(static_cast<int>(ManageFiltersSection::currentFilters)) == 1;
  }, 30)) << "the filter is saved";
  filter.reset();
  shot("filters");
  ASSERT_NO_FATAL_FAILURE(backToActions());

  // A task of the filter's keys: German for Bob and French for the manager herself, due on the
  // milestone's day. Each step by keyboard, Tab on to Next and Return.
  ASSERT_NO_FATAL_FAILURE(openAction(QString::fromStdString(localized("manage_tasks_action"))));
  ManageTasksViewController* tasks = nullptr;
  ROAD_STEP(eventually([&] { return (tasks = dynamic_cast<ManageTasksViewController*>(center())) != nullptr; }));
  ROAD_STEP(tabUntil(inCreateCard, &passed)) << passed.join(", ").toStdString();
  everyControlNamed("tasks");
  press(Qt::Key_Return);
  auto* wizard = centerIs<CreateTaskViewController>();
  ROAD_STEP(wizard) << "the create card opens the task wizard";
  const auto taskTabToNext = [&] {
    QStringList on;
    ROAD_STEP(eventually([&] { return wizard->views.nextButton && wizard->views.nextButton->isEnabled(); }))
        << describeScreen();
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == wizard->views.nextButton.data(); }, &on, 40))
        << on.join(", ").toStdString();
    press(Qt::Key_Return);
  };
  // The scope: the saved filter's card, Return picks it.
  ManageFiltersViewController* scope = nullptr;
  ROAD_STEP(eventually([&] {
    scope = dynamic_cast<ManageFiltersViewController*>(wizard->stepScreen.get());
    return scope && scope->mainCollectionView->numberOfItems(static_cast<int>(ManageFiltersSection::currentFilters)) == 1;
  })) << "the scope offers the saved filter";
  ASSERT_NO_FATAL_FAILURE(returnOnRow(scope->mainCollectionView, "Reviewed keys"));
  ROAD_STEP(eventually([&] {
    const auto picked = wizard->createTaskAdapter->selectedFilterRelay.value();
    return picked && picked->name == "Reviewed keys";
  })) << "Return picks the filter";
  everyControlNamed("task-scope");
  shot("task-scope");
  ASSERT_NO_FATAL_FAILURE(taskTabToNext());
  // German: Tab into the languages; the arrows only move the frame, Space ticks the framed
  // language, told checked, and Next takes it; a second Space, then Return, untick and tick it.
  ROAD_STEP(eventually([&] { return wizard->shownStep == WizardStep::selectLanguage; }));
  auto* languages = dynamic_cast<ProjectLangsViewController*>(wizard->stepScreen.get());
  ROAD_STEP(languages);
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == languages->mainCollectionView.data(); }, &passed, 30))
      << passed.join(", ").toStdString();
  ROAD_STEP(downUntil(languages->mainCollectionView, [](QWidget* cell) {
    for (auto* label : cell->findChildren<QLabel*>())
      if (label->isVisibleTo(cell) && e2e::plainText(label).startsWith("German")) return true;
    return false;
  })) << describeScreen();
  EXPECT_TRUE(languages->mainCollectionView->indexPathsForSelectedItems().empty()) << "moving ticks nothing";
  QWidget* german = languages->mainCollectionView->cellForItem(*languages->mainCollectionView->currentIndexPath());
  struct Tick {
    Qt::Key key;
    bool ticked;
  };
  for (const Tick& step : {Tick{Qt::Key_Space, true}, Tick{Qt::Key_Space, false}, Tick{Qt::Key_Return, true}}) {
    const Qt::Key key = step.key;
    const bool ticked = step.ticked;
    SCOPED_TRACE(key == Qt::Key_Space ? "Space" : "Return");
    test::AccessibleEventLog log;
    press(key);
    ROAD_STEP(eventually([&] { return languages->projectLangsAdapter->chosenLanguages().size() == (ticked ? 1u : 0u); }))
        << "German alone is chosen, or none";
    ROAD_STEP(eventually([&] { return wizard->views.nextButton && wizard->views.nextButton->isEnabled() == ticked; }));
    bool told = false;
    for (const auto& t : log.all())
      told |= t.type == QAccessible::StateChanged && t.object == german && t.state.checked == ticked;
    EXPECT_TRUE(told) << "the tick is told on the framed row";
    const QAccessible::State state = QAccessible::queryAccessibleInterface(german)->state();
    EXPECT_TRUE(state.focused && state.checkable);
    EXPECT_EQ(state.checked, ticked);
    EXPECT_EQ(test::spokenFocus(), toldAs(german));
  }
  ROAD_STEP(downUntil(languages->mainCollectionView, [](QWidget* cell) { return showsText(cell, "French (fr)"); }))
      << describeScreen();
  press(Qt::Key_Space);
  ROAD_STEP(eventually([&] { return languages->projectLangsAdapter->chosenLanguages().size() == 2u; })) << "French too";
  shot("task-language");
  ASSERT_NO_FATAL_FAILURE(taskTabToNext());
  // A member for each language: Tab to the language's row, Return opens the members, Down to the
  // member, Return.
  ROAD_STEP(eventually([&] { return wizard->shownStep == WizardStep::assignUsers; }));
  auto* assign = dynamic_cast<LangAssignmentViewController*>(wizard->stepScreen.get());
  ROAD_STEP(assign);
  ROAD_STEP(eventually([&] { return assign->mainCollectionView->numberOfItems(0) == 2; }));
  const auto assignByKeys = [&](const QString& language, const QString& member) {
    ROAD_STEP(tabUntil([&](QWidget* w) {
      for (; w; w = w->parentWidget())
        if (auto* row = qobject_cast<LangAssignmentCell*>(w))
          return e2e::plainText(row->languageAssignmentTitle).startsWith(language);
      return false;
    }, &passed, 30)) << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    std::shared_ptr<AssigneePickerViewController> assignee;
    ROAD_STEP(eventually([&] {
      assignee = std::dynamic_pointer_cast<AssigneePickerViewController>(assign->presentedPicker());
      return assignee && assignee->memberList->count() > 0 && focused() == assignee->memberList.data();
    })) << "the members' list has the focus: " << describeFocus().toStdString();
    for (int i = 0; i < 5 && !(assignee->memberList->currentItem() &&
                               assignee->memberList->currentItem()->text().contains(member)); ++i)
      press(Qt::Key_Down);
    ROAD_STEP(assignee->memberList->currentItem() && assignee->memberList->currentItem()->text().contains(member));
    everyControlNamed("task-assignee");
    shot("task-assignee-" + member.toStdString());
    press(Qt::Key_Return);
  };
  ASSERT_NO_FATAL_FAILURE(assignByKeys("German", "Bob"));
  ROAD_STEP(eventually([&] { return assign->langAssignmentsAdapter->assignments().size() == 1; }));
  ASSERT_NO_FATAL_FAILURE(assignByKeys("French", "Grace"));
  ROAD_STEP(eventually([&] { return assign->langAssignmentsAdapter->assignments().size() == 2; }));
  ASSERT_NO_FATAL_FAILURE(taskTabToNext());
  // Due on the milestone's day: Tab on to the month, which stops at today; Right three times, Return.
  ROAD_STEP(eventually([&] { return wizard->shownStep == WizardStep::dueDate; }));
  auto* due = dynamic_cast<DateSelectionViewController*>(wizard->stepScreen.get());
  ROAD_STEP(due);
  ROAD_STEP(tabUntil([&](QWidget* w) { return due->calendarView->isAncestorOf(w); }, &passed, 10))
      << passed.join(", ").toStdString();
  ROAD_STEP(focused()->inherits("tavrine::CalendarCell") &&
            static_cast<CalendarCell*>(focused())->state.date == today) << describeFocus().toStdString();
  for (int i = 0; i < 3; ++i) press(Qt::Key_Right);
  press(Qt::Key_Return);
  shot("task-due-date");
  ASSERT_NO_FATAL_FAILURE(taskTabToNext());
  // Its name: the field has the focus, typed over the offered one, Return makes the task.
  ROAD_STEP(eventually([&] { return wizard->shownStep == WizardStep::nameTask; }));
  ROAD_STEP(eventually([&] { return qobject_cast<QLineEdit*>(focused()) && wizard->stepScreen->view()->isAncestorOf(focused()); }))
      << describeFocus().toStdString();
  press(Qt::Key_A, Qt::ControlModifier);
  type("German for the spring release");
  everyControlNamed("task-name");
  shot("task-name");
  test::AccessibleEventLog taskSaved;
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return tasks->mainCollectionView->numberOfItems(static_cast<int>(ManageTasksSection::currentTasks)) == 1; }, 30))
      << "the task is listed";
  const QString savedNotice = QStringLiteral("%1 %2").arg(int(QAccessible::Notification))
                                  .arg(QString::fromStdString(platform::strings::localizedFormat(
                                      "entity_saved_notice", {localized("common_task")})));
  EXPECT_TRUE(eventually([&] { return taskSaved.noticesShown().contains(savedNotice); }, 10))
      << "the save is told: " << taskSaved.noticesShown().join(" | ").toStdString();
  // A notice may say that Bob was not e-mailed: Return takes it away.
  QTest::qWait(500);
  if (auto* b = qobject_cast<QAbstractButton*>(focused()); b && b->window() != window) press(Qt::Key_Return);
  shot("tasks");
  // The task's window: Tab into the tasks, the arrows to its card, Return; each assignee's button.
  ASSERT_NO_FATAL_FAILURE(returnOnRow(tasks->mainCollectionView, "German for the spring release"));
  std::shared_ptr<ReviewTaskViewController> review;
  const auto assigneeRow = [&](const QString& who) -> TaskAssigneeView* {
    for (auto* row : e2e::visibleWidgets<TaskAssigneeView>(review->view()))
      if (e2e::plainText(row->userName).startsWith(who) && row->taskActionButton->isVisible()) return row;
    return nullptr;
  };
  ROAD_STEP(eventually([&] {
    review = tasks->inspectorVC.lock();
    return review && review->view()->isVisible() && assigneeRow("Grace") && assigneeRow("Bob");
  }, 30)) << describeScreen();
  heardNames["the task window's title"] = {QString::fromStdString(review->title()), QString()};
  hearName("the manager's Start", assigneeRow("Grace")->taskActionButton);
  hearName("Bob's Notify", assigneeRow("Bob")->taskActionButton);
  namesOnOneLine("task");
  shot("task-window");
  review.reset();
  ASSERT_NO_FATAL_FAILURE(backToActions());

  // The key again, in the task now: its French value is the manager's job. Its milestone linked
  // on the tags page, the card beside it replaces that milestone.
  ASSERT_NO_FATAL_FAILURE(openAction("Manage translations"));
  keyList = shownKeyList();
  ROAD_STEP(keyList);
  keys = keyList->findChild<KeyEditorPresenter*>();
  ASSERT_NO_FATAL_FAILURE(returnOnRow(keyList->mainView, "tape_rewound", true));
  ROAD_STEP(eventually([&] {
    editor = keys->container();
    return editor && keys->editorView() && keys->editorView()->isVisible() && valueRow("fr", "one");
  }, 30)) << describeScreen();
  // Each French form is the manager's job: Tab to the form's text, its Complete shows beside it.
  for (const char* form : {"one", "other"}) {
    const QString field = QStringLiteral("translationText:fr|~|") + form;
    ROAD_STEP(tabUntil([&](QWidget* w) { return w->objectName() == field; }, &passed, 40)) << passed.join(", ").toStdString();
    ROAD_STEP(eventually([&] {
      auto* row = valueRow("fr", form);
      return row && row->taskCompleteActionButton->isVisible();
    }, 30)) << field.toStdString() << " is the manager's job: " << describeScreen();
    hearName(std::string("the French ") + form + "'s Complete", valueRow("fr", form)->taskCompleteActionButton);
  }
  shot("key-editor-job");
  // A screen reader reads the page as it stands ("Add a milestone"), and is told what changes.
  reader = std::make_unique<test::AccessibleEventLog>();
  reader->readAll(window);
  ASSERT_NO_FATAL_FAILURE(linkOnTheTagsPage(EntityType::milestone, "Spring release", "milestone-picker"));
  ROAD_STEP(eventually([&] { return editor->updateKeyVC->updateKeyAdapter->formFields().formMilestones.size() == 1; }))
      << "Space sets the milestone";
  MiniAddAnotherCell* replace = nullptr;
  ROAD_STEP(eventually([&] {
    for (auto* card : e2e::visibleWidgets<MiniAddAnotherCell>(keys->editorView()))
      if (card->entityType == EntityType::milestone) replace = card;
    return replace && e2e::plainText(replace->addNewLabel) == QString::fromStdString(localized("common_replace"));
  })) << describeScreen();
  hearName("the milestone's Replace", replace->buttonContainer);
  {
    // Every control of the editor's page, walked by Tab, is heard by the name it has now (the rows
    // are reused for others as the page scrolls and changes).
    QStringList stale;
    QWidget* first = focused();
    for (int i = 0; i < 60; ++i) {
      reader->clear();
      press(Qt::Key_Tab);
      const auto heard = reader->lastFocus();
      if (heard && heard->heard != heard->name) stale << QStringLiteral("\"%1\" heard as \"%2\"").arg(heard->name, heard->heard);
      if (focused() == first || !focused() || !keys->editorView()->isAncestorOf(focused())) break;
    }
    EXPECT_EQ(stale.join("\n").toStdString(), "") << "controls heard by a name they no longer have";
    ROAD_STEP(tabUntil([&](QWidget* w) { return keys->editorView()->isAncestorOf(w); }, &passed, 60))
        << passed.join(", ").toStdString();
  }
  namesOnOneLine("key-editor-with-a-milestone");
  shot("key-editor-milestone");
  press(Qt::Key_Escape);
  ROAD_STEP(eventually([&] { return !keys->container(); })) << "Escape closes the editor";
  ASSERT_NO_FATAL_FAILURE(backToActions());

  // Home's counts: Backtab to the screen's "<" (or the window's "Go back"), Return; the
  // project's card counts the two keys.
  const QString goBack = QString::fromStdString(localized("go_back"));
  ROAD_STEP(tabUntil([&](QWidget* w) { return barsBackButton(w) || buttonShowing(goBack)(w); }, &passed, 60, true))
      << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return dynamic_cast<HomeViewController*>(center()) == home; })) << describeScreen();
  const QString twoKeys = QString::fromStdString(platform::strings::localizedFormat("number_of_keys", {2}));
  const auto keyCount = [&] {
    for (auto* card : e2e::visibleWidgets<ProjectOverviewCell>(home->view()))
      if (card->projectName && e2e::plainText(card->projectName) == "Flow-Matic" && card->numberOfKeysInProject)
        return e2e::plainText(card->numberOfKeysInProject);
    return QString();
  };
  ROAD_STEP(eventually([&] { return keyCount() == twoKeys; }, 30)) << keyCount().toStdString();
  ROAD_STEP(!platform::ui::ProgressHUD::shared().isShowing()) << "no progress display stands over Home";
  everyControlNamed("home-counts");
  shot("home-counts");
  QPushButton* organization = nullptr;
  ROAD_STEP(eventually([&] {
    return (organization = window->findChild<QPushButton*>(
                QString::fromUtf8(sideMenuActionId(SideMenuAction::orgDetails).data()))) != nullptr;
  })) << "the side menu's organisation";
  hearName("the side menu's organisation", organization);
  namesOnOneLine("home");

  ASSERT_NO_FATAL_FAILURE(signOutByKeys());
  auto* welcome = centerIs<WelcomeViewController>();
  ROAD_STEP(welcome);
  hearName("Sign in anonymously's ?", welcome->signInAnonymouslyInfo);

  // What the day's controls are named and described as: each says what it acts on; a status mark
  // is described by the status chosen (no description: not asked).
  struct Named {
    const char* what;
    QString name;
    QString description;
  };
  const auto text = [](const char* key) { return QString::fromStdString(localized(key)); };
  const auto moreAbout = [&](const char* key) {
    return QString::fromStdString(platform::strings::localizedFormat("more_info_about", {localized(key)}));
  };
  const QString status = text("common_translation_status");
  const std::vector<Named> names = {
      {"the German value's status mark", status + ": Translated, German, One", "Translated"},
      {"the French value's status mark", status + ": " + text("common_none") + ", French, One", text("common_none")},
      {"the French one's Complete", text("title_complete") + " French, One", {}},
      {"the French other's Complete", text("title_complete") + " French, Other", {}},
      {"the milestone's Replace",
       QString::fromStdString(platform::strings::localizedFormat("replace_milestone_named", {std::string("Spring release")})),
       {}},
      {"the manager's Start", text("title_start") + " Grace Hopper, French", {}},
      {"Bob's Notify", text("title_notify") + " Bob Bemer, German", {}},
      {"the task window's title", text("common_task"), {}},
      {"Sign in anonymously's ?", moreAbout("title_sign_in_anonymously"), {}},
      {"Verify e-mail's ?", moreAbout("title_verify_email"), {}},
      {"the side menu's organisation", text("title_organization") + " Harvard Computation Lab", {}},
  };
  QStringList wrong;
  for (const Named& n : names) {
    const auto heard = heardNames.find(n.what);
    if (heard == heardNames.end()) {
      wrong << QStringLiteral("%1: not heard").arg(n.what);
      continue;
    }
    const auto& [name, description] = heard->second;
    if (name != n.name || (!n.description.isEmpty() && description != n.description))
      wrong << QStringLiteral("%1: \"%2\" (%3), not \"%4\" (%5)").arg(n.what, name, description, n.name, n.description);
  }
  EXPECT_EQ(wrong.join("\n").toStdString(), "");
  EXPECT_EQ(brokenNames.join("\n").toStdString(), "") << "names and descriptions heard over two lines";
}

}  // namespace keyboard_road
}  // namespace tavrine
