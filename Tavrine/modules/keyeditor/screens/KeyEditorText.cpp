/*
 * Shows text with attribute runs in a QTextEdit and supplies a text view that asks its layout for
 * height instead of scrolling. setAttributedText is the main path: styledPieces cuts the text at
 * the run boundaries and builds a format for each piece, the document gets plain text if it
 * differs, and showMarks lays the formats over the block layouts. Run positions count UTF-8 bytes
 * while document positions count UTF-16 units, and styledPieces is where one becomes the other.
 * Colours are looked up by name, with the application palette as the last resort.
 */
#include "Tavrine/modules/keyeditor/screens/KeyEditorText.h"

#include <unicode/uloc.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <map>
#include <vector>

#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/shared/ui/PaletteColors.h"

namespace tavrine {

GrowingTextView::GrowingTextView(QWidget* parent) : QTextEdit(parent) {
  setAcceptRichText(false);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setLineWrapMode(QTextEdit::WidgetWidth);
  setTabChangesFocus(true);
  viewport()->setAutoFillBackground(false);
  setAutoFillBackground(false);
  QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  document()->setDocumentMargin(4);
  // Typing can change the number of wrapped lines, so the layout has to ask for the height again.
  // setAttributedText blocks this signal and therefore calls updateGeometry itself.
  connect(this, &QTextEdit::textChanged, this, [this] { updateGeometry(); });
}

int GrowingTextView::heightForWidth(int width) const {
  // Measured on a copy so that asking never re-lays-out what is shown.
  std::unique_ptr<QTextDocument> copy(document()->clone());
  // The lower bound of 1 matters because QTextDocument takes a negative text width as "do not
  // wrap", which would measure the text as unbroken lines.
  copy->setTextWidth(std::max(1, width - 2 * frameWidth()));
  // Rounded up so the last line is not clipped: a document 37.2 high with no frame gives 38.
  const int h = static_cast<int>(std::ceil(copy->size().height())) + 2 * frameWidth();
  return std::max(minimumTextHeight, h);
}

int GrowingTextView::fittedHeight() const { return heightForWidth(width()); }

QSize GrowingTextView::sizeHint() const { return {200, heightForWidth(std::max(width(), 200))}; }
QSize GrowingTextView::minimumSizeHint() const { return {40, minimumTextHeight}; }

void GrowingTextView::focusInEvent(QFocusEvent* event) {
  emit focusEntered();
  QTextEdit::focusInEvent(event);
  // The focus frame is painted over the whole viewport, so the whole viewport has to be repainted
  // when focus comes or goes, not just the caret.
  viewport()->update();
}

void GrowingTextView::focusOutEvent(QFocusEvent* event) {
  QTextEdit::focusOutEvent(event);
  viewport()->update();
  emit focusLeft();
}

// The view has no frame of its own (it sits on its row's panel): the focus is drawn
// as the style draws it, however the field was reached.
void GrowingTextView::paintEvent(QPaintEvent* event) {
  QTextEdit::paintEvent(event);
  if (!hasFocus()) return;
  QPainter p(viewport());
  QStyleOptionFrame option;
  option.initFrom(this);
  option.rect = viewport()->rect();
  option.lineWidth = 1;
  option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
  style()->drawPrimitive(QStyle::PE_FrameLineEdit, &option, &p, this);
}

void GrowingTextView::mouseReleaseEvent(QMouseEvent* event) {
  const QString href = anchorAt(event->position().toPoint());
  if (!href.isEmpty() && event->button() == Qt::LeftButton) {
    // The rectangle sent along is that of the caret position nearest the click, in viewport
    // coordinates, so a receiver placing something beside it has to map it from the viewport.
    QTextCursor at = cursorForPosition(event->position().toPoint());
    const QRect r = cursorRect(at);
    emit linkClicked(href, r);
  }
  QTextEdit::mouseReleaseEvent(event);
}

// The list scrolls, not the text: a view as high as its text passes the wheel on.
void GrowingTextView::wheelEvent(QWheelEvent* event) { event->ignore(); }

RoundedRowView::RoundedRowView(QWidget* parent) : QWidget(parent) {}

void RoundedRowView::setColor(const QColor& color) {
  color_ = color;
  update();
}

void RoundedRowView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color_);
  p.drawRoundedRect(QRectF(rect()), 6, 6);
}

namespace {

std::optional<QColor> runColor(const std::string& spec) {
  const auto at = spec.find('@');
  std::optional<QColor> color = namedColor(QString::fromStdString(spec.substr(0, at)));
  if (!color) return std::nullopt;
  if (at != std::string::npos) color->setAlphaF(std::stof(spec.substr(at + 1)));
  return color;
}

// The first colour of a background run, its fallbacks included.
std::optional<QColor> backgroundOf(const AttributeRun& run, const std::vector<AttributeRun>& runs) {
  if (auto color = runColor(run.value)) return color;
  for (const auto& other : runs) {
    // A fallback belongs to a background run when both cover exactly the same range.
    if (other.name != "backgroundColorFallback" || other.start != run.start || other.length != run.length) continue;
    std::size_t from = 0;
    while (from <= other.value.size()) {
      const auto bar = other.value.find('|', from);
      if (auto color = runColor(other.value.substr(from, bar - from))) return color;
      if (bar == std::string::npos) break;
      from = bar + 1;
    }
  }
  // A mark without a known colour still shows.
  QColor highlight = QApplication::palette().color(QPalette::Highlight);
  highlight.setAlphaF(0.25);
  return highlight;
}

}  // namespace

