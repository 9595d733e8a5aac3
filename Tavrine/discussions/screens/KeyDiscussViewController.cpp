/*
 * Shows a key's discussion as a list of message rows above a composer with mention suggestions.
 * The adapter announces new content through relays; the page then copies the rows into rows_ and
 * applies a snapshot of identities, and the cells are drawn from rows_ by position, so rows_ has
 * to be filled first. A message typed by the user goes the other way, from the composer into the
 * adapter's relay, and the page learns of the progress through another relay. The suggestion list
 * is filled here, while the wish to show or hide it normally passes through the adapter and back.
 * Subscriptions are made before the adapter is bound, and dismissal tears the adapter down once.
 */
#include "Tavrine/discussions/screens/KeyDiscussViewController.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include "Tavrine/discussions/screens/ChatParts.h"
#include "Tavrine/screenshots/screens/ScreenshotViewer.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/MainThreadBindings.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "platform/images/ImageCodecImpl.h"
#include "platform/prefs/UserDefaults.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Time.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ColorAssets.h"
#include "platform/ui/DiffableSnapshot.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// ---- the message row

void MessageCell2::buildLayout() {
  buildFrame();
  auto* textBubble = new ChatBubble(this);
  textMessageContainer = textBubble;
  textMessageContainer->setObjectName("textMessageContainer");
  auto* textPad = new QVBoxLayout(textBubble);
  textPad->setContentsMargins(12, 8, 12, 8);
  textMessage = new QLabel(textBubble);
  textMessage->setObjectName("textMessage");
  textMessage->setWordWrap(true);
  textMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
  textPad->addWidget(textMessage);
  imageMessageContainer = new QWidget(this);
  imageMessageContainer->setObjectName("imageMessageContainer");
  auto* imagePad = new QVBoxLayout(imageMessageContainer);
  imagePad->setContentsMargins(0, 0, 0, 0);
  imageMessage = new QLabel(imageMessageContainer);
  imageMessage->setObjectName("imageMessage");
  imageMessage->setCursor(Qt::PointingHandCursor);
  // A QLabel has no clicked signal, so the cell watches the label's mouse events itself.
  imageMessage->installEventFilter(this);
  imagePad->addWidget(imageMessage);
  // Leaves a new cell in the same empty state as a reused one, with both containers hidden.
  prepareForReuse();
}

void MessageCell2::prepareForReuse() {
  clearFrame();
  textMessage->clear();
  textMessage->hide();
  imageMessage->clear();
  textMessageContainer->hide();
  imageMessageContainer->hide();
  // Without this a row reused for a text could still open the picture of the message it showed
  // before.
  shownImage_.reset();
  config.reset();
}

// Starts from the empty state, since a cell comes back with the content of another message. The
// content is set first, then the bubble is fitted to it, and then it is placed on its side.
void MessageCell2::configure(const MessageDisplayConfig& c) {
  prepareForReuse();
  config = c;
  const bool outgoing = c.isOutgoingMessage;
  const auto& m = c.message;
  QWidget* shown = nullptr;
  if (m.messageType == ChatMessageType::image) {
    shownImage_ = chatMessageImage(m.temporaryMediaReference, m.iconFullLocalUrl);
    // The picture is fitted into a square and keeps its proportions. With a side of 240, one of
    // 1200 by 600 becomes 240 by 120, and a small one of 8 by 8 is enlarged to 240 by 240.
    const int side = scaledPoints(240);
    imageMessage->setPixmap(shownImage_ ? QPixmap::fromImage(chatDisplayImage(*shownImage_).scaled(
                                              side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation))
                                        : QPixmap());
    // A missing picture still takes up room: 120 by 80 for a side of 240. The fixed size would
    // stay on the label when the cell is reused, so the other branch lifts it again.
    if (!shownImage_) imageMessage->setFixedSize(side / 2, side / 3);
    else imageMessage->setMinimumSize(0, 0), imageMessage->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    shown = imageMessageContainer;
  } else {
    textMessage->setText(qs(m.body));
    textMessage->show();
    colourTextBubble(textMessageContainer, textMessage, outgoing);
    shown = textMessageContainer;
  }
  fitBubble();
  placeBubble(shown, outgoing);
  // An empty optional stands for a text this row leaves out, as when the next message of the same
  // author carries the name and time.
  showFrameTexts(outgoing, c.shouldShowRelativeDate ? std::optional(m.localizedRelativeCreationDateText) : std::nullopt,
                 c.shouldShowSenderName ? std::optional(senderDisplayName(m.messageCreator)) : std::nullopt,
                 c.shouldShowDeliveredDate ? std::optional(m.localizedShortDeliveryDateText) : std::nullopt);
  // Read alone, as the arrows reach it, a message says who wrote it and when, even where
  // the row leaves that to the message after it or to its side.
  const std::string what = m.messageType == ChatMessageType::image ? localized("title_image") : m.body;
  setAccessibleName(qs(what + ", " + senderDisplayName(m.messageCreator) + ", " + m.localizedShortDeliveryDateText));
}

