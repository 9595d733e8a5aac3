/*
 * Draws the frame of a message row, decodes and shows message images, and runs the composer in
 * which mentions are typed. A row is built once with buildFrame; for each message it is then
 * cleared, given its bubble and given its texts. A completed mention has no record beside the
 * text: insertMention stamps the member's id on the characters themselves, and the prefix search,
 * the id listing, Space and Backspace all read that stamp. Keys go to onKey first, then to the
 * composer's own rules, and last to QTextEdit.
 */
#include "Tavrine/discussions/screens/ChatParts.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>
#include <span>

#include "Tavrine/screenshots/screens/ScreenshotViewer.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "platform/images/ImageCodecImpl.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ColorAssets.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

using platform::strings::localized;

namespace {

// The property of a completed mention's characters: the member's id.
constexpr int kMemberIdProperty = QTextFormat::UserProperty + 1;

// A message's image at full size, in a sheet over the conversation.
class ChatImageViewerScreen : public BaseViewController {
 public:
  ChatImageViewerScreen(platform::rx::SchedulerPtr scheduler, PhotoWrapper photo)
      : BaseViewController(std::move(scheduler), "ImageViewer"), photo_(std::move(photo)) {}

 protected:
  void loadView() override {
    auto* view = new PhotoView;
    view->setPhoto(photo_);
    view->setMinimumSize(scaledPoints(600), scaledPoints(450));
    setView(view);
  }

 private:
  PhotoWrapper photo_;
};

}  // namespace

void ChatBubble::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Without a pen the fill reaches the edge with no outline. The colour is read from fill at each
  // paint.
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(rect(), 12, 12);
}

QColor incomingBubbleColor() {
  if (auto c = namedColor("color_incoming_chat_bubble")) return *c;
  // When the named colour is absent, the palette's alternate base is darkened slightly: 104
  // divides the brightness by 1.04, so 208 becomes 200.
  return QApplication::palette().color(QPalette::AlternateBase).darker(104);
}

QLabel* chatSmallLabel(QWidget* parent, const char* objectName) {
  auto* label = new QLabel(parent);
  label->setObjectName(objectName);
  // A palette role instead of a fixed colour lets the label follow a change of palette.
  label->setForegroundRole(QPalette::PlaceholderText);
  QFont small = label->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  label->setFont(small);
  return label;
}

// Must run before the other frame methods, which use the labels and bubbleRow_ without a check.
// The order of adding is the order from top to bottom.
void ChatMessageCell::buildFrame() {
  drawsSelection = false;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(12, 4, 12, 4);
  column->setSpacing(2);
  auto small = [this](const char* name) { return chatSmallLabel(this, name); };
  relativeDayLabel = small("relativeDayLabel");
  relativeDayLabel->setAlignment(Qt::AlignCenter);
  senderNameLabel = small("senderNameLabel");
  column->addWidget(relativeDayLabel);
  column->addWidget(senderNameLabel);
  bubbleRow_ = new QHBoxLayout;
  bubbleRow_->setSpacing(0);
  column->addLayout(bubbleRow_);
  deliveredTimeLabel = small("deliveredTimeLabel");
  column->addWidget(deliveredTimeLabel);
}

// A row that showed another message needs this before showFrameTexts, which shows labels but hides
// none: a day heading left from the earlier message would otherwise stay.
void ChatMessageCell::clearFrame() {
  for (QLabel* label : {relativeDayLabel.data(), senderNameLabel.data(), deliveredTimeLabel.data()}) {
    label->clear();
    label->hide();
  }
}

// Deleting the items taken from the row frees only the layout's own wrappers and stretches; a
// bubble widget is owned by its parent and survives, so it can be placed again. The stretch goes
// on the side the bubble keeps away from, so an outgoing one is pushed right.
void ChatMessageCell::placeBubble(QWidget* bubble, bool outgoing) {
  while (bubbleRow_->count() > 0) delete bubbleRow_->takeAt(0);
  if (outgoing) bubbleRow_->addStretch(1);
  bubbleRow_->addWidget(bubble);
  if (!outgoing) bubbleRow_->addStretch(1);
  bubble->show();
}

