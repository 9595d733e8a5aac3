/*
 * Turns a Menu tree into a QMenu by walking it recursively, and shows it at a point or on a
 * widget's context-menu request. Each request asks the provider again and builds a new menu, which
 * deletes itself when closed.
 */
#include "platform/ui/MenuPresenter.h"

#include <QMenu>
#include <QWidget>

#include "platform/ui/SymbolImage.h"

namespace platform::ui {

namespace {
void fill(QMenu* qmenu, const Menu& menu) {
  for (const auto& e : menu.children) {
    if (e.action) {
      const MenuAction& a = *e.action;
      QAction* qa = qmenu->addAction(QString::fromStdString(a.title));
      if (!a.symbolName.empty()) qa->setIcon(symbolIcon(a.symbolName, a.destructive ? QColor(0xd7, 0, 0x15) : QColor()));
      qa->setEnabled(!a.disabled);
      if (a.checked) {
        qa->setCheckable(true);
        qa->setChecked(true);
      }
      // With the menu as the connection's context, the handler's connection ends when the menu is
      // destroyed.
      if (a.handler) QObject::connect(qa, &QAction::triggered, qmenu, a.handler);
    } else if (e.submenu) {
      if (e.submenu->displaysInline) {
        // An inline group's children go into this same menu; its title and symbol are not shown.
        qmenu->addSeparator();
        fill(qmenu, *e.submenu);
        qmenu->addSeparator();
      } else {
        QMenu* sub = qmenu->addMenu(QString::fromStdString(e.submenu->title));
        if (!e.submenu->symbolName.empty()) sub->setIcon(symbolIcon(e.submenu->symbolName));
        fill(sub, *e.submenu);
      }
    }
  }
}
}  // namespace

QMenu* buildMenu(const Menu& menu, QWidget* parent) {
  auto* q = new QMenu(QString::fromStdString(menu.title), parent);
  fill(q, menu);
  return q;
}

QMenu* popUpMenu(const Menu& menu, QWidget* anchor, QPoint globalPos) {
  QMenu* q = buildMenu(menu, anchor);
  q->setAttribute(Qt::WA_DeleteOnClose);
  q->popup(globalPos);
  return q;
}

void installContextMenu(QWidget* widget, std::function<std::optional<Menu>(QPoint)> provider) {
  widget->setContextMenuPolicy(Qt::CustomContextMenu);
  // The widget is also the context object, so the captured pointer is not used after its
  // destruction.
  QObject::connect(widget, &QWidget::customContextMenuRequested, widget, [widget, provider](QPoint pos) {
    if (auto menu = provider(pos)) popUpMenu(*menu, widget, widget->mapToGlobal(pos));
  });
}

}  // namespace platform::ui
