/*
 * Builds a form for describing one person, mirrors its state into an adapter's relays, and hands
 * the finished description to a callback. The widgets are created first, then given texts and
 * starting states, then wired up; the adapter's form binding starts last. Typing flows from the
 * fields into the relays, while validity, results and the chosen dialing code come back through
 * subscriptions delivered on the main scheduler. Rx handlers hold the controller weakly, and most
 * widget connections are tied to the view's lifetime. The form can be left by inviting, by closing
 * after a question about typed data, or by swapping in the organisation's member picker.
 */
#include "Tavrine/modules/members/screens/InviteNewMemberViewController.h"

#include <QHBoxLayout>
#include <cctype>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "Tavrine/modules/members/screens/OrgMembersViewController.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/shared/ui/ViewExtensions.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/controls/Frames.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/controls/SegmentedControl.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/pickers/DialingCodeSelectionViewController.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;

namespace {

QString inviteText(const char* key) { return QString::fromStdString(localized(key)); }

// Strips blanks from both ends only; blanks inside stay. For "  ann " first is 2 and the last
// non-blank is 4, so the length is 4 - 2 + 1 = 3 and the result is "ann". Text made only of blanks
// has no first non-blank and gives an empty string.
std::string trimmed(const std::string& s) {
  const char* blanks = " \t\r\n\v\f";
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// Works byte by byte on its own copy. The cast to unsigned char is needed because std::tolower is
// undefined for negative values other than EOF, which the bytes of non-ASCII UTF-8 text can be
// where char is signed.
std::string lowercased(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

QLabel* wrappingLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setWordWrap(true);
  return label;
}

}  // namespace

InviteNewMemberViewController::InviteNewMemberViewController(rx::SchedulerPtr genericScheduler,
                                                             std::shared_ptr<InviteNewMemberAdapter> adapter,
                                                             DialingCodePickerFactory pickerFactory,
                                                             OrgMembersFactory orgMembersFactory)
    : BaseViewController(std::move(genericScheduler), "InviteNewMemberViewController"),
      countryCodeSelectionVCFactory(std::move(pickerFactory)),
      orgMembersVCFactory(std::move(orgMembersFactory)),
      inviteNewMemberAdapter(std::move(adapter)) {
  // Set before setupViews and configureBindings run, as both read it to choose between the bottom
  // bar's buttons and the ones inside the form. The two must choose alike, or the visible button
  // would have no handler.
  runningInMac = true;
  // The same object under a second pointer, so code that goes through either one sees a single
  // form state.
  createEntityAdapter = inviteNewMemberAdapter;
}

// Creates and stacks the widgets without texts or handlers; setupViews and configureBindings rely
// on every pointer assigned here. Both sets of buttons are built whatever the platform flag says,
// and setupViews hides the set that is not used.
void InviteNewMemberViewController::loadView() {
  auto* root = new QWidget;
  auto* outer = new QVBoxLayout(root);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* form = new QWidget(root);
  auto* column = new QVBoxLayout(form);
  const int side = scaledPoints(20);
  column->setContentsMargins(side, side, side, side);
  column->setSpacing(scaledPoints(10));
  notificationContainer = new QWidget(form);
  notificationContainer->setObjectName(QStringLiteral("notificationContainer"));
  auto* strip = new QHBoxLayout(notificationContainer);
  notificationLabel = wrappingLabel(notificationContainer);
  strip->addWidget(notificationLabel);
  column->addWidget(notificationContainer);
  emailOrPhoneSegmentedControl = new SegmentedControl(form);
  emailOrPhoneSegmentedControl->setObjectName(QStringLiteral("emailOrPhoneSegmentedControl"));
  column->addWidget(emailOrPhoneSegmentedControl, 0, Qt::AlignLeft);
  segmentedControlExplanation = wrappingLabel(form);
  segmentedControlExplanation->setForegroundRole(QPalette::PlaceholderText);
  column->addWidget(segmentedControlExplanation);
  invitedMemberName = new FloatingLabelTextField(form);
  invitedMemberName->field->setObjectName(QStringLiteral("invitedMemberName"));
  column->addWidget(invitedMemberName);
  invitedMemberEmail = new FloatingLabelTextField(form);
  invitedMemberEmail->field->setObjectName(QStringLiteral("invitedMemberEmail"));
  column->addWidget(invitedMemberEmail);
  phoneNumberContainer = new QWidget(form);
  // The layout installs itself on the container, which is why no pointer is kept and the next line
  // fetches it back. It stays empty until setupViews adds the phone entry view.
  new QVBoxLayout(phoneNumberContainer);
  phoneNumberContainer->layout()->setContentsMargins(0, 0, 0, 0);
  column->addWidget(phoneNumberContainer);
  phoneNumberInstructions = new LinkLabel(form);
  phoneNumberInstructions->setWordWrap(true);
  phoneNumberInstructions->setTextFormat(Qt::RichText);
  column->addWidget(phoneNumberInstructions);
  inviteButton = new TavrineButton(form);
  column->addWidget(inviteButton, 0, Qt::AlignLeft);
  inviteFromOrgStack = new QWidget(form);
  auto* stack = new QVBoxLayout(inviteFromOrgStack);
  stack->setContentsMargins(0, scaledPoints(10), 0, 0);
  inviteFromOrgFootnote = wrappingLabel(inviteFromOrgStack);
  inviteFromOrgButton = new TavrineButton(inviteFromOrgStack);
  stack->addWidget(inviteFromOrgFootnote);
  stack->addWidget(inviteFromOrgButton, 0, Qt::AlignLeft);
  column->addWidget(inviteFromOrgStack);
  // Takes up the spare height, so the rows stay together at the top when the window grows.
  column->addStretch(1);
  outer->addWidget(form, 1);
  macStyleBottomBar = new MacStyleBottomBar(root);
  outer->addWidget(macStyleBottomBar);
  setView(root);
}

void InviteNewMemberViewController::setupViews() {
  BaseViewController::setupViews();
  // The fields.
  segmentedControlExplanation->setText(inviteText("invite_by_email_explanation"));
  invitedMemberName->setPlaceholder(inviteText("member_name_placeholder"));
  invitedMemberName->setText({});
  invitedMemberName->field->setProperty("tag", 8501);
  invitedMemberEmail->setPlaceholder(inviteText("member_email_placeholder"));
  invitedMemberEmail->setText({});
  invitedMemberEmail->field->setProperty("tag", 8502);
  // Just one of the two invite buttons stays visible. The hidden one still exists and is still
  // enabled and disabled along with the other.
  if (runningInMac && macStyleBottomBar) {
    macStyleBottomBar->primaryButton->setText(inviteText("common_invite"));
    macStyleBottomBar->primaryButton->show();
    inviteButton->hide();
  } else {
    inviteButton->setText(inviteText("common_invite"));
  }
  // The handler is given by name, so the string has to change together with the Q_INVOKABLE method
  // it names.
  addTapGesture(notificationContainer, this, "didTapOnNotification");
  notificationContainer->hide();
  // The positions carry meaning: configureBindings reads index 1 as phone and anything else as
  // e-mail.
  emailOrPhoneSegmentedControl->insertSegment(inviteText("member_email_placeholder"), 0);
  emailOrPhoneSegmentedControl->insertSegment(inviteText("member_phone_placeholder"), 1);
  emailOrPhoneSegmentedControl->setSelectedSegmentIndex(0);
  const QString blue = kitColor("color_primary_blue").name();
  // The label shows rich text, so translated strings are escaped; otherwise a "&" or "<" in them
  // would be read as markup. Passing both values to one arg call fills the markers in a single
  // pass, so a "%1" inside the translation is left alone.
  phoneNumberInstructions->setText(inviteText("special_characters_in_phone_number").toHtmlEscaped() +
                                   QStringLiteral(" <a href=\"help\" style=\"color:%1; text-decoration: underline;\">%2</a>")
                                       .arg(blue, inviteText("common_learn_more").toHtmlEscaped()));
  // The handler ignores the href, so "help" only makes the words clickable and is not an address
  // to open.
  QObject::connect(phoneNumberInstructions, &QLabel::linkActivated, phoneNumberInstructions,
                   [this](const QString&) { didTapOnHowToEnterPhoneNumber(); });
  inviteByPhoneView = new InviteByPhoneView(phoneNumberContainer);
  // The delegate type is a second base class, so reaching it from the shared pointer takes a
  // dynamic cast. This works only once a shared_ptr owns the controller; inside the constructor
  // weak_from_this would still be empty and the delegate would end up null.
  inviteByPhoneView->delegate =
      std::dynamic_pointer_cast<InviteNewMemberProcessDelegate>(weak_from_this().lock());
  phoneNumberContainer->layout()->addWidget(inviteByPhoneView);
  // The navigation bar.
  // A plain title: a title view would go with the bar when another screen is pushed over this one.
  setTitle(localized("title_invite_new_member"));
  addCloseButton(false, true, true);
  // The way over to the organisation's members.
  if (runningInMac && macStyleBottomBar) {
    inviteFromOrgStack->hide();
    macStyleBottomBar->options1Button->setText(inviteText("invite_current_member"));
    macStyleBottomBar->options1Button->setEnabled(true);
    macStyleBottomBar->options1Button->show();
    macStyleBottomBar->leadingInfoButton->show();
    MacStyleBottomBar::describeInfo(macStyleBottomBar->leadingInfoButton, localized("invite_current_member"),
                                    localized("invite_from_org_footnote"));
  } else {
    if (macStyleBottomBar) macStyleBottomBar->hide();
    inviteFromOrgFootnote->setText(inviteText("invite_from_org_footnote"));
    inviteFromOrgButton->setText(inviteText("invite_current_member"));
  }
  // Both invite buttons start disabled and are enabled only when the adapter reports a valid form.
  inviteButton->setEnabled(false);
  if (macStyleBottomBar) macStyleBottomBar->primaryButton->setEnabled(false);
  QWidget::setTabOrder(emailOrPhoneSegmentedControl, invitedMemberName->field);
}

void InviteNewMemberViewController::configureBars() {
  if (auto* nav = navigationController()) {
    nav->setNavigationBarHidden(true, false);
    nav->setToolbarHidden(true, false);
  }
}

// Order matters here: the subscriptions and field handlers come first, then the starting
// invitation method, and the adapter's bindForm at the very end.
void InviteNewMemberViewController::configureBindings() {
  BaseViewController::configureBindings();
  auto weak = std::weak_ptr<InviteNewMemberViewController>(
      std::static_pointer_cast<InviteNewMemberViewController>(weakSelf().lock()));
  auto main = rx::MainScheduler::instance();
  auto& adapter = *inviteNewMemberAdapter;
  // Closes the loop opened by didRequestToSelectDialingCode: the picked row goes into this subject
  // and returns here to be displayed in the phone view.
  adapter.selectedDialingCodeSubject.asObservable()
      .observeOn(main)
      .subscribe([weak](const DialingCodeSelectionViewModel& code) {
        auto self = weak.lock();
        if (self && self->inviteByPhoneView)
          self->inviteByPhoneView->setDialingCode(QString::fromStdString(code.formattedDialingCode()));
      })
      .disposed(disposeBag);
  // Both buttons receive the same state, so the Return key handler below can test either one.
  adapter.isValidFormSubject.asObservable()
      .observeOn(main)
      .subscribe([weak](bool valid) {
        auto self = weak.lock();
        if (!self) return;
        self->inviteButton->setEnabled(valid);
        if (self->macStyleBottomBar) self->macStyleBottomBar->primaryButton->setEnabled(valid);
      })
      .disposed(disposeBag);
  std::weak_ptr<InviteNewMemberAdapter> form = inviteNewMemberAdapter;
  // Each edit first clears the notice about an earlier result, then passes on the trimmed text.
  // The field keeps what was typed: " Ann " stays in the field while the relay receives "Ann".
  // Using view() as the context ends the connection when the view is destroyed.
  QObject::connect(invitedMemberName->field, &QLineEdit::textChanged, view(), [this, form](const QString& t) {
    showResult(UserActionResult::none());
    if (auto a = form.lock()) a->providedNameRelay.accept(trimmed(t.toStdString()));
  });
  QObject::connect(invitedMemberEmail->field, &QLineEdit::textChanged, view(), [this, form](const QString& t) {
    showResult(UserActionResult::none());
    if (auto a = form.lock()) a->providedEmailRelay.accept(trimmed(t.toStdString()));
  });
  // Return does the same as the invite button and is ignored while the form is not valid.
  for (QLineEdit* field : {invitedMemberName->field.data(), invitedMemberEmail->field.data()})
    onReturnIn(field, [this] {
      if (inviteButton->isEnabled() || (macStyleBottomBar && macStyleBottomBar->primaryButton->isEnabled()))
        invite();
    });
  QObject::connect(emailOrPhoneSegmentedControl, &SegmentedControl::valueChanged, view(), [this] {
    showInvitationMethod(emailOrPhoneSegmentedControl->selectedSegmentIndex() == 1 ? MemberInvitationMethod::phone
                                                                                   : MemberInvitationMethod::email);
  });
  // The segment was selected in setupViews, before the handler above was connected, so the
  // starting method is applied by hand. Without this call both the e-mail and the phone rows would
  // show, and the adapter would not be told the method.
  showInvitationMethod(emailOrPhoneSegmentedControl->selectedSegmentIndex() == 1 ? MemberInvitationMethod::phone
                                                                                 : MemberInvitationMethod::email);
  if (runningInMac && macStyleBottomBar) {
    QObject::connect(macStyleBottomBar->primaryButton, &QPushButton::clicked, view(), [this] { invite(); });
    QObject::connect(macStyleBottomBar->options1Button, &QPushButton::clicked, view(),
                     [this] { inviteFromOrganisation(); });
    QObject::connect(macStyleBottomBar->leadingInfoButton, &QToolButton::clicked, view(), [this] {
      infoAlert.accept({localized("invite_current_member"), localized("invite_from_org_footnote")});
    });
  } else {
    QObject::connect(inviteButton, &QPushButton::clicked, view(), [this] { invite(); });
    QObject::connect(inviteFromOrgButton, &QPushButton::clicked, view(), [this] { inviteFromOrganisation(); });
  }
  adapter.actionResultRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](const UserActionResult& result) {
        if (auto self = weak.lock()) self->showResult(result);
      })
      .disposed(disposeBag);
  // Every information box of this form goes through this relay, so callers supply only a title and
  // a message. A publish relay does not replay, so a pair accepted before this subscription would
  // not be shown.
  infoAlert.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::pair<std::string, std::string>& alert) {
        auto self = weak.lock();
        if (!self) return;
        auto box = std::make_shared<ui::AlertController>(alert.first, alert.second);
        box->addAction({localized("common_ok"), ui::AlertAction::Style::cancel, {}});
        self->present(box, true);
      })
      .disposed(disposeBag);
  // Comes last so that the subscriptions are already listening to whatever the adapter emits once
  // the form is bound.
  adapter.bindForm();
}

