/*
 * Keeps a window's toolbar in step with the screens that put items on it. The controller sorts
 * items into leading, centre and trailing groups, works out positions from the group sizes and
 * remembers for each kind of screen which items were enabled. The surface turns identifiers into
 * Qt actions or widgets, and the object name of each action carries its identifier, by which it is
 * found again. A click goes by action name to the screen recorded as the item's target, so
 * insertItem records the target and restores the state after the item is in place.
 */
#include "Tavrine/ui_kit/SceneToolbarController.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QSizePolicy>
#include <QToolBar>
#include <QWidget>
#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

#include "Tavrine/ui_kit/BaseViewController.h"
#include "platform/strings/Strings.h"
#include "platform/ui/Responder.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

namespace {

using I = MacToolbarItem;
// Membership decides where insertItem places an item: this set is asked first, then kTrailing, and
// an item in neither is centred.
const std::set<I> kLeading = {I::goBack,   I::dismissSplitView,   I::navigationPane, I::sort,
                              I::filter,   I::addNewKey,          I::scrollToActiveItem,
                              I::flexibleSpace, I::dismissPhotoOverlay};
const std::set<I> kTrailing = {I::share,          I::clear,         I::clone,   I::done,
                               I::addNew,         I::save,          I::close,   I::goForwardInWizard,
                               I::goBackInWizard, I::syncData,      I::flexibleSpace,
                               I::increaseMagnification, I::decreaseMagnification, I::search,
                               I::restart,        I::inspectorPane};

// How a plain button looks and which action name it sends; items drawn as widgets have no entry.
struct ItemLook {
  I item;
  const char* symbol;
  const char* action;
  const char* tooltip;  // a localization key; empty for none
};
const ItemLook kLooks[] = {
    {I::goBack, "chevron.backward", "didTapCloseButton:", "tooltip_go_back"},
    {I::dismissSplitView, "chevron.backward", "dismissSplitView:", "tooltip_go_back"},
    {I::navigationPane, "sidebar.left", "didClickOnSidebarMenu:", "tooltip_hide_or_show_navigator"},
    {I::inspectorPane, "sidebar.right", "didClickOnInspectorButton:", "tooltip_hide_or_show_inspector"},
    {I::share, "square.and.arrow.up", "didClickOnSidebarMenu:", ""},
    {I::clear, "xmark", "didSelectClear:", ""},
    {I::close, "xmark.circle.fill", "didTapCloseButton:", ""},
    {I::done, "checkmark.circle", "didSelectDone", ""},
    {I::clone, "square.on.square", "cloneEntity:", "tooltip_duplicate_this_key"},
    {I::sort, "arrow.up.arrow.down.circle", "didRequestToSort:", "sort_keys"},
    {I::filter, "line.3.horizontal.decrease.circle", "didRequestToSelectFilter:", "tooltip_filter_keys"},
    {I::addNew, "plus", "didRequestToAddNewEntity:", "tooltip_add_new"},
    {I::addNewKey, "plus", "addNewKey:", "tooltip_add_new_key"},
    {I::save, "square.and.arrow.down", "didSelectDone", "common_save"},
    {I::goBackInWizard, "chevron.backward", "didSelectToGoBackInWizard:", ""},
    {I::goForwardInWizard, "chevron.forward", "didSelectToGoForwardInWizard:", ""},
    {I::scrollToActiveItem, "scope", "didRequestToScrollToActiveItem:", "tooltip_scroll_to_active_item"},
    {I::syncData, "arrow.clockwise", "resyncData:", "tooltip_sync_chats"},
    {I::increaseMagnification, "plus.magnifyingglass", "didRequestToIncreaseMagnification:", ""},
    {I::decreaseMagnification, "minus.magnifyingglass", "didRequestToDecreaseMagnification:", ""},
    {I::dismissPhotoOverlay, "xmark", "dismissPhotoOverlay:", "tooltip_go_back"},
    {I::restart, "arrow.counterclockwise", "didRequestToRestartProcess:", "tooltip_restart"},
};

// Yields the bare class name, so "tavrine::PromptViewController" becomes "PromptViewController".
// If demangling fails, the raw name is used instead.
std::string unqualifiedTypeName(const std::type_info& type) {
  int status = 0;
  char* raw = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && raw ? raw : type.name();
  // The demangler allocates with malloc, so its buffer is released with free, which also accepts
  // null.
  std::free(raw);
  if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

// Escape on a toolbar's button does what Escape does in the screen the button belongs to (an
// editor closes, a pane goes back): the button stands outside the screen, so its key would
// reach the window alone.
class EscapeToScreen final : public QObject {
 public:
  // The target map is shared with the surface, so a target set after the filter was made is still
  // found when the key arrives.
  EscapeToScreen(QObject* parent, std::shared_ptr<std::map<std::string, QPointer<QWidget>>> targets, std::string id)
      : QObject(parent), targets_(std::move(targets)), id_(std::move(id)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return QObject::eventFilter(watched, event);
    auto* button = qobject_cast<QWidget*>(watched);
    auto* window = button ? qobject_cast<QMainWindow*>(button->window()) : nullptr;
    QWidget* content = window ? window->centralWidget() : nullptr;
    auto target = targets_->find(id_);
    QWidget* screen = target != targets_->end() ? target->second.data() : nullptr;
    // The key is passed on only to a visible screen inside the window's central widget; otherwise
    // the button handles it as usual.
    if (!content || !screen || !screen->isVisible() || !content->isAncestorOf(screen)) return QObject::eventFilter(watched, event);
    // The screen gets its own copy, because the original event belongs to the delivery that is
    // still under way.
    QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), ushort(key->count()));
    QApplication::sendEvent(screen, &copy);
    // Stops the original here, so that the same key press is not handled a second time by the
    // button or its window.
    return true;
  }

