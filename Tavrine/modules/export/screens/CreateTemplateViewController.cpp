/*
 * Runs the export template wizard: it builds a page for each step, shows it in a shared frame and
 * passes what the user chose to the adapter. Steps forward arrive from the adapter through a relay
 * and end in showStepScreen; steps back are read from the adapter's highlighted step after a
 * report. Some pages are built here from plain widgets, while formats, languages and the run embed
 * screens of their own, made by factories. The step shown last also tells the options and delivery
 * pages whether they are being rebuilt or newly entered, so it changes only after a page is in
 * place. Handlers that may run late hold the controller weakly.
 */
#include "Tavrine/modules/export/screens/CreateTemplateViewController.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <QStyle>
#include <algorithm>
#include <vector>
#include <QToolButton>

#include "Tavrine/filters/activity/FilterEditorActivity.h"
#include "Tavrine/ui_kit/AuxiliaryWindow.h"
#include "Tavrine/ui_kit/SceneRouting.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/projects/ExportFormats.h"
#include "Tavrine/modules/export/screens/ExportCompleteViewController.h"
#include "Tavrine/wizard/screens/FileFormatsViewController.h"
#include "Tavrine/wizard/screens/ProjectLangsViewController.h"
#include "Tavrine/shared/BuildSettings.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/WizardFrame.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/shared/ui/PaletteColors.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using platform::strings::localized;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
// The scaled value is cut to a whole number, not rounded.
int scaled(double points) { return int(macIdiomScale(points)); }

QLabel* groupTitle(const std::string& text, QWidget* parent) {
  auto* l = new QLabel(q(text), parent);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  l->setContentsMargins(0, scaled(10), 0, 0);
  return l;
}

// A link in it is a Tab stop of its own (LinkLabel).
LinkLabel* note(const std::string& text, QWidget* parent) {
  auto* l = new LinkLabel(q(text), parent);
  l->setWordWrap(true);
  l->setStyleSheet(QStringLiteral("color: %1;").arg(inkForPalette(QColor(0x6b, 0x6b, 0x6b)).name()));
  return l;
}

// A description followed by a "learn more" link to its help article.
LinkLabel* note(const std::string& text, const std::optional<std::string>& link, QWidget* parent) {
  auto* l = note(text, parent);
  // Without a link or a text the label stays as the plain note made it.
  if (!link || link->empty() || text.empty()) return l;
  l->setTextFormat(Qt::RichText);
  // The label now reads its text as HTML, so the description, address and link text are each
  // escaped; a "<" in a translation would otherwise be taken for a tag.
  l->setText(q(text).toHtmlEscaped() + " <a href=\"" + q(*link).toHtmlEscaped() + "\">" +
             q(localized("common_learn_more")).toHtmlEscaped() + "</a>");
  // The label is the context of its own connection, which therefore ends with it.
  QObject::connect(l, &QLabel::linkActivated, l, [](const QString& url) { openLink(url.toStdString()); });
  return l;
}

// The help article of a delivery; a Git repository has none.
std::optional<std::string> deliveryHelpLink(ExportFileDelivery delivery) {
  switch (delivery) {
    case ExportFileDelivery::zipArchive:
      return BuildSettings::value("zipDeliveryHelp", "https://tavrine.io/help/export-zip-archive");
    case ExportFileDelivery::fileSystem:
      return BuildSettings::value("folderDeliveryHelp", "https://tavrine.io/help/export-to-folder");
    case ExportFileDelivery::gitRepository:
      return std::nullopt;
  }
  return std::nullopt;
}

// Return on a radio choice chooses it rather than reaching the bar's default button.
class ReturnChooses : public QObject {
 public:
  // The button is the parent, so the filter lives exactly as long as the button and nobody has to
  // delete it.
  ReturnChooses(QAbstractButton* button, std::function<void()> chosen)
      : QObject(button), button_(button), chosen_(std::move(chosen)) {
    button->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // One press of a key can arrive twice, first as a ShortcutOverride and then as the KeyPress
    // itself, so both are looked at.
    if (watched != button_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride))
      return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    // Taking the override keeps the default button's shortcut from firing.
    event->accept();
    // Both events are swallowed, but only the press acts; otherwise a single Return would choose
    // twice.
    if (event->type() == QEvent::KeyPress) chosen_();
    return true;
  }

 private:
  QAbstractButton* button_;
  std::function<void()> chosen_;
};