// Tells the adapter which method counts and shows only the matching rows. Switching does not clear
// the other method's input: an address typed before changing to phone remains in its field and
// relay, is there again on switching back, and still counts in hasTypedAnything. Focus moves only
// in a visible view with a name filled in, so the first call, made during binding, does not pull
// it away from an empty name field.
void InviteNewMemberViewController::showInvitationMethod(MemberInvitationMethod method) {
  const bool phone = method == MemberInvitationMethod::phone;
  segmentedControlExplanation->setText(inviteText(phone ? "invite_by_phone_explanation" : "invite_by_email_explanation"));
  inviteNewMemberAdapter->selectedInvitationMethodRelay.accept(method);
  phoneNumberContainer->setVisible(phone);
  phoneNumberInstructions->setVisible(phone);
  invitedMemberEmail->setVisible(!phone);
  // The focus follows the field the user types into next.
  if (view()->isVisible() && !invitedMemberName->text().isEmpty()) {
    if (phone)
      inviteByPhoneView->inviteePhone->setFocus();
    else
      invitedMemberEmail->field->setFocus();
  }
}

// A result of kind none hides the strip and empties its text; any other kind fills, colours and
// shows it. The edit handlers and a tap on the strip both use none to dismiss it.
void InviteNewMemberViewController::showResult(const UserActionResult& result) {
  if (!notificationContainer) return;
  if (result.kind == UserActionResult::Kind::none) {
    notificationContainer->hide();
    notificationLabel->clear();
    return;
  }
  notificationLabel->setText(QString::fromStdString(result.resultText));
  const auto colour = result.color();
  QPalette p = notificationContainer->palette();
  p.setColor(QPalette::Window, kitColor(QString::fromStdString(colour.asset)));
  notificationContainer->setPalette(p);
  // A plain child widget does not paint its palette's window colour by itself, so without this the
  // result's colour would not appear.
  notificationContainer->setAutoFillBackground(true);
  notificationContainer->show();
}

