/*
 * Runs the create-integration wizard as a chain of events between the step views, the shared
 * adapter and this screen. A completed step calls back through the delegate methods, which write
 * the choice to the adapter's form and put the following step on the page with reveal, configure
 * and append, in that order. Where the next step needs data from the Git host, it waits until a
 * listing arrives on one of the adapter's relays, and the matching handler adds the step or
 * returns the current one to a usable state with an alert. The step fields double as a record of
 * what is on the page, so a handler whose step is gone drops its answer. Subscriptions and
 * callbacks that can outlive the screen hold it weakly.
 */
#include "Tavrine/git/screens/CreateGitIntegrationViewController.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/FirstFocus.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/Frames.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Time.h"
#include "platform/strings/Strings.h"
#include "platform/ui/Pasteboard.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;
using platform::strings::localizedFormat;

namespace {

// Free space under the last step, in points before scaling. It is used twice, as the page's bottom
// margin and in the scroll target, and the two must agree for the page to end up at its bottom.
constexpr int kBottomInset = 150;

// Takes string keys, not texts: both arguments are looked up here, so callers pass them
// unlocalized.
InfoAlert plainAlert(const char* title, const char* message) {
  return InfoAlert{localized(title), localized(message), std::nullopt};
}

}  // namespace

CreateGitIntegrationViewController::CreateGitIntegrationViewController(
    rx::SchedulerPtr genericScheduler, std::shared_ptr<CreateGitIntegrationAdapter> gitAdapter, BuildConfig config,
    ExportRulePickerFactory pickerFactory)
    : BaseViewController(std::move(genericScheduler), "CreateGitIntegrationViewController"),
      adapter(std::move(gitAdapter)),
      exportTemplatesVCFactory(std::move(pickerFactory)),
      buildConfig(config) {
  // The base class gets the same adapter object under its own field. The member is read here
  // because the constructor argument has already been moved from.
  createEntityAdapter = adapter;
}

// Builds the page as nested layouts: the scroll area holds the container, whose layout holds
// mainStackView for the steps and a stretch. The bottom bar sits outside the scroll area, so it
// stays in place while the steps scroll.
void CreateGitIntegrationViewController::loadView() {
  auto* root = new QWidget;
  auto* column = new QVBoxLayout(root);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  mainScrollView = new QScrollArea(root);
  mainScrollView->setWidgetResizable(true);
  mainScrollView->setFrameShape(QFrame::NoFrame);
  // The page is no Tab stop of its own: Tab walks the steps' controls, which it scrolls to.
  mainScrollView->setFocusPolicy(Qt::NoFocus);
  mainStackContainer = new QWidget;
  auto* page = new QVBoxLayout(mainStackContainer);
  // The inset belongs to the outer layout, not to mainStackView, so the size hint of mainStackView
  // measures the steps alone. scrollToLastStep relies on that when it adds the inset itself.
  page->setContentsMargins(0, 0, 0, scaledPoints(kBottomInset));
  page->setSpacing(0);
  mainStackView = new QVBoxLayout;
  mainStackView->setSpacing(0);
  page->addLayout(mainStackView);
  // Takes up the spare height, so that a few steps stay at the top of a tall window instead of
  // spreading over it.
  page->addStretch(1);
  mainScrollView->setWidget(mainStackContainer);
  column->addWidget(mainScrollView, 1);
  macStyleBottomBar = new MacStyleBottomBar(root);
  hasBottomBarHeightOutlet = true;
  column->addWidget(macStyleBottomBar);
  setView(root);
}

void CreateGitIntegrationViewController::setupViews() {
  showsItsTitleInMacToolbar = true;
  setTitle(localized("title_git_integration"));
  auto* titleView = NavBarView::loadFromNib();
  titleView->setTitle(localized("title_git_integration"), false);
  navigationItem().setTitleView(titleView);
  addPrimaryActionButton(true, PrimaryActionType::done, false, false);
  addCloseButton(false, true, true);
  addDeleteButton(true, true);
}

void CreateGitIntegrationViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  // Done on each appearance, ahead of the focus check, as a screen shown in between may have put
  // its own items in the toolbar.
  configureToolbar();
  if (focusedOnce_) return;
  focusedOnce_ = true;
  // Opened, the wizard gives the keyboard to its last step's first control, once it shows in
  // the active window; shown again (back from a list it opened), the focus it had comes back.
  QPointer<QWidget> root = view();
  // The attempts can run after the screen has closed, so both pointers are guarded and a vanished
  // target ends them.
  QPointer<CreateGitIntegrationViewController> self(this);
  tryToFocusSoon(root, [root, self] {
    if (!root || !self) return FocusTry::done;
    if (!root->isVisible() || root->window() != QApplication::activeWindow()) return FocusTry::notShown;
    if (self->presentedViewController()) return FocusTry::again;
    // Focus already inside the page is left where it is, so a user who clicked a field before this
    // ran does not lose it.
    QWidget* focused = QApplication::focusWidget();
    if (focused && root->isAncestorOf(focused) && focused->isVisible()) return FocusTry::done;
    // The list is empty until canDisplayUI has brought in the first step, hence another try rather
    // than giving up.
    const auto shown = self->steps();
    if (shown.empty() || !shown.back()->isVisible()) return FocusTry::again;
    return shown.back()->focusFirstControl() ? FocusTry::done : FocusTry::again;
  });
}

// Can be called repeatedly: the old items are removed before the two are inserted, so nothing is
// doubled. Without a scene toolbar it returns before hiding the navigation bar, which then remains
// the way to navigate.
void CreateGitIntegrationViewController::configureToolbar() {
  auto* toolbar = sceneToolbarController();
  if (!toolbar) return;
  if (auto* nav = navigationController()) {
    nav->setNavigationBarHidden(true, false);
    nav->setToolbarHidden(true, false);
  }
  toolbar->removeAllItems();
  toolbar->insertItem(MacToolbarItem::goBack, std::nullopt, *this);
  toolbar->setItemEnabled(MacToolbarItem::goBack, true, *this);
  toolbar->insertItem(MacToolbarItem::restart, std::nullopt, *this);
  toolbar->setItemEnabled(MacToolbarItem::restart, true, *this);
}

// The steps receive this pointer, so they do not keep the wizard alive. The cast goes through the
// concrete class because the delegate is a second base, unrelated to the type weakSelf gives. If
// the screen is already gone the result is empty.
std::weak_ptr<GithubIntegrationDelegate> CreateGitIntegrationViewController::weakDelegate() {
  return std::static_pointer_cast<CreateGitIntegrationViewController>(weakSelf().lock());
}

void CreateGitIntegrationViewController::configureBindings() {
  BaseViewController::configureBindings();
  auto weak = std::weak_ptr<CreateGitIntegrationViewController>(
      std::static_pointer_cast<CreateGitIntegrationViewController>(weakSelf().lock()));
  using Self = CreateGitIntegrationViewController;
  auto main = rx::MainScheduler::instance();
  // Moves a relay's values to the main scheduler and locks the screen anew for each one. The weak
  // capture matters: the subscription sits in the screen's own disposeBag, and a strong one would
  // form a cycle that keeps both alive.
  auto onMain = [this, weak, main](const auto& observable, auto handler) {
    observable.observeOn(main)
        .subscribe([weak, handler](const auto& value) {
          if (auto self = weak.lock()) handler(*self, value);
        })
        .disposed(disposeBag);
  };
  onMain(adapter->didIndicateToDeleteEntityRelay.asObservable(),
         [](Self& s, const EntityPayload& payload) { s.confirmDeletion(payload); });
  // The flag's value is not read; its arrival is the signal to show the first step.
  onMain(adapter->canDisplayUI.asObservable(), [](Self& s, bool) { s.revealFirstStep(); });
  onMain(adapter->entityModificationRelay.asObservable(), [](Self& s, const EntityPayload& payload) {
    if (s.entityModificationObserver) s.entityModificationObserver(payload);
  });
  onMain(adapter->step5FinishedRelay.asObservable(), [](Self& s, bool finished) {
    if (s.step5View) s.step5View->nextButton->setEnabled(finished);
  });
  onMain(adapter->infoAlert.asObservable(), [](Self& s, const InfoAlert& alert) { tavrine::showInfoAlert(s, alert); });
  // The listings' answers are shown a moment later, so the spinner is seen.
  onMain(adapter->accountRepositoriesRelay.asObservable().delay(std::chrono::seconds(1), genericScheduler),
         [](Self& s, const GitListing<GithubRepositoryViewModel>& r) { s.handleAccountRepositories(r); });
  onMain(adapter->signInRelay.asObservable(),
         [](Self& s, const CreateGitIntegrationAdapter::SignIn& signIn) { s.handleSignIn(signIn); });
  onMain(adapter->repoBranchesRelay.asObservable().delay(std::chrono::seconds(1), genericScheduler),
         [](Self& s, const GitListing<GithubBranchViewModel>& r) { s.handleRepositoryBranches(r); });
  // The picked rule reaches the step view after it has been accepted, so a refused rule leaves the
  // step showing what it showed before.
  onMain(exportRulesSelectionSubject.asObservable(), [](Self& s, const ExportTemplateViewModel& rule) {
    if (s.acceptExportRule(rule) && s.step6View) s.step6View->showTemplate(rule);
  });
  onMain(connectedViewDismissedSubject.asObservable(), [](Self& s, const ScreenRef&) { s.configureToolbar(); });
  // Comes last, so that whatever the adapter sends as soon as it is bound finds the subscriptions
  // above in place.
  adapter->bindForm();
}

