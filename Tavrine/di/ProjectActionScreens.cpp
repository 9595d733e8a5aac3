// The screens the project actions menu opens from its cards: the key list,
// the import screen and the export templates of the selected project. Every
// opening builds a new screen; the project and the user are the ones selected
// and signed in when the card is chosen.

#include "Tavrine/di/LazyMember.h"
#include "Tavrine/di/ProjectActionScreens.h"

#include <algorithm>

#include <QBoxLayout>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/ExportWiring.h"
#include "Tavrine/di/ImportWiring.h"
#include "Tavrine/di/KeyListWiring.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/modules/export/screens/ExportTemplatesViewController.h"
#include "Tavrine/modules/import/screens/ImportViewController.h"
#include "Tavrine/modules/keyeditor/screens/KeyEditorPresenter.h"
#include "Tavrine/modules/keyeditor/screens/KeyParentViewController.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/modules/project/screens/ProjectActionViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

// The view of the key list's screen holds the list without owning it: the
// screen does (the factory makes it shared), so the list leaves the view
// before the view's children are deleted, whenever the layout lets the view go.
class KeyListView final : public QWidget {
 public:
  explicit KeyListView(QWidget& list) : list_(&list) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(&list);
  }
  ~KeyListView() override {
    if (list_) list_->setParent(nullptr);
  }

 private:
  QPointer<QWidget> list_;
};

// The key list as a screen of the panels. A key opened from it shows in the key
// editor as the list's detail: on the centre panel's stack over the list's
// prompt, with a Close at the end of the editor's page row (Escape closes too).
class KeyListScreen final : public BaseViewController {
 public:
  KeyListScreen(platform::rx::SchedulerPtr scheduler, std::shared_ptr<ManageKeysViewController> list, bool closes)
      : BaseViewController(std::move(scheduler), "KeyListScreen"), list_(std::move(list)), closes_(closes) {
    setTitle(platform::strings::localized("manage_translations_action"));
  }
  ~KeyListScreen() override {
    if (list_) list_->setParent(nullptr);
  }

 protected:
  void loadView() override {
    setView(new KeyListView(*list_));
    auto* presenter = list_->findChild<KeyEditorPresenter*>();
    if (!presenter) return;
    KeyEditorPresenter::DetailHost host;
    std::weak_ptr<platform::ui::ViewController> weak = weak_from_this();
    host.show = [weak](const std::shared_ptr<KeyParentViewController>& editor, std::function<void()> close) {
      auto self = std::static_pointer_cast<KeyListScreen>(weak.lock());
      return self && self->showEditor(editor, std::move(close));
    };
    host.hide = [weak] {
      if (auto self = std::static_pointer_cast<KeyListScreen>(weak.lock())) self->hideEditor(true);
    };
    presenter->setDetailHost(std::move(host));
  }
  void setupViews() override {
    BaseViewController::setupViews();
    // Back to the project's actions.
    if (closes_) addCloseButton(true, true, false);
  }
  // The navigation panel keeps its bar: its close button goes back to the
  // project's actions (the window's toolbar belongs to the centre's screen).
  void configureBars() override {}
  void viewDidLoad() override {
    BaseViewController::viewDidLoad();
    if (!listLoaded_) list_->viewDidLoad();
    listLoaded_ = true;
  }
  void viewWillDismiss() override {
    // The editor leaves the centre with the list, its last edits sent first;
    // the list's own leaving then takes its prompt.
    // Its leaving hands the form's last edits over at once (a milestone just picked).
    if (auto editor = editor_.lock()) editor->viewWillDismiss();
    hideEditor(false);
    BaseViewController::viewWillDismiss();
    list_->viewWillDismiss();
  }

