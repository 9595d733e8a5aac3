/*
 * Builds the widgets of two reusable list rows, fills them from a view model and turns clicks into
 * delegate calls. Both follow one cycle: the constructor leaves a blank row, configure fills it
 * and attaches the tap that row needs, and prepareForReuse strips texts and taps before the next
 * configure. The model stored by configure is what a later click or menu command sends, so before
 * configure a request does nothing. Delegates are held weakly and locked per call, so a row
 * doesn't keep its receiver alive. Selection changed through selectCell and deselectCell alters
 * the row without a message back.
 */
#include "Tavrine/modules/members/screens/ProjectRowCells.h"
#include "Tavrine/shared/PersonName.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <algorithm>

#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/shared/ui/StyledText.h"
#include "Tavrine/shared/ui/TextHighlighter.h"
#include "Tavrine/shared/ui/ViewExtensions.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/pickers/CountryRows.h"
#include "Tavrine/pickers/LanguageRows.h"
#include "Tavrine/ui_kit/rows/RowParts.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using platform::strings::localized;
using platform::strings::localizedFormat;

namespace {
// Sets how many flag views a card creates. configure reads languageFlags.size() instead, so
// changing this number also moves the point where the "more" label starts.
constexpr int kShownFlags = 5;
}

// buildFlagRow makes the child widgets; the cell keeps pointers to the parts that it changes
// later.
ProjectTCell::ProjectTCell(QWidget* parent) : BaseTableViewCell(parent) {
  const FlagRowParts parts = buildFlagRow(*this, 0, false);
  contentView = parts.contentView;
  projectIcon = parts.flag;
  projectName = parts.title;
  selectedStatus = parts.checkmark;
  cellSeparator = parts.separator;
  selectedStatus->hide();
  projectIcon->clearImage();
}

void ProjectTCell::configure(const ProjectSelectionViewModel& model,
                             std::weak_ptr<SingleProjectSelectionDelegate> newDelegate) {
  QImage icon;
  // showsIcon() is asked first because the local path is dereferenced on this line. A file that
  // can't be loaded leaves the image null, so it ends up hidden like a project without an icon.
  if (model.showsIcon()) icon.load(QString::fromStdString(*model.project.iconFullLocalUrl));
  if (icon.isNull()) {
    projectIcon->clearImage();
    projectIcon->hide();
  } else {
    projectIcon->setImage(icon);
    projectIcon->show();
  }
  // The label gets HTML to carry the highlighting, while the accessible name takes the plain
  // string so that no markup is read out.
  projectName->setText(toHtml(toStyledText(model.highlightedText)));
  setAccessibleName(QString::fromStdString(model.highlightedText.string));
  selectedStatus->setVisible(model.isSelected);
  cellSeparator->setVisible(model.shouldShowCellSeparator);
  projectSelectionInfo = model;
  delegate = std::move(newDelegate);
  // Old taps go before a new one is added. Otherwise a row configured twice could flip twice on
  // one click, and a row that disallows selection would keep its predecessor's tap.
  removeAllGestureRecognizers(contentView);
  if (model.allowsSelection) addTapGesture(contentView, this, "didTapOnThisProject");
}

// Flips the stored state and the tick first and reports afterwards, so the row changes even when
// the delegate is gone. An unselected row clicked twice sends didSelectProject, then
// didDeselectProject.
void ProjectTCell::didTapOnThisProject() {
  if (!projectSelectionInfo) return;
  // This is a copy, so the project handed to the delegate stays valid even if its handler
  // configures this row again and replaces projectSelectionInfo.
  const ProjectViewModel project = projectSelectionInfo->project;
  const bool nowSelected = !projectSelectionInfo->isSelected;
  projectSelectionInfo->isSelected = nowSelected;
  selectedStatus->setVisible(nowSelected);
  auto d = delegate.lock();
  if (!d) return;
  if (nowSelected)
    d->didSelectProject(project);
  else
    d->didDeselectProject(project);
}

