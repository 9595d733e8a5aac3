#include "Tavrine/app/HomeViewController.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Tavrine/app/FeatureFlags.h"
#include "Tavrine/modules/home/HomeAdapter.h"
#include "Tavrine/modules/home/HomeCards.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/NavigationController.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

QString text(const char* key) { return QString::fromStdString(platform::strings::localized(key)); }

QWidget* section(const QString& title, const QString& empty, QWidget* parent) {
  auto* box = new QFrame(parent);
  box->setFrameShape(QFrame::StyledPanel);
  auto* lay = new QVBoxLayout(box);
  auto* heading = new QLabel(title, box);
  auto font = heading->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.15);
  heading->setFont(font);
  auto* note = new QLabel(empty, box);
  note->setWordWrap(true);
  note->setForegroundRole(QPalette::PlaceholderText);
  lay->addWidget(heading);
  lay->addWidget(note);
  return box;
}

}  // namespace

HomeViewController::HomeViewController(platform::rx::SchedulerPtr genericScheduler,
                                       std::shared_ptr<FeatureFlagProvider> featureFlagProvider,
                                       std::shared_ptr<ExternalLinkOpener> externalLinkOpener)
    : genericScheduler(std::move(genericScheduler)),
      featureFlagProvider(std::move(featureFlagProvider)),
      externalLinkOpener(std::move(externalLinkOpener)) {
  setTitle(platform::strings::localized("title_home"));
}

void HomeViewController::loadView() {
  if (homeAdapter) {
    loadDashboard();
    return;
  }
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("homeScreen"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* lay = new QVBoxLayout(content);
  auto* heading = new QLabel(QString::fromStdString(title()), content);
  auto font = heading->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.6);
  heading->setFont(font);
  lay->addWidget(heading);
  lay->addWidget(section(text("title_projects"), text("home_no_projects"), content));
  lay->addWidget(section(text("title_open_tasks"), text("home_no_tasks"), content));
  lay->addWidget(section(text("title_open_orders"), text("home_no_orders"), content));
  lay->addStretch(1);
  scroll->setWidget(content);
  setView(scroll);
}

void HomeViewController::loadDashboard() {
  namespace ui = platform::ui;
  auto* root = new QWidget;
  root->setObjectName(QStringLiteral("homeScreen"));
  auto* lay = new QVBoxLayout(root);
  lay->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(15, 10, 15, 0);
  auto* heading = new QLabel(QString::fromStdString(title()), root);
  auto font = heading->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 1.6);
  heading->setFont(font);
  auto* add = new QPushButton(text("create_a_new_project_title"), root);
  add->setObjectName(QStringLiteral("addNewProjectButton"));
  bar->addWidget(heading, 1);
  bar->addWidget(add);
  lay->addLayout(bar);
  auto* list = new ui::CollectionView(root);
  list->setObjectName(QStringLiteral("homeList"));
  lay->addWidget(list, 1);
  list->registerCell("CreateProjectCell", [] { return loadCellFromNib<CreateProjectCell>(); });
  list->registerCell("ProjectOverviewCell", [] { return loadCellFromNib<ProjectOverviewCell>(); });
  list->registerCell("JumboHeaderCCell", [] { return loadCellFromNib<JumboHeaderCCell>(); });
  list->registerCell("SeparatorCCell", [] { return loadCellFromNib<SeparatorCCell>(); });
  list->setCellProvider([](ui::CollectionView& view, ui::IndexPath path,
                           const ui::AnyHashable& item) -> ui::CollectionViewCell* {
    auto* cell = view.dequeueReusableCell(HomeAdapter::reuseIdentifier(static_cast<HomeSection>(path.section)), path);
    if (auto* c = dynamic_cast<ProjectOverviewCell*>(cell)) {
      if (const auto* m = item.as<ProjectOverviewViewModel>()) c->configure(*m);
    } else if (auto* c = dynamic_cast<CreateProjectCell*>(cell)) {
      if (const auto* m = item.as<CreateProjectViewModel>()) c->configure(*m);
    } else if (auto* c = dynamic_cast<JumboHeaderCCell*>(cell)) {
      if (const auto* m = item.as<HeaderWithTitleViewModel>()) c->configure(*m);
    } else if (auto* c = dynamic_cast<SeparatorCCell*>(cell)) {
      if (const auto* m = item.as<SeparatorAlignment>()) c->setSeparatorAlignment(*m);
    }
    return cell;
  });
  QPointer<ui::CollectionView> guard(list);
  list->setLayoutProvider([guard](int section, const ui::AnyHashable&) {
    return HomeAdapter::sectionLayout(static_cast<HomeSection>(section), guard ? guard->viewport()->width() : 800);
  });
  std::weak_ptr<HomeAdapter> weak = homeAdapter;
  list->shouldSelectItem = [weak](ui::IndexPath path) {
    auto adapter = weak.lock();
    return adapter && adapter->shouldHighlightItem(path);
  };
  list->didSelectItem = [weak, guard](ui::IndexPath path) {
    if (guard) guard->deselectItem(path);
    if (auto adapter = weak.lock()) adapter->didSelectItem(path);
  };
  auto source = std::make_shared<ui::DiffableDataSource>();
  list->setDataSource(source);
  homeAdapter->setDataSource(source);
  QObject::connect(add, &QPushButton::clicked, root, [this] { openCreateProject(); });
  setView(root);
}

