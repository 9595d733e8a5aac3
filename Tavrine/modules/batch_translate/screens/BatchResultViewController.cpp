/*
 * Builds the results page of a finished job in two steps: loadView creates every widget without
 * data, then setupViews fills them from bulkTranslateResults and hides the blocks that have
 * nothing to say. The results therefore have to be set before the view is set up. Failures get
 * their own pass, which also decides on the hint about waiting, and their button opens a sheet
 * made by the injected factory. Skipped phrases become one row per reason, whose info button
 * carries the reason's index to an alert. makeFailedKeysScreen is the ready-made content for that
 * sheet.
 */
#include "Tavrine/modules/batch_translate/screens/BatchResultViewController.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <ctime>

#include "Tavrine/batch_translate/providers/MachineTranslationProviders.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/GenericScreens.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/strings/Strings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PresentationStyle.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

namespace ui = platform::ui;
using platform::strings::localized;
using platform::strings::localizedFormat;

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Wrapping lets long localized texts grow downwards, while the minimum height keeps one-line rows
// evenly spaced.
QLabel* bodyLabel(QWidget* parent) {
  auto* label = new TavrineLabel(parent);
  label->setWordWrap(true);
  label->setMinimumHeight(scaledPoints(30));
  return label;
}

QFrame* separatorLine(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

}  // namespace

BatchResultViewController::BatchResultViewController(platform::rx::SchedulerPtr genericScheduler,
                                                     FailedKeysFactory failedKeys)
    : BaseViewController(std::move(genericScheduler), "BatchResultViewController"),
      failedKeysVCFactory(std::move(failedKeys)) {}

// Only builds the tree and its order on screen; texts and most visibility come later. The language
// and reason containers get empty vertical layouts here, which setupViews looks up again and
// fills.
void BatchResultViewController::loadView() {
  auto* root = new QWidget;
  auto* outer = new QVBoxLayout(root);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* scroll = new QScrollArea(root);
  // The content follows the width of the viewport, so the labels wrap instead of forcing a
  // horizontal scroll.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  const int margin = scaledPoints(30);
  column->setContentsMargins(margin, margin, margin, margin);
  column->setSpacing(scaledPoints(10));
  jobStatusLabel = bodyLabel(content);
  QFont bold = jobStatusLabel->font();
  bold.setBold(true);
  jobStatusLabel->setFont(bold);
  column->addWidget(jobStatusLabel);
  numberOfTranslatedKeysLabel = bodyLabel(content);
  column->addWidget(numberOfTranslatedKeysLabel);
  translationProviderLabel = bodyLabel(content);
  column->addWidget(translationProviderLabel);
  inScopeLanguagesLabel = bodyLabel(content);
  column->addWidget(inScopeLanguagesLabel);
  inScopeLanguagesStackView = new QWidget(content);
  auto* languages = new QVBoxLayout(inScopeLanguagesStackView);
  languages->setContentsMargins(scaledPoints(15), 0, 0, 0);
  languages->setSpacing(0);
  column->addWidget(inScopeLanguagesStackView);
  numberOfTranslationsPerformedLabel = bodyLabel(content);
  column->addWidget(numberOfTranslationsPerformedLabel);
  numberOfTranslationsFailedLabel = bodyLabel(content);
  column->addWidget(numberOfTranslationsFailedLabel);
  numberOfTranslationsEditedMeanwhileLabel = bodyLabel(content);
  column->addWidget(numberOfTranslationsEditedMeanwhileLabel);
  // Label and button share a container so that configureFailures can hide or show both with one
  // call.
  numberOfFailuresContainer = new QWidget(content);
  auto* failures = new QHBoxLayout(numberOfFailuresContainer);
  failures->setContentsMargins(0, 0, 0, 0);
  numberOfFailuresLabel = bodyLabel(numberOfFailuresContainer);
  failures->addWidget(numberOfFailuresLabel, 1);
  numberOfFailuresDetailButton = new TavrineButton(numberOfFailuresContainer);
  failures->addWidget(numberOfFailuresDetailButton);
  column->addWidget(numberOfFailuresContainer);
  resumeHintLabel = bodyLabel(content);
  column->addWidget(resumeHintLabel);
  skippedPhrasesSeparator = separatorLine(content);
  column->addWidget(skippedPhrasesSeparator);
  skippedPhrasesStackView = new QWidget(content);
  auto* skipped = new QVBoxLayout(skippedPhrasesStackView);
  skipped->setContentsMargins(0, 0, 0, 0);
  skippedPhrasesLabel = bodyLabel(skippedPhrasesStackView);
  skipped->addWidget(skippedPhrasesLabel);
  machineEligibilityCasesStackView = new QWidget(skippedPhrasesStackView);
  auto* cases = new QVBoxLayout(machineEligibilityCasesStackView);
  cases->setContentsMargins(scaledPoints(15), 0, 0, 0);
  cases->setSpacing(scaledPoints(6));
  skipped->addWidget(machineEligibilityCasesStackView);
  column->addWidget(skippedPhrasesStackView);
  // The stretch takes up spare height, which keeps the rows together at the top when the page is
  // short.
  column->addStretch(1);
  scroll->setWidget(content);
  outer->addWidget(scroll, 1);
  macStyleBottomBar = new MacStyleBottomBar(root);
  // The bar stays in the layout, but these four buttons start hidden; the done action is requested
  // from the base class in configureNavigationItems.
  macStyleBottomBar->primaryButton->hide();
  macStyleBottomBar->cancelButton->hide();
  macStyleBottomBar->deleteButton->hide();
  macStyleBottomBar->trailingInfoButton->hide();
  outer->addWidget(macStyleBottomBar);
  setView(root);
}

