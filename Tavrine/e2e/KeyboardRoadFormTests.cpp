// The keyboard road through the settings forms: a save is told, typing tells only what is typed,
// and Add new over typed text answered Save goes on to the form asked for.

#include "Tavrine/e2e/KeyboardRoadTestSupport.h"

namespace tavrine {
namespace keyboard_road {

// A suite of its own: a ctest entry, run beside the other roads.
class KeyboardRoadForms : public KeyboardRoad {
 protected:
  // A visible, enabled button of `root` (any window when null) that `match` takes.
  static QAbstractButton* buttonIn(QWidget* root, const std::function<bool(QWidget*)>& match) {
    const auto all = root ? root->findChildren<QAbstractButton*>() : QList<QAbstractButton*>();
    for (QAbstractButton* b : all)
      if (b->isVisible() && match(b)) return b;
    return nullptr;
  }
  static void clickMiddle(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
};

// Statuses and milestones by keys, tags by mouse. In each pane: a new record's name typed tells
// only the letters typed (no field is written again and heard removed), Save tells "<kind>
// saved."; then with an edit typed into the stored record's form, and again with a new record's
// name typed, the toolbar's Add new asks "Leave without saving?" and its Save stores what was
// typed and opens the new, empty form that Add new asked for, not the stored record; that form,
// with nothing typed, leaves on Escape unasked.
TEST_F(KeyboardRoadForms, ASaveIsToldAndAddNewsSaveOpensTheNewForm) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  const QString save = QString::fromStdString(localized("common_save"));
  const QString addNew = QString::fromStdString(localized("tooltip_add_new"));
  struct Pane {
    QString action;
    const char* kindKey;
    bool byMouse;
  };
  const Pane panes[] = {{QString::fromStdString(localized("manage_statuses_action")), "common_translation_status", false},
                        {QStringLiteral("Tags"), "common_tag", true},
                        {QString::fromStdString(localized("title_milestones")), "common_milestone", false}};
  for (const Pane& pane : panes) {
    SCOPED_TRACE(pane.action.toStdString());
    ASSERT_NO_FATAL_FAILURE(openAction(actions, pane.action));
    SettingsListViewController* list = nullptr;
    ROAD_STEP(eventually([&] {
      list = dynamic_cast<SettingsListViewController*>(center());
      return list && list->mainCollectionView && list->view()->isVisible();
    })) << describeScreen();
    QStringList passed;
    // The control `match` takes: clicked at its middle, in `root`; or by keys, Tab (Backtab) to it
    // at most `tabs` times, then `key`.
    const auto use = [&](QWidget* root, const std::function<bool(QWidget*)>& match, int tabs, bool back, Qt::Key key) {
      if (pane.byMouse) {
        QAbstractButton* button = buttonIn(root, match);
        ROAD_STEP(button) << describeScreen();
        clickMiddle(button);
        return;
      }
      ROAD_STEP(tabUntil(match, &passed, tabs, back)) << passed.join(", ").toStdString();
      press(key);
    };
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == list->mainCollectionView.data(); }, &passed, 30))
        << passed.join(", ").toStdString();
    ROAD_STEP(downUntil(list->mainCollectionView, inCreateCard)) << describeScreen();
    press(Qt::Key_Return);
    std::shared_ptr<SettingsFormViewController> form;
    // The form in the pane now, once one of its fields that takes typing has the keyboard.
    const auto formWithNameFocused = [&](bool editing) {
      return eventually([&] {
        form = list->openEditor.lock();
        auto* field = qobject_cast<QLineEdit*>(focused());
        return form && form->view()->isVisible() && form->hooks.isEditing() == editing && field &&
               !field->isReadOnly() && form->view()->isAncestorOf(field);
      }, 20);
    };
    ROAD_STEP(formWithNameFocused(false)) << describeFocus().toStdString();
    const QString savedNotice = QStringLiteral("%1 %2").arg(int(QAccessible::Notification))
                                    .arg(QString::fromStdString(platform::strings::localizedFormat(
                                        "entity_saved_notice", {localized(pane.kindKey)})));
    const auto toldSaved = [&](const test::AccessibleEventLog& log) {
      return eventually([&] { return log.noticesShown().contains(savedNotice); }, 10);
    };