void MessageCell2::fitBubble() { fitTextBubble({textMessageContainer.data(), imageMessageContainer.data()}, textMessage); }

// The wrapping of the text depends on the row's width, so the bubble is fitted again whenever that
// changes.
void MessageCell2::resizeEvent(QResizeEvent* event) {
  BaseTableViewCell::resizeEvent(event);
  fitBubble();
}

// Shared by the mouse and the keyboard. A text message or a missing picture has no shownImage_, so
// Return on such a row does nothing.
void MessageCell2::reportImageTap() {
  if (shownImage_ && onImageTap) onImageTap(*shownImage_, this);
}

bool MessageCell2::eventFilter(QObject* watched, QEvent* event) {
  if (watched == imageMessage && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    reportImageTap();
    // The release is used up here; other events go on to the base class.
    return true;
  }
  return BaseTableViewCell::eventFilter(watched, event);
}

// ---- the page

KeyDiscussViewController::KeyDiscussViewController(rx::SchedulerPtr genericScheduler,
                                                   std::shared_ptr<KeyDiscussAdapter> adapter)
    : BaseViewController(std::move(genericScheduler), "GenericTableVC"), keyDiscussAdapter(std::move(adapter)) {
  nonSpecializedAdapter = keyDiscussAdapter;
  // The flag is true for an arriving message and false for the end of a send. The default beeps
  // alike for both, and whoever replaces it can tell them apart.
  playTone = [](bool) { QApplication::beep(); };
}

KeyDiscussViewController::~KeyDiscussViewController() = default;

void KeyDiscussViewController::loadView() {
  auto* root = new QWidget;
  root->setObjectName("keyDiscussion");
  auto* column = new QVBoxLayout(root);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  mainView = new ui::CollectionView(root);
  mainView->setObjectName("messages");
  mainView->setAccessibleName(QString::fromStdString(localized("title_messages")));
  mainView->setFrameShape(QFrame::NoFrame);
  // The stretch gives the messages the free height, so the composer area takes no more than it
  // needs and the list shrinks as that area grows.
  column->addWidget(mainView, 1);
  const ChatComposerArea composer = makeChatComposerArea(root);
  mentionSuggestions = new QListWidget(composer.area);
  mentionSuggestions->setObjectName("mentionSuggestions");
  mentionSuggestions->setAccessibleName(QString::fromStdString(localized("title_members")));
  mentionSuggestions->hide();
  // Position 0 puts the suggestions above the field, next to the text being typed.
  composer.stack->insertWidget(0, mentionSuggestions);
  messageInputBar = composer.composer;
  sendButton = composer.sendButton;
  column->addWidget(composer.area);
  setView(root);
  // Its window closed without the close button (Escape, the window's own
  // close): the adapter stops listening and whoever opened it is told, as on a close.
  std::weak_ptr<KeyDiscussViewController> weak = std::static_pointer_cast<KeyDiscussViewController>(weakSelf().lock());
  // Runs while the root widget is being destroyed, so viewWillDismiss must get by without the
  // view. The weak pointer covers a page that is itself going away, and a page already dismissed
  // returns at once.
  connect(root, &QObject::destroyed, this, [weak] {
    if (auto self = weak.lock()) self->viewWillDismiss();
  });
}