// Choices side by side where the page is wide enough for them, else one under the
// other: the page never needs more width than its widest choice. Laid out by hand,
// since a box layout would answer the page's height-for-width on its own terms.
class ChoiceRow : public QWidget {
 public:
  explicit ChoiceRow(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Without this flag on the size policy, a parent layout would not ask for heightForWidth and
    // would keep the height of a single row.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }
  // `choice` is made a child of this row.
  void add(QAbstractButton* choice) {
    if (choice->parentWidget() != this) choice->setParent(this);
    // The row watches its choices for arrow keys, see eventFilter.
    choice->installEventFilter(this);
    choices_.push_back(choice);
    // One more choice changes the size hints, so the parent layout has to ask for them again.
    updateGeometry();
  }
  QSize sizeHint() const override { return {rowWidth(), rowHeight()}; }
  // The width is that of the widest single choice, which lets the row shrink until it becomes a
  // column. The height a column needs comes from heightForWidth.
  QSize minimumSizeHint() const override {
    int widest = 0;
    for (auto* c : choices_) widest = std::max(widest, c->sizeHint().width());
    return {widest, rowHeight()};
  }
  bool hasHeightForWidth() const override { return true; }
  // Two choices 100 and 80 wide and 20 high need 100 + 80 + 12 = 192 in a row. At width 200 the
  // answer is 20; at 150 they stack, and it is 20 + 20 + 6 = 46.
  int heightForWidth(int width) const override { return inOneRow(width) ? rowHeight() : columnHeight(); }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    place();
  }
  bool event(QEvent* event) override {
    // A choice whose text or font changed has a new size hint. As this widget has no layout
    // object, it must place its children again by itself.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::FontChange) {
      updateGeometry();
      place();
    }
    return QWidget::event(event);
  }
  // Stood in a column, Left and Right move along it as Up and Down do.
  bool eventFilter(QObject* watched, QEvent* event) override {
    // In one row the keys keep their usual meaning, and the event goes on to the button.
    if (event->type() != QEvent::KeyPress || inOneRow(width())) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Left && key->key() != Qt::Key_Right) return false;
    QKeyEvent along(QEvent::KeyPress, key->key() == Qt::Key_Left ? Qt::Key_Up : Qt::Key_Down, key->modifiers());
    // The replacement passes through this filter again, but as Up or Down it is let through, so
    // there is no endless loop. Returning true then drops the original key.
    QCoreApplication::sendEvent(watched, &along);
    return true;
  }

 private:
  static constexpr int kSpacing = 12;
  bool inOneRow(int width) const { return width >= rowWidth(); }
  int rowWidth() const {
    int width = 0;
    for (auto* c : choices_) width += c->sizeHint().width();
    // The count is made an int before 1 is taken off: with no choices the unsigned size would wrap
    // round, while here the gaps come to 0.
    return width + kSpacing * std::max(0, int(choices_.size()) - 1);
  }
  int rowHeight() const {
    int height = 0;
    for (auto* c : choices_) height = std::max(height, c->sizeHint().height());
    return height;
  }
  int columnHeight() const {
    int height = 0;
    for (auto* c : choices_) height += c->sizeHint().height();
    // Gaps in a column are half as wide as in a row: three choices add 6 * 2 = 12.
    return height + kSpacing / 2 * std::max(0, int(choices_.size()) - 1);
  }
  // Sets each choice's geometry for the present width. It must agree with heightForWidth on row or
  // column, which is why both ask inOneRow.
  void place() {
    const bool row = inOneRow(width());
    int x = 0, y = 0;
    for (auto* c : choices_) {
      const QSize hint = c->sizeHint();
      // In a column narrower than a choice, that choice is cut to the width of the widget instead
      // of running out of it.
      c->setGeometry(x, y, std::min(hint.width(), width()), hint.height());
      if (row) x += hint.width() + kSpacing;
      else y += hint.height() + kSpacing / 2;
    }
    const int needed = row ? rowHeight() : columnHeight();
    // A new height is asked for only when the present one is wrong; asking each time would set off
    // another layout pass for nothing.
    if (height() != needed) updateGeometry();
  }
  std::vector<QAbstractButton*> choices_;
};

}  // namespace

// The format and language screens have factories that are not passed here. They have to be set
// before their steps are shown, or those steps have no page.
CreateTemplateViewController::CreateTemplateViewController(
    std::shared_ptr<CreateTemplateAdapter> adapter,
    std::function<std::shared_ptr<ExportCompleteViewController>()> runFactory, platform::rx::SchedulerPtr generic)
    : BaseViewController(std::move(generic), "GenericCreateTableVC"),
      createTemplateAdapter(std::move(adapter)),
      exportCompleteVCFactory(std::move(runFactory)) {}

void CreateTemplateViewController::loadView() {
  // Made without a parent and handed to the frame on creation. It has to exist before the frame
  // does, and setScopeNotice does nothing until it is there.
  views.scopeNotice = note("", nullptr);
  // A link: it opens the keys it counts.
  views.scopeNotice->setTextFormat(Qt::RichText);
  connect(views.scopeNotice, &QLabel::linkActivated, this, [this](const QString&) { didClickOnScopeNotice(); });
  views.frame = new WizardFrame(views.scopeNotice);
  setView(views.frame);
}

void CreateTemplateViewController::setupViews() {
  showsItsTitleInMacToolbar = true;
  std::string title;
  // An export made once saves no template: its wizard is titled as its card is.
  if (viewPurpose == ViewPurpose::create)
    title = localized(createTemplateAdapter->isEphemeral() ? "export_only" : "create_template");
  if (viewPurpose == ViewPurpose::update) title = localized("edit_template");
  setTitle(title);
  // A plain title: a title view would not survive a screen pushed over this one.
  addCloseButton(false, true, false);
  // Shows the sentence without a number until the adapter sends the first counted title.
  setScopeNotice(platform::strings::localizedFormat("selected_number_of_keys_for_task", {std::string()}));
}

void CreateTemplateViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  takeToolbarForWizard();
}

// The label is in rich text mode, so the text is escaped. It becomes a link only once the keys are
// counted; the "keys" target is a mere marker, since the click handler ignores it.
void CreateTemplateViewController::setScopeNotice(const std::string& text) {
  if (!views.scopeNotice) return;
  const QString escaped = q(text).toHtmlEscaped();
  views.scopeNotice->setText(createTemplateAdapter->inScopeKeysCounted() ? "<a href=\"keys\">" + escaped + "</a>" : escaped);
}