    // Typing, and Tab on to Save, tell only the letters typed, into the field typed in.
    QPointer<QLineEdit> name = qobject_cast<QLineEdit*>(focused());
    {
      test::AccessibleEventLog log;
      type("Due");
      ROAD_STEP(eventually([&] { return form->holdsTypedText(); }));
      if (!pane.byMouse) {
        ROAD_STEP(tabUntil(buttonShowing(save), &passed, 30)) << passed.join(", ").toStdString();
      }
      QTest::qWait(300);  // the form's refresh after the typing
      QStringList told;
      for (auto kind : {QAccessible::TextInserted, QAccessible::TextRemoved, QAccessible::TextUpdated})
        for (const auto& t : log.others(kind))
          if (t.object != name.data() || kind != QAccessible::TextInserted || t.text.size() != 1)
            told << QStringLiteral("%1 on %2: +'%3' -'%4'").arg(int(kind)).arg(t.name, t.text, t.removed);
      EXPECT_EQ(told.join("\n").toStdString(), "") << "told besides the letters typed";
    }
    // Save tells that the record is saved; the stored record's form takes the pane.
    {
      test::AccessibleEventLog log;
      ASSERT_NO_FATAL_FAILURE(use(window, buttonShowing(save), 0, false, Qt::Key_Return));
      ROAD_STEP(eventually([&] { return e2e::widgetShowing("Due", list->view()) != nullptr; }, 30)) << "saved";
      EXPECT_TRUE(toldSaved(log)) << log.noticesShown().join(" | ").toStdString();
    }
    ROAD_STEP(eventually([&] {
      auto open = list->openEditor.lock();
      return open && open != form && open->hooks.isEditing() && open->view()->isVisible();
    })) << "the stored record's form";

    // An edit of the stored record, then a new record's name: each time Add new asks, and Save
    // stores what was typed and opens a new, empty form.
    struct Typed {
      const char* what;
      QString text;
      QString listed;
      bool editing;
    };
    for (const Typed& typed : {Typed{"an edit", QStringLiteral(" soon"), QStringLiteral("Due soon"), true},
                               Typed{"a new name", QStringLiteral("Otter"), QStringLiteral("Otter"), false}}) {
      SCOPED_TRACE(typed.what);
      if (typed.editing) {
        ROAD_STEP(tabUntil([&](QWidget* w) {
          auto* field = qobject_cast<QLineEdit*>(w);
          return field && !field->isReadOnly() && field->text() == QStringLiteral("Due") &&
                 list->openEditor.lock()->view()->isAncestorOf(field);
        }, &passed, 30)) << passed.join(", ").toStdString();
        press(Qt::Key_End);
      }
      ROAD_STEP(formWithNameFocused(typed.editing)) << describeFocus().toStdString();
      type(typed.text);
      ROAD_STEP(eventually([&] { return form->holdsTypedText(); }));
      auto asked = form;
      ASSERT_NO_FATAL_FAILURE(use(window, windowToolbarButton(addNew), 40, true, Qt::Key_Space));
      QPointer<QWidget> question;
      ROAD_STEP(eventually([&] {
        QWidget* f = focused();
        question = f && f->window() != window ? f->window() : nullptr;
        return question != nullptr;
      })) << "Add new asks first: " << describeFocus().toStdString();
      if (typed.editing) shot(std::string("add-new-asks-over-an-edit-") + pane.kindKey);
      test::AccessibleEventLog log;
      ASSERT_NO_FATAL_FAILURE(use(question, buttonShowing(save), 6, false, Qt::Key_Return));
      window->activateWindow();
      ROAD_STEP(QTest::qWaitForWindowActive(window));
      ROAD_STEP(eventually([&] { return e2e::widgetShowing(typed.listed, list->view()) != nullptr; }, 30))
          << "what was typed is stored";
      EXPECT_TRUE(toldSaved(log)) << log.noticesShown().join(" | ").toStdString();
      ROAD_STEP(formWithNameFocused(false)) << "the new form has the keyboard: " << describeFocus().toStdString();
      EXPECT_NE(form, asked);
      EXPECT_EQ(qobject_cast<QLineEdit*>(focused())->text(), QString()) << "a new, empty form";
      QTest::qWait(300);  // no stored record's form comes after it
      EXPECT_EQ(list->openEditor.lock(), form) << "the new form stays";
      EXPECT_FALSE(form->hooks.isEditing());
    }
    shot(std::string("new-form-after-add-new-save-") + pane.kindKey);
    // Nothing typed in the new form (a preset colour is not typing): Escape leaves it unasked.
    EXPECT_FALSE(form->holdsUnsavedWork()) << "the new form holds nothing";
    press(Qt::Key_Escape);
    ROAD_STEP(eventually([&] { return !form->isViewLoaded() || !form->view()->isVisible(); }))
        << "Escape leaves the empty form: " << describeFocus().toStdString();
    EXPECT_FALSE(focused() && focused()->window() != window) << "nothing asked: " << describeFocus().toStdString();
    ROAD_STEP(tabUntil(barsBackButton, &passed, 40, true)) << passed.join(", ").toStdString();
    press(Qt::Key_Return);
    ROAD_STEP(eventually([&] { return dynamic_cast<ProjectActionViewController*>(center()) == actions; }));
  }
}