void InviteNewMemberViewController::didTapOnHowToEnterPhoneNumber() {
  infoAlert.accept({localized("title_how_to_provide_phone_number"), localized("message_how_to_provide_phone_number")});
}

void InviteNewMemberViewController::didTapOnNotification() { showResult(UserActionResult::none()); }

// The person is built from the adapter's state before anything closes. With no observer set, the
// form still closes and the description goes nowhere.
void InviteNewMemberViewController::invite() {
  auto member = inviteNewMemberAdapter->buildInvitedMember();
  if (memberSelectionObserver) memberSelectionObserver(member);
  closeView(this);
}

// Checks the fields of both methods, including the hidden one, and ignores blanks: a name of three
// spaces counts as nothing, while a dialing code picked on its own counts as something. The
// pointer checks make the answer false, rather than a crash, for widgets that do not exist yet or
// are already gone.
bool InviteNewMemberViewController::hasTypedAnything() const {
  const auto typed = [](const QString& text) { return !text.trimmed().isEmpty(); };
  if (invitedMemberName && typed(invitedMemberName->text())) return true;
  if (invitedMemberEmail && typed(invitedMemberEmail->text())) return true;
  if (inviteByPhoneView && inviteByPhoneView->inviteePhone && typed(inviteByPhoneView->inviteePhone->text())) return true;
  const auto code = inviteNewMemberAdapter->currentDialingCode();
  return code && !code->formattedDialingCode().empty();
}