void CreateTemplateViewController::didClickOnScopeNotice() {
  // The link may have been drawn for an earlier count, so the state is asked again before the keys
  // are read.
  if (!createTemplateAdapter->inScopeKeysCounted()) return;
  std::vector<std::string> ids;
  for (const auto& key : createTemplateAdapter->inScopeKeys()) ids.push_back(key.id);
  SceneRouter::requestSceneSessionActivation(openInScopeKeysActivity(std::move(ids)));
}

void CreateTemplateViewController::didRequestToAddNewEntity() {
  SceneRouter::requestSceneSessionActivation(
      createFilterActivity(std::nullopt, false, ViewWorkflow::exportTemplateCreation));
}

// Takes over a filter made for this export alone; a payload without a filter changes nothing. A
// newer one replaces the one before, as a single one is kept.
void CreateTemplateViewController::applyOneTimeFilter(const EntityPayload& payload) {
  const auto* filter = payload.first<FilterViewModel>();
  if (!filter) return;
  oneTimeFilter_ = *filter;
  scopeChoice_ = filter->id;
  // The intent is notApplicable, so the adapter gets the filter without the wizard moving on. The
  // choice was stored first, so that the page rebuilt next shows the new filter as checked.
  report(stepPayload(WizardStep::selectScope, NavigationIntent::notApplicable, {platform::ui::AnyHashable(*filter)}));
  if (shownStep == WizardStep::selectScope) showStepScreen(WizardStep::selectScope);
}

void CreateTemplateViewController::configureBindings() {
  BaseViewController::configureBindings();
  // This needs the controller to be owned by a shared_ptr already. The subscriptions below keep
  // only the weak pointer, since the adapter belongs to the controller and a strong one would keep
  // both alive.
  std::weak_ptr<CreateTemplateViewController> weak =
      std::static_pointer_cast<CreateTemplateViewController>(weak_from_this().lock());
  auto main = platform::rx::MainScheduler::instance();
  auto& a = *createTemplateAdapter;
  a.displayWizardStepScreenRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](WizardStep step) {
        if (auto self = weak.lock()) self->showStepScreen(step);
      })
      .disposed(disposeBag);
  a.saveTemplate.asObservable()
      .observeOn(main)
      .subscribe([weak](const EntityPayload& p) {
        auto self = weak.lock();
        if (self && self->entityModificationObserver) self->entityModificationObserver(p);
      })
      .disposed(disposeBag);
  a.numberOfKeysInScopeTitle.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::string& text) {
        if (auto self = weak.lock()) self->setScopeNotice(text);
      })
      .disposed(disposeBag);
  // Saved filters are optional. Each new list is kept for later visits, and the scope page is
  // built again only if it is the one on show.
  if (savedFilters)
    savedFilters()
        .observeOn(main)
        .subscribe([weak](const std::vector<FilterViewModel>& filters) {
          auto self = weak.lock();
          if (!self) return;
          self->savedFilters_ = filters;
          if (self->shownStep == WizardStep::selectScope) self->showStepScreen(WizardStep::selectScope);
        })
        .disposed(disposeBag);
  inMemoryFilterCreated()
      .asObservable()
      .observeOn(main)
      .subscribe([weak](const EntityPayload& payload) {
        if (auto self = weak.lock()) self->applyOneTimeFilter(payload);
      })
      .disposed(disposeBag);
  a.reloadViewRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](bool) {
        if (auto self = weak.lock()) self->reloadStepList();
      })
      .disposed(disposeBag);
  // Bound last, when the subscriptions above are in place, so that nothing sent during binding
  // goes unheard.
  a.bind();
}

// Also called by showStepScreen when the wizard ends, not just when the view is closed from
// outside. Replacing a dispose bag drops the subscriptions it held, so the adapter and the run
// screen stop reporting here.
void CreateTemplateViewController::viewWillDismiss() {
  if (viewWillDismissObserver) viewWillDismissObserver(shared_from_this());
  if (stepScreen) stepScreen->viewWillDismiss();
  if (exportCompleteScreen) exportCompleteScreen->disposeBag = platform::rx::DisposeBag();
  createTemplateAdapter->disposeBag = platform::rx::DisposeBag();
}

void CreateTemplateViewController::reloadStepList() {
  if (views.frame) views.frame->showSteps(createTemplateAdapter->items());
}

// Tells whether closing now would lose something. The order of the checks matters: reported_ stays
// set after the first report, so the finished run page has to be ruled out before it is looked at.
bool CreateTemplateViewController::holdsUnsavedWork() {
  // The run page comes once the template is stored (an export made once stores nothing to keep).
  if (!isViewLoaded() || shownStep == WizardStep::wizardComplete) return false;
  if (reported_) return true;
  // A format chosen on the first page, before its Next.
  auto formats = std::dynamic_pointer_cast<FileFormatsViewController>(stepScreen);
  // The cast gives null when another screen, or none, is held; those pages have nothing to add
  // before their first report.
  if (!formats) return false;
  const auto chosen = formats->fileFormatsAdapter->selectedFileFormatRelay.value();
  // A choice equal to the one the adapter already has is no change. Opening the wizard on a chosen
  // format and closing it again asks no question.
  return chosen && *chosen != createTemplateAdapter->selectedFileFormat();
}

