#include "Tavrine/app/HomeViewController.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Tavrine/app/FeatureFlags.h"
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

void HomeViewController::viewDidLoad() {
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