void BatchResultViewController::setupViews() {
  // Dereferences the optional without a check, so the owner must have assigned
  // bulkTranslateResults before this runs.
  const auto& results = *bulkTranslateResults;
  // The cast relies on loadView having installed a QVBoxLayout on this container; changing the
  // layout type there means changing it here too.
  auto* languages = static_cast<QVBoxLayout*>(inScopeLanguagesStackView->layout());
  // Rows are appended and earlier ones are not removed, so a second call on the same view would
  // list the languages twice.
  for (const auto& language : results.inScopeLanguages) {
    auto* label = bodyLabel(inScopeLanguagesStackView);
    label->setText(qs(language.localizedNameAndIdentifier));
    languages->addWidget(label);
  }
  configureFailures();
  configureNavigationItems();
  auto* cases = static_cast<QVBoxLayout*>(machineEligibilityCasesStackView->layout());
  // Phrases excluded from the job get no row. With pendingTask 2, phraseNotEmpty 4 and
  // excludedFromTranslationJob 9, two rows appear.
  for (const auto& [reason, count] : results.skippedTranslations)
    if (reason != MachineTranslationEligibility::excludedFromTranslationJob) cases->addWidget(makeEligibilityRow(reason, count));

  jobStatusLabel->setText(qs(localizedFormat("title_job_status_with_result", {name(results.jobStatus)})));
  numberOfTranslatedKeysLabel->setText(
      qs(localizedFormat("number_of_keys_in_scope", {static_cast<long long>(results.keysSnapshotAfterTheJob.size())})));
  translationProviderLabel->setText(
      qs(localized("title_translation_provider") + ": " + std::string(shortName(results.translationProvider))));
  inScopeLanguagesLabel->setText(qs(localized("in_scope_languages") + ":"));
  numberOfTranslationsPerformedLabel->setText(qs(localizedFormat(
      "number_of_translations_performed", {static_cast<long long>(results.numberOfTranslationsPerformed)})));
  numberOfTranslationsFailedLabel->setText(qs(localizedFormat(
      "number_of_translations_failed", {static_cast<long long>(results.numberOfTranslationsFailed)})));
  // The failed and edited counts are shown only above zero, whereas the number of translations
  // performed stays visible even at 0.
  numberOfTranslationsFailedLabel->setVisible(results.numberOfTranslationsFailed > 0);
  numberOfTranslationsEditedMeanwhileLabel->setText(qs(localizedFormat(
      "number_of_translations_edited_meanwhile", {static_cast<long long>(results.numberOfTranslationsEditedMeanwhile)})));
  numberOfTranslationsEditedMeanwhileLabel->setVisible(results.numberOfTranslationsEditedMeanwhile > 0);
  skippedPhrasesLabel->setText(qs(localized("skipped_phrases") + ":"));
  // Looks at the whole map, including the excluded reason that gets no row, so a map holding only
  // that reason shows the heading with nothing beneath it.
  const bool noneSkipped = results.skippedTranslations.empty();
  skippedPhrasesStackView->setVisible(!noneSkipped);
  skippedPhrasesSeparator->setVisible(!noneSkipped);
}