namespace {

// The format of each piece of `text` between two run boundaries, with its UTF-16 range.
struct StyledPiece {
  // These count QChars, not bytes: "é" is two bytes in the source string but a length of 1 here.
  int from = 0, length = 0;
  QTextCharFormat format;
  QString text;
};

std::vector<StyledPiece> styledPieces(const AttributedText& text) {
  // Between two neighbouring cuts the set of covering runs cannot change. For "abcdef" with one
  // run at 1 of length 3 the cuts are 0, 1, 4, 6 and the pieces "a", "bcd", "ef".
  std::vector<std::size_t> cuts{0, text.string.size()};
  for (const auto& run : text.runs) {
    cuts.push_back(std::min(run.start, text.string.size()));
    cuts.push_back(std::min(run.start + run.length, text.string.size()));
  }
  std::sort(cuts.begin(), cuts.end());
  // Runs that share a boundary would otherwise yield empty pieces. An empty text leaves the single
  // cut 0, hence no pieces.
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  std::vector<StyledPiece> pieces;
  int offset = 0;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const std::size_t from = cuts[i], to = cuts[i + 1];
    StyledPiece piece;
    for (const auto& run : text.runs) {
      // A run either covers a piece whole or not at all, since its own ends are cuts. Where
      // several runs set the same property, the later one in text.runs wins.
      if (run.start > from || run.start + run.length < to) continue;
      if (run.name == "backgroundColor") {
        if (auto color = backgroundOf(run, text.runs)) piece.format.setBackground(*color);
      } else if (run.name == "link") {
        piece.format.setAnchor(true);
        piece.format.setAnchorHref(QString::fromStdString(run.value));
        piece.format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        const QColor blue = namedColor("color_primary_blue").value_or(QApplication::palette().color(QPalette::Link));
        piece.format.setForeground(blue);
        piece.format.setUnderlineColor(blue);
      } else if (run.name == "strokeWidth") {
        piece.format.setFontWeight(QFont::DemiBold);
      }
    }
    piece.text = QString::fromUtf8(text.string.data() + from, static_cast<qsizetype>(to - from));
    piece.from = offset;
    piece.length = static_cast<int>(piece.text.size());
    offset += piece.length;
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

}  // namespace

namespace {

// The marks drawn over the text, kept by the blocks' layouts as a highlighter's
// are: they are no edits of the document, so Ctrl+Z undoes only what was typed.
void showMarks(QTextDocument& doc, const std::vector<StyledPiece>& pieces) {
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    QList<QTextLayout::FormatRange> ranges;
    // Layout formats count from the start of their block, not of the document. With a block at 10
    // and a piece covering 8 to 14, the overlap is 10 to 14 and the range becomes start 0, length
    // 4. A piece spanning several blocks gets one range in each.
    const int start = block.position(), end = block.position() + block.length();
    for (const auto& piece : pieces) {
      const int from = std::max(piece.from, start), to = std::min(piece.from + piece.length, end);
      if (from >= to || piece.format == QTextCharFormat()) continue;
      ranges.push_back({from - start, to - from, piece.format});
    }
    // Set even when the list is empty, as that is what removes marks left from an earlier call.
    if (block.layout()) block.layout()->setFormats(ranges);
  }
  doc.markContentsDirty(0, doc.characterCount());
}

}  // namespace

void setAttributedText(QTextEdit& view, const AttributedText& text) {
  const QSignalBlocker quiet(&view);
  QTextDocument* doc = view.document();
  const auto pieces = styledPieces(text);
  const QTextCharFormat plain;
  if (view.toPlainText() == QString::fromStdString(text.string)) {
    // Same text: only the marks change, so the caret, the selection and undo stay.
    showMarks(*doc, pieces);
    return;
  }
  const QTextCursor before = view.textCursor();
  // Read before the document is cleared, because clearing moves the view's cursor to the start.
  const int anchor = before.anchor(), position = before.position();
  const QTextOption option = doc->defaultTextOption();
  doc->clear();
  QTextCursor cursor(doc);
  cursor.insertText(QString::fromStdString(text.string), plain);
  doc->setDefaultTextOption(option);
  // A text set from outside is where the user's undo starts.
  doc->clearUndoRedoStacks();
  showMarks(*doc, pieces);
  // characterCount includes the final paragraph separator, so "abc" counts 4 and its last caret
  // position is 3. An old caret at 7 ends up there.
  const int length = std::max(0, doc->characterCount() - 1);
  QTextCursor restored(doc);
  restored.setPosition(std::min(anchor, length));
  // The anchor is set first and the caret moved away from it, which keeps a selection made
  // backwards running backwards.
  restored.setPosition(std::min(position, length), QTextCursor::KeepAnchor);
  view.setTextCursor(restored);
  view.setCurrentCharFormat(plain);
  view.updateGeometry();
}

bool isRightToLeftLocale(const std::string& localeId) {
  if (localeId.empty()) return false;
  return uloc_isRightToLeft(localeId.c_str()) != 0;
}

QColor editorColor(const char* name, const QColor& fallback) { return namedColor(name).value_or(fallback); }

QColor valueRowBackground() {
  const QPalette p = QApplication::palette();
  const QColor base = p.color(QPalette::Base), accent = p.color(QPalette::Highlight);
  // The share of the accent in the mix: a base channel of 1.0 with an accent channel of 0.2 gives
  // 0.92.
  const double t = 0.10;
  const QColor mixed = QColor::fromRgbF(base.redF() * (1 - t) + accent.redF() * t, base.greenF() * (1 - t) + accent.greenF() * t,
                                        base.blueF() * (1 - t) + accent.blueF() * t);
  // The catalogue's pale blue is a tint for light rows; a dark palette keeps the mix.
  return isDarkPalette(p) ? mixed : editorColor("color_pale_blue", mixed);
}

}  // namespace tavrine
