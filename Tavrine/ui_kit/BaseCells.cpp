/*
 * Builds the widgets of the action and header rows and makes the spoken names of info and remove
 * buttons. A row's layout is built once; a header is then filled by configure() and blanked by
 * prepareForReuse() before it serves another section. Clicks on the header's buttons go through
 * the didTap methods to a weakly held delegate, along with data from the stored view model.
 */
#include "Tavrine/ui_kit/BaseCells.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Tavrine/shared/ui/ViewExtensions.h"
#include "platform/strings/Strings.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

// The subject is taken by value so that it can be trimmed here: "Name *" becomes "Name", while "
// *" alone becomes empty and gets the general name.
QString infoButtonName(std::string subject) {
  // A required row's title ends in " *": the mark is seen, not said.
  if (subject.size() >= 2 && subject.compare(subject.size() - 2, 2, " *") == 0) subject.resize(subject.size() - 2);
  return QString::fromStdString(subject.empty() ? platform::strings::localized("more_info")
                                                : platform::strings::localizedFormat("more_info_about", {subject}));
}

QString removeButtonName(const std::string& subject) {
  // simplified() trims the ends and turns inner line breaks into single spaces, so a blank subject
  // gets the plain "remove" name.
  const QString shown = QString::fromStdString(subject).simplified();
  if (shown.isEmpty()) return QString::fromStdString(platform::strings::localized("title_remove"));
  return QString::fromStdString(platform::strings::localizedFormat("remove_named", {shown.toStdString()}));
}

bool BaseCollectionViewCell::pressByKeyboard() { return pressTapTarget(this); }

void ActionCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 4, 12, 4);
  rippleContainer = new QWidget(this);
  actionIcon = new QLabel(this);
  actionIcon->setFixedSize(20, 20);
  actionTitle = new QLabel(this);
  row->addWidget(actionIcon);
  row->addWidget(actionTitle, 1);
  // Clicks pass through the labels to the cell beneath, which would otherwise not be their direct
  // target.
  for (QLabel* l : {actionIcon.data(), actionTitle.data()}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ActionCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  if (actionTitle) actionTitle->clear();
  if (actionIcon) actionIcon->clear();
}

void HeaderTCell::buildLayout() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 6, 12, 0);
  auto* row = new QHBoxLayout;
  headerTitle = new QLabel(this);
  QFont f = headerTitle->font();
  f.setBold(true);
  headerTitle->setFont(f);
  infoButton = new QToolButton(this);
  infoButton->setAutoRaise(true);
  infoButton->setIcon(platform::ui::symbolIcon("info.circle"));
  infoButton->setAccessibleName(QString::fromStdString(platform::strings::localized("more_info")));
  headerButton = new QPushButton(this);
  headerButton->setFlat(true);
  row->addWidget(headerTitle);
  row->addWidget(infoButton);
  row->addStretch(1);
  row->addWidget(headerButton);
  column->addLayout(row);
  cellSeperator = new QWidget(this);
  cellSeperator->setFixedHeight(1);
  // A plain QWidget paints no background of its own; without this the one-pixel line would not
  // show.
  cellSeperator->setAutoFillBackground(true);
  cellSeperator->setBackgroundRole(QPalette::Mid);
  column->addWidget(cellSeperator);
  connect(infoButton, &QToolButton::clicked, this, [this] { didTapOnInfoButton(infoButton); });
  connect(headerButton, &QPushButton::clicked, this, [this] { didTapOnHeaderButton(headerButton); });
  // Hidden until configure() finds something in the model to show.
  cellSeperator->hide();
  infoButton->hide();
  headerButton->hide();
}

// Needs buildLayout() to have run, since infoButton is used unchecked; loadCellFromNib() calls
// them in that order.
void HeaderTCell::awakeFromNib() {
  BaseTableViewCell::awakeFromNib();
  // Off the tablet idiom the info image gets 4 points of inset on every side.
  infoButton->setIconSize(QSize(16, 16));
  infoButton->setContentsMargins(4, 4, 4, 4);
}

// The null checks let this run before the layout exists. The view model and delegate stay until
// the next configure().
void HeaderTCell::prepareForReuse() {
  BaseTableViewCell::prepareForReuse();
  if (headerTitle) headerTitle->clear();
  for (QWidget* w : {static_cast<QWidget*>(cellSeperator.data()), static_cast<QWidget*>(infoButton.data()),
                     static_cast<QWidget*>(headerButton.data())})
    if (w) w->hide();
}

void HeaderTCell::configure(const HeaderWithTitleViewModel& model, std::weak_ptr<HeaderInfoDelegate> d) {
  headerTitle->setText(QString::fromStdString(model.titleText));
  infoButton->setAccessibleName(infoButtonName(model.titleText));
  cellSeperator->setVisible(model.shouldShowCellSeparator);
  // Presence decides, not content: an empty text still shows the button, and only nullopt hides
  // it.
  infoButton->setVisible(model.infoButtonText.has_value());
  if (model.sectionButtonText) headerButton->setText(QString::fromStdString(*model.sectionButtonText));
  headerButton->setVisible(model.sectionButtonText.has_value());
  viewModel = model;
  delegate = std::move(d);
}

void HeaderTCell::didTapOnInfoButton(QObject*) {
  // The lock keeps the delegate alive during the call; if it is gone, or configure() never ran,
  // the tap does nothing.
  auto d = delegate.lock();
  if (viewModel && d) d->didTapOnHeaderInfo(*viewModel);
}

void HeaderTCell::didTapOnHeaderButton(QObject*) {
  auto d = delegate.lock();
  // Unlike the info tap, which passes the whole model, this one passes just the section it refers
  // to.
  if (viewModel && d) d->didTapOnSectionButton(viewModel->referencingSection);
}

}  // namespace tavrine