// Keeps the stored flag in step with the tick, because the next click inverts isSelected: a row
// ticked here is deselected by a click, not selected a second time.
void ProjectTCell::selectCell() {
  if (projectSelectionInfo) projectSelectionInfo->isSelected = true;
  selectedStatus->show();
}

void ProjectTCell::deselectCell() {
  if (projectSelectionInfo) projectSelectionInfo->isSelected = false;
  selectedStatus->hide();
}

void ProjectTCell::prepareForReuse() {
  BaseTableViewCell::prepareForReuse();
  projectIcon->clearImage();
  projectName->clear();
  cellSeparator->hide();
  selectedStatus->hide();
  removeAllGestureRecognizers(contentView);
}

ProjectMemberCell::ProjectMemberCell(QWidget* parent) : BaseCollectionViewCell(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  clickableArea = new TavrineView(this);
  clickableArea->setCornerRadius(10);
  clickableArea->setBackgroundColor(QApplication::palette().color(QPalette::AlternateBase));
  clickableArea->applyStyle();
  outer->addWidget(clickableArea);

  auto* row = new QHBoxLayout(clickableArea);
  const int m = scaledPoints(12);
  row->setContentsMargins(m, m, m, m);
  row->setSpacing(scaledPoints(10));
  avatarViewContainer = new TavrineView(clickableArea);
  // 18 points on the tablet idiom, 14 here.
  avatarViewContainer->setCornerRadius(14);
  avatarViewContainer->applyStyle();
  auto* avatarBox = new QVBoxLayout(avatarViewContainer);
  avatarBox->setContentsMargins(0, 0, 0, 0);
  avatarView = new ImageView(avatarViewContainer, scaledPoints(36));
  avatarBox->addWidget(avatarView);
  row->addWidget(avatarViewContainer, 0, Qt::AlignTop);

  auto* column = new QVBoxLayout;
  column->setSpacing(scaledPoints(3));
  auto* nameLine = new QHBoxLayout;
  memberName = new TavrineLabel(clickableArea);
  auto bold = memberName->font();
  bold.setBold(true);
  memberName->setFont(bold);
  // In a narrow list the name wraps at its spaces rather than both it and "(you)" being cut.
  memberName->setWordWrap(true);
  youIndicator = new TavrineLabel(clickableArea);
  youIndicator->setForegroundRole(QPalette::PlaceholderText);
  youIndicator->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  nameLine->addWidget(memberName, 0, Qt::AlignTop);
  nameLine->addWidget(youIndicator, 0, Qt::AlignTop);
  nameLine->addStretch(1);
  column->addLayout(nameLine);
  memberRole = new TavrineLabel(clickableArea);
  column->addWidget(memberRole);
  languageLabel = new TavrineLabel(clickableArea);
  languageLabel->setForegroundRole(QPalette::PlaceholderText);
  column->addWidget(languageLabel);
  auto* flagsLine = new QHBoxLayout;
  languagesStackView = new QWidget(clickableArea);
  auto* flags = new QHBoxLayout(languagesStackView);
  flags->setContentsMargins(0, 0, 0, 0);
  flags->setSpacing(scaledPoints(4));
  // The flag views are made once, here. configure fills them from the left and leaves the
  // remaining ones without an image.
  for (int i = 0; i < kShownFlags; ++i) {
    auto* flag = new ImageView(languagesStackView, scaledPoints(20));
    flags->addWidget(flag);
    languageFlags.emplace_back(flag);
  }
  flagsLine->addWidget(languagesStackView);
  moreLanguagesLabel = new TavrineLabel(clickableArea);
  flagsLine->addWidget(moreLanguagesLabel);
  flagsLine->addStretch(1);
  column->addLayout(flagsLine);
  row->addLayout(column, 1);
  multiPurposeButton = new ImageView(clickableArea, scaledPoints(22));
  row->addWidget(multiPurposeButton, 0, Qt::AlignVCenter);
  drawsSelection = false;
  // A list of one column measures the card: as tall as the cards side by side, or its text.
  setMinimumHeight(scaledPoints(125));
  // Starts a new card in the same blank state that prepareForReuse restores, which configure
  // counts on.
  clearTexts();
}