void BatchResultViewController::configureFailures() {
  const auto& failed = bulkTranslateResults->allFailedKeys;
  const auto wait = longestWait(failed);
  // Settled before the early return below, so the hint is also hidden when nothing failed. The
  // wait is an optional: without one, the label keeps its empty text and stays out of sight.
  resumeHintLabel->setVisible(wait.has_value());
  // The current time is passed in at this call, so the moment named in the hint is reckoned from
  // when the page is filled.
  if (wait) resumeHintLabel->setText(qs(resumeHint(bulkTranslateResults->translationProvider, *wait, std::time(nullptr))));
  if (failed.empty()) {
    numberOfFailuresContainer->hide();
    return;
  }
  numberOfFailuresContainer->show();
  numberOfFailuresLabel->setText(
      qs(localizedFormat("number_of_failures", {static_cast<long long>(failed.size())})));
  numberOfFailuresDetailButton->setText(qs(localized("title_show_failed_keys")));
}

void BatchResultViewController::configureNavigationItems() {
  setTitle(localized("title_results"));
  // Without a back button, leaving goes through Done, and didSelectDone chooses where that leads.
  navigationItem().setHidesBackButton(true);
  addPrimaryActionButton(false, PrimaryActionType::done, false, true);
}

void BatchResultViewController::configureBindings() {
  QPointer<BatchResultViewController> self(this);
  // With this as context object, Qt drops the connection when the controller is destroyed; the
  // QPointer is a second guard inside the handler.
  QObject::connect(numberOfFailuresDetailButton.data(), &QPushButton::clicked, this, [self] {
    if (self) self->showFailedKeys();
  });
}

void BatchResultViewController::showFailedKeys() {
  // Both the factory and the results may be absent, and the factory may return null; in each case
  // the tap does nothing.
  if (!failedKeysVCFactory || !bulkTranslateResults) return;
  auto screen = failedKeysVCFactory(bulkTranslateResults->allFailedKeys);
  if (!screen) return;
  // A weak reference, because the observer is stored in the presented screen and must not keep
  // this controller alive.
  auto weak = weakSelf();
  // The factory promises only a plain ViewController, while the style and the dismissal observer
  // belong to BaseViewController, so other screens are presented without them.
  if (auto* base = dynamic_cast<BaseViewController*>(screen.get())) {
    // Replaces the page sheet style that makeFailedKeysScreen sets, since the screen is the root
    // of a navigation controller here and that controller carries the sheet style.
    base->presentationStyle = ViewControllerPresentation::viaNavigationStack;
    // Passes the dismissal on to this controller's own subject, so its subscribers learn that the
    // sheet is going away.
    base->viewWillDismissObserver = [weak](ScreenRef dismissed) {
      if (auto s = weak.lock()) s->connectedViewDismissedSubject.onNext(dismissed);
    };
  }
  auto navigation = std::make_shared<ui::NavigationController>(screen);
  navigation->modalPresentationStyle = ui::PresentationStyle::formSheet;
  present(navigation, true);
}

