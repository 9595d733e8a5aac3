/*
 * Builds the support chat's Qt screens: a thread list, the conversation of the open thread, a form
 * for a new thread, and the split view that holds list and conversation side by side. The screens
 * keep little logic themselves: user actions go to an adapter, and the adapter's relays come back
 * through bindOnMain to redraw, scroll, beep or open another screen. Choosing a row makes the list
 * screen create one messages screen and reuse it for later threads, while the new-thread form
 * reports its result through a subject of the list's adapter. In each configureBindings the relays
 * are bound first and the adapter is started last, so early values find a listener. Dismissal runs
 * once per screen and tears its adapter down, and typed drafts are written before that.
 */
#include "Tavrine/discussions/support/screens/SupportScreens.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <iostream>

#include "Tavrine/discussions/MessageDates.h"
#include "Tavrine/discussions/screens/ChatParts.h"
#include "Tavrine/discussions/adapters/KeyDiscussAdapter.h"
#include "Tavrine/screenshots/screens/ScreenshotViewer.h"
#include "Tavrine/shared/UrlToUIImageConverter.h"
#include "Tavrine/shared/ui/ImportableImageFile.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/CallToActionViewController.h"
#include "Tavrine/ui_kit/ImageDrop.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/MainThreadBindings.h"
#include "Tavrine/shared/ui/PaletteColors.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "platform/images/ImageCodecImpl.h"
#include "platform/strings/Strings.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ColorAssets.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::images::RgbaImage;
using platform::strings::localized;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// Falls back to a fixed light blue when the named colour is not found; either one is then adapted
// by tintForPalette, so callers get the finished colour.
QColor paleBlue() { return tintForPalette(namedColor("color_pale_blue").value_or(QColor(220, 234, 255))); }

// Picks the binding by the kind of cell and item. The cells made with boundTo are handed the
// adapter so that they can report edits and taps; the footer is made with shown, because it
// displays its text and reports nothing.
void bindCreateThreadCell(const std::shared_ptr<CreateThreadAdapter>& me, platform::ui::CollectionViewCell& cell,
                          const platform::ui::AnyHashable& item) {
  configureBoundCell(cell, item, boundTo<EntityNameCCell>(me), boundTo<EditableTextAreaCell>(me), shown<FooterCCell>(),
                     boundTo<EntitySaveCCell>(me), boundTo<EntityDeleteCCell>(me));
}

// A message as wide as the list, an image message reporting its taps to the adapter.
void bindMessageCell(const std::shared_ptr<MessageAdapter>& me, ui::CollectionViewCell& cell, const ui::AnyHashable& item,
                     const CellPlace& place) {
  // The width is set before the cell is configured, because configure ends up in fitBubble, and
  // the bubble should be fitted to the width the row will really have.
  cell.resize(place.view.viewport()->width(), cell.height());
  // The tap closure stays stored in the cell, so it holds the adapter weakly; a strong pointer
  // there would keep the adapter alive for as long as the cell exists.
  std::weak_ptr<MessageAdapter> weak = me;
  configureBoundCell(cell, item,
                     cellBinding<ImageMessageCell, SupportMessageDisplayConfig>([&](ImageMessageCell& c, const auto& m) {
                       c.configure(m);
                       // Set again at each configure, since a reused cell may show another
                       // message. The tapped cell travels inside a QPointer, which turns null if
                       // the cell is deleted while the adapter still holds it.
                       c.onImageTap = [weak](const RgbaImage& picture, ImageMessageCell* tapped) {
                         if (auto a = weak.lock())
                           a->didTapOnImage(picture, std::make_shared<QPointer<ImageMessageCell>>(tapped));
                       };
                     }),
                     shown<MessageCell, SupportMessageDisplayConfig>());
}

// The adapter is not needed, as StatefulThread carries all that the row shows; the parameter is
// there so the function has the same form as the other binders given to makeCellProvider.
void bindThreadCell(const std::shared_ptr<ThreadAdapter>&, ui::CollectionViewCell& cell, const ui::AnyHashable& item) {
  configureBoundCell(cell, item, shown<ThreadCell, StatefulThread>());
}

}  // namespace

// ---- the thread row

void ThreadCell::buildLayout() {
  // The selected background is painted by paintEvent below, so the standard one is switched off.
  // The grid puts the dot, subject and date in row 0, and the last message in row 1 under the
  // subject and date.
  drawsSelection = false;
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(scaledPoints(12), scaledPoints(10), scaledPoints(16), scaledPoints(10));
  grid->setHorizontalSpacing(scaledPoints(8));
  grid->setVerticalSpacing(scaledPoints(4));
  newMessageIndicator = new QLabel(this);
  newMessageIndicator->setObjectName("newMessageIndicator");
  const int dot = scaledPoints(12);
  // The dot is drawn at twice its size in pixels and tagged with a ratio of 2, which keeps it
  // sharp on dense displays. With a dot of 12 the pixmap is 24 by 24 pixels, yet the painter below
  // still works in coordinates from 0 to 12.
  QPixmap pixmap(dot * 2, dot * 2);
  pixmap.setDevicePixelRatio(2);
  pixmap.fill(Qt::transparent);
  {
    // The painter lives in its own block so that it has finished with the pixmap before the label
    // takes it.
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(primaryBlue());
    p.drawEllipse(QRectF(0, 0, dot, dot));
  }
  newMessageIndicator->setPixmap(pixmap);
  newMessageIndicator->setFixedSize(dot, dot);
  newMessageIndicator->setToolTip(qs(localized("support_unread_reply")));
  threadSubject = new QLabel(this);
  threadSubject->setObjectName("threadSubject");
  QFont bold = threadSubject->font();
  bold.setBold(true);
  threadSubject->setFont(bold);
  // Ignored makes the layout disregard the text's own width, so a long subject is cut at the
  // column's edge instead of widening the row. The last message below gets the same policy.
  threadSubject->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  lastMessageDate = chatSmallLabel(this, "lastMessageDate");
  lastMessageDate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lastMessage = new QLabel(this);
  lastMessage->setObjectName("lastMessage");
  lastMessage->setForegroundRole(QPalette::PlaceholderText);
  lastMessage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  grid->addWidget(newMessageIndicator, 0, 0, Qt::AlignVCenter);
  grid->addWidget(threadSubject, 0, 1);
  grid->addWidget(lastMessageDate, 0, 2);
  grid->addWidget(lastMessage, 1, 1, 1, 2);
  grid->setColumnStretch(1, 1);
  // Row 2 holds no widget and takes the spare height, which keeps the two text rows together at
  // the top of a tall cell.
  grid->setRowStretch(2, 1);
}