// configure writes only the flags it needs and sets the "more" label only on overflow, so this
// clearing keeps a recycled card from showing leftovers of its former member.
void ProjectMemberCell::clearTexts() {
  avatarView->clearImage();
  for (QLabel* label : {static_cast<QLabel*>(memberName), static_cast<QLabel*>(youIndicator),
                        static_cast<QLabel*>(memberRole), static_cast<QLabel*>(languageLabel),
                        static_cast<QLabel*>(moreLanguagesLabel)})
    label->clear();
  for (auto& flag : languageFlags)
    if (flag) {
      flag->clearImage();
      // The name goes with the picture; otherwise an empty slot would still be announced as the
      // previous member's language.
      flag->setAccessibleName(QString());
    }
}

// Expects a blank card: it adds taps without removing older ones and doesn't reset unused flags,
// so a card configured before must pass through prepareForReuse first.
void ProjectMemberCell::configure(const ProjectMemberViewModel& member, const UiState& state,
                                  std::weak_ptr<EntityInteractionDelegate2> delegate) {
  QImage avatar;
  // Missing bytes and bytes that can't be decoded both end as a null image, which clears the view
  // instead of keeping an older avatar.
  if (!member.avatar.empty())
    avatar.loadFromData(member.avatar.data(), static_cast<int>(member.avatar.size()));
  if (avatar.isNull())
    avatarView->clearImage();
  else
    avatarView->setImage(avatar);
  memberName->setText(QString::fromStdString(personDisplayName(member.firstName, member.lastName)));
  // The order matters: a signed-in user whose invitation is still unanswered gets the "you" mark,
  // not the "pending" one.
  if (member.isSignedInUser)
    youIndicator->setText(QString::fromStdString(localized("you_in_paranthesis")));
  else if (member.invitationStatus == InvitationStatus::notRespondedYet)
    youIndicator->setText(QString::fromStdString(localized("pending_in_paranthesis")));
  else
    youIndicator->clear();
  memberRole->setText(QString::fromStdString(localizedTitle(member.role)));
  languageLabel->setText(QString::fromStdString(localized("title_languages")));

  const auto& languages = member.languageAccess;
  // The all-languages entry may stand anywhere in the list and overrides the rest: German, French
  // and "all" give one worldwide flag and no "more" label.
  const bool allLanguages = std::any_of(languages.begin(), languages.end(),
                                        [](const KnownLanguage& l) { return l.isAllLanguages(); });
  // Each flag is heard as the language it stands for: the card reads "Languages" and what follows it.
  if (allLanguages) {
    // One worldwide flag stands for every language.
    languageFlags[0]->setImage(languageFlagImage(KnownLanguage::makeAllLanguages()));
    languageFlags[0]->setAccessibleName(QString::fromStdString(localized("all_languages")));
  } else {
    // Bounded by both sizes: two languages fill slots 0 and 1, while six fill slots 0 to 4 and
    // leave one to the label below.
    for (std::size_t i = 0; i < languages.size() && i < languageFlags.size(); ++i) {
      languageFlags[i]->setImage(languageFlagImage(languages[i]));
      languageFlags[i]->setAccessibleName(QString::fromStdString(languages[i].localizedNameAndCountry));
    }
    // Strictly greater, so exactly five languages show no label, and six give 6 - 5 = 1 more. The
    // test also keeps the unsigned subtraction from wrapping.
    if (languages.size() > languageFlags.size())
      moreLanguagesLabel->setText(QString::fromStdString(
          localizedFormat("plus_n_more", {static_cast<int>(languages.size() - languageFlags.size())})));
  }

  // The workflow decides both what the button shows and which widget reacts to a click.
  switch (state.workflow) {
    case ViewWorkflow::selectEntity:
    case ViewWorkflow::taskCreation:
      // Only the circle is set for these workflows; no tap is attached here.
      isCellSelected = state.selected;
      multiPurposeButton->setImageName(state.selected ? "icon_selected_circle" : "icon_not_selected_circle");
      break;
    case ViewWorkflow::viewEntity:
    case ViewWorkflow::manageEntity:
    case ViewWorkflow::initialProjectCreation:
      multiPurposeButton->clearImage();
      // The whole card is the target, and with its image cleared the button is hidden below.
      addTapGesture(clickableArea, this, "didRequestToEditEntity");
      break;
    case ViewWorkflow::createLinkedEntity:
      multiPurposeButton->setImageName("icon_delete_reversed");
      // Only the button reacts here, so a click elsewhere on the card doesn't remove the member.
      addTapGesture(multiPurposeButton, this, "didRequestToRemoveEntity");
      break;
    default:
      break;
  }
  // Without a circle or a remove mark the card's text has the button's room.
  multiPurposeButton->setVisible(multiPurposeButton->hasImage());
  // Kept for later: the requests wrap viewModel and lock delegate2, and the context menu reads
  // uiState.
  viewModel = member;
  delegate2 = std::move(delegate);
  uiState = state;
}

