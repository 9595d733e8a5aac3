/*
 * Shows one card for each language and lets the user choose its member in a sheet. A click on a
 * card goes to its delegate, the adapter, and a request on langAssignmentRelay makes the screen
 * open a picker for that row. The picker answers with the member and the row it was opened for;
 * the screen redraws the matching card first and then passes the answer on to the adapter. Next
 * and Back both report the adapter's current assignments to assignmentsSelectionObserver. In the
 * picker, list rows and shownMembers must stay in step, because a click is carried as a row
 * number.
 */
#include "Tavrine/tasks/screens/LangAssignmentViewController.h"

#include <QPushButton>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "Tavrine/members/MemberRows.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/shared/ui/ViewExtensions.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "platform/ui/CollectionView.h"
#include "platform/rx/MainScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;
using platform::strings::localizedFormat;

namespace {
QString langAssignmentViewControllerQs(const std::string& s) { return QString::fromStdString(s); }

std::string memberDisplayName(const MemberLiteViewModel& m) { return personDisplayName(m.firstName, m.lastName); }

bool isRowMember(const TempLangAssignmentViewModel& row, const ProjectMemberViewModel& m) {
  // A row without a member matches nobody. Only the user id counts, so a changed name or avatar
  // does not break the match.
  return row.member && row.member->userId == m.userId;
}

// In a task a member works only on the languages their access holds.
bool mayWorkOn(const ProjectMemberViewModel& m, const KnownLanguage& language) {
  // One entry with the all-languages id opens every language. With access to de and fr, a row for
  // fr passes and one for es is refused; an empty access list refuses both.
  const std::string all = KnownLanguage::makeAllLanguages().localeId;
  for (const auto& l : m.languageAccess)
    if (l.localeId == all || l.localeId == language.localeId) return true;
  return false;
}
}  // namespace

// ---- the row

LangAssignmentCell::LangAssignmentCell() {
  // Builds the card from the outside in: the title on top, and below it the member at the left and
  // the action at the right, pushed apart by a stretch. The widgets get Qt parents, so the cell
  // deletes them with itself.
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  clickableArea = new TavrineView(this);
  clickableArea->setCornerRadius(8);
  clickableArea->setBorderWidth(1);
  clickableArea->setBorderColor(kitColor("color_label_border"));
  clickableArea->applyStyle();
  clickableArea->setCursor(Qt::PointingHandCursor);
  auto* column = new QVBoxLayout(clickableArea);
  column->setContentsMargins(scaledPoints(14), scaledPoints(10), scaledPoints(14), scaledPoints(10));
  languageAssignmentTitle = new TavrineLabel(clickableArea);
  // Plain text shows a name with angle brackets as typed; the label's automatic format could take
  // it for markup. The other labels do the same.
  languageAssignmentTitle->setTextFormat(Qt::PlainText);
  QFont bold = languageAssignmentTitle->font();
  bold.setBold(true);
  languageAssignmentTitle->setFont(bold);
  column->addWidget(languageAssignmentTitle);
  auto* line = new QHBoxLayout;
  line->setSpacing(scaledPoints(8));
  // Groups avatar, name and indicator, so configure hides or shows them in one call.
  memberSection = new QWidget(clickableArea);
  auto* member = new QHBoxLayout(memberSection);
  member->setContentsMargins(0, 0, 0, 0);
  member->setSpacing(scaledPoints(8));
  const int side = scaledPoints(36);
  avatarViewContainer = new TavrineView(memberSection);
  avatarViewContainer->setFixedSize(side, side);
  auto* avatarBox = new QVBoxLayout(avatarViewContainer);
  avatarBox->setContentsMargins(0, 0, 0, 0);
  avatarView = new ImageView(avatarViewContainer, side);
  avatarBox->addWidget(avatarView);
  memberName = new TavrineLabel(memberSection);
  memberName->setTextFormat(Qt::PlainText);
  pastMemberOrYouIndicator = new TavrineLabel(memberSection);
  pastMemberOrYouIndicator->setTextFormat(Qt::PlainText);
  pastMemberOrYouIndicator->setForegroundRole(QPalette::PlaceholderText);
  member->addWidget(avatarViewContainer);
  member->addWidget(memberName);
  member->addWidget(pastMemberOrYouIndicator);
  line->addWidget(memberSection);
  line->addStretch(1);
  addButtonImage = new ImageView(clickableArea, scaledPoints(22));
  addNewLabel = new TavrineLabel(clickableArea);
  addNewLabel->setTextFormat(Qt::PlainText);
  addNewLabel->setForegroundRole(QPalette::Link);
  line->addWidget(addButtonImage);
  line->addWidget(addNewLabel);
  column->addLayout(line);
  outer->addWidget(clickableArea);
  // The list refuses selection as well, so the card's own border is its whole frame.
  drawsSelection = false;
}