void InviteNewMemberViewController::confirmLeavingWithoutSaving() {
  hasUnsavedChanges = hasTypedAnything();
  if (!hasUnsavedChanges) {
    closeView(this);
    return;
  }
  // The sheet writes nothing: what was typed is gone once it closes, so the user chooses.
  QPointer<InviteNewMemberViewController> guard(this);
  // As the invite button will say once the last keystroke is checked.
  auto& form = *inviteNewMemberAdapter;
  // Validity is worked out afresh from the relays' current values instead of being read from the
  // button, whose state arrives through the scheduler and may lag behind the last edit. With no
  // dialing code chosen, nullopt is passed rather than an empty string.
  const auto code = form.currentDialingCode();
  const bool valid = InviteNewMemberAdapter::isValidInput(
      form.providedNameRelay.value(), form.selectedInvitationMethodRelay.value(), form.providedEmailRelay.value(),
      code ? std::optional<std::string>(code->dialingCode.string.toStdString()) : std::nullopt,
      form.providedPhoneNumberRelay.value());
  AlertHandler invite;
  // The handler stays empty for input that is not valid, so the alert is given no invite action to
  // run.
  if (valid)
    invite = [guard](const ui::AlertAction&) {
      if (guard) guard->invite();
    };
  // The alert's answer comes later, when the controller may already be destroyed; the guard is
  // then null and the handlers do nothing.
  showLeavingWithoutSavingAlert(
      *this, std::move(invite),
      [guard](const ui::AlertAction&) {
        if (guard) guard->closeView(guard);
      },
      localized("common_invite"));
}