template <class View>
View* CreateGitIntegrationViewController::reveal(QPointer<View>& field) {
  // A step reached a second time replaces its earlier view instead of adding a twin. deleteLater
  // postpones the destruction to the event loop, as the old view may still be running the handler
  // that led here.
  if (field) {
    mainStackView->removeWidget(field);
    field->deleteLater();
  }
  // The new view has a parent but no place in the layout yet. The caller configures it first and
  // then passes it to append.
  field = new View(mainStackContainer);
  return field;
}

// Expects a configured view. Showing it comes before the tab order and the scrolling, and the
// focus is settled last, when the step can take it.
void CreateGitIntegrationViewController::append(GithubIntStepView* step) {
  mainStackView->addWidget(step);
  step->show();
  step->orderTabStops();
  scrollToLastStep();
  // A step completed by the keyboard hands it on to the new step (before it locks its own
  // controls, which would pass the focus down the chain); one taken elsewhere stays there.
  QWidget* focused = QApplication::focusWidget();
  if (view()->isVisible() && (!focused || view()->isAncestorOf(focused))) {
    step->focusFirstControl();
    // If nothing holds the focus, the step itself is brought into view.
    mainScrollView->ensureWidgetVisible(QApplication::focusWidget() ? QApplication::focusWidget() : step);
  }
}

// The view gets the company held in the form, so an edited integration opens with its choice. The
// number passed to configure is one above the one in the field's name: step0View gets 1, step8View
// gets 9.
void CreateGitIntegrationViewController::revealFirstStep() {
  auto* step = reveal(step0View);
  step->configure(adapter->form().gitCompany, 1, weakDelegate());
  append(step);
}

// Reads the layout rather than the nine fields, which gives the order on the page and leaves out
// views that reveal has taken off it but the event loop has not yet deleted. Layout items that are
// not step views are skipped.
std::vector<GithubIntStepView*> CreateGitIntegrationViewController::steps() const {
  std::vector<GithubIntStepView*> out;
  for (int i = 0; i < mainStackView->count(); ++i)
    if (auto* step = qobject_cast<GithubIntStepView*>(mainStackView->itemAt(i)->widget())) out.push_back(step);
  return out;
}

void CreateGitIntegrationViewController::scrollToLastStep() {
  mainStackContainer->adjustSize();
  const int h = mainScrollView->viewport()->height();
  const int s = mainStackView->sizeHint().height();
  const int b = scaledPoints(kBottomInset);
  // Scrolls when the steps and the inset together exceed the visible height. With steps of 900, an
  // inset of 150 and a viewport of 600 the target is 450; with steps of 400 the sum is 550, it
  // fits, and the page stays put.
  if (s + b > h) {
    QPointer<QScrollArea> scroll(mainScrollView);
    // After the new step is laid out, so the range covers it.
    QMetaObject::invokeMethod(
        mainScrollView,
        [scroll, target = s + b - h] {
          if (scroll) scroll->verticalScrollBar()->setValue(target);
        },
        Qt::QueuedConnection);
  }
}

void CreateGitIntegrationViewController::didSelectGitCompany(GitCompany company) {
  // Returns before the form is touched, so the choice made earlier, if there was one, stands.
  if (company == GitCompany::gitlab) {
    showInfoAlert(plainAlert("title_coming_soon", "gitlab_integration_is_coming_soon_to_tavrine"));
    return;
  }
  adapter->setGitCompany(GitCompany::github);
  // From this first choice on there is something to lose, which closing the wizard has to ask
  // about.
  hasUnsavedChanges = true;
  auto* step = reveal(step1View);
  step->configure(buildConfig, 2, weakDelegate());
  append(step);
}

// Stores nothing in the form: the installation happens outside the wizard, and the step's word for
// it is enough to go on.
void CreateGitIntegrationViewController::didCompleteAppInstallation() {
  auto* step = reveal(step2View);
  step->configure(adapter->form().githubAccountType, 3, weakDelegate());
  append(step);
}

void CreateGitIntegrationViewController::didRequestToCopyInstallationLink() {
  platform::ui::Pasteboard::setString(githubAppInstallationPage(buildConfig));
  showCopiedToast(localized("copied_to_clipboard"));
}