// Runs both when the cell is first made and before it is reused, so no text or image of an earlier
// row shows until configure fills it.
void LangAssignmentCell::clearContent() {
  languageAssignmentTitle->clear();
  avatarView->clearImage();
  memberName->clear();
  pastMemberOrYouIndicator->clear();
  addButtonImage->clearImage();
  addNewLabel->clear();
}

void LangAssignmentCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  clearContent();
  // 18 is half of the avatar's 36-point side, which turns the square into a circle; change the two
  // together.
  avatarViewContainer->setCornerRadius(scaledPoints(18));
  avatarViewContainer->applyStyle();
  // The method is named by a string, so the compiler does not notice when it is renamed; the text
  // here has to follow.
  addTapGesture(clickableArea, this, "didRequestToSelectOrReplaceMember");
}

void LangAssignmentCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  clearContent();
}

void LangAssignmentCell::configure(const TempLangAssignmentViewModel& row,
                                   std::weak_ptr<EntityInteractionDelegate2> newDelegate) {
  languageAssignmentTitle->setText(langAssignmentViewControllerQs(row.language.localizedNameCountryAndIdentifier));
  // Cells are reused, so both branches set the visibility, the label and the icon outright. A card
  // that last showed an empty row has its member section hidden and needs the show() below.
  if (!row.member) {
    memberSection->hide();
    addNewLabel->setText(langAssignmentViewControllerQs(localized("select_member")));
    addButtonImage->setImageName("icon_invite_member");
  } else {
    const auto& m = *row.member;
    QImage avatar;
    if (m.avatar && !m.avatar->empty())
      avatar.loadFromData(reinterpret_cast<const uchar*>(m.avatar->data()), static_cast<int>(m.avatar->size()));
    // The image stays null when there is no avatar, when its data is empty and when the data
    // cannot be decoded, so this one test covers all three.
    if (avatar.isNull())
      avatarView->clearImage();
    else
      avatarView->setImage(avatar);
    memberName->setText(langAssignmentViewControllerQs(memberDisplayName(m)));
    // Being the signed-in user wins over being a past member; at most one of the two notes is
    // shown.
    if (m.isSignedInUser)
      pastMemberOrYouIndicator->setText(langAssignmentViewControllerQs(localized("you_in_paranthesis")));
    else if (m.isExMember)
      pastMemberOrYouIndicator->setText(langAssignmentViewControllerQs(localized("past_member_in_paranthesis")));
    else
      pastMemberOrYouIndicator->clear();
    memberSection->show();
    addNewLabel->setText(langAssignmentViewControllerQs(localized("common_replace")));
    addButtonImage->setImageName("icon_replace_member");
  }
  // Named outright, not derived from the labels, so the change of member is announced.
  setAccessibleName(languageAssignmentTitle->text() + QStringLiteral(": ") +
                    (row.member ? memberName->text() : addNewLabel->text()));
  // Kept for the click, which sends the whole row, and for showMemberPicker, which finds the card
  // by the language stored here.
  viewModel = row;
  delegate = std::move(newDelegate);
}

void LangAssignmentCell::didRequestToSelectOrReplaceMember() {
  auto d = delegate.lock();
  // A click before the first configure, or after the adapter has gone, does nothing.
  if (!viewModel || !d) return;
  d->didRequestActionsOnEntity(ui::AnyHashable(*viewModel), EntityType::projectMember, this);
}

// ---- the step

