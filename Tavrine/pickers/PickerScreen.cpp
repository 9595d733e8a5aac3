/*
 * Assembles the parts that picker screens have in common, in three separate steps. makePickerView
 * creates the widgets and stores them in the caller's PickerViews, so it comes before
 * connectPickerSearch, which needs the search bar. addPickerButtons then sets the title and the
 * Save and Close actions. The table is left without a data source; the screen supplies that.
 */
#include "Tavrine/pickers/PickerScreen.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/PrimaryActionType.h"
#include "Tavrine/ui_kit/controls/Frames.h"
#include "platform/strings/Strings.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SearchBar.h"

namespace tavrine {

namespace {

// Down in the search field goes on into the list, as in a desktop list with a filter.
class DownIntoTable : public QObject {
 public:
  DownIntoTable(QObject* parent, PickerTable* table) : QObject(parent), table_(table) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || !table_) return false;
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Down) return false;
    // True consumes the key once a row has the focus; with no row to take it, false leaves the key
    // to the search field.
    return table_->focusFirstRow();
  }

 private:
  QPointer<PickerTable> table_;
};

}  // namespace

QWidget* makePickerView(BaseViewController& screen, PickerViews& views, bool withHint) {
  auto* root = new QWidget;
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(scaledPoints(16), scaledPoints(12), scaledPoints(16), 0);
  layout->setSpacing(scaledPoints(10));
  views.searchBar = new platform::ui::SearchBar(root);
  views.searchBar->setPlaceholder(platform::strings::localized("title_search"));
  views.directions = new QLabel(root);
  views.directions->setWordWrap(true);
  layout->addWidget(views.searchBar);
  layout->addWidget(views.directions);
  // Without a hint, views.hint is left as it was, so a screen that passes false must not count on
  // it.
  if (withHint) {
    views.hint = new QLabel(root);
    views.hint->setWordWrap(true);
    views.hint->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(views.hint);
  }
  views.table = new PickerTable(root);
  // Room below the last row; the table adds it during reloadData, so a later change shows at the
  // next reload.
  views.table->bottomInset = scaledPoints(150);
  layout->addWidget(views.table, 1);
  // Parented to the search bar, so the filter is destroyed along with it.
  views.searchBar->field()->installEventFilter(new DownIntoTable(views.searchBar, views.table));
  screen.macStyleBottomBar = new MacStyleBottomBar(root);
  screen.hasBottomBarHeightOutlet = true;
  layout->addWidget(screen.macStyleBottomBar);
  root->setMinimumSize(scaledPoints(420), scaledPoints(520));
  return root;
}

void connectPickerSearch(BaseViewController& screen, platform::ui::SearchBar& searchBar) {
  // The callbacks keep the relay's address, so the screen has to be alive whenever the search bar
  // calls them.
  const auto* relay = &screen.searchBarRelay;
  searchBar.textDidChange = [relay](const std::string& text) { relay->accept(text); };
  searchBar.cancelButtonClicked = [relay] { relay->accept(std::string()); };
}

void addPickerButtons(BaseViewController& screen, const std::string& title) {
  auto* view = NavBarView::loadFromNib();
  view->setTitle(title, false);
  screen.navigationItem().setTitleView(view);
  screen.setTitle(title);
  // Each side's items are emptied before its button is added, so that earlier items do not stay
  // beside it.
  screen.navigationItem().setRightBarButtonItems({});
  screen.addPrimaryActionButton(true, PrimaryActionType::save, false, true);
  screen.navigationItem().setLeftBarButtonItems({});
  screen.addCloseButton(false, true, true);
}

}  // namespace tavrine