void CreateGitIntegrationViewController::didSelectGitAccountType(GitAccountType type) {
  // Stored before the next step is built, so that what the adapter holds and what step 3 is
  // configured with belong to the same choice.
  adapter->setGitAccountType(type);
  auto* step = reveal(step3View);
  step->configure(adapter->form().accountOwnersName, 4, weakDelegate());
  append(step);
}

// Ends step 3's check in one of four ways: account not connected, another error, an empty list, or
// repositories to pick from. The answer comes a second late, and a restart in that time removes
// step 3, in which case the answer is dropped.
void CreateGitIntegrationViewController::handleAccountRepositories(const GitListing<GithubRepositoryViewModel>& result) {
  if (!step3View) return;
  if (!result.isSuccess()) {
    try {
      // An exception_ptr reveals its type only by being thrown again. The failed listing must
      // therefore carry an error, as rethrowing a null one is undefined. Errors of other types
      // fall through to the general alert below.
      std::rethrow_exception(result.error);
    } catch (const GitAccountNotConnected&) {
      step3View->showNotConnected(adapter->form().accountOwnersName);
      return;
    } catch (...) {
    }
    step3View->resetVerification();
    showErrorAlert(*this, result.error);
    return;
  }
  // A successful listing without repositories counts as a failed verification, since step 4 would
  // have nothing to offer.
  if (result.items->empty()) {
    step3View->resetVerification();
    showInfoAlert(plainAlert("title_verification_failed", "verification_failed_explanation"));
    return;
  }
  auto* step = reveal(step4View);
  step->configure(*result.items, adapter->form().selectedRepo, 5, weakDelegate());
  append(step);
  // Must follow append, whose focus test looks for the keyboard while step 3's controls can still
  // hold it.
  step3View->markVerified();
}

void CreateGitIntegrationViewController::handleSignIn(const CreateGitIntegrationAdapter::SignIn& signIn) {
  if (!step3View) return;
  // No url means the sign-in could not be prepared: the connect control is made usable again
  // before the error is shown.
  if (!signIn.url) {
    step3View->resetConnect();
    showErrorAlert(*this, signIn.error);
    return;
  }
  // A hook set from outside replaces the system browser entirely; it is not called in addition to
  // it.
  if (openSignInPage) {
    openSignInPage(*signIn.url);
  } else {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(*signIn.url)));
  }
  step3View->showSignInOpened();
}

// The counterpart of handleAccountRepositories for step 4: a failure or an empty list resets that
// step so the user can choose again, and branches bring in step 5.
void CreateGitIntegrationViewController::handleRepositoryBranches(const GitListing<GithubBranchViewModel>& result) {
  if (!step4View) return;
  if (!result.isSuccess()) {
    step4View->reset();
    showErrorAlert(*this, result.error);
    return;
  }
  if (result.items->empty()) {
    step4View->reset();
    showInfoAlert(plainAlert("title_no_branches_are_found", "no_branches_are_found_description"));
    return;
  }
  auto* step = reveal(step5View);
  step->configure(*result.items, adapter->pullRequestDetails(), 6, weakDelegate());
  append(step);
  // After append for the same reason as markVerified above.
  step4View->markDone();
}

void CreateGitIntegrationViewController::revealExportRuleStep() {
  const auto form = adapter->form();
  auto* step = reveal(step6View);
  step->configure(form.exportRule, form.useExportRuleAsReference, 7, weakDelegate());
  append(step);
}

void CreateGitIntegrationViewController::didRequestToSelectExportRule() {
  if (!exportTemplatesVCFactory) return;
  auto weak = std::weak_ptr<CreateGitIntegrationViewController>(
      std::static_pointer_cast<CreateGitIntegrationViewController>(weakSelf().lock()));
  // The pick travels through the subject instead of being handled here, so it arrives on the main
  // scheduler by way of the binding in configureBindings.
  auto list = exportTemplatesVCFactory([weak](const ExportTemplateViewModel& rule) {
    if (auto self = weak.lock()) self->exportRulesSelectionSubject.onNext(rule);
  });
  if (!list) return;
  // Set before applyWorkflowToAdapters, which passes it on, and before the list is pushed.
  list->workflow = ViewWorkflow::integrationCreation;
  list->applyWorkflowToAdapters();
  // When the list goes away, the wizard puts its own toolbar items back by this route.
  list->viewWillDismissObserver = [weak](ScreenRef screen) {
    if (auto self = weak.lock()) self->connectedViewDismissedSubject.onNext(screen);
  };
  list->presentationStyle = ViewControllerPresentation::viaNavigationStack;
  if (auto* nav = navigationController()) nav->pushViewController(list, true);
}