void KeyDiscussViewController::setupViews() {
  configureMessagesTable();
  configureComposer();
  configureTitle();
}

void KeyDiscussViewController::configureMessagesTable() {
  ui::CollectionView& table = *mainView;
  table.registerCell("MessageCell2", [] { return loadCellFromNib<MessageCell2>(); });
  // Called with a row's path when the row is activated by the list, which lets Return open an
  // image as a click does. The cell may be absent or of another kind, hence the checked cast.
  configureChatMessageTable(table, [this](ui::IndexPath path) {
    if (auto* cell = dynamic_cast<MessageCell2*>(mainView->cellForItem(path))) cell->reportImageTap();
  });
  // The cells keep this in their tap handler; a strong pointer there would keep the adapter alive
  // as long as the cells.
  std::weak_ptr<KeyDiscussAdapter> weakAdapter = keyDiscussAdapter;
  // A message as wide as the list, shown from the screen's rows; its image taps go to the adapter.
  table.setCellProvider(makeCellProvider("MessageCell2", [this, weakAdapter](ui::CollectionViewCell& cell,
                                                                            const ui::AnyHashable& item,
                                                                            const CellPlace& place) {
    configureBoundCell(cell, item, cellBinding<MessageCell2>([&](MessageCell2& message) {
                         // The width is set before configure, which measures the text bubble
                         // against it.
                         message.resize(place.view.viewport()->width(), message.height());
                         const int at = place.path.item;
                         // The position is checked because the list and rows_ are updated in two
                         // steps; a cell asked for outside the rows gets no new content.
                         if (at >= 0 && at < static_cast<int>(rows_.size()))
                           message.configure(rows_[static_cast<std::size_t>(at)]);
                         message.onImageTap = [weakAdapter](const platform::images::RgbaImage& image, MessageCell2* tapped) {
                           if (auto a = weakAdapter.lock())
                             a->didTapOnImage(image, std::make_shared<QPointer<MessageCell2>>(tapped));
                         };
                       }));
  }));
}

void KeyDiscussViewController::configureComposer() {
  messageInputBar->fitHeight();
  // The view is the context object of these connections, so they end with it and the handlers do
  // not run against deleted widgets.
  connect(messageInputBar, &QTextEdit::textChanged, view(), [this] {
    refreshMentionSuggestions();
    // The hint has done its work once the user writes: it would cover what is typed.
    if (_tavrineToolTip && !messageInputBar->document()->isEmpty()) _tavrineToolTip->dismissAnimated();
  });
  // Moving the cursor into or out of a mention changes no text, so the text signal alone would
  // leave the suggestions outdated.
  connect(messageInputBar, &QTextEdit::cursorPositionChanged, view(), [this] { refreshMentionSuggestions(); });
  messageInputBar->onSend = [this] { sendComposedMessage(); };
  // Returning true tells the field that the key is used up. That is how Return completes a name
  // while the suggestions are open and sends otherwise.
  messageInputBar->onKey = [this](QKeyEvent* e) { return handleSuggestionKey(e); };
  connect(sendButton, &QPushButton::clicked, view(), [this] { sendComposedMessage(); });
  connect(mentionSuggestions, &QListWidget::itemActivated, view(),
          [this](QListWidgetItem* item) { completeMention(mentionSuggestions->row(item)); });
  connect(mentionSuggestions, &QListWidget::itemClicked, view(),
          [this](QListWidgetItem* item) { completeMention(mentionSuggestions->row(item)); });
}