void CreateTemplateViewController::confirmLeavingWithoutSaving() {
  // Worked out afresh at each attempt to close, since the answer depends on the page shown and on
  // what was chosen there.
  hasUnsavedChanges = holdsUnsavedWork();
  if (!hasUnsavedChanges) {
    closeView(this);
    return;
  }
  // A template half made cannot be stored from here: the question offers no Save.
  QPointer<CreateTemplateViewController> guard(this);
  showLeavingWithoutSavingAlert(*this, nullptr, [guard](const platform::ui::AlertAction&) {
    if (guard) guard->closeView(guard);
  });
}

// The single way from a page to the adapter. A forward move comes back through the adapter's
// relay, and a payload marked notApplicable only hands over data. Each call counts as unsaved work
// for holdsUnsavedWork.
void CreateTemplateViewController::report(EntityPayload payload) {
  reported_ = true;
  const bool back = payload.navigationIntent == NavigationIntent::goBack;
  createTemplateAdapter->handleStepPayload(payload);
  // The adapter only moves the highlight back; the page it names is shown here.
  if (back)
    if (auto previous = createTemplateAdapter->highlightedStep(); previous && previous != shownStep) showStepScreen(*previous);
}

QWidget* CreateTemplateViewController::page(WizardStep step, QWidget* content,
                                            const std::function<EntityPayload(NavigationIntent)>& payload) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // The page's texts wrap to its width: it scrolls down only, never sideways.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Tab goes to the page's controls, which scroll it; the scroll area is no stop of its own.
  scroll->setFocusPolicy(Qt::NoFocus);
  scroll->setWidget(content);
  const int margin = scaled(20);
  content->setContentsMargins(margin, 0, margin, 0);
  auto* p = WizardFrame::titledPage(name(step), scroll);
  MacStyleBottomBar* bar = views.frame->useOwnBar();
  views.backButton = bar->cancelButton;
  views.nextButton = bar->primaryButton;
  if (step == WizardStep::wizardComplete) views.nextButton->setText(q(localized("common_done")));
  const auto steps = createTemplateAdapter->items();
  // The first step has nowhere to go back to, so it shows no Back; an empty step list hides it as
  // well.
  views.backButton->setVisible(!steps.empty() && steps.front().step != step);
  std::weak_ptr<CreateTemplateViewController> weak =
      std::static_pointer_cast<CreateTemplateViewController>(weak_from_this().lock());
  // The page is the context of both connections, so they end when it is destroyed and an old page
  // cannot report for a newer one.
  connect(views.backButton, &QPushButton::clicked, p, [weak, payload] {
    if (auto self = weak.lock()) self->report(payload(NavigationIntent::goBack));
  });
  connect(views.nextButton, &QPushButton::clicked, p, [weak, payload] {
    if (auto self = weak.lock()) self->report(payload(NavigationIntent::goForward));
  });
  return p;
}

// Builds the page of a step and swaps it in. It serves moves between steps and also rebuilds the
// page already shown, for example after a new option or filter.
void CreateTemplateViewController::showStepScreen(WizardStep step) {
  if (step == WizardStep::endWizard) {
    // Subscriptions are dropped before the screen goes, so nothing is delivered to a wizard on its
    // way out.
    viewWillDismiss();
    dismissOrPop();
    return;
  }
  QWidget* next = nullptr;
  switch (step) {
    case WizardStep::chooseFileFormat: next = makeFormatPage(); break;
    case WizardStep::selectScope: next = makeScopePage(); break;
    case WizardStep::selectLanguage: next = makeLanguagesPage(); break;
    case WizardStep::exportOptions: next = makeOptionsPage(); break;
    case WizardStep::fileDeliveryOptions: next = makeDeliveryPage(); break;
    case WizardStep::nameTemplate: next = makeNamePage(); break;
    case WizardStep::wizardComplete: next = makeRunPage(); break;
    default: return;
  }
  // The current page, its screen and shownStep all stay as they were.
  if (!next) return;  // a step screen nobody can build
  // The format and language steps are left out because stepScreenPage has already retired the old
  // screen and stored the new one; retiring here would remove the screen just built.
  if (stepScreen && step != WizardStep::chooseFileFormat && step != WizardStep::selectLanguage) retireStepScreen();
  // Likewise the run step replaces its screen while building the page; on leaving that step the
  // screen is let go here.
  if (exportCompleteScreen && step != WizardStep::wizardComplete) {
    exportCompleteScreen->removeFromParent();
    exportCompleteScreen.reset();
  }
  views.frame->showPage(next);
  views.stepPage = next;
  // Set last on purpose: makeOptionsPage and makeDeliveryPage compare it with their own step while
  // building. Set earlier, it would make them take a first visit for a rebuild and reuse an
  // adapter with old settings.
  shownStep = step;
}

// The counterpart of page() for steps with a complete screen of their own: that screen's bottom
// bar is used in the frame, and its Next keeps the wiring it came with.
QWidget* CreateTemplateViewController::stepScreenPage(WizardStep step, const std::shared_ptr<WizardStepScreen>& screen) {
  retireStepScreen();
  stepScreen = screen;
  // Step, workflow and presentation style are set before the view is asked for below, so the
  // screen has them when its view and bar are built.
  screen->setWizardStep(step);
  screen->workflow = ViewWorkflow::exportTemplateCreation;
  screen->applyWorkflowToAdapters();
  // With Go back in its bottom bar; the wizard decides where back leads.
  screen->presentationStyle = ViewControllerPresentation::viaNavigationStack;
  addChild(screen);
  auto* p = WizardFrame::titledPage(name(step), screen->view());
  views.frame->useScreenBar(screen->macStyleBottomBar);
  views.nextButton = views.frame->nextButton();
  views.backButton = views.frame->backButton();
  // Back reports the step's move back instead of closing the wizard's screen.
  QObject::disconnect(views.backButton, &QPushButton::clicked, nullptr, nullptr);
  std::weak_ptr<WizardStepScreen> weak = screen;
  connect(views.backButton, &QPushButton::clicked, p, [weak] {
    if (auto s = weak.lock()) s->didSelectBack();
  });
  views.backButton->setText(q(localized("go_back")));
  const auto steps = createTemplateAdapter->items();
  views.backButton->setVisible(!steps.empty() && steps.front().step != step);
  return p;
}