// A refused rule leaves the form as it was. The return value tells the caller whether to show the
// rule in step 6.
bool CreateGitIntegrationViewController::acceptExportRule(const ExportTemplateViewModel& rule) {
  if (rule.fileDeliveryOptions.fileDelivery != ExportFileDelivery::gitRepository) {
    showInfoAlert(plainAlert("title_unsupported_export_rule", "file_delivery_must_be_git_repo_description"));
    return false;
  }
  adapter->setFormExportRule(rule);
  // Validation follows the write, so it judges the form with the new rule in it; the name steps
  // below do likewise.
  adapter->validateForm();
  return true;
}

void CreateGitIntegrationViewController::revealIntegrationNameStep() {
  auto* step = reveal(step7View);
  step->configure(adapter->form().integrationName, 8, weakDelegate());
  append(step);
  adapter->validateForm();
}

void CreateGitIntegrationViewController::didProvideIntegrationName(const std::string& name) {
  // The name is stored and checked before the last step appears, so the Done button can already be
  // on its way to enabled when the focus hand-over below starts.
  adapter->setFormIntegrationName(name);
  adapter->validateForm();
  auto* step = reveal(step8View);
  step->configure(9, weakDelegate());
  append(step);
  // The last step, heard by its sentence, hands the keyboard on to Done once the form is saveable.
  QPointer<QWidget> said(step->instructions.data());
  QPointer<MacStyleBottomBar> bar(macStyleBottomBar);
  tryToFocusSoon(view(), [said, bar] {
    if (!said || !bar || !bar->primaryButton) return FocusTry::done;
    // If the user has moved the focus elsewhere meanwhile, it is not taken from them.
    if (!said->hasFocus()) return FocusTry::done;
    if (!bar->primaryButton->isEnabled()) return FocusTry::again;
    bar->primaryButton->setFocus(Qt::OtherFocusReason);
    return FocusTry::done;
  });
}

void CreateGitIntegrationViewController::showInfoAlert(const InfoAlert& alert) { tavrine::showInfoAlert(*this, alert); }

void CreateGitIntegrationViewController::didSelectDone() {
  hasUnsavedChanges = false;
  adapter->saveIntegration();
}

void CreateGitIntegrationViewController::didTapCloseButton(QObject*) { confirmLeavingWithoutSaving(); }

// Takes the steps off the page and starts again from the first. The adapter's form is not reset
// here, so the rebuilt steps are configured with the values it holds.
void CreateGitIntegrationViewController::didRequestToRestartProcess(QObject*) {
  auto drop = [this](auto& field) {
    if (!field) return;
    mainStackView->removeWidget(field);
    field->deleteLater();
    // Cleared at once, because a QPointer keeps pointing at the view until deleteLater takes
    // effect. Until then a late listing would find the field set and work on a dropped step.
    field = nullptr;
  };
  drop(step0View);
  drop(step1View);
  drop(step2View);
  drop(step3View);
  drop(step4View);
  drop(step5View);
  drop(step6View);
  drop(step7View);
  drop(step8View);
  revealFirstStep();
  // Restarted from the toolbar too, the keyboard goes to the first step.
  if (step0View && view()->isVisible()) step0View->focusFirstControl();
  // Queued behind the scroll that append may have queued on the same object, so the return to the
  // top runs second and wins.
  QPointer<QScrollArea> scroll(mainScrollView);
  QMetaObject::invokeMethod(
      mainScrollView, [scroll] { if (scroll) scroll->verticalScrollBar()->setValue(0); }, Qt::QueuedConnection);
}

void CreateGitIntegrationViewController::confirmDeletion(const EntityPayload& payload) {
  auto weak = std::weak_ptr<CreateGitIntegrationViewController>(
      std::static_pointer_cast<CreateGitIntegrationViewController>(weakSelf().lock()));
  // The screen deletes nothing itself: on confirmation it passes the payload to the opener and
  // closes. The payload is captured by value because the answer comes after this call has
  // returned.
  showDeleteConfirmation(
      *this, localizedFormat("confirm_delete_entity_description", {localized("title_git_integration")}),
      [weak, payload](const platform::ui::AlertAction&) {
        // Held strongly to the end of the handler, so the screen survives until closeView even if
        // the observer lets go of it.
        auto self = weak.lock();
        if (!self) return;
        if (self->entityModificationObserver) self->entityModificationObserver(payload);
        self->closeView(self.get());
      });
}

}  // namespace tavrine