// uiState.selected keeps its value from configure, so isCellSelected is the field that tells the
// current selection.
void ProjectMemberCell::showSelected() {
  isCellSelected = true;
  multiPurposeButton->setImageName("icon_selected_circle");
}

void ProjectMemberCell::showDeselected() {
  isCellSelected = false;
  multiPurposeButton->setImageName("icon_not_selected_circle");
}

// Both widgets lose their taps because the next workflow may use the other one: a card going from
// manageEntity to createLinkedEntity would otherwise still ask to edit when clicked.
void ProjectMemberCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  clearTexts();
  removeAllGestureRecognizers(multiPurposeButton);
  removeAllGestureRecognizers(clickableArea);
}

// Returns the commands as data, so they can be run without opening a menu. Each action holds a
// QPointer to the card and does nothing once the card has been destroyed.
std::vector<std::pair<std::string, std::function<void()>>> ProjectMemberCell::contextMenuCommands() {
  QPointer<ProjectMemberCell> self(this);
  auto send = [self](void (ProjectMemberCell::*request)()) {
    return [self, request] {
      if (self) (self.data()->*request)();
    };
  };
  if (uiState.userInteractionStatus == UserInteractionStatus::interactionEnabled)
    return {{localized("common_edit"), send(&ProjectMemberCell::didRequestToEditEntity)},
            {localized("common_delete"), send(&ProjectMemberCell::didRequestToDeleteEntity)}};
  // Inspecting sends the same edit request; only the title differs, so the receiver must itself
  // tell viewing from editing.
  return {{localized("common_inspect"), send(&ProjectMemberCell::didRequestToEditEntity)}};
}

void ProjectMemberCell::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  for (auto& [title, action] : contextMenuCommands()) menu.addAction(QString::fromStdString(title), this, action);
  menu.exec(event->globalPos());
}

// Like the three requests below, it needs both a stored model and a living delegate, and is
// silently dropped without either.
void ProjectMemberCell::didRequestToSelectEntity() {
  auto d = delegate2.lock();
  if (viewModel && d) d->didSelectEntity(platform::ui::AnyHashable(*viewModel), EntityType::projectMember);
}

void ProjectMemberCell::didRequestToEditEntity() {
  auto d = delegate2.lock();
  if (viewModel && d) d->didRequestToEditEntity(platform::ui::AnyHashable(*viewModel), EntityType::projectMember);
}

void ProjectMemberCell::didRequestToDeleteEntity() {
  auto d = delegate2.lock();
  if (viewModel && d) d->didRequestToDeleteEntity(platform::ui::AnyHashable(*viewModel), EntityType::projectMember);
}

void ProjectMemberCell::didRequestToRemoveEntity() {
  auto d = delegate2.lock();
  if (viewModel && d) d->didRequestToRemoveEntity(platform::ui::AnyHashable(*viewModel), EntityType::projectMember);
}

}  // namespace tavrine