void CreateTemplateViewController::retireStepScreen() {
  if (!stepScreen) return;
  // Moving the pointer out empties the member at once, so a second call finds nothing to retire.
  // The copy in the timer below keeps the screen alive until then.
  auto retired = std::move(stepScreen);
  retired->removeFromParent();
  // Its own button's click may still be running; let it go once the event loop is back.
  QTimer::singleShot(0, [retired] { retired->viewWillDismiss(); });
}

QWidget* CreateTemplateViewController::makeFormatPage() {
  // A null result makes showStepScreen leave the present page standing.
  if (!fileFormatsVCFactory) return nullptr;
  auto screen = fileFormatsVCFactory();
  if (!screen) return nullptr;
  const auto format = createTemplateAdapter->selectedFileFormat();
  // The unsupported value stands for no format chosen yet, and then nothing is marked in the list.
  if (format != SupportedExportFile::unsupported)
    screen->fileFormatsAdapter->alreadySelectedFileFormatIds = {std::string(identity(format))};
  std::weak_ptr<CreateTemplateViewController> weak =
      std::static_pointer_cast<CreateTemplateViewController>(weak_from_this().lock());
  screen->fileFormatsSelectionObserver = [weak](const EntityPayload& payload) {
    if (auto self = weak.lock()) self->report(payload);
  };
  return stepScreenPage(WizardStep::chooseFileFormat, screen);
}

// Lists all keys, then the one-time filter if there is one, then the saved filters, as radio
// buttons. A check is only remembered in scopeChoice_ at first; it reaches the adapter with Next.
QWidget* CreateTemplateViewController::makeScopePage() {
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  auto* group = new QButtonGroup(content);
  // The handlers share this copy of the list because button ids are positions in it. savedFilters_
  // may be replaced while the page is open, and the ids would then point at other filters.
  auto filters = std::make_shared<std::vector<FilterViewModel>>();
  if (oneTimeFilter_) filters->push_back(*oneTimeFilter_);
  filters->insert(filters->end(), savedFilters_.begin(), savedFilters_.end());
  // What was checked and not yet reported survives a new list of filters.
  const auto current = createTemplateAdapter->selectedFilter();
  // An empty id means all keys. It also counts as a choice: when scopeChoice_ holds an empty text,
  // the adapter's filter is not consulted.
  const std::string chosen = scopeChoice_.value_or(current ? current->id : std::string());
  auto* all = new QRadioButton(q(localized("all_keys")), content);
  all->setChecked(chosen.empty());
  // Qt uses -1 both for "assign an id" and for "nothing checked", so all keys gets another
  // negative id. The filters use their positions: a one-time filter is 0 and two saved ones after
  // it are 1 and 2.
  group->addButton(all, -2);
  layout->addWidget(all);
  for (std::size_t i = 0; i < filters->size(); ++i) {
    const auto& filter = (*filters)[i];
    // A filter without a name is shown under the general label for a one-time filter.
    auto* radio = new QRadioButton(q(filter.name.empty() ? localized("active_one_time_filter") : filter.name), content);
    radio->setChecked(!chosen.empty() && chosen == filter.id);
    group->addButton(radio, int(i));
    layout->addWidget(radio);
  }
  std::weak_ptr<CreateTemplateViewController> weak =
      std::static_pointer_cast<CreateTemplateViewController>(weak_from_this().lock());
  // Only a user's click gets here; the setChecked calls above do not touch scopeChoice_.
  connect(group, &QButtonGroup::idClicked, content, [weak, filters](int id) {
    if (auto self = weak.lock()) self->scopeChoice_ = id >= 0 ? (*filters)[std::size_t(id)].id : std::string();
  });
  auto* addNew = new QPushButton(q(localized("common_add_new")), content);
  addNew->setObjectName("addNewFilter");
  connect(addNew, &QPushButton::clicked, content, [weak] {
    if (auto self = weak.lock()) self->didRequestToAddNewEntity();
  });
  layout->addWidget(addNew, 0, Qt::AlignLeft);
  layout->addStretch();
  // This payload function also acts: on the way forward it makes a report of its own before it
  // returns the move. Going back it reports no choice, but scopeChoice_ still has it for the next
  // visit.
  return page(WizardStep::selectScope, content, [group, filters, weak](NavigationIntent intent) {
    if (intent == NavigationIntent::goForward) {
      // The choice first, then the move on.
      const int id = group->checkedId();
      std::vector<platform::ui::AnyHashable> data;
      // For all keys the id is negative and the data stays empty, which is how no filter is
      // reported.
      if (id >= 0) data.emplace_back((*filters)[std::size_t(id)]);
      if (auto self = weak.lock()) self->report(stepPayload(WizardStep::selectScope, NavigationIntent::notApplicable, data));
    }
    return stepPayload(WizardStep::selectScope, intent);
  });
}