LangAssignmentViewController::LangAssignmentViewController(rx::SchedulerPtr genericScheduler,
                                                           std::shared_ptr<LangAssignmentAdapter> adapter,
                                                           MemberPickerFactory pickers)
    : GenericCreateCollectionVC(std::move(genericScheduler)),
      langAssignmentsAdapter(std::move(adapter)),
      manageMembersVCFactory(std::move(pickers)) {
  createEntityAdapter = langAssignmentsAdapter;
}

void LangAssignmentViewController::setAssignments(const std::vector<TempLangAssignmentViewModel>& rows) {
  langAssignmentsAdapter->setAssignments(rows);
}

void LangAssignmentViewController::setupViews() {
  GenericCreateCollectionVC::setupViews();
  // The wizard's frame gives the page its title and shows its own scope notice, so the inherited
  // ones are hidden. The base setup has to run first.
  if (macTitleView) macTitleView->hide();
  if (keysInScopeView) keysInScopeView->hide();
  setTitle(localized("assign_users"));
  ui::CollectionView* list = mainCollectionView;
  list->registerCell("LangAssignmentCell", [] { return loadCellFromNib<LangAssignmentCell>(); });
  // The provider stays with the list, so it holds the adapter weakly and does not prolong its
  // life.
  std::weak_ptr<LangAssignmentAdapter> weak = langAssignmentsAdapter;
  list->setCellProvider(makeCellProvider(
      weak,
      [](const std::shared_ptr<LangAssignmentAdapter>& a, ui::CollectionViewCell& cell, const ui::AnyHashable& item) {
        configureBoundCell(cell, item,
                           cellBinding<LangAssignmentCell, TempLangAssignmentViewModel>([&](LangAssignmentCell& row, const auto& m) {
                             row.configure(m, std::static_pointer_cast<EntityInteractionDelegate2>(a));
                           }));
      },
      CellItem::drawn));
  list->setLayoutProvider([](int, const ui::AnyHashable&) {
    auto l = rowLayout(LangAssignmentSection::assignments);
    l.contentInsets = {15, 15, 0, 15};
    return l;
  });
  // Clicks are taken by the card's tap gesture, not by selection in the list.
  list->shouldSelectItem = [](ui::IndexPath) { return false; };
  // List and adapter share this one source: what the adapter puts into it is what the list draws.
  // The cell class and the provider are registered before it is attached, so its rows can be drawn
  // from the start.
  auto source = std::make_shared<ui::DiffableDataSource>();
  list->setDataSource(source);
  langAssignmentsAdapter->setDataSource(source);
  addPrimaryActionButton(false, PrimaryActionType::next, false, false);
  // The wizard sets both values in screenPage before it asks for the view. Set later, they would
  // no longer affect this choice.
  if (workflow == ViewWorkflow::taskCreation &&
      (presentationStyle == ViewControllerPresentation::viaNavigationStack ||
       presentationStyle == ViewControllerPresentation::asSplitViewDetail))
    addCloseButton(true, true, true);
}

void LangAssignmentViewController::configureBindings() {
  GenericCreateCollectionVC::configureBindings();
  auto weak = std::weak_ptr<LangAssignmentViewController>(
      std::static_pointer_cast<LangAssignmentViewController>(weakSelf().lock()));
  auto main = rx::MainScheduler::instance();
  langAssignmentsAdapter->validFormRelay()
      .asObservable()
      .observeOn(main)
      .subscribe([weak](const ValidForm& v) {
        auto self = weak.lock();
        if (!self) return;
        // Both flags are needed: a complete form stays locked for a user who may not edit it.
        const bool enabled = v.isFormValid && v.canUserEditEntity;
        // The action may sit in the title bar, in the bottom bar or in both, so each button is
        // tested and set by itself.
        if (self->primaryActionBarButton) self->primaryActionBarButton->setEnabled(enabled);
        if (self->macStyleBottomBar && self->macStyleBottomBar->primaryButton)
          self->macStyleBottomBar->primaryButton->setEnabled(enabled);
      })
      .disposed(disposeBag);
  langAssignmentsAdapter->langAssignmentRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::pair<TempLangAssignmentViewModel, QWidget*>& request) {
        if (auto self = weak.lock()) self->showMemberPicker(request.first, request.second);
      })
      .disposed(disposeBag);
  // Runs after the subscriptions above, so the first validity it emits reaches the buttons.
  langAssignmentsAdapter->bindForm();
}