 private:
  bool showEditor(const std::shared_ptr<KeyParentViewController>& editor, std::function<void()> close) {
    auto* center = centerPanel();
    if (!center || !editor) return false;
    editor_ = editor;
    closeEditor_ = std::move(close);
    const auto& stack = center->viewControllers();
    if (std::find(stack.begin(), stack.end(), editor) == stack.end()) {
      editor->presentationStyle = ViewControllerPresentation::asSplitViewDetail;
      center->pushViewController(editor, true);
    }
    addEditorCloseButton(*editor);
    // The window's "Go back" leaves the editor (saving what it shows), back to the list's prompt.
    if (auto* toolbar = editor->sceneToolbarController()) {
      toolbar->insertItem(MacToolbarItem::goBack, std::nullopt, *editor);
      toolbar->setItemEnabled(MacToolbarItem::goBack, true, *editor);
    }
    return true;
  }
  void addEditorCloseButton(KeyParentViewController& editor) {
    if (!editor.view()) return;
    QWidget* row = editor.pageControlContainer;
    auto* layout = row ? qobject_cast<QBoxLayout*>(row->layout()) : nullptr;
    if (!layout || row->findChild<QToolButton*>("closeKeyEditorButton")) return;
    // Duplicating and syncing sit in the window's toolbar here, as the centre's screen.
    for (const char* name : {"duplicateKeyButton", "reloadMessagesButton"})
      if (auto* twin = row->findChild<QToolButton*>(name)) twin->hide();
    auto* close = new QToolButton(row);
    close->setObjectName("closeKeyEditorButton");
    close->setText(QString::fromStdString(platform::strings::localized("title_close")));
    close->setToolTip(close->text());
    close->setAutoRaise(true);
    std::weak_ptr<platform::ui::ViewController> weak = weak_from_this();
    QObject::connect(close, &QToolButton::clicked, close, [weak] {
      auto self = std::static_pointer_cast<KeyListScreen>(weak.lock());
      if (self && self->closeEditor_) self->closeEditor_();
    });
    layout->addWidget(close);
  }
  // Takes the editor off the centre's stack, back to what was under it.
  void hideEditor(bool animated) {
    closeEditor_ = nullptr;
    auto editor = editor_.lock();
    editor_.reset();
    auto* center = centerPanel();
    if (!editor || !center) return;
    if (center->topViewController() == editor.get()) {
      center->popViewController(animated);
      return;
    }
    auto stack = center->viewControllers();
    if (std::erase(stack, editor) != 0) center->setViewControllers(std::move(stack), false);
  }

  std::shared_ptr<ManageKeysViewController> list_;
  const bool closes_;
  bool listLoaded_ = false;
  std::weak_ptr<KeyParentViewController> editor_;
  std::function<void()> closeEditor_;
};

}  // namespace

std::shared_ptr<BaseViewController> makeKeyListScreen(platform::rx::SchedulerPtr scheduler,
                                                      std::shared_ptr<ManageKeysViewController> list, bool closes) {
  return std::make_shared<KeyListScreen>(std::move(scheduler), std::move(list), closes);
}

void setProjectActionScreenFactories(const ProjectActionScreenInputs& in, ProjectActionViewController::Factories& made,
                                     std::function<void(ManageKeysAdapter&)> keyListOpened) {
  made.keys = [in, keyListOpened](const std::optional<TaskViewModel>& task) -> std::shared_ptr<BaseViewController> {
    auto list = in.keyList();
    if (!list) return nullptr;
    auto& adapter = *list->manageKeysAdapter;
    const auto& settings = *in.settings;
    adapter.currentProject = settings.selectedProject().value_or(ProjectViewModel::makeEmpty());
    adapter.currentOrg = settings.selectedOrganization().value_or(OrganizationViewModel::initEmpty());
    adapter.signedInUser = settings.signedInUser().value_or(UserViewModel::initEmpty());
    adapter.formAssociatedTask = task;
    if (keyListOpened) keyListOpened(adapter);
    return makeKeyListScreen(in.genericScheduler, std::move(list), true);
  };
  made.screens[ProjectSettingAction::manageImports] = [in] { return in.imports(); };
  made.screens[ProjectSettingAction::manageExports] = [in]() -> std::shared_ptr<BaseViewController> {
    auto project = in.settings->selectedProject();
    auto user = in.settings->signedInUser();
    if (!project || !user) return nullptr;
    return in.exportTemplates(*project, *user);
  };
}

ProjectActionScreenInputs DIFactory::projectActionScreenInputs() const {
  ProjectActionScreenInputs in;
  in.genericScheduler = genericScheduler;
  in.settings = userSettingsProvider;
  // The cards hold the factory weakly: once it is gone, they open nothing.
  std::weak_ptr<const DIFactory> weak = weak_from_this();
  in.keyList = lazyRead(weak, &DIFactory::keyList, &KeyListWiring::makeManageKeysViewController);
  in.imports = lazyRead(weak, &DIFactory::imports, &ImportWiring::makeImportViewController);
  in.exportTemplates = [weak](const ProjectViewModel& project,
                              const UserViewModel& user) -> std::shared_ptr<BaseViewController> {
    auto f = weak.lock();
    return f ? f->exports().makeExportTemplatesViewController(project, user) : nullptr;
  };
  return in;
}

}  // namespace tavrine