QWidget* CreateTemplateViewController::makeLanguagesPage() {
  if (!projectLangsVCFactory) return nullptr;
  // A new screen is made on each visit, so the languages chosen earlier have to be put into its
  // adapter again below.
  auto screen = projectLangsVCFactory();
  if (!screen) return nullptr;
  auto& languages = *screen->projectLangsAdapter;
  const auto chosen = createTemplateAdapter->selectedLanguages();
  // A new template starts with every language; back at the step, or editing, with those chosen so far.
  const bool fresh = createTemplateAdapter->transactionMode() == TransactionMode::create && chosen.empty();
  languages.transactionMode = fresh ? TransactionMode::create : TransactionMode::update;
  for (const auto& l : chosen) languages.previouslySelectedEntityIds.insert(l.localeId);
  std::weak_ptr<CreateTemplateViewController> weak =
      std::static_pointer_cast<CreateTemplateViewController>(weak_from_this().lock());
  std::weak_ptr<ProjectLangsAdapter> adapter = screen->projectLangsAdapter;
  // The screen keeps this observer, so the wizard and the languages adapter are held weakly and
  // neither is kept alive by it.
  screen->languagesSelectionObserver = [weak, adapter](const EntityPayload& payload) {
    auto self = weak.lock();
    if (!self) return;
    // The screen sends no languages backwards: the choice first, so that it is there on the way back.
    if (payload.navigationIntent == NavigationIntent::goBack)
      if (auto a = adapter.lock()) {
        std::vector<platform::ui::AnyHashable> chosen;
        for (const auto& l : a->chosenLanguages()) chosen.emplace_back(l);
        // Marked notApplicable so that it stores the languages without moving; the payload
        // reported after it does the step back.
        self->report(stepPayload(WizardStep::selectLanguage, NavigationIntent::notApplicable, std::move(chosen)));
      }
    self->report(payload);
  };
  return stepScreenPage(WizardStep::selectLanguage, screen);
}

QWidget* CreateTemplateViewController::makeOptionsPage() {
  // A rebuild of the page on show keeps the adapter, and with it options changed but not yet
  // reported. Coming from another step, a new one is filled from the wizard's adapter, because the
  // file format may have changed in between.
  if (!exportOptionsAdapter || shownStep != WizardStep::exportOptions) {
    exportOptionsAdapter = std::make_shared<ExportOptionsAdapter>(createTemplateAdapter->currentProject());
    exportOptionsAdapter->configure(createTemplateAdapter->selectedFileFormat(),
                                    createTemplateAdapter->selectedExportOptions(),
                                    createTemplateAdapter->transactionMode());
  }
  auto adapter = exportOptionsAdapter;
  std::weak_ptr<CreateTemplateViewController> weak =
      std::static_pointer_cast<CreateTemplateViewController>(weak_from_this().lock());
  auto rebuild = [weak] {
    // Showing the step again replaces the page that holds the clicked radio button. Waiting for
    // the event loop lets the click finish before its sender goes.
    QTimer::singleShot(0, [weak] {
      if (auto self = weak.lock()) self->showStepScreen(WizardStep::exportOptions);
    });
  };
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  for (const auto& g : adapter->groups()) {
    if (g.infoText.empty()) {
      layout->addWidget(groupTitle(g.title, content));
    } else {
      auto* titleRow = new QHBoxLayout;
      titleRow->addWidget(groupTitle(g.title, content));
      auto* info = new QToolButton(content);
      info->setObjectName("infoButton");
      info->setIcon(content->style()->standardIcon(QStyle::SP_MessageBoxInformation));
      info->setToolTip(q(g.infoText));
      // Heard by what it informs about; the sentence it shows is its description.
      info->setAccessibleName(infoButtonName(g.title));
      info->setAccessibleDescription(q(g.infoText));
      info->setAutoRaise(true);
      // Copied for the handler, as the group is only at hand while the page is being built.
      const InfoAlert alert{g.title, g.infoText, std::nullopt};
      connect(info, &QToolButton::clicked, content, [this, alert] { showInfoAlert(*this, alert); });
      titleRow->addWidget(info, 0, Qt::AlignBottom);
      titleRow->addStretch();
      layout->addLayout(titleRow);
    }
    if (g.kind == ExportOptionGroup::Kind::text) {
      auto* field = new QLineEdit(q(g.text), content);
      field->setAccessibleName(q(g.title));  // the title above it, which an info button may stand beside
      // A limit of 0 or less means no limit.
      if (g.maxNumberOfChars > 0) field->setMaxLength(g.maxNumberOfChars);
      const int id = g.textIdentifier;
      // Each edit by the user goes straight to the adapter. The page is not rebuilt, so the field
      // keeps its focus and cursor.
      connect(field, &QLineEdit::textEdited, content,
              [adapter, id](const QString& t) { adapter->didChangeText(id, t.toStdString()); });
      layout->addWidget(field);
    } else if (g.kind == ExportOptionGroup::Kind::checkmark) {
      auto* box = new QCheckBox(g.choices.empty() ? QString() : q(g.choices.front()), content);
      // Such a group has one option: 0 as the selected choice means ticked, and any other number
      // means not ticked.
      box->setChecked(g.selectedChoice == 0);
      const auto section = g.section;
      // Ticking and unticking both send option 0; the state of the box is not passed along.
      connect(box, &QCheckBox::clicked, content, [adapter, section] { adapter->didSelectOption(section, 0); });
      layout->addWidget(box);
    } else {
      auto* row = new ChoiceRow(content);
      for (std::size_t i = 0; i < g.choices.size(); ++i) {
        auto* radio = new QRadioButton(q(g.choices[i]), row);
        radio->setChecked(int(i) == g.selectedChoice);
        // Qt makes such buttons exclusive among those with the same parent. Each group has a row
        // of its own, so a choice in one group does not clear another.
        radio->setAutoExclusive(true);
        const auto section = g.section;
        const int choice = int(i);
        const int was = g.selectedChoice;
        connect(radio, &QRadioButton::clicked, content, [adapter, section, choice, was, rebuild] {
          // Qt also sends clicked for a button that is already checked, and that would rebuild the
          // page for nothing.
          if (choice == was) return;  // the choice already made
          adapter->didSelectOption(section, choice);
          rebuild();
        });
        row->add(radio);
      }
      layout->addWidget(row);
    }
    if (!g.description.empty()) layout->addWidget(note(g.description, g.descriptionLink, content));
  }
  layout->addStretch();
  // The adapter is captured by shared pointer, so the payload holds the options as they stand at
  // the click and not as they were when the page was built.
  return page(WizardStep::exportOptions, content,
              [adapter](NavigationIntent intent) { return adapter->makePayload(intent, WizardStep::exportOptions); });
}