void LangAssignmentViewController::showMemberPicker(const TempLangAssignmentViewModel& row, QWidget*) {
  if (!manageMembersVCFactory) return;
  // The callback lives in the picker and may be called when this screen or its list is gone; the
  // weak pointer and the QPointer let it notice.
  std::weak_ptr<LangAssignmentAdapter> adapter = langAssignmentsAdapter;
  QPointer<ui::CollectionView> list = mainCollectionView;
  auto picker = manageMembersVCFactory(row, [adapter, list](const EntityPayload& payload) {
    auto a = adapter.lock();
    if (!a) return;
    // The card shows its member before the picker gives the keyboard back to it, so the
    // one focus event names the member; the adapter's reload finds it so.
    const auto* asked = payload.requester ? payload.requester->as<TempLangAssignmentViewModel>() : nullptr;
    // applySelection must report success before a card is redrawn. The language id then links row
    // and card: with rows for de and fr and a request from fr, the de row is skipped and only a
    // card showing fr is configured again. Hidden cards are left out, as one of them may still
    // carry the row of an earlier use.
    if (asked && list && a->applySelection(payload))
      for (const auto& now : a->rows()) {
        if (now.language.localeId != asked->language.localeId) continue;
        for (auto* card : list->findChildren<LangAssignmentCell*>())
          if (card->isVisible() && card->viewModel && card->viewModel->language.localeId == now.language.localeId)
            card->configure(now, card->delegate);
      }
    // Sent even when no card was redrawn, so the adapter hears of the pick in that case too.
    a->entitySelectionSubject.onNext(payload);
  });
  if (!picker) return;
  // Set before the picker is presented, so they are in place when its view is set up.
  picker->workflow = ViewWorkflow::taskCreation;
  picker->applyWorkflowToAdapters();
  picker->presentationStyle = ViewControllerPresentation::viaPageSheet;
  auto nav = std::make_shared<ui::NavigationController>(picker);
  nav->modalPresentationStyle = ui::PresentationStyle::formSheet;
  // The width comes to 390 points and the height to 437.5, both before scaling.
  nav->preferredContentSize = QSize(scaledPoints(300 * 1.3), scaledPoints(437.5));
  picker_ = picker;
  present(nav, true);
}

EntityPayload LangAssignmentViewController::payload(NavigationIntent intent) const {
  EntityPayload p;
  // Back as well: the members chosen are kept for the next visit.
  for (const auto& pair : langAssignmentsAdapter->assignments()) p.data.emplace_back(pair);
  p.entityType = EntityType::task;
  p.filteringMethod = FilteringMethod::none;
  // The wizard stamped this step on the screen in screenPage; it tells the receiver which page is
  // reporting.
  p.wizardStep = wizardStep();
  p.navigationIntent = intent;
  p.transactionMode = TransactionMode::createOrUpdate;
  return p;
}

// Next and Back send the same data and differ only in the intent. Without an observer neither does
// anything.
void LangAssignmentViewController::didSelectDone() {
  if (assignmentsSelectionObserver) assignmentsSelectionObserver(payload(NavigationIntent::goForward));
}

void LangAssignmentViewController::didSelectBack() {
  if (assignmentsSelectionObserver) assignmentsSelectionObserver(payload(NavigationIntent::goBack));
}

// ---- the picker

AssigneePickerViewController::AssigneePickerViewController(rx::SchedulerPtr genericScheduler, Members members,
                                                           TempLangAssignmentViewModel row,
                                                           std::function<void(const EntityPayload&)> picked)
    : BaseViewController(std::move(genericScheduler), "AssigneePickerViewController"),
      members_(std::move(members)),
      row_(std::move(row)),
      picked_(std::move(picked)) {}

