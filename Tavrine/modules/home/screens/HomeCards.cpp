/*
 * Builds the home screen's four kinds of card from Qt widgets and fills them from view models.
 * Each constructor lays out its labels once, using shared helpers for the rounded background, the
 * text lines and the date box. configure then writes a model's texts and images into those
 * widgets, and can be called again for another model. Where prepareForReuse is overridden, it
 * blanks the texts between two uses of a cell.
 */
#include "Tavrine/modules/home/screens/HomeCards.h"

#include <QApplication>
#include <QImage>
#include <QVBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

// Gives the cell a single rounded view that fills it edge to edge and returns that view, so the
// caller can put its own layout inside. The cell is the Qt parent, so the view is deleted with it.
// The background colour is read from the application palette when the card is built.
TavrineView* card(QWidget* cell) {
  auto* outer = new QVBoxLayout(cell);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* view = new TavrineView(cell);
  view->setCornerRadius(10);
  view->setBackgroundColor(QApplication::palette().color(QPalette::AlternateBase));
  view->applyStyle();
  outer->addWidget(view);
  return view;
}

TavrineLabel* line(QWidget* parent, QVBoxLayout* layout, double scale = 1.0, bool bold = false) {
  auto* label = new TavrineLabel(parent);
  auto font = label->font();
  font.setPointSizeF(font.pointSizeF() * scale);
  font.setBold(bold);
  label->setFont(font);
  label->setWordWrap(true);
  layout->addWidget(label);
  return label;
}

}  // namespace

ProjectOverviewCell::ProjectOverviewCell(QWidget* parent) : BaseCollectionViewCell(parent) {
  cardBackground = card(this);
  auto* column = new QVBoxLayout(cardBackground);
  const int m = scaledPoints(16);
  column->setContentsMargins(m, m, m, m);
  column->setSpacing(scaledPoints(4));
  projectLogo = new ImageView(cardBackground, scaledPoints(44));
  column->addWidget(projectLogo);
  projectName = line(cardBackground, column, 1.3, true);
  // One line, ended by an ellipsis when the name is longer than the card (its tooltip holds it whole).
  projectName->setWordWrap(false);
  // A name that contains angle-bracket tags is drawn as typed; by default a QLabel would guess
  // whether its text is rich text.
  projectName->setTextFormat(Qt::PlainText);
  // An explicit minimum takes the place of the full text width that a label without word wrap asks
  // for, so a long name cannot force the card wider.
  projectName->setMinimumWidth(scaledPoints(20));
  projectDescription = line(cardBackground, column);
  projectDescription->setForegroundRole(QPalette::PlaceholderText);
  // Spare height collects here, which keeps the counts and milestones at the foot of the card
  // however short the description is.
  column->addStretch(1);
  numberOfKeysInProject = line(cardBackground, column);
  unverifiedTranslations = line(cardBackground, column);
  baseLanguageSummary = line(cardBackground, column);
  softwareAvailability = line(cardBackground, column);
  currentMilestone = line(cardBackground, column);
  nextMilestone = line(cardBackground, column);
  drawsSelection = false;
}

void ProjectOverviewCell::configure(const ProjectOverviewViewModel& model) {
  using platform::strings::localizedFormat;
  const auto& p = model.project;
  // The image stays null both when the project has no icon path and when the file cannot be
  // loaded. Either way the logo is cleared, so a reused cell does not keep the previous project's
  // icon.
  QImage icon;
  if (p.iconFullLocalUrl) icon.load(QString::fromStdString(*p.iconFullLocalUrl));
  if (icon.isNull())
    projectLogo->clearImage();
  else
    projectLogo->setImage(icon);
  projectName->setText(QString::fromStdString(p.name));
  projectName->setToolTip(QString::fromStdString(p.name));
  projectDescription->setText(QString::fromStdString(p.description));
  numberOfKeysInProject->setText(QString::fromStdString(localizedFormat("number_of_keys", {static_cast<int>(p.keysCount)})));
  unverifiedTranslations->setText(QString::fromStdString(
      localizedFormat("number_of_unverified_translations", {static_cast<int>(model.unverifiedTranslationCount)})));
  baseLanguageSummary->setText(QString::fromStdString(model.baseLanguageText()));
  softwareAvailability->setText(QString::fromStdString(model.availableCountriesText()));
  currentMilestone->setText(QString::fromStdString(model.currentMilestoneText()));
  nextMilestone->setText(QString::fromStdString(model.nextMilestoneText()));
}

// Only the label texts are blanked here. The logo and the name's tooltip stay until configure,
// which rewrites both for every project.
void ProjectOverviewCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  // The casts give the list one element type, as a QPointer would not convert to QLabel* by itself
  // there. A QPointer turns null once its label is destroyed, hence the check before clearing.
  for (QLabel* label : {static_cast<QLabel*>(projectName), static_cast<QLabel*>(projectDescription),
                        static_cast<QLabel*>(numberOfKeysInProject), static_cast<QLabel*>(unverifiedTranslations),
                        static_cast<QLabel*>(baseLanguageSummary), static_cast<QLabel*>(softwareAvailability),
                        static_cast<QLabel*>(currentMilestone), static_cast<QLabel*>(nextMilestone)})
    if (label) label->clear();
}