// A value's status set by keys in the key editor (Tab to its mark, Space, Down to the status,
// Return): the rows shown again for it keep their texts, so a screen reader is told of no text
// removed, neither of the value typed nor of the base text nobody touched.
TEST_F(KeyboardRoadForms, SettingAValuesStatusTellsNoTextRemoved) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  QStringList passed;
  const QString save = QString::fromStdString(localized("common_save"));
  ASSERT_NO_FATAL_FAILURE(openAction(actions, QString::fromStdString(localized("manage_statuses_action"))));
  SettingsListViewController* list = nullptr;
  ROAD_STEP(eventually([&] { return (list = dynamic_cast<SettingsListViewController*>(center())) != nullptr; }));
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == list->mainCollectionView.data(); }, &passed))
      << passed.join(", ").toStdString();
  ROAD_STEP(downUntil(list->mainCollectionView, inCreateCard)) << describeScreen();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] {
    auto form = list->openEditor.lock();
    return form && form->view()->isVisible() && qobject_cast<QLineEdit*>(focused()) &&
           form->view()->isAncestorOf(focused());
  })) << describeFocus().toStdString();
  type("Due");
  ROAD_STEP(tabUntil(buttonShowing(save), &passed, 30)) << passed.join(", ").toStdString();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return e2e::widgetShowing("Due", list->view()) != nullptr; }, 30));
  ROAD_STEP(tabUntil(barsBackButton, &passed, 40, true)) << passed.join(", ").toStdString();
  press(Qt::Key_Return);

  ASSERT_NO_FATAL_FAILURE(openAction(actions, "Manage translations"));
  ManageKeysViewController* keyList = shownKeyList();
  ROAD_STEP(keyList);
  ASSERT_NO_FATAL_FAILURE(addKeyByKeys(keyList, "tape_rewound", "The tape is rewound"));
  auto* keys = keyList->findChild<KeyEditorPresenter*>();
  ROAD_STEP(tabUntil([&](QWidget* w) { return w == keyList->mainView.data(); }, &passed, 20))
      << passed.join(", ").toStdString();
  ROAD_STEP(downUntilSelected(keyList->mainView, [](QWidget* cell) { return showsText(cell, "tape_rewound"); }))
      << describeScreen();
  press(Qt::Key_Return);
  std::shared_ptr<KeyParentViewController> editor;
  ROAD_STEP(eventually([&] {
    editor = keys->container();
    return editor && editor->updateKeyVC && keys->editorView() && keys->editorView()->isVisible();
  }));
  ROAD_STEP(tabUntil([](QWidget* w) { return w->objectName().startsWith("translationText:de|"); }, &passed, 40))
      << passed.join(", ").toStdString();
  type("Das Band");
  TranslationValueCell* germanRow = nullptr;
  for (QWidget* w = focused(); w && !germanRow; w = w->parentWidget()) germanRow = qobject_cast<TranslationValueCell*>(w);
  ROAD_STEP(germanRow);
  ROAD_STEP(eventually([&] {
    for (const auto& v : editor->updateKeyVC->updateKeyAdapter->formFields().formAddtnlTranslations)
      if (v.localeId == "de") return v.phrase.string == "Das Band";
    return false;
  })) << "the typed value is in the form";

  test::AccessibleEventLog log;
  std::shared_ptr<StatusListViewController> statuses;
  ASSERT_NO_FATAL_FAILURE(openBySpace<StatusListViewController>(
      [&](QWidget* w) { return w == germanRow->translationStatusContainer.data(); }, statuses,
      [&] { return editor->updateKeyVC->statusPicker.lock(); }, 4,
      [](StatusListViewController& picker) { return picker.mainView->numberOfItems(0) > 0; }));
  ROAD_STEP(downUntil(statuses->mainView, [](QWidget* cell) { return showsText(cell, "Due"); })) << describeScreen();
  press(Qt::Key_Return);
  ROAD_STEP(eventually([&] { return !statuses->isViewLoaded() || !statuses->view()->isVisible(); }));
  statuses.reset();
  ROAD_STEP(eventually([&] {
    for (const auto& v : editor->updateKeyVC->updateKeyAdapter->formFields().formAddtnlTranslations)
      if (v.localeId == "de") return v.translationStatus && v.translationStatus->name == "Due";
    return false;
  })) << "the German value has its status";
  ROAD_STEP(eventually([&] { return germanRow->translationStatusContainer->toolTip() == "Due"; })) << "its mark shows it";
  QTest::qWait(300);  // the rows shown again for the status
  QStringList removed;
  for (auto kind : {QAccessible::TextRemoved, QAccessible::TextUpdated})
    for (const auto& t : log.others(kind))
      if (!t.removed.isEmpty() || kind == QAccessible::TextRemoved)
        removed << QStringLiteral("%1 on %2: -'%3' +'%4'").arg(int(kind)).arg(t.name, t.removed, t.text);
  EXPECT_EQ(removed.join("\n").toStdString(), "") << "texts told removed as the status was set";
  shot("key-editor-status-set");
}