 private:
  std::shared_ptr<std::map<std::string, QPointer<QWidget>>> targets_;
  std::string id_;
};

}  // namespace

std::string toolbarIdentifier(MacToolbarItem item) {
  if (item == I::flexibleSpace) return kFlexibleSpaceIdentifier;
  if (item == I::fixedSpace) return kSpaceIdentifier;
  return identifier(item);
}

// Reverses toolbarIdentifier. An identifier that names no item is read as a fixed space instead of
// failing.
MacToolbarItem fromToolbarIdentifier(const std::string& id) {
  if (id == kFlexibleSpaceIdentifier) return I::flexibleSpace;
  return macToolbarItemFromIdentifier(id).value_or(I::fixedSpace);
}

// The dynamic type and the workflow form the key, so two screens of the same class and workflow
// share their item states. A screen that is no BaseViewController gets the suffix "-unspecified".
std::string SceneToolbarController::toolbarStateKey(const platform::ui::ViewController& owner) {
  std::string name = unqualifiedTypeName(typeid(owner));
  if (auto* base = dynamic_cast<const BaseViewController*>(&owner))
    return name + "-" + std::string(toRaw(base->workflow));
  return name + "-unspecified";
}

bool SceneToolbarController::isActive(MacToolbarItem item) const {
  return activeLeading_.count(item) || activeCenter_.count(item) || activeTrailing_.count(item);
}

// Needs a surface, which insertItem has checked. An index equal to the count is valid and means
// the end: with 4 items, 0 to 4 are kept, while -1 or 5 gives the fallback.
int SceneToolbarController::validIndex(std::optional<int> index, int fallback) const {
  int count = int(surface_->itemIdentifiers().size());
  return index && *index >= 0 && *index <= count ? *index : fallback;
}

// Adds the item unless it is active already; in both cases the owner becomes its target and the
// owner's remembered state is applied. On an empty toolbar, goBack goes to 0; save then brings a
// flexible space at 1 and itself goes to 2. A close added next also goes to 2, so without an index
// the newest trailing item stands before the older ones.
void SceneToolbarController::insertItem(MacToolbarItem item, std::optional<int> index,
                                        platform::ui::ViewController& owner) {
  if (!surface_) return;
  if (!isActive(item)) {
    if (kLeading.count(item)) {
      surface_->insertItem(toolbarIdentifier(item), validIndex(index, int(activeLeading_.size())));
      activeLeading_.insert(item);
    } else {
      bool trailing = kTrailing.count(item) != 0;
      insertFlexibleSpaceBeforeTrailingItems();
      if (trailing) {
        // The flexible space is recorded among the trailing items but stands before them, hence
        // the extra 1.
        int start = int(activeLeading_.size() + activeCenter_.size()) + (activeTrailing_.count(I::flexibleSpace) ? 1 : 0);
        surface_->insertItem(toolbarIdentifier(item), validIndex(index, start));
        activeTrailing_.insert(item);
      } else {
        // Must come before the insertion, because the surface compares the identifier with the
        // centred one while it builds the widget.
        surface_->setCenteredItem(toolbarIdentifier(item));
        surface_->insertItem(toolbarIdentifier(item), validIndex(index, int(activeLeading_.size())));
        activeCenter_.insert(item);
      }
    }
  }
  // An owner whose view is not loaded leaves a null target, and clicks then go to the focused
  // widget or the window's content.
  if (surface_) surface_->setItemTarget(toolbarIdentifier(item), owner.isViewLoaded() ? owner.view() : nullptr);
  restoreItemState(item, owner);
}