void HomeViewController::show(std::shared_ptr<platform::ui::ViewController> screen) {
  if (!screen) return;
  if (auto* nav = navigationController()) {
    nav->pushViewController(screen, true);
    return;
  }
  auto navigation = std::make_shared<platform::ui::NavigationController>(screen);
  navigation->modalPresentationStyle = platform::ui::PresentationStyle::formSheet;
  present(navigation, true);
}

void HomeViewController::openCreateProject() {
  if (createProjectVCFactory) show(createProjectVCFactory());
}

void HomeViewController::openProjectActions(const ProjectViewModel& project) {
  if (projectActionVCFactory) show(projectActionVCFactory(project));
}

void HomeViewController::viewDidLoad() {
  if (homeAdapter) {
    QPointer<QWidget> view = this->view();
    auto main = platform::rx::MainScheduler::instance();
    homeAdapter->createNewProjectRelay.asObservable()
        .observeOn(main)
        .subscribe([this, view](bool) {
          if (view) openCreateProject();
        })
        .disposed(disposeBag_);
    homeAdapter->selectedProjectRelay.asObservable()
        .observeOn(main)
        .subscribe([this, view](const ProjectViewModel& project) {
          if (view) openProjectActions(project);
        })
        .disposed(disposeBag_);
    homeAdapter->errorAlert.asObservable()
        .observeOn(main)
        .subscribe([this, view](const std::exception_ptr& error) {
          if (view) showErrorAlert(*this, error);
        })
        .disposed(disposeBag_);
    homeAdapter->configureBindings();
  }
  if (!featureFlagProvider) return;
  QPointer<QWidget> view = this->view();
  featureFlagProvider->observeBool(FeatureFlag::killSwitchOn)
      .observeOn(platform::rx::MainScheduler::instance())
      .subscribe([this, view](bool on) {
        if (on && view) presentKillSwitchAlert();
      })
      .disposed(disposeBag_);
}

void HomeViewController::presentKillSwitchAlert() {
  if (killSwitchShown_) return;
  killSwitchShown_ = true;
  auto* box = new QMessageBox(QMessageBox::Critical, text("app_kill_switch_title"), text("app_kill_switch_message"),
                              QMessageBox::NoButton, view() ? view()->window() : nullptr);
  box->setObjectName(QStringLiteral("killSwitchAlert"));
  auto* quit = box->addButton(text("title_shut_down"), QMessageBox::AcceptRole);
  box->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(quit, &QPushButton::clicked, qApp, [] { QCoreApplication::exit(0); });
  box->open();
}

}  // namespace tavrine
