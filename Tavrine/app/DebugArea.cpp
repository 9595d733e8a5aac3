/*
 * Turns stored account facts into titled text entries and shows them as a scrolling list with copy
 * buttons. debugAreaItems does the formatting without touching any widget, so it can be run on
 * plain data. The screen calls it once in setupViews, after loadView has created the rows_ layout
 * that setupViews fills. The Refresh button only calls the supplied function: entries already on
 * screen keep the values they were built with.
 */
#include "Tavrine/app/DebugArea.h"

#include "platform/ui/NavigationController.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

// Anonymous users and the fallback id get the "not available" text whatever names are stored.
// Otherwise the space is added only between two non-empty parts: "" and "King" give "King", and
// two empty names give an empty string.
std::string userName(const UserViewModel& user) {
  if (user.isAnonymous || user.id == fallbackUserId) return platform::strings::localized("not_available");
  std::string name = user.firstName;
  if (!user.lastName.empty()) name += (name.empty() ? "" : " ") + user.lastName;
  return name;
}

// Ownership is looked for in a pass of its own, so an owner entry anywhere in the list wins over
// an earlier project entry. With viewer on p1 first and owner of the organisation last, p1 yields
// owner. No match gives nullopt.
std::optional<TavrineRole> roleIn(const ProjectViewModel& project, const std::vector<MembershipViewModel>& memberships) {
  for (const auto& m : memberships) {
    if (m.orgId == project.organizationId && m.role == TavrineRole::owner) return TavrineRole::owner;
  }
  for (const auto& m : memberships) {
    if (m.orgId == project.organizationId && m.projectId == project.id) return m.role;
  }
  return std::nullopt;
}

}  // namespace

// Makes five fixed entries plus one for each project, which stand between the customer id and the
// authentication details; two projects give seven entries. The order matters to callers that pick
// entries by position.
std::vector<DebugAreaViewModel> debugAreaItems(const DebugAreaFacts& facts) {
  const std::string none = platform::strings::localized("not_available");
  std::vector<DebugAreaViewModel> items;
  const auto& user = facts.signedInUser;
  // For an anonymous user the name reads as not available but the id is still printed.
  items.push_back({"signed-in user", "user name: " + (user ? userName(*user) : none) + "\nid: " + (user ? user->id : none)});
  const auto& org = facts.selectedOrganization;
  items.push_back({"selected organization", "name: " + (org ? org->name : none) + "\nid: " + (org ? org->id : none)});
  items.push_back({"stripe customer id", org ? org->stripeCustomerId : none});
  for (const auto& project : facts.projects) {
    auto role = roleIn(project, facts.memberships);
    items.push_back({"project info", "name: " + project.name + "\nid: " + project.id +
                                         "\nrole: " + (role ? localizedTitle(*role) : none)});
  }
  // The long-lived refresh token is never shown: only whether one is stored.
  const auto& auth = facts.authentication;
  // Missing tokens print the literal "n/a", while a missing uid prints the localized text in none.
  items.push_back({"Authentication Details",
                   "firebaseAuthId: " + (auth ? auth->uid : none) + "\n\nidToken: " +
                       (auth && auth->idToken ? *auth->idToken : std::string("n/a")) + "\n\nrefreshToken: " +
                       (auth && auth->refreshToken ? std::string("stored") : std::string("n/a"))});
  items.push_back({"Api Secret", facts.requestProof.value_or("n/a")});
  return items;
}

DebugViewController::DebugViewController(platform::rx::SchedulerPtr genericScheduler, DebugAreaSources sources)
    : BaseViewController(std::move(genericScheduler), "DebugViewController"), sources(std::move(sources)) {}

DebugViewController::~DebugViewController() = default;

void DebugViewController::loadView() {
  auto* root = new QWidget;
  auto* outer = new QVBoxLayout(root);
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget;
  rows_ = new QVBoxLayout(list);
  // Keeps the rows packed at the top when they are shorter than the viewport, since the resizable
  // scroll area stretches the list widget.
  rows_->setAlignment(Qt::AlignTop);
  scroll->setWidget(list);
  outer->addWidget(scroll);
  setView(root);
}

void DebugViewController::setupViews() {
  // Without a readFacts function the list is empty and just the Refresh button is added.
  debugItems_ = sources.readFacts ? debugAreaItems(sources.readFacts()) : std::vector<DebugAreaViewModel>{};
  for (const auto& item : debugItems_) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(QString::fromStdString(item.title));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* body = new QLabel(QString::fromStdString(item.body));
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(title);
    texts->addWidget(body);
    line->addLayout(texts, 1);
    auto* copy = new QPushButton(QString::fromStdString(platform::strings::localized("title_copy")));
    copy->setObjectName(QStringLiteral("copyToClipboardButton"));
    // The handler captures its own copy of the item, so it does not depend on debugItems_ staying
    // in place.
    QObject::connect(copy, &QPushButton::clicked, this, [this, item] { copyToClipboard(item); });
    line->addWidget(copy, 0, Qt::AlignTop);
    rows_->addWidget(row);
  }
  auto* refresh = new QPushButton(QStringLiteral("Refresh Id Token"));
  refresh->setObjectName(QStringLiteral("refreshIdTokenButton"));
  QObject::connect(refresh, &QPushButton::clicked, this, [this] {
    // Checked at the click, so a screen built without this function shows a button that does
    // nothing.
    if (sources.refreshIdToken) sources.refreshIdToken();
  });
  rows_->addWidget(refresh, 0, Qt::AlignLeft);
  rows_->addSpacing(int(macIdiomScale(150)));
  addCloseButton(true, true, false);
  setTitle("Debug Menu");
}

// Does nothing when the screen is not inside a navigation controller.
void DebugViewController::configureBars() {
  if (auto* nav = navigationController()) {
    nav->setNavigationBarHidden(false, false);
    nav->setToolbarHidden(true, false);
  }
}

void DebugViewController::copyToClipboard(const DebugAreaViewModel& item) {
  QApplication::clipboard()->setText(QString::fromStdString(item.title + "\n" + item.body));
  showCopiedToast(platform::strings::localized("copied_to_clipboard"));
}

}  // namespace tavrine