// Pushes the trailing items to the far end. Its entry in activeTrailing_ keeps it from being added
// twice, so it must be recorded whenever it is inserted.
void SceneToolbarController::insertFlexibleSpaceBeforeTrailingItems() {
  if (activeTrailing_.count(I::flexibleSpace)) return;
  int position = int(activeLeading_.size() + activeCenter_.size());
  if (surface_) surface_->insertItem(kFlexibleSpaceIdentifier, position);
  activeTrailing_.insert(I::flexibleSpace);
}

// A position is returned only when there is a surface, so callers that get one use surface_
// without checking it again.
std::optional<int> SceneToolbarController::toolbarItemIndex(MacToolbarItem item) const {
  if (!surface_) return std::nullopt;
  auto ids = surface_->itemIdentifiers();
  auto id = toolbarIdentifier(item);
  for (int i = 0; i < int(ids.size()); ++i)
    if (ids[i] == id) return i;
  return std::nullopt;
}

void SceneToolbarController::restoreItemState(MacToolbarItem item, const platform::ui::ViewController& owner) {
  restoreState(item, toolbarStateKey(owner));
}

void SceneToolbarController::restoreState(MacToolbarItem item, const std::string& key) {
  // Creates an empty record for a screen kind seen for the first time.
  auto& states = states_[key];
  if (auto it = states.find(item); it != states.end()) {
    if (auto i = toolbarItemIndex(item)) surface_->setItemEnabled(*i, it->second);
    return;
  }
  // No state yet: recorded as disabled; an item already there keeps what it shows.
  states[item] = false;
}

void SceneToolbarController::forgetItemState(MacToolbarItem item, const platform::ui::ViewController& owner) {
  auto it = states_.find(toolbarStateKey(owner));
  if (it != states_.end()) it->second.erase(item);
}

// The state is stored even when the item is not on the toolbar: enabling save early records true,
// and a later insertItem applies it over the disabled start.
void SceneToolbarController::setItemEnabled(MacToolbarItem item, bool enabled, platform::ui::ViewController& owner) {
  states_[toolbarStateKey(owner)][item] = enabled;
  if (auto i = toolbarItemIndex(item)) surface_->setItemEnabled(*i, enabled);
}

void SceneToolbarController::eraseActive(MacToolbarItem item) {
  if (kLeading.count(item)) activeLeading_.erase(item);
  else if (kTrailing.count(item)) activeTrailing_.erase(item);
  else activeCenter_.erase(item);
}

// Returns the place the item had, which can be passed to insertItem to put another one there. Only
// this owner's remembered state is dropped; those of other screen kinds stay.
std::optional<int> SceneToolbarController::removeItem(MacToolbarItem item, platform::ui::ViewController& owner) {
  auto index = toolbarItemIndex(item);
  if (!index) return std::nullopt;
  surface_->removeItemAt(*index);
  forgetItemState(item, owner);
  eraseActive(item);
  return index;
}

// Leaves the remembered states alone, so an item inserted again later comes back enabled or
// disabled as before. Returns false when there was nothing to remove.
bool SceneToolbarController::removeAllItems() {
  if (!surface_) return false;
  int n = int(surface_->itemIdentifiers().size());
  if (n == 0) return false;
  // Going from the end keeps the remaining indices valid while items disappear.
  for (int i = n - 1; i >= 0; --i) surface_->removeItemAt(i);
  activeTrailing_.clear();
  activeCenter_.clear();
  activeLeading_.clear();
  return true;
}

// One missing item is enough to empty the whole toolbar, and true tells the caller to insert its
// items again. Duplicates in the list count once: save, close, save asks for two items.
bool SceneToolbarController::resetIfItemsDiffer(const std::vector<MacToolbarItem>& wanted) {
  std::set<MacToolbarItem> want(wanted.begin(), wanted.end());
  size_t present = 0;
  for (auto item : want)
    if (isActive(item)) ++present;
  if (present == want.size()) return false;
  return removeAllItems();
}

QtToolbarSurface::QtToolbarSurface(QToolBar* toolbar, std::function<QWidget*()> makeSearchItem)
    : toolbar_(toolbar), makeSearchItem_(std::move(makeSearchItem)) {}

// Lists the identifiers in toolbar order, so a position in the result is also the index that the
// surface's other methods take.
std::vector<std::string> QtToolbarSurface::itemIdentifiers() const {
  std::vector<std::string> ids;
  for (QAction* a : toolbar_->actions()) ids.push_back(a->objectName().toStdString());
  return ids;
}

