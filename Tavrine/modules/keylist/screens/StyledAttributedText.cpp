/*
 * Turns text with attribute runs into an HTML string, and draws a label's HTML cut to a given
 * number of lines with an ellipsis. The HTML is built by splitting the text wherever a run starts
 * or ends and wrapping each piece in the tags of the runs that cover it. The label keeps its own
 * document, which both painting and the elision query bring up to date first. That layout is
 * cached by width, text and font, so repeated paints reuse it.
 */
#include "Tavrine/modules/keylist/screens/StyledAttributedText.h"

#include <QAbstractTextDocumentLayout>
#include <QColor>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <map>
#include <vector>

#include "Tavrine/shared/ui/AppColors.h"
#include "platform/ui/ColorAssets.h"

namespace tavrine {

namespace {

// "name" or "name@alpha"; the system names of the fallbacks are the platform's.
std::optional<QColor> resolve(const std::string& spec) {
  const auto at = spec.find('@');
  const QString name = QString::fromStdString(spec.substr(0, at));
  std::optional<QColor> color = namedColor(name);
  if (!color && name == "color_search_text_background") color = searchTextBackground();
  if (!color) {
    if (name == "systemBlue") color = QColor::fromRgb(platform::ui::kSystemBlue);
    else if (name == "systemPurple") color = QColor(175, 82, 222);
    else if (name == "systemGreen") color = QColor(52, 199, 89);
  }
  if (color && at != std::string::npos) color->setAlphaF(std::stof(spec.substr(at + 1)));
  return color;
}

// The run's own colour comes first. If it has none, a fallback run with exactly the same start and
// length is read as a '|' chain and the first name that resolves wins: with "a|systemGreen", "a"
// is tried, then from 2 "systemGreen".
std::optional<QColor> backgroundOf(const AttributeRun& run, const std::vector<AttributeRun>& runs) {
  if (auto color = resolve(run.value)) return color;
  for (const auto& other : runs) {
    if (other.name != "backgroundColorFallback" || other.start != run.start || other.length != run.length) continue;
    std::string chain = other.value;
    std::size_t from = 0;
    while (from <= chain.size()) {
      const auto bar = chain.find('|', from);
      if (auto color = resolve(chain.substr(from, bar - from))) return color;
      if (bar == std::string::npos) break;
      from = bar + 1;
    }
  }
  return std::nullopt;
}

}  // namespace

QString attributedTextHtml(const AttributedText& text) {
  // Per byte boundary: what starts and ends there. Runs apply in order, so a later run wins an overlap.
  std::vector<std::size_t> cuts{0, text.string.size()};
  for (const auto& run : text.runs) {
    // Runs are clamped to the text, so one reaching past the end adds no cut beyond it. Offsets
    // are bytes of UTF-8, so a run must start and end between characters.
    cuts.push_back(std::min(run.start, text.string.size()));
    cuts.push_back(std::min(run.start + run.length, text.string.size()));
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  QString html;
  // Ten bytes with runs 2 to 6 and 4 to 8 give the cuts 0, 2, 4, 6, 8, 10 and so five pieces, each
  // wholly inside or outside a run. Empty text leaves the single cut 0 and yields an empty string.
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const std::size_t from = cuts[i], to = cuts[i + 1];
    std::optional<QColor> background;
    std::optional<std::string> link;
    bool bold = false;
    for (const auto& run : text.runs) {
      if (run.start > from || run.start + run.length < to) continue;
      if (run.name == "backgroundColor") background = backgroundOf(run, text.runs);
      else if (run.name == "link") link = run.value;
      else if (run.name == "strokeWidth") bold = true;
    }
    QString piece = QString::fromUtf8(text.string.data() + from, static_cast<qsizetype>(to - from)).toHtmlEscaped();
    if (bold) piece = "<b>" + piece + "</b>";
    // The piece is filled in last, so a "%1" in the user's text is not taken for a placeholder.
    if (background)
      piece = QString("<span style=\"background-color:rgba(%1,%2,%3,%4)\">%5</span>")
                  .arg(background->red())
                  .arg(background->green())
                  .arg(background->blue())
                  .arg(background->alpha())
                  .arg(piece);
    if (link) piece = QString("<a href=\"%1\">%2</a>").arg(QString::fromStdString(*link).toHtmlEscaped(), piece);
    html += piece;
  }
  return html;
}

namespace {

// `width` < 0: one line, unwrapped.
void setUp(QTextDocument& document, const QFont& font, const QString& html, int width) {
  document.setDefaultFont(font);
  document.setDocumentMargin(0);
  QTextOption option;
  option.setWrapMode(width < 0 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
  document.setDefaultTextOption(option);
  document.setTextWidth(width < 0 ? -1 : width);
  document.setHtml(html);
}

int lineCount(QTextDocument& document) {
  document.documentLayout()->documentSize();  // lays the blocks out
  int lines = 0;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (block.layout()) lines += block.layout()->lineCount();
  }
  return lines;
}

// The first `kept` characters and an ellipsis in the format of the last kept one.
void cutAfter(QTextDocument& document, int kept) {
  if (kept > 0 && document.characterAt(kept - 1).isHighSurrogate()) --kept;  // never half an emoji
  QTextCursor cursor(&document);
  cursor.setPosition(kept);
  cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  cursor.removeSelectedText();
  cursor.insertText(QString(QChar(0x2026)));
}

}  // namespace

void ElidingRichLabel::setMaximumLines(int lines) {
  maximumLines_ = std::max(1, lines);
  setWordWrap(maximumLines_ > 1);
  setAlignment(maximumLines_ > 1 ? Qt::AlignLeft | Qt::AlignTop : alignment());
  setMaximumHeight(maximumLines_ > 1 ? maximumLines_ * fontMetrics().lineSpacing() : QWIDGETSIZE_MAX);
  // The line limit is not part of the cache check in layOut, so the cached width is voided to
  // force a new layout.
  laidOutWidth_ = -1;
  update();
}

QSize ElidingRichLabel::minimumSizeHint() const {
  const QSize full = QLabel::minimumSizeHint();
  if (maximumLines_ > 1) return full;
  // One line may shrink to the width of three ellipses; otherwise a layout could not make the
  // label narrower than its text.
  return {fontMetrics().horizontalAdvance(QChar(0x2026)) * 3, full.height()};
}

bool ElidingRichLabel::isElided() const {
  layOut();
  return elided_;
}

void ElidingRichLabel::layOut() const {
  const int width = contentsRect().width();
  if (laidOutWidth_ == width && laidOutText_ == text() && laidOutFont_ == font()) return;
  laidOutWidth_ = width;
  laidOutText_ = text();
  laidOutFont_ = font();
  const bool wrapped = maximumLines_ > 1;
  const int wrapWidth = wrapped ? std::max(1, width) : -1;
  auto fitsIn = [&] { return wrapped ? lineCount(shown_) <= maximumLines_ : shown_.idealWidth() <= width; };
  setUp(shown_, font(), text(), wrapWidth);
  elided_ = width > 0 && !fitsIn();
  if (!elided_) return;
  // The longest start that fits with the ellipsis (search over the characters).
  int fits = 0, tooLong = shown_.characterCount() - 1;
  while (fits + 1 < tooLong) {
    const int middle = (fits + tooLong) / 2;
    setUp(shown_, font(), text(), wrapWidth);
    cutAfter(shown_, middle);
    (fitsIn() ? fits : tooLong) = middle;
  }
  // The last try may have been one that was too long, so the document is built again for the final
  // cut.
  setUp(shown_, font(), text(), wrapWidth);
  cutAfter(shown_, fits);
}

void ElidingRichLabel::paintEvent(QPaintEvent*) {
  layOut();
  QPainter painter(this);
  const QRect area = contentsRect();
  const QSizeF size = shown_.size();
  const qreal top = maximumLines_ > 1 ? 0 : (area.height() - size.height()) / 2;
  painter.translate(area.left(), area.top() + top);
  painter.setClipRect(QRectF(0, 0, area.width(), size.height()));
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette = palette();
  // The document draws its default text in the Text role, so the label's own foreground colour is
  // put there.
  context.palette.setColor(QPalette::Text, palette().color(foregroundRole()));
  shown_.documentLayout()->draw(&painter, context);
}

}  // namespace tavrine