// The name and the time are aligned anew on each call, since the row may have held a message of
// the other side. The day heading keeps the centring buildFrame gave it.
void ChatMessageCell::showFrameTexts(bool outgoing, const std::optional<std::string>& relativeDay,
                                     const std::optional<std::string>& sender,
                                     const std::optional<std::string>& delivered) {
  const Qt::Alignment side = outgoing ? Qt::AlignRight : Qt::AlignLeft;
  if (relativeDay) {
    relativeDayLabel->setText(QString::fromStdString(*relativeDay));
    relativeDayLabel->show();
  }
  if (sender) {
    senderNameLabel->setText(QString::fromStdString(*sender));
    senderNameLabel->setAlignment(side);
    senderNameLabel->show();
  }
  if (delivered) {
    deliveredTimeLabel->setText(QString::fromStdString(*delivered));
    deliveredTimeLabel->setAlignment(side);
    deliveredTimeLabel->show();
  }
}

// The bubble must really be a ChatBubble, as the cast is unchecked. An incoming text takes its
// colour from the application's palette, not the label's own, which may still be white from an
// outgoing message.
void ChatMessageCell::colourTextBubble(QWidget* bubble, QLabel* text, bool outgoing) {
  static_cast<ChatBubble*>(bubble)->fill = outgoing ? primaryBlue() : incomingBubbleColor();
  QPalette pal = text->palette();
  pal.setColor(QPalette::WindowText, outgoing ? QColor(Qt::white) : QApplication::palette().color(QPalette::WindowText));
  text->setPalette(pal);
}

void ChatMessageCell::fitTextBubble(std::initializer_list<QWidget*> bubbles, QLabel* text) {
  // Three quarters of the row, but at least 160 scaled points. In a row 800 wide the cap is 600,
  // provided the scaled minimum is no larger.
  const int widest = std::max(scaledPoints(160), width() * 3 / 4);
  for (QWidget* bubble : bubbles) bubble->setMaximumWidth(widest);
  const int textWidth =
      text->fontMetrics().boundingRect(QRect(0, 0, widest, 10000), Qt::TextWordWrap, text->text()).width();
  // With a cap of 600, a text measuring 100 asks for 102 and stays on one line, while one
  // measuring 590 is held to 576 and may wrap.
  text->setMinimumWidth(std::min(textWidth + 2, widest - 24));
}

QImage chatDisplayImage(const platform::images::RgbaImage& image) {
  if (image.isEmpty()) return {};
  // The QImage constructor only borrows the pixel buffer, so copy() is needed for the result to
  // outlive the image passed in. Rows are tightly packed at four bytes a pixel.
  return QImage(image.pixels.data(), image.width, image.height, image.width * 4, QImage::Format_RGBA8888).copy();
}

std::optional<platform::images::RgbaImage> chatMessageImage(
    const std::optional<platform::images::RgbaImage>& notUploaded, const std::optional<std::filesystem::path>& stored) {
  // The image in memory wins, so no file is touched while it is there.
  if (notUploaded) return notUploaded;
  if (!stored) return std::nullopt;
  QFile file(QString::fromStdString(stored->string()));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  static const platform::images::ImageCodecImpl codec;
  return codec.decode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                    static_cast<std::size_t>(bytes.size())));
}

std::shared_ptr<platform::ui::NavigationController> chatImageViewerSheet(platform::rx::SchedulerPtr scheduler,
                                                                         const ActiveScreenshotInfo& info,
                                                                         const std::optional<std::string>& title,
                                                                         std::function<void()> onDismiss) {
  auto viewer = std::make_shared<ChatImageViewerScreen>(std::move(scheduler), PhotoWrapper::of(info));
  if (title) viewer->navigationItem().setTitle(*title);
  viewer->addCloseButton(true, true, false);
  // onDismiss may be empty, hence the check before the call.
  viewer->viewWillDismissObserver = [onDismiss = std::move(onDismiss)](BaseViewController::ScreenRef) {
    if (onDismiss) onDismiss();
  };
  auto navigation = std::make_shared<platform::ui::NavigationController>(viewer);
  navigation->modalPresentationStyle = platform::ui::PresentationStyle::pageSheet;
  return navigation;
}

// ---- the composer