void KeyDiscussViewController::configureTitle() {
  const std::string key = keyDiscussAdapter->activeKeyId();
  // Outside the deeplink workflow the page sits in somebody else's surroundings, so the plain key
  // is title enough and no buttons are added.
  if (workflow != ViewWorkflow::deeplink) {
    setTitle(key);
    return;
  }
  // A window of its own: its title says whose discussion it is, also once another
  // key's notification took it over.
  const std::string named = "\u201c" + key + "\u201d";
  const std::string title =
      key.empty() ? std::string() : platform::strings::localizedFormat("key_discussion_window_title", {named});
  setTitle(title);
  // A view without a parent is its own window, so the window title is set once the view has been
  // placed inside one. Asking isViewLoaded first keeps this from loading the view.
  if (isViewLoaded() && view()->window() != view()) view()->window()->setWindowTitle(ui::Window::shownTitle(title));
  addCloseButton(true, true, false);
  // The title is configured again each time the active key is announced, so the button is created
  // on the first pass and kept, or the bar would gain one per key.
  if (!reloadMessagesButton) {
    reloadMessagesButton = ui::BarButtonItem::withSymbol("arrow.clockwise");
    reloadMessagesButton->setTarget(this, "didSelectSync");
    reloadMessagesButton->setEnabled(true);
    auto items = navigationItem().rightBarButtonItems();
    items.push_back(reloadMessagesButton);
    navigationItem().setRightBarButtonItems(items);
  }
}

void KeyDiscussViewController::configureBindings() {
  std::weak_ptr<KeyDiscussViewController> weak = std::static_pointer_cast<KeyDiscussViewController>(weakSelf().lock());
  using Self = KeyDiscussViewController;
  // Subscribes on the main thread through a weak pointer, so the subscriptions do not keep the
  // page alive, and they end with disposeBag.
  auto on = bindOnMain(weak, disposeBag);
  auto& adapter = *keyDiscussAdapter;
  on(adapter.reloadDataRelay, [](Self& self, bool) { self.reloadRows(); });
  on(adapter.scrollToBottomRelay, [](Self& self, int row) {
    // The row was counted when the adapter sent it; by the time it arrives here the page may be
    // closed or the list shorter.
    if (self.isDismissed || !self.mainView || row >= self.mainView->numberOfItems(0)) return;
    self.mainView->scrollToItem({0, row}, ui::CollectionView::ScrollPosition::bottom);
  });
  on(adapter.showMentionsViewRelay, [](Self& self, bool visible) { self.showMentionSuggestions(visible); });
  on(adapter.newMessageArrivedRelay, [](Self& self, bool) {
    if (self.playTone) self.playTone(true);
  });
  on(adapter.showSendingActivity, [](Self& self, bool sending) { self.updateSendingState(sending); });
  // The observer is copied when the bindings are made, so one assigned later is not called. It has
  // to be set before the view is bound.
  if (newMessageAddedObserver) {
    auto observer = newMessageAddedObserver;
    on(adapter.didAddNewMessage, [observer](Self&, const NewKeyMessageSummary& s) { observer(s); });
  }
  if (didReadMentionsObserver) {
    auto observer = didReadMentionsObserver;
    on(adapter.didReadUnreadMentionsRelay, [observer](Self&, const KeyIdAndUnreadMention& read) { observer(read); });
  }
  on(adapter.activeImageRelay, [](Self& self, const std::optional<ActiveScreenshotInfo>& info) {
    // An empty value means that no image is active and opens nothing; closing goes through the
    // viewer's own callback.
    if (info) self.presentImageViewer(*info);
  });
  // Another key can take over an open page, and the title has to follow it.
  on(adapter.keyIdSubject, [](Self& self, const KeyIdAndUnreadMention&) { self.configureTitle(); });
  // The relays are subscribed above before the adapter starts, so what it sends while starting is
  // not lost. The form is reported ready last.
  adapter.bind();
  adapter.formReadySubject.onNext(true);
  // The hint at the composer shows once per installation, a second after the first discussion opened.
  if (userDefaults && !userDefaults->boolean(kDiscussionTooltipShown).value_or(false)) {
    // Marked when the hint is scheduled, not when it appears: closing the page within that second
    // uses it up as well.
    userDefaults->set(kDiscussionTooltipShown, platform::plist::Value(true));
    // The view as context cancels the timer when it is deleted; the checks inside cover a page
    // dismissed while its view still exists.
    QTimer::singleShot(1000, view(), [weak] {
      auto self = weak.lock();
      if (self && !self->isDismissed && self->messageInputBar)
        self->showToolTip(self->messageInputBar, self->view(), localized("type_here_to_discuss_questions_related_to_this_key"),
                          TavrineToolTip::ArrowPosition::bottom);
    });
  }
}