QWidget* CreateTemplateViewController::makeDeliveryPage() {
  // As on the options page, the adapter survives a rebuild, with the delivery and paths entered so
  // far, and is made anew when the step is entered from another one.
  if (!exportFileDeliveryAdapter || shownStep != WizardStep::fileDeliveryOptions) {
    exportFileDeliveryAdapter = std::make_shared<ExportFileDeliveryAdapter>(createTemplateAdapter->currentProject());
    exportFileDeliveryAdapter->configure(createTemplateAdapter->selectedFileFormat(),
                                         createTemplateAdapter->selectedFileDelivery(),
                                         createTemplateAdapter->transactionMode());
  }
  auto adapter = exportFileDeliveryAdapter;
  std::weak_ptr<CreateTemplateViewController> weak =
      std::static_pointer_cast<CreateTemplateViewController>(weak_from_this().lock());
  // The page again for the new choice; chosen by Return, the focus goes on to its path.
  auto rebuild = [weak](bool focusPath) {
    QTimer::singleShot(0, [weak, focusPath] {
      auto self = weak.lock();
      if (!self) return;
      self->showStepScreen(WizardStep::fileDeliveryOptions);
      // By now stepPage is the page just built, so the field is looked up there by its object
      // name; the one the user saw before belongs to the old page.
      if (!focusPath || !self->views.stepPage) return;
      if (auto* field = self->views.stepPage->findChild<QLineEdit*>("dynamicPath")) field->setFocus(Qt::TabFocusReason);
    });
  };
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  auto* choices = new ChoiceRow(content);
  for (const auto d : deliveriesInDisplayOrder()) {
    auto* radio = new QRadioButton(q(deliveryName(d)), choices);
    radio->setChecked(d == adapter->selectedDelivery());
    connect(radio, &QRadioButton::clicked, content, [adapter, d, rebuild] {
      // A click on the current delivery is ignored, so the page and the focus stay as they are.
      if (adapter->selectedDelivery() == d) return;
      adapter->didSelectDelivery(d);
      rebuild(false);
    });
    // Not deleted here: it becomes a child of the radio button.
    new ReturnChooses(radio, [adapter, d, rebuild, radio, content] {
      // setChecked sends no clicked signal, so the handler above does not run and the delivery has
      // to be passed on below.
      radio->setChecked(true);
      if (adapter->selectedDelivery() != d) {
        adapter->didSelectDelivery(d);
        rebuild(true);
      } else if (auto* field = content->findChild<QLineEdit*>("dynamicPath")) {
        field->setFocus(Qt::TabFocusReason);
      }
    });
    choices->add(radio);
  }
  layout->addWidget(choices);
  layout->addWidget(note(deliveryDescription(adapter->selectedDelivery()), deliveryHelpLink(adapter->selectedDelivery()), content));
  layout->addWidget(groupTitle(adapter->pathTitle(), content));
  auto* path = new QLineEdit(q(adapter->path()), content);
  path->setObjectName("dynamicPath");
  layout->addWidget(path);
  if (adapter->takeExampleToolTip()) path->setToolTip(q(localized("we_provided_an_example_dynamic_path")));
  QLabel* baseTitle = nullptr;
  QLineEdit* base = nullptr;
  // Where a separate base path does not apply, neither the switch nor the field is made, and the
  // main path alone is edited.
  if (adapter->baseDynamicPathApplicable()) {
    const auto description = adapter->pathDescription();
    // What the path's placeholders stand for, with the article on path templates.
    if (!description.text.empty()) layout->addWidget(note(description.text, description.helpLink, content));
    auto* sw = new QCheckBox(q(localized("title_different_path_for_base_language")), content);
    sw->setChecked(adapter->usesDifferentPathForBaseLanguage());
    layout->addWidget(sw);
    baseTitle = groupTitle(localized("title_base_language_path"), content);
    base = new QLineEdit(q(adapter->basePath()), content);
    base->setObjectName("baseDynamicPath");
    layout->addWidget(baseTitle);
    layout->addWidget(base);
    // Title and field are hidden rather than removed, so a base path typed earlier is back when
    // the switch is turned on again.
    baseTitle->setVisible(sw->isChecked());
    base->setVisible(sw->isChecked());
    connect(sw, &QCheckBox::toggled, content, [this, adapter, baseTitle, base](bool on) {
      adapter->didToggleBaseLanguageSwitch(on);
      baseTitle->setVisible(on);
      base->setVisible(on);
      // Switching can change whether the paths are valid, so Next is judged again here, just as
      // after each edit.
      if (views.nextButton) views.nextButton->setEnabled(adapter->isValid());
    });
    connect(base, &QLineEdit::textEdited, content, [this, adapter](const QString& t) {
      // The flag tells the two paths apart: true for the base language, false for the main path
      // below.
      adapter->didChangePath(true, t.toStdString());
      if (views.nextButton) views.nextButton->setEnabled(adapter->isValid());
    });
  }
  connect(path, &QLineEdit::textEdited, content, [this, adapter](const QString& t) {
    adapter->didChangePath(false, t.toStdString());
    if (views.nextButton) views.nextButton->setEnabled(adapter->isValid());
  });
  layout->addStretch();
  auto* p = page(WizardStep::fileDeliveryOptions, content, [adapter](NavigationIntent intent) {
    return adapter->makePayload(intent, WizardStep::fileDeliveryOptions);
  });
  // Done after page(), which sets nextButton. The handlers react to changes only, so the state at
  // the start must be set here.
  views.nextButton->setEnabled(adapter->isValid());
  return p;
}