// Escape over a tag's typed name asks "Leave without saving?", by keys and by mouse, over a new
// tag and over an edit of the stored one: Cancel keeps the text; Save stores it and the pane
// closes, as Escape asked, without the stored tag's form coming in its place.
TEST_F(KeyboardRoadForms, EscapeOverATypedNameAsksAndSaveStoresItAndLeaves) {
  ASSERT_NO_FATAL_FAILURE(toTheFirstProjectsActions());
  auto* actions = centerIs<ProjectActionViewController>();
  ROAD_STEP(actions);
  ASSERT_NO_FATAL_FAILURE(openAction(actions, QStringLiteral("Tags")));
  SettingsListViewController* list = nullptr;
  ROAD_STEP(eventually([&] {
    list = dynamic_cast<SettingsListViewController*>(center());
    return list && list->mainCollectionView && list->view()->isVisible();
  })) << describeScreen();
  const QString save = QString::fromStdString(localized("common_save"));
  const QString cancel = QString::fromStdString(localized("common_cancel"));
  QStringList passed;
  struct Case {
    const char* what;
    QString typed, listed;
    bool byMouse;
  };
  for (const Case& c : {Case{"a new tag, by keys", QStringLiteral("Otter"), QStringLiteral("Otter"), false},
                        Case{"an edit, by mouse", QStringLiteral("s"), QStringLiteral("Otters"), true}}) {
    SCOPED_TRACE(c.what);
    const bool editing = c.byMouse;
    ROAD_STEP(tabUntil([&](QWidget* w) { return w == list->mainCollectionView.data(); }, &passed, 30))
        << passed.join(", ").toStdString();
    ROAD_STEP(downUntil(list->mainCollectionView, [&](QWidget* cell) {
      return editing ? showsText(cell, QStringLiteral("Otter")) : inCreateCard(cell);
    })) << describeScreen();
    press(Qt::Key_Return);
    std::shared_ptr<SettingsFormViewController> form;
    ROAD_STEP(editing ? tabUntil([&](QWidget* w) {
      auto* field = qobject_cast<QLineEdit*>(w);
      form = list->openEditor.lock();
      return field && !field->isReadOnly() && field->text() == QStringLiteral("Otter") && form &&
             form->view()->isAncestorOf(field);
    }, &passed, 30) : eventually([&] {
      form = list->openEditor.lock();
      auto* field = qobject_cast<QLineEdit*>(focused());
      return form && form->view()->isVisible() && field && form->view()->isAncestorOf(field);
    })) << describeFocus().toStdString();
    press(Qt::Key_End);
    type(c.typed);
    QPointer<QLineEdit> name = qobject_cast<QLineEdit*>(focused());
    const auto asked = [&] {
      QPointer<QWidget> question;
      eventually([&] {
        QWidget* f = focused();
        question = f && f->window() != window ? f->window() : nullptr;
        return question != nullptr;
      });
      return question;
    };
    const auto answer = [&](QWidget* question, const QString& title) {
      if (c.byMouse) {
        QAbstractButton* button = buttonIn(question, buttonShowing(title));
        ROAD_STEP(button) << title.toStdString();
        clickMiddle(button);
      } else {
        ROAD_STEP(tabUntil(buttonShowing(title), &passed, 6)) << passed.join(", ").toStdString();
        press(Qt::Key_Return);
      }
    };
    press(Qt::Key_Escape);
    QPointer<QWidget> question = asked();
    ROAD_STEP(question) << "Escape asks first: " << describeFocus().toStdString();
    if (!editing) shot("tag-escape-asks");
    ASSERT_NO_FATAL_FAILURE(answer(question, cancel));
    ROAD_STEP(eventually([&] { return name && name->isVisible() && focused() && focused()->window() == window; }));
    EXPECT_EQ(name->text(), c.listed) << "Cancel keeps what was typed";
    if (focused() != name.data()) name->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Escape);
    question = asked();
    ROAD_STEP(question) << describeFocus().toStdString();
    ASSERT_NO_FATAL_FAILURE(answer(question, save));
    window->activateWindow();
    ROAD_STEP(QTest::qWaitForWindowActive(window));
    ROAD_STEP(eventually([&] { return e2e::widgetShowing(c.listed, list->view()) != nullptr; }, 30)) << "saved";
    ROAD_STEP(eventually([&] { return !form->view()->isVisible(); })) << "the pane closes: " << describeScreen();
    QTest::qWait(300);  // no stored tag's form comes after it
    auto open = list->openEditor.lock();
    EXPECT_FALSE(open && open->isViewLoaded() && open->view()->isVisible()) << "a form came back: " << describeScreen();
    // Where it was last in the list (Tab passed its create card on the way into the form).
    EXPECT_TRUE(eventually([&] { return focused() && list->view()->isAncestorOf(focused()); }))
        << "the keyboard is back in the list: " << describeFocus().toStdString();
  }
  shot("tags-after-escape-save");
}

}  // namespace keyboard_road
}  // namespace tavrine