// Builds the empty list only; setupViews connects the clicks and configureBindings fills in the
// members.
void AssigneePickerViewController::loadView() {
  auto* root = new QWidget;
  auto* column = new QVBoxLayout(root);
  auto* title = new QLabel(langAssignmentViewControllerQs(row_.language.localizedNameAndCountry), root);
  column->addWidget(title);
  memberList = new QListWidget(root);
  memberList->setObjectName("memberList");
  memberList->setAccessibleName(QString::fromStdString(localized("title_members")));
  column->addWidget(memberList, 1);
  setView(root);
}

void AssigneePickerViewController::setupViews() {
  setTitle(localized("select_member"));
  addCloseButton(false, true, false);
  // A choice closes the picker: it is made once the list has finished with the click.
  auto weak = std::weak_ptr<AssigneePickerViewController>(
      std::static_pointer_cast<AssigneePickerViewController>(weakSelf().lock()));
  auto later = [weak](QListWidgetItem* item) {
    // The row number is carried, not the item: a new member list may arrive before the timer
    // fires, and clearing the widget deletes its items. A missing item gives -1, which choose
    // rejects.
    const int row = item && item->listWidget() ? item->listWidget()->row(item) : -1;
    QTimer::singleShot(0, [weak, row] {
      if (auto self = weak.lock()) self->choose(row);
    });
  };
  // The keyboard activates an item and the mouse clicks it, so both signals are needed. Some
  // platforms send both for a single click; chosen_ drops the second once a choice has been made.
  QObject::connect(memberList, &QListWidget::itemActivated, memberList, later);
  QObject::connect(memberList, &QListWidget::itemClicked, memberList, later);
}

void AssigneePickerViewController::configureBindings() {
  BaseViewController::configureBindings();
  auto weak = std::weak_ptr<AssigneePickerViewController>(
      std::static_pointer_cast<AssigneePickerViewController>(weakSelf().lock()));
  members_.observeOn(rx::MainScheduler::instance())
      .subscribe([weak](const std::vector<ProjectMemberViewModel>& members) {
        auto self = weak.lock();
        if (!self || !self->memberList) return;
        // Cleared and refilled together with the widget, so that row i of the list is
        // shownMembers[i]. A member who is skipped goes into neither: with A accepted, B not yet
        // accepted and C accepted, C is row 1 in both.
        self->shownMembers.clear();
        self->memberList->clear();
        for (const auto& m : members) {
          if (m.invitationStatus != InvitationStatus::accepted || m.isDeleted) continue;
          self->shownMembers.push_back(m);
          std::string text = m.displayName();
          if (m.isSignedInUser) text += " " + localized("you_in_paranthesis");
          // The check mark shows who holds the row now; that member can still be chosen again.
          if (isRowMember(self->row_, m)) text = "✓ " + text;
          self->memberList->addItem(langAssignmentViewControllerQs(text));
        }
      })
      .disposed(disposeBag);
}

void AssigneePickerViewController::choose(int index) {
  // The list may have shrunk since the click, so the index is checked against the present members:
  // with three shown, 0 to 2 pass and 3 is ignored.
  if (chosen_ || index < 0 || index >= static_cast<int>(shownMembers.size())) return;
  const auto& member = shownMembers[static_cast<std::size_t>(index)];
  // A refusal returns before chosen_ is set, so the picker stays open and another member can be
  // chosen.
  if (!mayWorkOn(member, row_.language)) {
    showInfoAlert(*this, InfoAlert{localized("select_member"),
                                   localizedFormat("task_cannot_be_assigned_to_selected_member_due_to_access",
                                                   {row_.language.localizedNameAndCountry}),
                                   std::nullopt});
    return;
  }
  // Set before the report, so a second signal queued by the same click cannot report twice.
  chosen_ = true;
  EntityPayload p;
  p.data = {ui::AnyHashable(member)};
  p.entityType = EntityType::projectMember;
  // The row goes along as the requester; the opener's callback reads its language from it to find
  // the card to redraw.
  p.requester = ui::AnyHashable(row_);
  p.navigationIntent = NavigationIntent::goForward;
  auto picked = picked_;
  // Reported first: the opener shows the choice before the keyboard goes back to it.
  if (picked) picked(p);
  closeView(this);
}

}  // namespace tavrine