void ThreadCell::prepareForReuse() {
  threadSubject->clear();
  lastMessage->clear();
  lastMessageDate->clear();
  newMessageIndicator->setVisible(false);
}

void ThreadCell::configure(const StatefulThread& row) {
  // The dot keeps its place when hidden, so the subjects line up.
  QSizePolicy keep = newMessageIndicator->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  newMessageIndicator->setSizePolicy(keep);
  newMessageIndicator->setVisible(!row.thread.isSeenByUser);
  threadSubject->setText(qs(row.thread.subject));
  threadSubject->setToolTip(qs(row.thread.subject));
  // One line of the last message: its first line, cut by the label's width.
  QString text = qs(row.thread.lastMessage).simplified();
  // simplified() turns every run of white space, line breaks included, into one space, so
  // "Hello\n\nthere" is shown as "Hello there". The tooltip keeps the message with its breaks.
  lastMessage->setText(text);
  lastMessage->setToolTip(qs(row.thread.lastMessage));
  lastMessageDate->setText(qs(relativeCreationDateText(row.thread.lastMessageDate)));
  if (row.state.selected) setSelected(true);
  // The background depends on isSelected(), so a repaint is requested even when none of the labels
  // changed.
  update();
}

// The fill has to come before the base class paints, or it would cover what the base draws. The
// labels are child widgets and are painted after both.
void ThreadCell::paintEvent(QPaintEvent* event) {
  if (isSelected()) {
    QPainter p(this);
    p.fillRect(rect(), paleBlue());
  }
  BaseCollectionViewCell::paintEvent(event);
}

// ---- the message rows

void MessageCell::buildLayout() {
  buildFrame();
  auto* bubble = new ChatBubble(this);
  messageContainer = bubble;
  messageContainer->setObjectName("messageContainer");
  auto* pad = new QVBoxLayout(bubble);
  pad->setContentsMargins(12, 8, 12, 8);
  messageLabel = new QLabel(bubble);
  messageLabel->setObjectName("messageLabel");
  messageLabel->setWordWrap(true);
  // Message text is typed by people, so it is shown literally: with Qt's automatic detection a
  // body such as "<b>hi</b>" would be rendered as markup.
  messageLabel->setTextFormat(Qt::PlainText);
  messageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  pad->addWidget(messageLabel);
  // The qualified name bypasses virtual dispatch. ImageMessageCell runs this method first in its
  // own buildLayout, when its image label does not exist yet, so the reset done here is limited to
  // the parts built so far.
  MessageCell::prepareForReuse();
}

void MessageCell::prepareForReuse() {
  clearFrame();
  if (messageLabel) messageLabel->clear();
}

// Shared by text and image rows. An empty optional means that the line is left out for this
// message, which is how the adapter's flags decide where a date or a sender name appears.
void MessageCell::showLabels(const SupportMessageDisplayConfig& c) {
  const auto& m = c.message;
  // Read alone, as the arrows reach it, a message says who wrote it and when.
  const std::string what = m.messageType == ChatMessageType::image ? localized("title_image") : m.body;
  // An image has no text to read out, so its localized title stands in for the body. A text
  // message "Hello" from Ann delivered at 10:15 is announced as "Hello, Ann, 10:15".
  setAccessibleName(qs(what + ", " + senderDisplayName(m.messageCreator) + ", " + m.localizedShortDeliveryDateText));
  showFrameTexts(c.isOutgoingMessage,
                 c.shouldShowRelativeDate ? std::optional(m.localizedRelativeCreationDateText) : std::nullopt,
                 c.shouldShowSenderName ? std::optional(senderDisplayName(m.messageCreator)) : std::nullopt,
                 c.shouldShowDeliveredDate ? std::optional(m.localizedShortDeliveryDateText) : std::nullopt);
}

// The order matters: the reset clears what the previous message left, and the text must be in the
// label before fitBubble, which sizes the bubble around it.
void MessageCell::configure(const SupportMessageDisplayConfig& c) {
  prepareForReuse();
  const bool outgoing = c.isOutgoingMessage;
  messageLabel->setText(qs(c.message.body));
  colourTextBubble(messageContainer, messageLabel, outgoing);
  fitBubble();
  placeBubble(messageContainer, outgoing);
  showLabels(c);
}

// Runs both from configure and from resizeEvent, because a new text and a new row width each
// change where the lines wrap.
void MessageCell::fitBubble() { fitTextBubble({messageContainer.data()}, messageLabel); }

void MessageCell::resizeEvent(QResizeEvent* event) {
  BaseTableViewCell::resizeEvent(event);
  fitBubble();
}

void ImageMessageCell::buildLayout() {
  // The text row is built in full first, since the frame with its name and date labels is reused;
  // its bubble is then hidden and the image label takes its place.
  MessageCell::buildLayout();
  messageContainer->hide();
  imageMessage = new QLabel(this);
  imageMessage->setObjectName("imageMessage");
  imageMessage->setCursor(Qt::PointingHandCursor);
  // QLabel has no click signal, so the cell watches the label's events and recognises the click
  // itself in eventFilter.
  imageMessage->installEventFilter(this);
  imageMessage->hide();
}

void ImageMessageCell::prepareForReuse() {
  MessageCell::prepareForReuse();
  if (imageMessage) imageMessage->clear();
  shownImage_.reset();
}