QWidget* CreateTemplateViewController::makeNamePage() {
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->addWidget(groupTitle(localized("template_name"), content));
  auto* field = new QLineEdit(q(createTemplateAdapter->selectedTemplateName()), content);
  field->setObjectName("templateName");
  layout->addWidget(field);
  layout->addStretch();
  // The field is read at the click. The plain pointer holds because the connections that use it
  // end with the page, which contains the field. The name goes along on the way back too, so it is
  // not lost.
  auto* p = page(WizardStep::nameTemplate, content, [field](NavigationIntent intent) {
    return stepPayload(WizardStep::nameTemplate, intent, {platform::ui::AnyHashable(field->text().toStdString())});
  });
  // The text is replaced after page() has set up the bar; this step's Next saves the template.
  views.nextButton->setText(q(localized("common_save")));
  views.nextButton->setEnabled(isNotBlank(field->text().toStdString()));
  // A blank name keeps Save disabled. Listening to textChanged also covers text set by code, which
  // textEdited would miss.
  connect(field, &QLineEdit::textChanged, p, [this](const QString& t) {
    if (views.nextButton) views.nextButton->setEnabled(isNotBlank(t.toStdString()));
  });
  return p;
}

// Embeds the screen that carries out the export. Each visit takes the old screen out and asks the
// factory for a new one; without a factory the page is empty and keeps the ordinary buttons.
QWidget* CreateTemplateViewController::makeRunPage() {
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  layout->setContentsMargins(0, 0, 0, 0);
  if (exportCompleteScreen) exportCompleteScreen->removeFromParent();
  exportCompleteScreen = exportCompleteVCFactory ? exportCompleteVCFactory() : nullptr;
  if (exportCompleteScreen) {
    const auto built = createTemplateAdapter->buildTemplate(false);
    // Keys not counted yet are loaded by the run itself: an empty list here
    // would export no key and still report the files as exported.
    if (!built.id.empty() && createTemplateAdapter->inScopeKeysCounted()) {
      exportCompleteScreen->configure(built, createTemplateAdapter->inScopeKeys());
    } else if (!built.id.empty()) {
      exportCompleteScreen->exportCompleteAdapter->setTemplate(built);
    }
    // The workflow is set and handed to the adapters before the view is asked for below.
    exportCompleteScreen->workflow = ViewWorkflow::exportTemplateCreation;
    exportCompleteScreen->applyWorkflowToAdapters();
    std::weak_ptr<CreateTemplateViewController> weak =
        std::static_pointer_cast<CreateTemplateViewController>(weak_from_this().lock());
    // The screen belongs to the wizard and keeps this observer, so a strong pointer back would
    // keep both alive for good.
    exportCompleteScreen->exportCompleteObserver = [weak](const EntityPayload& p) {
      if (auto self = weak.lock()) self->report(p);
    };
    addChild(exportCompleteScreen);
    layout->addWidget(exportCompleteScreen->view());
  }
  std::weak_ptr<ExportCompleteViewController> run = exportCompleteScreen;
  // The run screen reports itself: done goes on, back steps back.
  auto* p = page(WizardStep::wizardComplete, content, [run](NavigationIntent intent) {
    return stepPayload(WizardStep::wizardComplete, intent);
  });
  if (exportCompleteScreen) {
    // Removes the handlers page() has just connected; with them in place one click would report
    // the step here and once more through the run screen.
    views.nextButton->disconnect();
    views.backButton->disconnect();
    connect(views.nextButton, &QPushButton::clicked, p, [run] {
      // The run screen decides what done means and reports through exportCompleteObserver, which
      // leads back to report().
      if (auto r = run.lock()) r->didSelectDone();
    });
    connect(views.backButton, &QPushButton::clicked, p, [run] {
      if (auto r = run.lock()) r->didSelectBack();
    });
  }
  return p;
}

}  // namespace tavrine