// Gives a row such as "reason: 4" with the info button at its right; the label takes the spare
// width. The caller adds the row to the layout.
QWidget* BatchResultViewController::makeEligibilityRow(MachineTranslationEligibility reason, std::int64_t count) {
  auto* row = new QWidget(machineEligibilityCasesStackView);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* label = bodyLabel(row);
  label->setText(qs(name(reason) + ": " + std::to_string(count)));
  layout->addWidget(label, 1);
  layout->addWidget(makeInfoButton(reason), 0, Qt::AlignVCenter);
  return row;
}

QWidget* BatchResultViewController::makeInfoButton(MachineTranslationEligibility reason) {
  // Created without a parent; adding it to the row's layout in makeEligibilityRow makes the row
  // its parent, and so its owner.
  auto* button = new TavrineButton;
  // The index, not the enum value, is stored and captured, and showEligibilityInfo checks its
  // range before turning it back into a reason.
  const int index = static_cast<int>(reason);
  button->setProperty("tag", index);
  const int side = scaledPoints(30);
  button->setFixedSize(side, side);
  // "icon_info": the information symbol.
  button->setIcon(QIcon(QPixmap::fromImage(
      ui::renderSymbol("info.circle", side - 2 * scaledPoints(6), button->palette().color(QPalette::ButtonText)))));
  button->setIconSize(QSize(side - 2 * scaledPoints(6), side - 2 * scaledPoints(6)));
  button->setToolTip(qs(localized("common_learn_more")));
  // The button has no text, so a screen reader depends on this name to tell the rows apart.
  button->setAccessibleName(qs(name(reason)));
  QPointer<BatchResultViewController> self(this);
  QObject::connect(button, &QPushButton::clicked, this, [self, index] {
    if (self) self->showEligibilityInfo(index);
  });
  return button;
}

void BatchResultViewController::showEligibilityInfo(int reasonIndex) {
  // Accepts 0 to 9 and ignores the rest, since a cast from any other number would give a value
  // with no matching reason. The bound has to grow with the enum.
  if (reasonIndex < 0 || reasonIndex >= 10) return;
  const auto reason = static_cast<MachineTranslationEligibility>(reasonIndex);
  showAlert(*this, name(reason), description(reason), localized("common_ok"));
}

void BatchResultViewController::didSelectDone() {
  auto* nav = navigationController();
  if (!nav) return;
  // The project actions menu is the screen this road started from.
  for (const auto& screen : nav->viewControllers()) {
    // Compares the class name, namespace included, through Qt's meta-object, so this file needs no
    // header of that screen. The text must follow any renaming of the class; subclasses match as
    // well.
    if (screen->inherits("tavrine::ProjectActionViewController")) {
      nav->popToViewController(screen.get(), true);
      return;
    }
  }
  // Reached when no such screen is in the stack, for instance when the job was opened in a
  // navigation stack of its own.
  nav->dismiss(true);
}

std::shared_ptr<ui::ViewController> makeFailedKeysScreen(platform::rx::SchedulerPtr genericScheduler,
                                                         const std::vector<FailedTranslateResponse>& failures) {
  auto screen = std::make_shared<FreeFormTextViewController>(std::move(genericScheduler));
  std::string text;
  // Every line ends in a newline, the last one too, and an empty list leaves the text empty.
  for (const auto& failure : failures) text += failureLine(failure) + "\n";
  screen->textToDisplay = text;
  screen->setTitle(localizedFormat("number_of_failures", {static_cast<long long>(failures.size())}));
  screen->presentationStyle = ViewControllerPresentation::viaPageSheet;
  return screen;
}

}  // namespace tavrine