CreateProjectCell::CreateProjectCell(QWidget* parent) : BaseCollectionViewCell(parent) {
  cardBackground = card(this);
  auto* column = new QVBoxLayout(cardBackground);
  const int m = scaledPoints(24);
  column->setContentsMargins(m, m, m, m);
  createNewProjectImage = new ImageView(cardBackground, scaledPoints(96));
  column->addWidget(createNewProjectImage, 0, Qt::AlignHCenter);
  createNewProjectLabel = line(cardBackground, column, 1.2);
  createNewProjectLabel->setAlignment(Qt::AlignHCenter);
  letsGoLabel = line(cardBackground, column, 1.2, true);
  letsGoLabel->setAlignment(Qt::AlignHCenter);
  // This text does not depend on the model, so it is set once here; configure only shows or hides
  // the label.
  letsGoLabel->setText(QString::fromStdString(platform::strings::localized("lets_go")));
  drawsSelection = false;
}

// Writes everything on the card that depends on the model, so nothing from an earlier model is
// left when the cell is configured again.
void CreateProjectCell::configure(const CreateProjectViewModel& model) {
  createNewProjectImage->setImageName(model.createNewProjectImageName);
  createNewProjectLabel->setText(QString::fromStdString(model.createNewProjectExplanation));
  letsGoLabel->setVisible(model.shouldShowLetsGo);
}

// The framed date row at the foot of a task or order card.
static TavrineView* dateBox(QWidget* parent, QVBoxLayout* column, QPointer<TavrineLabel>* title, QPointer<TavrineLabel>* date) {
  auto* box = new TavrineView(parent);
  box->setCornerRadius(6);
  box->setBackgroundColor(QApplication::palette().color(QPalette::Base));
  box->applyStyle();
  auto* inner = new QVBoxLayout(box);
  const int m = scaledPoints(8);
  inner->setContentsMargins(m, m, m, m);
  // The title is optional: the task card passes null and gets the date alone, while the order card
  // gets a title above the date. The date pointer is written without a check, so callers must pass
  // one.
  if (title) *title = line(box, inner);
  *date = line(box, inner, 1.0, true);
  column->addWidget(box);
  return box;
}

TaskOverviewCell::TaskOverviewCell(QWidget* parent) : BaseCollectionViewCell(parent) {
  cardBackground = card(this);
  auto* column = new QVBoxLayout(cardBackground);
  const int m = scaledPoints(16);
  column->setContentsMargins(m, m, m, m);
  column->setSpacing(scaledPoints(6));
  taskName = line(cardBackground, column, 1.3, true);
  remainingTranslations = line(cardBackground, column);
  // Pushes the date box to the bottom, so it lines up across cards of the same height whether or
  // not the task name wraps.
  column->addStretch(1);
  dueDateContainer = dateBox(cardBackground, column, nullptr, &dueDate);
  drawsSelection = false;
}

void TaskOverviewCell::configure(const TaskOverviewViewModel& model) {
  using platform::strings::localizedFormat;
  taskName->setText(QString::fromStdString(model.name));
  dueDate->setText(QString::fromStdString(model.dueDateText()));
  remainingTranslations->setText(QString::fromStdString(
      localizedFormat("number_of_remaining_translations", {static_cast<int>(model.remainingTranslationsCount)})));
}

// Removes the last task's texts, so a recycled cell does not show an old name or date before
// configure runs again.
void TaskOverviewCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  taskName->clear();
  remainingTranslations->clear();
  dueDate->clear();
}

OrderOverviewCell::OrderOverviewCell(QWidget* parent) : BaseCollectionViewCell(parent) {
  // Held only in a local variable, unlike in the other three cards, since this class has no member
  // for its background; the cell still owns it as its parent.
  auto* background = card(this);
  auto* column = new QVBoxLayout(background);
  const int m = scaledPoints(16);
  column->setContentsMargins(m, m, m, m);
  column->setSpacing(scaledPoints(6));
  projectName = line(background, column, 1.3, true);
  numberOfKeysInOrder = line(background, column);
  column->addStretch(1);
  dueDateContainer = dateBox(background, column, &estimatedDeliveryTitle, &dueDate);
  drawsSelection = false;
}

void OrderOverviewCell::configure(const OrderOverviewViewModel& model) {
  using platform::strings::localized;
  using platform::strings::localizedFormat;
  projectName->setText(QString::fromStdString(model.projectName));
  numberOfKeysInOrder->setText(
      QString::fromStdString(localizedFormat("number_of_keys_to_translate", {static_cast<int>(model.numberOfKeys)})));
  dueDate->setText(QString::fromStdString(model.dueDateText()));
  // The title is the same for every order but has to be set on each call, because prepareForReuse
  // clears it along with the rest.
  estimatedDeliveryTitle->setText(QString::fromStdString(localized("estimated_completion_date")));
}

void OrderOverviewCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  projectName->clear();
  numberOfKeysInOrder->clear();
  dueDate->clear();
  estimatedDeliveryTitle->clear();
}

}  // namespace tavrine
