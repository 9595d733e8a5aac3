#include "Tavrine/ui_kit/controls/LinkLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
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

  QStringList actionNames() const override {
    return label()->links().empty() ? QStringList() : QStringList{pressAction()};
  }
  void doAction(const QString& action) override {
    if (action != pressAction() || label()->links().empty()) return;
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

void LinkLabel::focusInEvent(QFocusEvent* event) {
  QLabel::focusInEvent(event);
  const auto count = int(links().size());
  // Before Qt tells a screen reader of the focus, so that it names the link.
  // By Tab, Backtab or given back: a link has the keyboard. A click (or the window's activation
  // under it) leaves the text to the mouse: a selection made here would hold back the click's link.
  const Qt::FocusReason why = event->reason();
  if (count && (why == Qt::TabFocusReason || why == Qt::BacktabFocusReason || why == Qt::OtherFocusReason))
    makeCurrent(why == Qt::BacktabFocusReason ? count - 1 : 0);
}

void LinkLabel::focusOutEvent(QFocusEvent* event) {
  QLabel::focusOutEvent(event);
  // A popup (a menu) takes the focus for a moment: the link stays the current one.
  if (event->reason() != Qt::PopupFocusReason) makeCurrent(-1);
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
  // The mouse chooses: no link keeps the keyboard's selection under it.
  if (current_ >= 0) makeCurrent(-1);
  QLabel::mousePressEvent(event);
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