void KeyDiscussViewController::reloadRows() {
  if (!mainView) return;
  // Comes before the snapshot, because applying it asks for cells, and these read rows_.
  rows_ = keyDiscussAdapter->availableMessages();
  auto snapshot = std::make_shared<ui::DiffableSnapshot>();
  snapshot->appendSections({ui::AnyHashable(0)});
  std::vector<ui::AnyHashable> items;
  // The last part of an identity packs three settings into one number: 1 for the name, 2 for the
  // time, 4 for the day. An incoming last row with name and time has 3. When the author writes
  // again, name and time move to the new row, the old one drops to 0, and its new identity has it
  // redrawn.
  items.reserve(rows_.size());
  // A row is redrawn when its message, author or texts change.
  for (const auto& r : rows_)
    items.emplace_back(r.message.id + "|" + r.message.localizedRelativeCreationDateText + "|" +
                       (r.message.messageCreator ? r.message.messageCreator->id : "") + "|" +
                       std::to_string((r.shouldShowSenderName ? 1 : 0) + (r.shouldShowDeliveredDate ? 2 : 0) +
                                      (r.shouldShowRelativeDate ? 4 : 0)));
  snapshot->appendItems(items, ui::AnyHashable(0));
  mainView->applySnapshot(snapshot);
}

// Collects the text and its mentions, empties the field, and hands the message over last. Blank
// text is passed on as well; it is the adapter that sends nothing for it.
void KeyDiscussViewController::sendComposedMessage() {
  // Sent from the button: the keyboard goes back to the field for the next message
  // (the button is disabled while sending, which would pass the focus on to the toolbar).
  if (sendButton->hasFocus()) messageInputBar->setFocus(Qt::OtherFocusReason);
  ChatMessage message;
  message.plainText = messageInputBar->toPlainText().toStdString();
  // The ids have to be read before clear(), which takes the mentions away with the text. A member
  // the adapter has no user id for is left out, and the set keeps a person mentioned twice once.
  for (const auto& memberId : messageInputBar->mentionedMemberIds())
    if (auto userId = keyDiscussAdapter->mentionedUserId(memberId)) message.mentionedUserIds.insert(*userId);
  messageInputBar->clear();
  // Clearing the text can leave the character format at the cursor, and the next message would
  // start in the look of a mention.
  messageInputBar->setCurrentCharFormat(QTextCharFormat());
  showMentionSuggestions(false);
  if (_tavrineToolTip) _tavrineToolTip->dismissAnimated();
  keyDiscussAdapter->addNewMessageRelay.accept(message);
}

void KeyDiscussViewController::updateSendingState(bool sending) {
  // Comes before the button is disabled, since Qt moves the focus on from a disabled widget by
  // itself.
  if (sending && sendButton->hasFocus()) messageInputBar->setFocus(Qt::OtherFocusReason);
  sendButton->setEnabled(!sending);
  messageInputBar->setPlaceholderText(qs(localized(sending ? "sending" : "user_can_type_indicator")));
  // The tone belongs to the end of the progress and not to the click on Send.
  if (!sending && playTone) playTone(false);
}

// Runs on each change of text or cursor. No prefix means that no mention is being typed; an empty
// one means that just the "@" is there, and then everyone is offered.
void KeyDiscussViewController::refreshMentionSuggestions() {
  const auto prefix = messageInputBar->mentionPrefix();
  if (!prefix) {
    keyDiscussAdapter->setShowsMentionSuggestions(false);
    return;
  }
  mentionSuggestions->clear();
  for (const auto& entry : keyDiscussAdapter->mentionCompletions()) {
    const QString text = qs(entry.text);
    // Matches anywhere in the name and ignores case, so both "ba" and "EA" find "Bea Bauer".
    if (!prefix->isEmpty() && !text.contains(*prefix, Qt::CaseInsensitive)) continue;
    auto* item = new QListWidgetItem(text, mentionSuggestions);
    // The row keeps the member id, because two members can have the same name.
    item->setData(Qt::UserRole, qs(entry.memberId));
  }
  // The first match is selected at once, so Return or Tab completes it without an arrow key.
  if (mentionSuggestions->count() > 0) mentionSuggestions->setCurrentRow(0);
  keyDiscussAdapter->setShowsMentionSuggestions(mentionSuggestions->count() > 0);
}