ChatComposer::ChatComposer(QWidget* parent) : QTextEdit(parent) {
  setObjectName("messageInputBar");
  // Pasted text arrives plain, so a mention copied and pasted back loses its member id and counts
  // as ordinary text.
  setAcceptRichText(false);
  setTabChangesFocus(true);
  setPlaceholderText(QString::fromStdString(localized("user_can_type_indicator")));
  document()->setDocumentMargin(8);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QPalette pal = palette();
  pal.setColor(QPalette::Base, systemBackgroundColor());
  setPalette(pal);
  setFrameShape(QFrame::StyledPanel);
  // Connected first, so a page's own reaction to a change sees the new height.
  connect(this, &QTextEdit::textChanged, this, [this] { fitHeight(); });
  // No change has been reported yet, so the empty composer gets its first height here.
  fitHeight();
}

void ChatComposer::fitHeight() { setFixedHeight(sizeHint().height()); }

QSize ChatComposer::sizeHint() const {
  // The document's height includes its margins. With a line spacing of 20, a document 250 high
  // gives 12, cut to 5, so the composer is 5 * 20 + 24 = 124 high and scrolls beyond that.
  const int lines = std::clamp(int(document()->size().height() / fontMetrics().lineSpacing()), 1, 5);
  return {QTextEdit::sizeHint().width(), lines * fontMetrics().lineSpacing() + 24};
}

// A fragment is a run of characters with one format, so a whole mention yields one id. The plain
// space insertMention adds keeps two neighbouring mentions of one member apart. A member mentioned
// twice is listed twice.
std::vector<std::string> ChatComposer::mentionedMemberIds() const {
  std::vector<std::string> ids;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QVariant id = fragment.charFormat().property(kMemberIdProperty);
      if (id.isValid()) ids.push_back(id.toString().toStdString());
    }
  return ids;
}

std::optional<QString> ChatComposer::mentionPrefix() const {
  QTextCursor cursor = textCursor();
  const QString before = cursor.block().text().left(cursor.positionInBlock());
  const int at = before.lastIndexOf('@');
  if (at < 0) return std::nullopt;
  // The "@" must start the line or follow a space, so an address such as "a@b" opens no mention.
  if (at > 0 && !before[at - 1].isSpace()) return std::nullopt;
  QTextCursor probe(cursor.block());
  probe.setPosition(cursor.block().position() + at + 1);
  // A cursor reports the format of the character before it, so this looks at the "@" itself: one
  // that carries an id belongs to a completed mention.
  if (probe.charFormat().property(kMemberIdProperty).isValid()) return std::nullopt;
  const QString prefix = before.mid(at + 1);
  // Names may contain spaces, so "@Anna Smith" still gives "Anna Smith"; past 30 characters a
  // prefix with a space is taken for ordinary text. A lone "@" gives an empty prefix, not nothing.
  if (prefix.contains(' ') && prefix.size() > 30) return std::nullopt;
  return prefix;
}

void ChatComposer::insertMention(const std::string& text, const std::string& memberId) {
  QTextCursor cursor = textCursor();
  const QString before = cursor.block().text().left(cursor.positionInBlock());
  const int at = before.lastIndexOf('@');
  // Selects back to the "@" so that the insertion replaces what was typed: in "Hi @An" the
  // characters 3 to 6 give way to "@Anna". With no "@" before the cursor the mention is simply
  // inserted.
  if (at >= 0) cursor.setPosition(cursor.block().position() + at, QTextCursor::KeepAnchor);
  QTextCharFormat mention;
  mention.setForeground(QColor::fromRgb(platform::ui::kSystemBlue));
  QColor back = QColor::fromRgb(platform::ui::kSystemBlue);
  back.setAlphaF(0.1);
  mention.setBackground(back);
  mention.setProperty(kMemberIdProperty, QString::fromStdString(memberId));
  cursor.insertText("@" + QString::fromStdString(text), mention);
  // The space is inserted in a plain format and the current format reset below, so that text typed
  // next carries neither the colours nor the member id.
  cursor.insertText(" ", QTextCharFormat());
  setTextCursor(cursor);
  setCurrentCharFormat(QTextCharFormat());
}

// If onKey declines the key, Tab goes on to the base class and moves the focus as usual.
bool ChatComposer::event(QEvent* event) {
  // Tab completes a mention while the list is open (it would move the focus first).
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab && onKey &&
      onKey(static_cast<QKeyEvent*>(event)))
    return true;
  return QTextEdit::event(event);
}

