// The screens the project actions menu opens from its cards: the key list,
// the import screen and the export templates of the selected project. Every
// opening builds a new screen; the project and the user are the ones selected
// and signed in when the card is chosen.

#include "Tavrine/di/ProjectActionScreens.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/modules/export/screens/ExportTemplatesViewController.h"
#include "Tavrine/modules/import/screens/ImportViewController.h"
#include "Tavrine/modules/keyeditor/screens/KeyEditorPresenter.h"
#include "Tavrine/modules/keyeditor/screens/KeyParentViewController.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/modules/project/screens/ProjectActionViewController.h"
#include "Tavrine/ui_kit/ChildContainment.h"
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

// The key list as a screen of the panels, with the key editor beside the list
// once a key is opened: the detail of the list, closed with its button or Escape.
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
    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName("keyListSplitter");
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(new KeyListView(*list_));
    detail_ = new QWidget(splitter);
    detail_->setObjectName("keyEditorDetail");
    auto* column = new QVBoxLayout(detail_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 4, 6, 0);
    bar->addStretch(1);
    auto* close = new QToolButton(detail_);
    close->setObjectName("closeKeyEditorButton");
    close->setText(QString::fromStdString(platform::strings::localized("title_close")));
    close->setToolTip(close->text());
    close->setAutoRaise(true);
    bar->addWidget(close);
    column->addLayout(bar);
    editorArea_ = new QWidget(detail_);
    column->addWidget(editorArea_, 1);
    splitter->addWidget(detail_);
    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    detail_->hide();
    QObject::connect(close, &QToolButton::clicked, detail_, [this] {
      if (closeEditor_) closeEditor_();
    });
    if (auto* presenter = list_->findChild<KeyEditorPresenter*>()) {
      KeyEditorPresenter::DetailHost host;
      std::weak_ptr<platform::ui::ViewController> weak = weak_from_this();
      host.show = [weak](const std::shared_ptr<KeyParentViewController>& editor, std::function<void()> close) {
        auto self = std::static_pointer_cast<KeyListScreen>(weak.lock());
        if (!self || !self->detail_) return;
        self->editor_ = editor;
        self->closeEditor_ = std::move(close);
        addChildAndRemoveOthers(*self, editor, self->editorArea_);
        self->detail_->show();
      };
      host.hide = [weak] {
        auto self = std::static_pointer_cast<KeyListScreen>(weak.lock());
        if (!self) return;
        self->closeEditor_ = nullptr;
        if (auto editor = self->editor_.lock()) removeChildViewController(editor.get());
        if (self->detail_) self->detail_->hide();
      };
      presenter->setDetailHost(std::move(host));
    }
    setView(splitter);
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
    BaseViewController::viewWillDismiss();
    list_->viewWillDismiss();
  }

 private:
  std::shared_ptr<ManageKeysViewController> list_;
  const bool closes_;
  bool listLoaded_ = false;
  QPointer<QWidget> detail_, editorArea_;
  std::weak_ptr<KeyParentViewController> editor_;
  std::function<void()> closeEditor_;
};

}  // namespace

std::shared_ptr<BaseViewController> makeKeyListScreen(platform::rx::SchedulerPtr scheduler,
                                                      std::shared_ptr<ManageKeysViewController> list, bool closes) {
  return std::make_shared<KeyListScreen>(std::move(scheduler), std::move(list), closes);
}

void setProjectActionScreenFactories(DIFactory& factory, ProjectActionViewController::Factories& made) {
  std::weak_ptr<DIFactory> weak = factory.weak_from_this();
  made.keys = [weak](const std::optional<TaskViewModel>& task) -> std::shared_ptr<BaseViewController> {
    auto self = weak.lock();
    if (!self) return nullptr;
    auto list = self->makeManageKeysViewController();
    auto& adapter = *list->manageKeysAdapter;
    const auto& settings = *self->userSettingsProvider;
    adapter.currentProject = settings.selectedProject().value_or(ProjectViewModel::makeEmpty());
    adapter.currentOrg = settings.selectedOrganization().value_or(OrganizationViewModel::initEmpty());
    adapter.signedInUser = settings.signedInUser().value_or(UserViewModel::initEmpty());
    adapter.formAssociatedTask = task;
    return makeKeyListScreen(self->genericScheduler, std::move(list), true);
  };
  made.screens[ProjectSettingAction::manageImports] = [weak]() -> std::shared_ptr<BaseViewController> {
    auto self = weak.lock();
    return self ? self->makeImportViewController() : nullptr;
  };
  made.screens[ProjectSettingAction::manageExports] = [weak]() -> std::shared_ptr<BaseViewController> {
    auto self = weak.lock();
    if (!self) return nullptr;
    auto project = self->userSettingsProvider->selectedProject();
    auto user = self->userSettingsProvider->signedInUser();
    if (!project || !user) return nullptr;
    return self->makeExportTemplatesViewController(*project, *user);
  };
}

}  // namespace tavrine