QAction* QtToolbarSurface::item(const std::string& identifier) const {
  for (QAction* a : toolbar_->actions())
    if (a->objectName().toStdString() == identifier) return a;
  return nullptr;
}

void QtToolbarSurface::insertItem(const std::string& id, int index) {
  auto actions = toolbar_->actions();
  // An index at or past the end leaves this null, for which Qt appends.
  QAction* before = index < actions.size() ? actions[index] : nullptr;
  QAction* action = nullptr;
  MacToolbarItem item = fromToolbarIdentifier(id);
  if (item == I::flexibleSpace || item == I::fixedSpace || item == I::centerView || item == I::search ||
      item == I::keyActionsSelector) {
    QWidget* w = nullptr;
    if (item == I::search && makeSearchItem_) w = makeSearchItem_();
    if (!w) {
      // Spaces, and the search slot when the plug-in gives no field, are empty widgets;
      // the slot keeps the toolbar's count in step with the controller's.
      w = new QWidget(toolbar_);
      // A centred item stretches like a flexible space when it is drawn as an empty widget.
      bool stretch = item == I::flexibleSpace || id == centered_;
      w->setSizePolicy(stretch ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Preferred);
      // The empty search slot takes no width, while the other fixed ones leave a gap of 8 pixels.
      if (!stretch) w->setFixedWidth(item == I::search ? 0 : 8);
    }
    action = toolbar_->insertWidget(before, w);
  } else {
    action = new QAction(toolbar_);
    for (const auto& look : kLooks) {
      if (look.item != item) continue;
      action->setIcon(platform::ui::symbolIcon(look.symbol));
      const QString tip = *look.tooltip ? QString::fromStdString(platform::strings::localized(look.tooltip)) : QString();
      action->setText(tip);
      if (!tip.isEmpty()) action->setToolTip(tip);
      std::string name = look.action;
      QToolBar* bar = toolbar_;
      // Sharing the map lets the click read the target of that moment; the controller sets it only
      // after this insertion and may later hand the item to another screen.
      auto targets = targets_;
      // The action is both sender and context, so the connection ends with it.
      QObject::connect(action, &QAction::triggered, action, [action, name, bar, targets, id] {
        // To the screen that put the item there while it is shown, else the
        // focused widget of the window's content, else the content.
        auto* window = qobject_cast<QMainWindow*>(bar->window());
        QWidget* content = window ? window->centralWidget() : nullptr;
        QWidget* from = QApplication::focusWidget();
        auto target = targets->find(id);
        if (content && target != targets->end() && target->second && target->second->isVisible() &&
            content->isAncestorOf(target->second)) {
          from = target->second.data();
        } else if (content && (!from || !content->isAncestorOf(from))) {
          from = content;
        }
        platform::ui::sendAction(name, action, from);
      });
    }
    toolbar_->insertAction(before, action);
    // A toolbar's buttons take no focus of their own: without the mouse, Tab is the way to them.
    if (QWidget* button = toolbar_->widgetForAction(action)) {
      button->setFocusPolicy(Qt::TabFocus);
      // The action owns the filter, so both go together when the item is removed.
      button->installEventFilter(new EscapeToScreen(action, targets_, id));
    }
  }
  // Lookup by identifier relies on this name for every kind of item, spaces and widgets included.
  action->setObjectName(QString::fromStdString(id));
  action->setEnabled(false);  // a new item starts disabled
}

// Replaces the former target. The map holds guarded pointers, so a destroyed view reads as null
// instead of dangling.
void QtToolbarSurface::setItemTarget(const std::string& identifier, QWidget* view) { (*targets_)[identifier] = view; }

void QtToolbarSurface::removeItemAt(int index) {
  auto actions = toolbar_->actions();
  if (index < 0 || index >= actions.size()) return;
  // Qt only detaches the action here. Deletion waits for the event loop, because the removal may
  // have been started by this action's own click.
  toolbar_->removeAction(actions[index]);
  actions[index]->deleteLater();
}

// An index outside the toolbar is ignored.
void QtToolbarSurface::setItemEnabled(int index, bool enabled) {
  auto actions = toolbar_->actions();
  if (index >= 0 && index < actions.size()) actions[index]->setEnabled(enabled);
}

// Affects only widgets built afterwards; an item already on the toolbar keeps its width.
void QtToolbarSurface::setCenteredItem(const std::string& identifier) { centered_ = identifier; }

}  // namespace tavrine