void ChatComposer::keyPressEvent(QKeyEvent* event) {
  // Has to come before the Return rule: an open mention list can then take Return for itself
  // without sending the message.
  if (onKey && onKey(event)) return;
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & Qt::ShiftModifier)) {
    if (onSend) onSend();
    // Return is consumed even when onSend is empty, so it adds no line break. With Shift held it
    // falls through to QTextEdit, which breaks the line.
    return;
  }
  if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && !textCursor().hasSelection()) {
    // A completed mention brings its own space: the one typed after it is that one.
    const int at = textCursor().position();
    // In "@Anna " with the cursor at 6, space covers the blank at 5 and name the last "a", which
    // carries an id, so the typed space is dropped. A further one is dropped too while the cursor
    // stays there.
    QTextCursor space(document()), name(document());
    space.setPosition(std::max(0, at - 1));
    space.setPosition(at, QTextCursor::KeepAnchor);
    name.setPosition(std::max(0, at - 2));
    name.setPosition(std::max(0, at - 1), QTextCursor::KeepAnchor);
    if (at >= 2 && space.selectedText() == QStringLiteral(" ") && name.charFormat().property(kMemberIdProperty).isValid())
      return;
  }
  if (event->key() == Qt::Key_Backspace && !textCursor().hasSelection()) {
    // A completed mention goes whole.
    QTextCursor cursor = textCursor();
    // Only the character just before the cursor counts. After a fresh completion that is the plain
    // space, so the first Backspace removes the space and the second the mention.
    QTextCursor before(document());
    before.setPosition(std::max(0, cursor.position() - 1));
    before.setPosition(cursor.position(), QTextCursor::KeepAnchor);
    const QVariant id = before.charFormat().property(kMemberIdProperty);
    if (id.isValid() && cursor.position() > 0) {
      int start = cursor.position();
      QTextCursor probe(document());
      while (start > 0) {
        probe.setPosition(start - 1);
        probe.setPosition(start, QTextCursor::KeepAnchor);
        // Walks back while the characters carry the same id: in "Hi @Anna" with the cursor at 8 it
        // stops at 3, and "Hi " remains.
        if (probe.charFormat().property(kMemberIdProperty) != id) break;
        --start;
      }
      cursor.setPosition(start, QTextCursor::KeepAnchor);
      cursor.removeSelectedText();
      setCurrentCharFormat(QTextCharFormat());
      return;
    }
  }
  QTextEdit::keyPressEvent(event);
}

// The widgets belong to the area and, through it, to the parent; the returned pointers own
// nothing. onSend, onKey and the button's click are left unconnected here.
ChatComposerArea makeChatComposerArea(QWidget* parent) {
  ChatComposerArea c;
  c.area = new QWidget(parent);
  c.area->setObjectName("composer");
  c.stack = new QVBoxLayout(c.area);
  c.stack->setContentsMargins(12, 6, 12, 10);
  c.stack->setSpacing(4);
  c.row = new QHBoxLayout;
  c.composer = new ChatComposer(c.area);
  // Its placeholder changes while a message is sent: the field is named for what it holds.
  c.composer->setAccessibleName(QString::fromStdString(localized("common_message")));
  c.sendButton = new QPushButton(QString::fromStdString(localized("title_send")), c.area);
  c.sendButton->setObjectName("sendButton");
  c.row->addWidget(c.composer, 1);
  // Aligned to the bottom, the button stays beside the last line as the composer grows.
  c.row->addWidget(c.sendButton, 0, Qt::AlignBottom);
  c.stack->addLayout(c.row);
  return c;
}

void configureChatMessageTable(platform::ui::CollectionView& table, std::function<void(platform::ui::IndexPath)> openImage) {
  namespace ui = platform::ui;
  // The section is ignored: every section gets the same list layout.
  table.setLayoutProvider([](int, const ui::AnyHashable&) {
    auto l = ui::SectionLayout::list(scaledPoints(90), true);
    l.contentInsets = {0, 0, scaledPoints(50), 0};
    return l;
  });
  table.allowsSelection = false;
  table.arrowsOnlyMove = true;
  table.startsAtLastRow = true;
  table.didActivateItem = std::move(openImage);
}

}  // namespace tavrine