void KeyDiscussViewController::showMentionSuggestions(bool visible) {
  if (!mentionSuggestions) return;
  // At most eight rows are shown and the rest is scrolled. With 12 matches, rows 20 high and a
  // frame of 1, the height is 8 * 20 + 2 = 162.
  const int rows = std::min(8, mentionSuggestions->count());
  mentionSuggestions->setFixedHeight(rows * mentionSuggestions->sizeHintForRow(0) + 2 * mentionSuggestions->frameWidth());
  // An empty list stays hidden even when it is asked for, as it would be a bare frame above the
  // field.
  mentionSuggestions->setVisible(visible && rows > 0);
}

bool KeyDiscussViewController::handleSuggestionKey(QKeyEvent* event) {
  // With the list hidden the keys keep their usual meaning: Return sends and Tab leaves the field.
  if (!mentionSuggestions->isVisible()) return false;
  switch (event->key()) {
    case Qt::Key_Down:
      // Stops at the last row, as Up stops at the first, instead of going round.
      mentionSuggestions->setCurrentRow(std::min(mentionSuggestions->currentRow() + 1, mentionSuggestions->count() - 1));
      return true;
    case Qt::Key_Up:
      mentionSuggestions->setCurrentRow(std::max(mentionSuggestions->currentRow() - 1, 0));
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
      completeMention(mentionSuggestions->currentRow());
      return true;
    case Qt::Key_Escape:
      // Escape closes just the suggestions and counts as used, so the same press does not go on to
      // close the window.
      keyDiscussAdapter->setShowsMentionSuggestions(false);
      return true;
    default: return false;
  }
}

void KeyDiscussViewController::completeMention(int row) {
  auto* item = mentionSuggestions->item(row);
  // A row of -1, when nothing is selected, or one past the end gives no item, and the text stays
  // as it is.
  if (!item) return;
  messageInputBar->insertMention(item->text().toStdString(), item->data(Qt::UserRole).toString().toStdString());
  keyDiscussAdapter->setShowsMentionSuggestions(false);
  // A click on a suggestion moved the focus to the list; typing has to go on in the field.
  messageInputBar->setFocus();
}

void KeyDiscussViewController::presentImageViewer(const ActiveScreenshotInfo& info) {
  // The viewer may outlast the adapter, so its closing is reported only if the adapter is still
  // there.
  std::weak_ptr<KeyDiscussAdapter> adapter = keyDiscussAdapter;
  present(chatImageViewerSheet(genericScheduler, info, info.id,
                               [adapter] {
                                 if (auto a = adapter.lock()) a->didDismissImageViewer();
                               }),
          true);
}

// The bar button finds this method by the string given in configureTitle, so a new name has to be
// changed there too.
void KeyDiscussViewController::didSelectSync(QObject*) { keyDiscussAdapter->reloadMessages(); }

// Reached by the close button's route and by the destruction of the view, so the flag makes sure
// the teardown and its notice happen once. The first observer is told while the adapter still
// works, the second after it has stopped.
void KeyDiscussViewController::viewWillDismiss() {
  if (isDismissed) return;
  if (viewWillDismissObserver) viewWillDismissObserver(weakSelf().lock());
  // Set before the teardown, so a scroll request or the delayed hint that still comes in finds the
  // page dismissed.
  isDismissed = true;
  keyDiscussAdapter->tearDown();
  if (willTearItselfDownObserver) willTearItselfDownObserver(true);
}

}  // namespace tavrine