// Takes the picture from the temporary reference or the local file, whichever chatMessageImage can
// supply. The unscaled picture stays in shownImage_ for the viewer, and the label gets a copy
// fitted into a square of 240 scaled points: one twice as wide as high becomes 240 by 120 at a
// scale of one.
void ImageMessageCell::configure(const SupportMessageDisplayConfig& c) {
  prepareForReuse();
  shownImage_ = chatMessageImage(c.message.temporaryMediaReference, c.message.iconFullLocalUrl);
  const int side = scaledPoints(240);
  if (shownImage_) {
    imageMessage->setPixmap(QPixmap::fromImage(
        chatDisplayImage(*shownImage_).scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // The other branch fixes the label's size, which pins both its minimum and maximum. A reused
    // cell must lift both limits here, or a picture that has since arrived would stay squeezed
    // into the 120 by 80 frame.
    imageMessage->setMinimumSize(0, 0);
    imageMessage->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    imageMessage->setFrameShape(QFrame::NoFrame);
  } else {
    // The file is not here (yet): a frame of the image's place.
    imageMessage->setFixedSize(side / 2, side / 3);
    imageMessage->setFrameShape(QFrame::Box);
  }
  placeBubble(imageMessage, c.isOutgoingMessage);
  showLabels(c);
}

// Called for mouse clicks by eventFilter and for rows by the callback given in setupTable. A row
// still showing the empty frame has no picture to open, so nothing is reported.
void ImageMessageCell::reportImageTap() {
  if (shownImage_ && onImageTap) onImageTap(*shownImage_, this);
}

// A left release on the picture is consumed by returning true, so it is not handled a second time
// further on. Other buttons, events and widgets go on to the base class.
bool ImageMessageCell::eventFilter(QObject* watched, QEvent* event) {
  if (watched == imageMessage && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    reportImageTap();
    return true;
  }
  return MessageCell::eventFilter(watched, event);
}

// ---- the messages screen

MessageViewController::MessageViewController(rx::SchedulerPtr genericScheduler, std::shared_ptr<MessageAdapter> adapter,
                                             std::shared_ptr<const UrlToUIImageConverter> imageConverter)
    : BaseViewController(std::move(genericScheduler), "MessageViewController"),
      messageAdapter(std::move(adapter)),
      urlToUiImageConverter(std::move(imageConverter)) {
  nonSpecializedAdapter = messageAdapter;
  // The argument tells an arrived message (true) from a finished sending (false); this default
  // beeps for both. It is a replaceable function, and callers test it for null, so it may also be
  // emptied to silence the screen.
  playTone = [](bool) { QApplication::beep(); };
  // The timer is restarted by each change of the text and fires once, so the draft is written 400
  // ms after the last change instead of at every key. Keys at 0, 100 and 250 ms lead to a single
  // write at about 650 ms.
  draftTimer_.setSingleShot(true);
  draftTimer_.setInterval(400);
  QObject::connect(&draftTimer_, &QTimer::timeout, [this] { saveDraftNow(); });
}

// Writes the text that the timer has not saved yet, for a screen that is destroyed without having
// been dismissed.
MessageViewController::~MessageViewController() { saveDraftNow(); }

void MessageViewController::loadView() {
  auto* root = new QWidget;
  root->setObjectName("supportMessages");
  auto* column = new QVBoxLayout(root);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  mainView = new ui::CollectionView(root);
  mainView->setObjectName("messages");
  mainView->setFrameShape(QFrame::NoFrame);
  column->addWidget(mainView, 1);
  const ChatComposerArea composer = makeChatComposerArea(root);
  QWidget* composerArea = composer.area;
  sendErrorLabel = new QLabel(composerArea);
  sendErrorLabel->setObjectName("sendErrorLabel");
  sendErrorLabel->setWordWrap(true);
  QPalette red = sendErrorLabel->palette();
  red.setColor(QPalette::WindowText, inkForPalette(QColor(0xd7, 0x00, 0x15)));
  sendErrorLabel->setPalette(red);
  sendErrorLabel->hide();
  // The error line goes in at index 0 and the attachments at index 1, so both stand above the row
  // with the text field. They start hidden and take no room until they have something to show.
  composer.stack->insertWidget(0, sendErrorLabel);
  attachmentStrip = new QWidget(composerArea);
  attachmentStrip->setObjectName("attachmentStrip");
  auto* strip = new QHBoxLayout(attachmentStrip);
  strip->setContentsMargins(0, 0, 0, 0);
  // The stretch must stay the last item of the strip. It pushes the thumbnails to the left, and
  // refreshAttachments counts on it when it empties the strip down to one item.
  strip->addStretch(1);
  attachmentStrip->hide();
  composer.stack->insertWidget(1, attachmentStrip);
  auto* left = new QHBoxLayout;
  left->setSpacing(4);
  const int button = scaledPoints(36);
  attachFileButton = new QPushButton(composerArea);
  attachFileButton->setObjectName("attachFileButton");
  attachFileButton->setIcon(ui::symbolIcon("paperclip"));
  attachFileButton->setToolTip(qs(localized("support_attach_file")));
  attachImageButton = new QPushButton(composerArea);
  attachImageButton->setObjectName("attachImageButton");
  attachImageButton->setIcon(ui::symbolIcon("photo"));
  attachImageButton->setToolTip(qs(localized("support_attach_image")));
  for (QPushButton* b : {attachFileButton.data(), attachImageButton.data()}) {
    b->setFixedSize(button, button);
    left->addWidget(b);
  }
  composer.row->insertLayout(0, left);
  messageInputBar = composer.composer;
  sendButton = composer.sendButton;
  column->addWidget(composerArea);
  setView(root);
}

void MessageViewController::setupViews() {
  setupTable();
  updateLeadingButton();
  setupComposer();
}

void MessageViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  updateLeadingButton();
}

// May be called repeatedly: the close button is added only while the left side is empty. It runs
// at setup, at each appearance and after the split view collapses, because presentationStyle can
// change in between and decides which of the two forms applies.
void MessageViewController::updateLeadingButton() {
  if (presentationStyle != ViewControllerPresentation::viaNavigationStack) {
    navigationItem().setHidesBackButton(true);
  } else if (navigationItem().leftBarButtonItems().empty()) {
    addCloseButton(true, true, false);
  }
}

void MessageViewController::setupTable() {
  ui::CollectionView& table = *mainView;
  table.registerCell("MessageCell", [] { return loadCellFromNib<MessageCell>(); });
  table.registerCell("ImageMessageCell", [] { return loadCellFromNib<ImageMessageCell>(); });
  // A text row, or a row that has no live cell, gives null in the cast, so the callback acts on
  // image rows alone.
  configureChatMessageTable(table, [this](ui::IndexPath path) {
    if (auto* image = dynamic_cast<ImageMessageCell*>(mainView->cellForItem(path))) image->reportImageTap();
  });
  std::weak_ptr<MessageAdapter> weakAdapter = messageAdapter;
  // The snapshot's message: the adapter's rows are written on its scheduler.
  table.setCellProvider(makeCellProvider(weakAdapter, bindMessageCell, CellItem::drawn));
  // The table and the adapter must share one data source, since the adapter's snapshots reach the
  // table through it. One that the adapter already has is kept, along with the rows in it.
  if (!messageAdapter->dataSource) {
    auto source = std::make_shared<ui::DiffableDataSource>();
    table.setDataSource(source);
    messageAdapter->dataSource = source;
  } else {
    table.setDataSource(messageAdapter->dataSource);
  }
}

void MessageViewController::setupComposer() {
  messageInputBar->fitHeight();
  // The view is given as the context object, so Qt drops these connections when the view goes and
  // the captured pointer is not used from a dead view's signals.
  connect(messageInputBar, &QTextEdit::textChanged, view(), [this] {
    updateSendButton();
    draftTimer_.start();
  });
  messageInputBar->onSend = [this] { didPressSend(); };
  connect(sendButton, &QPushButton::clicked, view(), [this] { didPressSend(); });
  connect(attachImageButton, &QPushButton::clicked, view(), [this] { openImagePicker(); });
  connect(attachFileButton, &QPushButton::clicked, view(), [this] { openDocumentPicker(); });
  updateSendButton();
}

// Connects the adapter to the screen. The optional observer is looked at once, here, so whoever
// creates the screen must set newMessageAddedObserver before this runs; showMessages does so right
// after the factory returns.
void MessageViewController::configureBindings() {
  std::weak_ptr<MessageViewController> weak = std::static_pointer_cast<MessageViewController>(weakSelf().lock());
  using Self = MessageViewController;
  auto on = bindOnMain(weak, disposeBag);
  auto& adapter = *messageAdapter;
  on(adapter.scrollToBottomRelay, [](Self& self, int row) {
    // The relay may name a row that the table does not hold at this moment; such a request is
    // dropped rather than scrolling to a position that does not exist.
    if (self.isDismissed || !self.mainView || row >= self.mainView->numberOfItems(0)) return;
    self.mainView->scrollToItem({0, row}, ui::CollectionView::ScrollPosition::bottom);
  });
  on(adapter.newMessageArrivedRelay, [](Self& self, bool) {
    if (self.playTone) self.playTone(true);
  });
  on(adapter.showSendingActivity, [](Self& self, bool sending) { self.updateSendingState(sending); });
  if (newMessageAddedObserver) {
    auto observer = newMessageAddedObserver;
    on(adapter.didAddNewMessage, [observer](Self&, const NewMessageSummary& s) { observer(s); });
  }
  on(adapter.didFailToSendMessage, [](Self& self, const FailedMessage& failed) { self.didFailToSend(failed); });
  on(adapter.activeImageRelay, [](Self& self, const std::optional<ActiveScreenshotInfo>& info) {
    if (info) self.showPhotoViewer(*info);
  });
  on(adapter.threadIdSubject, [](Self& self, const std::string& id) { self.switchDraft(id); });
  // The pair is a thread id and its stored text. The id is compared with draftThreadId_, which
  // switchDraft sets, so a draft is used only after its thread has been announced through
  // threadIdSubject. Text already typed wins over the stored draft.
  on(adapter.draftRelay, [](Self& self, const std::pair<std::string, std::string>& draft) {
    // The stored draft fills an empty composer of the same thread.
    if (draft.first == self.draftThreadId_ && self.messageInputBar && self.messageInputBar->toPlainText().isEmpty() &&
        !draft.second.empty())
      self.messageInputBar->setPlainText(qs(draft.second));
  });
  on(adapter.errorAlerts, [](Self& self, const std::exception_ptr& e) { showErrorAlert(self, e); });
  // Started after the bindings, so that what loading publishes finds its handlers in place.
  adapter.load();
}

// Moves the composer to another thread. The old text must be saved before draftThreadId_ changes,
// or it would be stored under the new thread's id. Attachments are not part of a draft and are
// dropped. Announcing the same thread again changes nothing and leaves the typed text alone.
void MessageViewController::switchDraft(const std::string& threadId) {
  if (threadId == draftThreadId_) return;
  saveDraftNow();
  draftThreadId_ = threadId;
  attachments_.clear();
  refreshAttachments();
  if (sendErrorLabel) sendErrorLabel->hide();
  if (messageInputBar) {
    // With signals on, clearing would start the draft timer, and 400 ms later the empty field
    // could be written over the new thread's stored draft. The blocked handler would also have
    // refreshed the send button, so that is done by hand below.
    const QSignalBlocker quiet(messageInputBar);
    messageInputBar->clear();
    messageInputBar->fitHeight();
  }
  updateSendButton();
}

// Writes the field's present text at once and cancels a pending write. An empty text is written
// too, which is how a sent message disappears from the stored draft. Before the first thread is
// known there is no id to save under, so nothing happens.
void MessageViewController::saveDraftNow() {
  draftTimer_.stop();
  if (draftThreadId_.empty() || !messageInputBar) return;
  messageAdapter->saveDraft(draftThreadId_, messageInputBar->toPlainText().toStdString());
}

void MessageViewController::updateSendButton() {
  if (!sendButton || !messageInputBar) return;
  // White space alone does not count as text, but a picture without text can be sent.
  const bool hasText = !messageInputBar->toPlainText().trimmed().isEmpty();
  sendButton->setEnabled(!sending_ && (hasText || !attachments_.empty()));
}

void MessageViewController::didPressSend() {
  // Repeated here because the field's onSend reaches this method without passing through the
  // button, whose disabled state would not stop it.
  if (sending_) return;
  // Sent from the button: the keyboard goes back to the field for the next message
  // (the button is disabled once the field is empty, which would pass the focus on).
  if (sendButton->hasFocus()) messageInputBar->setFocus(Qt::OtherFocusReason);
  // Pictures go first and the text last, each as an item of its own: two pictures and "See these"
  // make three items in that order. The text is trimmed only for the emptiness test and is sent as
  // typed.
  std::vector<ComposedItem> items;
  for (const auto& image : attachments_) items.emplace_back(image);
  const std::string text = messageInputBar->toPlainText().toStdString();
  if (!QString::fromStdString(text).trimmed().isEmpty()) items.emplace_back(text);
  if (items.empty()) return;
  {
    const QSignalBlocker quiet(messageInputBar);
    messageInputBar->clear();
  }
  messageInputBar->fitHeight();
  attachments_.clear();
  refreshAttachments();
  sendErrorLabel->hide();
  // The field is empty by now, so this replaces the stored draft with nothing before the items are
  // handed over. A text that then fails to send is brought back by didFailToSend.
  saveDraftNow();
  messageAdapter->addNewMessageRelay.accept(items);
}

// Gives a failed item back to the user. In the open thread a text returns to the field ahead of
// whatever was typed since: "Hello" failing while "Are you there" is in the field gives "Hello", a
// line break, then "Are you there". A picture returns to the attachment strip. The reason is shown
// in both cases.
void MessageViewController::didFailToSend(const FailedMessage& failed) {
  if (failed.threadId == draftThreadId_) {
    if (const auto* text = std::get_if<std::string>(&failed.item)) {
      const QString typed = messageInputBar->toPlainText();
      const QString back = qs(*text);
      messageInputBar->setPlainText(typed.isEmpty() ? back : back + "\n" + typed);
      messageInputBar->moveCursor(QTextCursor::End);
      saveDraftNow();
    } else {
      attach(std::get<RgbaImage>(failed.item));
    }
  } else if (const auto* text = std::get_if<std::string>(&failed.item)) {
    // The user went on to another thread: the text waits in its own thread's draft.
    const std::string kept = messageAdapter->draft(failed.threadId);
    messageAdapter->saveDraft(failed.threadId, kept.empty() ? *text : *text + "\n" + kept);
  }
  sendErrorLabel->setText(qs(platform::strings::localizedFormat("support_message_not_sent", {failed.reason})));
  sendErrorLabel->show();
}

// While sending_ is true didPressSend refuses and the button is disabled, so one batch is handed
// over at a time. The closing tone is played when the state returns to false.
void MessageViewController::updateSendingState(bool sending) {
  sending_ = sending;
  messageInputBar->setPlaceholderText(qs(localized(sending ? "sending" : "user_can_type_indicator")));
  updateSendButton();
  if (!sending && playTone) playTone(false);
}

void MessageViewController::attach(const RgbaImage& image) {
  if (image.isEmpty()) return;
  attachments_.push_back(image);
  refreshAttachments();
}

void MessageViewController::removeAttachment(std::size_t index) {
  // The index comes from a button made by an earlier refresh, so it is checked against the present
  // list before use.
  if (index >= attachments_.size()) return;
  attachments_.erase(attachments_.begin() + static_cast<std::ptrdiff_t>(index));
  refreshAttachments();
}

// Rebuilds the whole strip from attachments_ instead of patching it, because each remove button
// carries its picture's index. After picture 1 of three is removed, the former picture 2 gets a
// new button with index 1. The method also refreshes the send button, since attachments alone can
// enable it.
void MessageViewController::refreshAttachments() {
  if (!attachmentStrip) return;
  auto* strip = static_cast<QHBoxLayout*>(attachmentStrip->layout());
  // Stops at one item, the trailing stretch added in loadView.
  while (strip->count() > 1) {
    auto* item = strip->takeAt(0);
    // This can run inside the click of a button that belongs to the thumbnail being removed, so
    // the widget is deleted later, once that signal has been handled. The layout item from takeAt
    // belongs to the caller and is deleted at once.
    if (auto* w = item->widget()) w->deleteLater();
    delete item;
  }
  const int side = scaledPoints(64);
  for (std::size_t i = 0; i < attachments_.size(); ++i) {
    auto* thumb = new QWidget(attachmentStrip);
    thumb->setObjectName(QStringLiteral("attachment%1").arg(i));
    auto* box = new QHBoxLayout(thumb);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(2);
    auto* picture = new QLabel(thumb);
    picture->setPixmap(QPixmap::fromImage(
        chatDisplayImage(attachments_[i]).scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    auto* remove = new QToolButton(thumb);
    remove->setObjectName("removeAttachment");
    remove->setIcon(ui::symbolIcon("xmark.circle.fill"));
    remove->setToolTip(qs(localized("common_delete")));
    remove->setAutoRaise(true);
    connect(remove, &QToolButton::clicked, view(), [this, i] { removeAttachment(i); });
    box->addWidget(picture);
    box->addWidget(remove, 0, Qt::AlignTop);
    strip->insertWidget(static_cast<int>(i), thumb);
  }
  attachmentStrip->setVisible(!attachments_.empty());
  updateSendButton();
}

void MessageViewController::openImagePicker() {
  ui::FilePickerRequest request;
  request.title = localized("support_attach_image");
  request.allowedExtensions = {"png", "jpg", "jpeg", "svg"};
  std::weak_ptr<MessageViewController> weak = std::static_pointer_cast<MessageViewController>(weakSelf().lock());
  // The answer may come after the screen has closed, so the closure holds it weakly and a late
  // choice is ignored.
  ui::FilePicker::present(view(), request, [weak](const std::vector<std::string>& paths) {
    if (auto self = weak.lock()) self->attachDocument(paths);
  });
}

void MessageViewController::openDocumentPicker() {
  ui::FilePickerRequest request;
  request.title = localized("support_attach_file");
  // A PDF takes the same way as a picture: attachDocument asks the converter for an image of it,
  // and that image is what gets attached.
  request.allowedExtensions = {"pdf", "png", "jpg", "jpeg", "svg"};
  std::weak_ptr<MessageViewController> weak = std::static_pointer_cast<MessageViewController>(weakSelf().lock());
  ui::FilePicker::present(view(), request, [weak](const std::vector<std::string>& paths) {
    if (auto self = weak.lock()) self->attachDocument(paths);
  });
}

// Uses the first path and ignores further ones; an empty list leaves the composer as it was. An
// unsupported kind, JPEG 2000, a missing converter and a failed or empty conversion all end in the
// same alert.
void MessageViewController::attachDocument(const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  const std::filesystem::path file(paths.front());
  const ImportableImageUti kind = importableImageKind(file);
  std::optional<RgbaImage> image;
  if (kind != ImportableImageUti::unsupported && kind != ImportableImageUti::jpeg2000 && urlToUiImageConverter)
    image = urlToUiImageConverter->convert(file, kind);
  if (!image || image->isEmpty()) {
    showAlert(*this, localized("common_error"), localized("unsupported_image_file"), localized("common_ok"));
    return;
  }
  attach(*image);
}

// The adapter is told when the viewer closes. The closure holds it weakly, because the sheet may
// outlast the conversation.
void MessageViewController::showPhotoViewer(const ActiveScreenshotInfo& info) {
  std::weak_ptr<MessageAdapter> adapter = messageAdapter;
  present(chatImageViewerSheet(genericScheduler, info, std::nullopt,
                               [adapter] {
                                 if (auto a = adapter.lock()) a->didDismissImageViewer();
                               }),
          true);
}

// Beside the list, closing the conversation means closing the whole support view, so the request
// goes to the first screen of the primary column, which takes both away. If any link of that chain
// is missing, the screen closes by itself as it does on a navigation stack.
void MessageViewController::closeView(QObject* sender) {
  auto* split = splitViewController();
  if (presentationStyle == ViewControllerPresentation::asSplitViewDetail && split) {
    if (auto* primary = dynamic_cast<ui::NavigationController*>(split->viewController(ui::SplitViewController::Column::primary)))
      if (!primary->viewControllers().empty())
        if (auto* list = dynamic_cast<BaseViewController*>(primary->viewControllers().front().get())) {
          list->closeView(sender);
          return;
        }
  }
  BaseViewController::closeView(sender);
}

// Runs its work once. The draft is saved while the adapter is still in service, before tearDown,
// and the last call tells the list screen to let go of this one, so nothing may be added after it
// that relies on the screen staying alive.
void MessageViewController::viewWillDismiss() {
  if (isDismissed) return;
  saveDraftNow();
  if (viewWillDismissObserver) viewWillDismissObserver(weakSelf().lock());
  isDismissed = true;
  messageAdapter->tearDown();
  if (willTearItselfDownObserver) willTearItselfDownObserver(true);
}

// ---- the create-thread form

CreateThreadViewController::CreateThreadViewController(rx::SchedulerPtr genericScheduler,
                                                       std::shared_ptr<CreateThreadAdapter> adapter)
    : GenericCreateCollectionVC(std::move(genericScheduler)), createThreadAdapter(std::move(adapter)) {
  createEntityAdapter = createThreadAdapter;
}

// Covers a form that is destroyed without being dismissed; viewWillDismiss flushes the draft on
// the ordinary way out.
CreateThreadViewController::~CreateThreadViewController() { createThreadAdapter->flushDraft(); }

void CreateThreadViewController::setupViews() {
  GenericCreateCollectionVC::setupViews();
  configureCollectionView();
  addCloseButton(true, true, true);
  addPrimaryActionButton(true, PrimaryActionType::send, false, false);
}

void CreateThreadViewController::configureCollectionView() {
  ui::CollectionView* list = mainCollectionView;
  list->setObjectName(QStringLiteral("createThreadForm"));
  list->registerCell("EntityNameCCell", [] { return loadCellFromNib<EntityNameCCell>(); });
  list->registerCell("EditableTextAreaCell", [] { return loadCellFromNib<EditableTextAreaCell>(); });
  list->registerCell("FooterCCell", [] { return loadCellFromNib<FooterCCell>(); });
  list->registerCell("EntitySaveCCell", [] { return loadCellFromNib<EntitySaveCCell>(); });
  list->registerCell("EntityDeleteCCell", [] { return loadCellFromNib<EntityDeleteCCell>(); });
  list->setCellProvider(
      makeCellProvider(std::weak_ptr<CreateThreadAdapter>(createThreadAdapter), bindCreateThreadCell));
  // The rows are controls to edit or press, so selection is refused both as a setting and in the
  // callback.
  list->allowsSelection = false;
  list->shouldSelectItem = [](ui::IndexPath) { return false; };
  list->setLayoutProvider([](int section, const ui::AnyHashable&) {
    auto layout = createThreadRowLayout(static_cast<CreateThreadSection>(section));
    if (section == static_cast<int>(CreateThreadSection::sendMessage)) layout.contentInsets.bottom = scaledPoints(150);
    return layout;
  });
  auto source = std::make_shared<ui::DiffableDataSource>();
  list->setDataSource(source);
  createThreadAdapter->setDataSource(source);
}

// The deletion and modification relays both end with the form closed and its observer told.
// entityModificationObserver has to be set before this runs, because the modification relay is
// bound only if it is there.
void CreateThreadViewController::configureBindings() {
  GenericCreateCollectionVC::configureBindings();
  std::weak_ptr<CreateThreadViewController> weak =
      std::static_pointer_cast<CreateThreadViewController>(weakSelf().lock());
  using Self = CreateThreadViewController;
  auto on = bindOnMain(weak, disposeBag);
  auto& adapter = *createThreadAdapter;
  on(adapter.validFormRelay(), [](Self& self, const ValidForm& valid) { self.updateSendButtons(valid); });
  on(adapter.didIndicateToDeleteEntityRelay, [](Self& self, const EntityPayload& payload) {
    const std::string message =
        platform::strings::localizedFormat("confirm_delete_entity_description", {localized("common_thread")});
    std::weak_ptr<Self> weakSelf = std::static_pointer_cast<Self>(self.weakSelf().lock());
    // Nothing is deleted or reported until the user confirms. The alert can outlive the form,
    // hence the weak pointer.
    showDeleteConfirmation(self, message, [weakSelf, payload](const ui::AlertAction&) {
      auto s = weakSelf.lock();
      if (!s) return;
      if (s->entityModificationObserver) s->entityModificationObserver(payload);
      s->closeView(s.get());
    });
  });
  on(adapter.requestLayoutRelay, [](Self& self, const rx::Unit&) {
    if (self.mainCollectionView) self.mainCollectionView->invalidateLayout();
  });
  if (entityModificationObserver) {
    on(adapter.entityModificationRelay, [](Self& self, const EntityPayload& payload) {
      // The observer is copied before the form closes, so the call after closeView does not depend
      // on what closing does to the form's members.
      auto observer = self.entityModificationObserver;
      self.closeView(&self);
      if (observer) observer(payload);
    });
  }
  on(adapter.userPermissionsRelay, [](Self& self, const PermissionAwareEntity& p) { self.showTitle(p); });
  adapter.bindForm();
}

// Keeps up to three send controls in step: the button row at section 2, item 0, the navigation
// bar's button and the bottom bar's. Each may be absent, for instance when the row has no live
// cell, and is then skipped. A valid form is not enough; the user must also be allowed to edit.
void CreateThreadViewController::updateSendButtons(const ValidForm& valid) {
  const bool enabled = valid.isFormValid && valid.canUserEditEntity;
  if (mainCollectionView)
    if (auto* cell = dynamic_cast<SaveButtonsCell*>(mainCollectionView->cellForItem({2, 0})))
      cell->setSaveButtonsEnabled(enabled);
  if (primaryActionBarButton) primaryActionBarButton->setEnabled(enabled);
  if (macStyleBottomBar && macStyleBottomBar->primaryButton) macStyleBottomBar->primaryButton->setEnabled(enabled);
}

void CreateThreadViewController::showTitle(const PermissionAwareEntity& p) {
  using P = PermissionAwareEntity::DisplayPurpose;
  const char* key = p.displayPurpose == P::create ? "common_add_new" : p.displayPurpose == P::update ? "common_edit"
                                                                                                     : "common_inspect";
  setTitle(localized(key));
}

void CreateThreadViewController::didSelectDone() { createThreadAdapter->saveThread(); }

void CreateThreadViewController::viewWillDismiss() {
  if (dismissed_) return;
  // Set before the observer is called, so a close request coming back from the observer finds the
  // flag and returns. The draft is then flushed before the adapter is torn down.
  dismissed_ = true;
  if (viewWillDismissObserver) viewWillDismissObserver(weakSelf().lock());
  createThreadAdapter->flushDraft();
  createThreadAdapter->tearDown();
}

// ---- the threads list

ThreadViewController::ThreadViewController(rx::SchedulerPtr genericScheduler, std::shared_ptr<ThreadAdapter> adapter)
    : BaseViewController(std::move(genericScheduler), "ThreadViewController"), threadAdapter(std::move(adapter)) {
  nonSpecializedAdapter = threadAdapter;
  // System sound 22 has no counterpart here: the desktop's bell stands in.
  playThreadAlertSound = [] { QApplication::beep(); };
}

ThreadViewController::~ThreadViewController() = default;

void ThreadViewController::loadView() {
  auto* root = new QWidget;
  root->setObjectName("supportThreads");
  auto* column = new QVBoxLayout(root);
  column->setContentsMargins(0, 0, 0, 0);
  mainView = new ui::CollectionView(root);
  mainView->setObjectName("threads");
  mainView->setFrameShape(QFrame::NoFrame);
  // Both names refer to the same list, so code working on either one acts on the same widget.
  mainCollectionView = mainView;
  column->addWidget(mainView);
  macStyleBottomBar = new MacStyleBottomBar(root);
  column->addWidget(macStyleBottomBar);
  root->setMinimumWidth(scaledPoints(320));
  setView(root);
}

void ThreadViewController::setupViews() {
  setTitle(localized("support_conversations"));
  auto compose = ui::BarButtonItem::withSymbol("square.and.pencil");
  // The action is given as a string, so a renamed method needs this text changed with it.
  compose->setTarget(this, "didTapAddNewThread:");
  compose->setEnabled(true);
  navigationItem().setRightBarButtonItems({compose});
  addNewBarButton = compose;
  addCloseButton(true, true, true);
  // The desktop shows no navigation bar here: the bottom bar carries the compose action.
  if (macStyleBottomBar && macStyleBottomBar->primaryButton) {
    QPushButton* start = macStyleBottomBar->primaryButton;
    start->setText(qs(localized("support_new_thread")));
    start->setEnabled(true);
    start->show();
    connect(start, &QPushButton::clicked, view(), [this] { presentCreateThread(); });
  }
  configureCollectionView();
}

void ThreadViewController::configureCollectionView() {
  ui::CollectionView& list = *mainView;
  // The adapter owns the choice of data source: an existing one is kept, and otherwise a new one
  // is stored in the adapter first, so that its snapshots and this list use the same object.
  if (!threadAdapter->dataSource) threadAdapter->dataSource = std::make_shared<ui::DiffableDataSource>();
  list.setDataSource(threadAdapter->dataSource);
  std::weak_ptr<ThreadAdapter> weakAdapter = threadAdapter;
  list.setCellProvider(makeCellProvider(weakAdapter, bindThreadCell, CellItem::drawn));
  list.didSelectItem = [weakAdapter](ui::IndexPath path) {
    if (auto adapter = weakAdapter.lock()) adapter->didSelectItem(path);
  };
  // Activating a row does the same as selecting it, so a row that is already selected can still
  // open its thread.
  list.didActivateItem = list.didSelectItem;
  // The name must equal the one ThreadAdapter::reuseIdentifier returns.
  list.registerCell("ThreadCell", [] { return loadCellFromNib<ThreadCell>(); });
  list.setLayoutProvider([](int, const ui::AnyHashable&) {
    auto layout = ViewSectionTraits<ThreadsSection>::layout(ThreadsSection::threads);
    layout.contentInsets = {0, 0, scaledPoints(150), 0};
    return layout;
  });
  list.allowsSelection = true;
}

void ThreadViewController::configureBindings() {
  std::weak_ptr<ThreadViewController> weak = std::static_pointer_cast<ThreadViewController>(weakSelf().lock());
  using Self = ThreadViewController;
  auto on = bindOnMain(weak, disposeBag);
  auto& adapter = *threadAdapter;
  on(adapter.didIndicateToSelectEntity, [](Self& self, const StatefulThread& row) { self.showMessages(row); });
  on(adapter.replyArrivedToANonFocusedThread, [](Self& self, bool) {
    if (self.playThreadAlertSound) self.playThreadAlertSound();
  });
  on(adapter.newThreadHasBeenInitiatedRelay, [](Self& self, bool) {
    if (self.playThreadAlertSound) self.playThreadAlertSound();
  });
  on(adapter.selectionSubject, [](Self& self, const CellSelection& selection) { self.showSelection(selection); });
  // Dropping the pointer when the messages screen tears itself down makes the next chosen row
  // build a new one instead of waking a dismissed screen.
  on(messageVCWillTearDownSubject, [](Self& self, bool) { self.messageVC.reset(); });
  // What went wrong is said: a thread that was not written keeps its draft for another try.
  on(adapter.errorAlerts, [](Self& self, const std::exception_ptr& e) { showErrorAlert(self, e); });
  adapter.configureBindings();
}

// Mirrors the adapter's selection in the list. A position beyond the present rows is ignored,
// since the selection and the rows arrive separately. The unread dot of the opened row is hidden
// at once, without waiting for the row to be configured again with its thread marked as seen.
void ThreadViewController::showSelection(const CellSelection& selection) {
  if (!selection.selected || !mainView) return;
  if (selection.indexPath.item >= mainView->numberOfItems(0)) return;
  mainView->selectItem(selection.indexPath, selection.shouldScrollToSelection, ui::CollectionView::ScrollPosition::top);
  if (auto* cell = dynamic_cast<ThreadCell*>(mainView->cellForItem(selection.indexPath)))
    cell->newMessageIndicator->setVisible(false);
}

// Opens a thread in the one messages screen, creating it on first use, and then makes sure that
// the screen is visible. An existing screen is just pointed at the new thread, which switches its
// rows and its draft. How it is shown depends on what the secondary column holds at the moment.
void ThreadViewController::showMessages(const StatefulThread& row) {
  if (messageVC) {
    messageVC->messageAdapter->setActiveThread(row.thread.id);
  } else {
    if (!messageVCFactory) return;
    messageVC = messageVCFactory();
    if (!messageVC) return;
    // The subjects are captured by value in the two callbacks, so the messages screen keeps no
    // pointer back to the list screen. Both callbacks are set before the thread is activated.
    auto tearDown = messageVCWillTearDownSubject;
    messageVC->willTearItselfDownObserver = [tearDown](bool v) { tearDown.onNext(v); };
    auto added = threadAdapter->newMessageAddedSubject;
    messageVC->newMessageAddedObserver = [added](const NewMessageSummary& s) { added.onNext(s); };
    messageVC->messageAdapter->setActiveThread(row.thread.id);
  }
  messageVC->setTitle(row.thread.subject);
  auto* split = splitViewController();
  if (!split) {
    std::cout << "there is no split view controller" << std::endl;
    return;
  }
  auto* detail = split->viewController(ui::SplitViewController::Column::secondary);
  if (!detail) {
    // Without a secondary column the conversation gets a navigation controller of its own there,
    // and its style makes updateLeadingButton offer a close button.
    messageVC->presentationStyle = ViewControllerPresentation::viaNavigationStack;
    split->setViewController(std::make_shared<ui::NavigationController>(messageVC), ui::SplitViewController::Column::secondary);
    split->show(ui::SplitViewController::Column::secondary);
    return;
  }
  auto* nav = dynamic_cast<ui::NavigationController*>(detail);
  if (!nav) {
    std::cout << "detail view controller is not a navigation controller" << std::endl;
    return;
  }
  auto top = nav->viewControllers().empty() ? nullptr : nav->viewControllers().back();
  // The conversation is already on top, so the new active thread and title set above are all that
  // was needed.
  if (dynamic_cast<MessageViewController*>(top.get())) return;
  const bool placeholder = dynamic_cast<CallToActionViewController*>(top.get()) != nullptr;
  messageVC->presentationStyle = ViewControllerPresentation::asSplitViewDetail;
  // The stack is replaced, not extended, so the conversation is the column's one screen. Taking
  // the place of the "nothing selected" screen is done without animation.
  nav->setViewControllers({messageVC}, !placeholder);
}

// Merges the two columns into one stack when there is room for just one. The result says whether
// the collapse was dealt with here: false for an empty secondary column, true otherwise. With the
// placeholder on top nothing is moved, so the list stays in view. With a list in one column and a
// conversation in the other, the primary stack becomes list, conversation.
bool ThreadViewController::collapseSecondary(ui::NavigationController& secondary, ui::NavigationController& primary) {
  std::cout << "collapsing secondary onto primary" << std::endl;
  if (secondary.viewControllers().empty()) {
    std::cout << "secondary nav controller has no view in it" << std::endl;
    return false;
  }
  if (dynamic_cast<CallToActionViewController*>(secondary.viewControllers().back().get())) return true;
  auto moved = secondary.viewControllers();
  for (const auto& vc : moved)
    if (auto* screen = dynamic_cast<BaseViewController*>(vc.get());
        screen && !dynamic_cast<CallToActionViewController*>(screen)) {
      // The moved screens now live on a navigation stack, and the messages screen must recompute
      // its leading button, as the one for the split detail no longer fits.
      screen->presentationStyle = ViewControllerPresentation::viaNavigationStack;
      screen->shouldRestoreViewAfterSplitViewCollapse = false;
      if (auto* messages = dynamic_cast<MessageViewController*>(screen)) messages->updateLeadingButton();
    }
  auto stack = primary.viewControllers();
  // The secondary column is emptied before the primary one receives the screens, so no screen
  // belongs to two stacks at once. That is why they were copied into moved beforehand.
  secondary.setViewControllers({}, false);
  stack.insert(stack.end(), moved.begin(), moved.end());
  primary.setViewControllers(stack, false);
  return true;
}

void ThreadViewController::didTapAddNewThread(QObject*) { presentCreateThread(); }

void ThreadViewController::didRequestToAddNewEntity(QObject*) { presentCreateThread(); }

// Used by the bar button, the bottom bar and the general add request. The observer is set before
// the form is presented, because its configureBindings checks for it; the payload then goes to the
// list adapter, which writes the thread.
void ThreadViewController::presentCreateThread() {
  if (!createThreadVCFactory) return;
  auto form = createThreadVCFactory();
  if (!form) return;
  form->presentationStyle = ViewControllerPresentation::viaPageSheet;
  auto subject = threadAdapter->entityModificationSubject;
  form->entityModificationObserver = [subject](const EntityPayload& p) { subject.onNext(p); };
  auto navigation = std::make_shared<ui::NavigationController>(form);
  navigation->modalPresentationStyle = ui::PresentationStyle::formSheet;
  present(navigation, true);
}

// Clears up first and then leaves the stack. If the holder is the first screen there is nothing to
// return to, so the navigation controller itself is dismissed; otherwise the holder is popped.
// Should dismissal call viewWillDismiss again, the flag there makes it a no-op.
void ThreadViewController::closeView(QObject*) {
  viewWillDismiss();
  // The list and the open thread leave together: the split view goes off the centre stack.
  ui::ViewController* holder = splitViewController();
  if (!holder) holder = this;
  if (auto* nav = holder->navigationController()) {
    if (!nav->viewControllers().empty() && nav->viewControllers().front().get() == holder)
      nav->dismiss(true);
    else
      nav->popViewController(true);
  }
}

void ThreadViewController::viewWillDismiss() {
  if (dismissed_) return;
  dismissed_ = true;
  if (viewWillDismissObserver) viewWillDismissObserver(weakSelf().lock());
  threadAdapter->tearDown();
  // The conversation is dismissed along with the list, which saves its draft and tears its adapter
  // down through its own viewWillDismiss.
  if (messageVC) messageVC->viewWillDismiss();
}

// Puts the list and a placeholder into navigation controllers of their own. Both wrappers matter:
// showMessages expects a navigation controller in the secondary column and recognises the
// placeholder there by its type.
std::shared_ptr<ui::SplitViewController> makeSupportSplitView(std::shared_ptr<ThreadViewController> threads) {
  auto split = std::make_shared<ui::SplitViewController>();
  split->setTitle(localized("support_conversations"));
  threads->presentationStyle = ViewControllerPresentation::viaNavigationStack;
  split->setViewController(std::make_shared<ui::NavigationController>(threads), ui::SplitViewController::Column::primary);
  auto placeholder = std::make_shared<CallToActionViewController>();
  placeholder->actionType = CallToAction::noSelection;
  split->setViewController(std::make_shared<ui::NavigationController>(placeholder),
                           ui::SplitViewController::Column::secondary);
  // The list keeps to a column; the conversation takes the rest of the width.
  if (auto* columns = split->view()->findChild<QSplitter*>()) {
    columns->setStretchFactor(0, 0);
    columns->setStretchFactor(1, 1);
    // QSplitter shares out its real width in the ratio of these sizes when they do not add up to
    // it: at a scale of one, 2070 points are split into about 720 and 1350. On later resizing the
    // stretch factors give the extra width to the conversation.
    columns->setSizes({scaledPoints(480), scaledPoints(900)});
  }
  return split;
}

}  // namespace tavrine
