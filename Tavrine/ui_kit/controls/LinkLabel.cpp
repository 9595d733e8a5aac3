#include "Tavrine/ui_kit/controls/LinkLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

namespace tavrine {

namespace {

QString plainTextOf(const QLabel& label) {
  QTextDocument document;
  const bool rich = label.textFormat() == Qt::RichText ||
                    (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
  if (rich)
    document.setHtml(label.text());
  else
    document.setPlainText(label.text());
  return document.toPlainText();
}

// What a screen reader meets: a link named by the text of the one that has the
// keyboard (or the first), the sentence around it as its description.
class LinkLabelAccessible : public QAccessibleWidget {
 public:
  explicit LinkLabelAccessible(LinkLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

  LinkLabel* label() const { return static_cast<LinkLabel*>(widget()); }

  QAccessible::Role role() const override {
    return label()->links().empty() ? QAccessible::StaticText : QAccessible::Link;
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    if (!label()->links().empty()) s.linked = true;
    return s;
  }

  QString text(QAccessible::Text t) const override {
    const auto links = label()->links();
    switch (t) {
      case QAccessible::Name: {
        if (!label()->accessibleName().isEmpty()) return label()->accessibleName();
        if (links.empty()) return plainTextOf(*label()).simplified();
        const int at = label()->currentLink();
        return links[at >= 0 && at < int(links.size()) ? at : 0].text.simplified();
      }
      case QAccessible::Description: {
        if (!label()->accessibleDescription().isEmpty()) return label()->accessibleDescription();
        const QString sentence = plainTextOf(*label()).simplified();
        return sentence == text(QAccessible::Name) ? QString() : sentence;
      }
      default: return QAccessibleWidget::text(t);
    }
  }

  // Pressed it opens its link; given the focus (a screen reader's) it moves the keyboard to it.
  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (!label()->links().empty()) names.prepend(pressAction());
    return names;
  }
  void doAction(const QString& action) override {
    if (action != pressAction()) return QAccessibleWidget::doAction(action);
    if (label()->links().empty()) return;
    if (!label()->activateCurrentLink()) {
      const auto first = label()->links().front();
      emit label()->linkActivated(first.href);
    }
  }
};

QAccessibleInterface* linkLabelInterface(const QString& className, QObject* object) {
  if (className == QLatin1String(LinkLabel::staticMetaObject.className()))
    if (auto* label = qobject_cast<LinkLabel*>(object)) return new LinkLabelAccessible(label);
  return nullptr;
}

void installInterface() {
  static const bool installed = [] {
    QAccessible::installFactory(&linkLabelInterface);
    return true;
  }();
  (void)installed;
}

}  // namespace

LinkLabel::LinkLabel(QWidget* parent) : LinkLabel(QString(), parent) {}

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : TavrineLabel(parent) {
  installInterface();
  // The label moves through its links itself (focusNextPrevChild); Qt's keyboard link
  // handling is left off, the mouse's kept.
  QLabel::setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  connect(this, &QLabel::linkHovered, this, [this](const QString& href) { hovered_ = href; });
  connect(this, &QLabel::linkActivated, this, [this](const QString& href) { clicked_ = href; });
  setText(text);
}

void LinkLabel::setText(const QString& text) {
  QLabel::setText(text);
  followText();
}

void LinkLabel::setTextFormat(Qt::TextFormat format) {
  QLabel::setTextFormat(format);
  followText();
}

void LinkLabel::setTextInteractionFlags(Qt::TextInteractionFlags flags) {
  QLabel::setTextInteractionFlags((flags & ~Qt::LinksAccessibleByKeyboard) | Qt::LinksAccessibleByMouse);
  followText();
}

void LinkLabel::followText() {
  const bool hasLinks = !links().empty();
  // Without a link the label takes the focus only as its flags have it (a click to select).
  setFocusPolicy(hasLinks                                                      ? Qt::StrongFocus
                 : textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard) ? Qt::ClickFocus
                                                                               : Qt::NoFocus);
  if (current_ >= int(links().size())) current_ = -1;
  if (hasFocus() && hasLinks)
    makeCurrent(std::max(current_, 0));
  else
    current_ = -1;
}

std::vector<LinkLabel::Link> LinkLabel::links() const {
  std::vector<Link> found;
  const bool rich = textFormat() == Qt::RichText || (textFormat() == Qt::AutoText && Qt::mightBeRichText(text()));
  if (!rich) return found;
  QTextDocument document;
  document.setHtml(text());
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      if (!fragment.isValid() || !format.isAnchor() || format.anchorHref().isEmpty()) continue;
      // One link may span fragments of different styles.
      if (!found.empty() && found.back().href == format.anchorHref() &&
          found.back().start + found.back().length == fragment.position()) {
        found.back().length += fragment.length();
        found.back().text += fragment.text();
        continue;
      }
      found.push_back({fragment.position(), fragment.length(), format.anchorHref(), fragment.text()});
    }
  return found;
}