// Every missing piece is ruled out before anything changes, so a failed attempt leaves the form as
// it was. The picker gets this form's observer, so a person chosen there reaches the same
// presenter.
void InviteNewMemberViewController::inviteFromOrganisation() {
  if (!orgMembersVCFactory) return;
  auto* nav = navigationController();
  if (!nav) return;
  auto picker = orgMembersVCFactory();
  if (!picker) return;
  picker->memberSelectionObserver = memberSelectionObserver;
  picker->presentationStyle = ViewControllerPresentation::viaNavigationStack;
  // Called while this controller is still in the stack. The next line replaces the whole stack, so
  // there is no form to go back to, and the controller may be released by it; nothing after that
  // touches a member.
  viewWillDismiss();
  nav->setViewControllers({picker}, true);
}

void InviteNewMemberViewController::didChangeEmail(const std::string& t) {
  inviteNewMemberAdapter->providedEmailRelay.accept(lowercased(trimmed(t)));
}

// Only the ends are trimmed, so " 555 01 " is stored as "555 01" with its inner space.
void InviteNewMemberViewController::didChangePhoneNumber(const std::string& t) {
  inviteNewMemberAdapter->providedPhoneNumberRelay.accept(trimmed(t));
}

// Pushes the picker on top of the form instead of replacing it, so what was typed is still there
// on return. Without a factory, a navigation controller or a picker, the request is dropped.
void InviteNewMemberViewController::didRequestToSelectDialingCode() {
  if (!countryCodeSelectionVCFactory) return;
  auto* nav = navigationController();
  if (!nav) return;
  auto picker = countryCodeSelectionVCFactory();
  if (!picker) return;
  // The picker's callback holds the adapter weakly, so it does not keep the form's state alive,
  // and a choice made after the adapter is gone is ignored.
  std::weak_ptr<InviteNewMemberAdapter> form = inviteNewMemberAdapter;
  picker->countryCodeSelectionObserver = [form](const DialingCodeSelectionViewModel& row) {
    if (auto a = form.lock()) a->selectedDialingCodeSubject.onNext(row);
  };
  picker->presentationStyle = ViewControllerPresentation::viaNavigationStack;
  nav->pushViewController(picker, true);
}

}  // namespace tavrine