void LinkLabel::makeCurrent(int index) {
  const auto all = links();
  if (index < 0 || index >= int(all.size())) {
    current_ = -1;
    setSelection(0, 0);
    return;
  }
  current_ = index;
  // Drawn as the label's selection: the link's focus shows.
  setSelection(all[index].start, all[index].length);
}

bool LinkLabel::activateCurrentLink() {
  const auto all = links();
  if (current_ < 0 || current_ >= int(all.size())) return false;
  const QString href = all[current_].href;
  if (openExternalLinks())
    QDesktopServices::openUrl(QUrl(href));
  else
    emit linkActivated(href);
  return true;
}

int LinkLabel::linkOf(const QString& href) const {
  if (href.isEmpty()) return -1;
  const auto all = links();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].href == href) return int(i);
  return -1;
}

void LinkLabel::focusInEvent(QFocusEvent* event) {
  QLabel::focusInEvent(event);
  const auto count = int(links().size());
  if (!count) return;
  // Before Qt tells a screen reader of the focus, so that it names the link that Return opens,
  // whatever gave the focus: Tab and Backtab the first or last link, a click the link under the
  // pointer (or the first), a screen reader or the window coming back the one that had it.
  const Qt::FocusReason why = event->reason();
  int to = current_ >= 0 && current_ < count ? current_ : 0;
  if (why == Qt::TabFocusReason) to = 0;
  if (why == Qt::BacktabFocusReason) to = count - 1;
  if (why == Qt::MouseFocusReason) {
    const int under = linkOf(hovered_);
    to = under >= 0 ? under : 0;
  }
  makeCurrent(to);
  // A press follows the mouse's focus: its link opens only on a text without a selection, which the
  // release puts back.
  if (why == Qt::MouseFocusReason) setSelection(0, 0);
}

void LinkLabel::focusOutEvent(QFocusEvent* event) {
  QLabel::focusOutEvent(event);
  // A popup (a menu) or another window takes the focus for a while: the link stays the current one.
  const Qt::FocusReason why = event->reason();
  if (why != Qt::PopupFocusReason && why != Qt::ActiveWindowFocusReason) makeCurrent(-1);
}

bool LinkLabel::focusNextPrevChild(bool next) {
  const int to = current_ + (next ? 1 : -1);
  if (hasFocus() && current_ >= 0 && to >= 0 && to < int(links().size())) {
    makeCurrent(to);
    QAccessibleEvent told(this, QAccessible::Focus);
    QAccessible::updateAccessibility(&told);
    return true;
  }
  return QWidget::focusNextPrevChild(next);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
  // The link under a press opens on its release only when no text is selected: the keyboard's
  // selection goes for the click, the current link stays.
  if (hasSelectedText()) setSelection(0, 0);
  clicked_.clear();
  QLabel::mousePressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  const QPointer<LinkLabel> self(this);
  QLabel::mouseReleaseEvent(event);
  // What the link opened may have taken the label away.
  if (!self || !hasFocus() || links().empty()) return;
  // The link the click opened has the keyboard now, told when it is another than the one told before.
  const int opened = linkOf(clicked_);
  clicked_.clear();
  const bool moved = opened >= 0 && opened != current_;
  makeCurrent(opened >= 0 ? opened : std::max(current_, 0));
  if (moved) {
    QAccessibleEvent told(this, QAccessible::Focus);
    QAccessible::updateAccessibility(&told);
  }
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier &&
      activateCurrentLink()) {
    event->accept();
    return;
  }
  QLabel::keyPressEvent(event);
}

}  // namespace tavrine
