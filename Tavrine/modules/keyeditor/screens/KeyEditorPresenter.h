#pragma once
// How the key list opens its keys in the key editor: one editor beside the list
// (in the list screen's detail area, or a window of its own when the list has
// none), made on the first opened key and given each key opened after it.
// The editor's changes go to the list's save; closing the window first asks
// the editor for its last edits and waits until every save of them is
// stored. A save that fails keeps the window open, shows the error, and
// leaves the edit in the form to be saved again. GUI thread only.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Tavrine/modules/keyeditor/adapters/UpdateTranslationKeyAdapter.h"
#include "Tavrine/modules/keylist/adapters/ManageKeysAdapter.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/Window.h"


namespace tavrine {

class CreateTranslationKeyViewController;
class KeyParentViewController;
class ManageKeysToolbarReactor;
class ManageKeysViewController;

class KeyEditorPresenter : public QObject {
  Q_OBJECT
 public:
  using ContainerFactory = std::function<std::shared_ptr<KeyParentViewController>()>;
  using CreateFormFactory = std::function<std::shared_ptr<CreateTranslationKeyViewController>()>;

  // Lives as long as the list (its child); sets the list's showKeyInEditor and,
  // with a create form factory, its presentCreateKey; and its willChangeContext.
  KeyEditorPresenter(ManageKeysViewController& list, ContainerFactory makeContainer, CreateFormFactory makeCreateForm = {});
  ~KeyEditorPresenter() override;

  // Where the editor shows beside the list instead of in a window of its own:
  // `show` places the editor (with the close request it offers; again for each
  // key, should something else have taken its place) and says whether it could,
  // `hide` takes it away. An editor the host could not place gets its window.
  struct DetailHost {
    std::function<bool(const std::shared_ptr<KeyParentViewController>& editor, std::function<void()> close)> show;
    std::function<void()> hide;
  };
  void setDetailHost(DetailHost host) { detailHost_ = std::move(host); }

  // The editor of the list's keys and its window, while one is open.
  std::shared_ptr<KeyParentViewController> container() const { return container_; }
  platform::ui::Window* window() const { return window_; }
  // The editor's view while it is open, beside the list or in its window.
  QWidget* editorView() const;
  // Saves of the editor's changes that have not been answered yet.
  int pendingSaves() const { return pendingSaves_; }
  // What the user typed in the open key that the store does not hold as it last showed it
  // (see UpdateTranslationKeyAdapter::typedSinceLoaded); without an open key, what the
  // last one held when it closed (its key gone from the list, say), until another is shown.
  std::vector<UpdateTranslationKeyAdapter::TypedValue> typedText() const;

  // Told of each edit before it is saved: the edited key and the stored version it started from.
  std::function<void(const TranslationKeyViewModel& edited, const TranslationKeyViewModel& baseline)> expectEdit;

  void show(const TranslationKeyViewModel& key);
  // The create-key form over the list, empty or filled from `keyToCopy`.
  void presentCreateKey(const std::optional<TranslationKeyViewModel>& keyToCopy);
  // The create-key form while it is shown.
  std::shared_ptr<CreateTranslationKeyViewController> createForm() const;
  // The window's close button: the last edits go out first.
  void requestClose();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void makeEditor();
  bool placeInHost();
  void showCreateForm(const std::optional<TranslationKeyViewModel>& keyToCopy, std::set<std::string> ids,
                      ProjectKeyType keyType);
  void save(const EntityPayload& payload);
  void didFinishSaving(const TranslationKeyViewModel& key, const std::exception_ptr& error);
  void closeNow();
  void tearDown();
  void onList(std::function<void(ManageKeysAdapter&)> work);

  QPointer<ManageKeysViewController> list_;
  std::shared_ptr<ManageKeysAdapter> adapter_;
  ContainerFactory makeContainer_;
  CreateFormFactory makeCreateForm_;
  // What the editor's list actions reach (the editor holds it weakly).
  std::shared_ptr<ManageKeysToolbarReactor> toolbarReactor_;
  // Presents the create form over the list's window.
  std::shared_ptr<platform::ui::ViewController> sheetAnchor_;
  std::weak_ptr<CreateTranslationKeyViewController> createForm_;
  std::shared_ptr<KeyParentViewController> container_;
  QPointer<platform::ui::Window> window_;
  DetailHost detailHost_;
  bool shownInHost_ = false;
  platform::rx::DisposeBag disposeBag_;
  int pendingSaves_ = 0;
  // The key the window shows; choosing it again in the list keeps the edits.
  std::string shownKeyId_;
  // What the last editor held unsent when it closed (by the user, or because its key
  // left the list): told while no editor is open, until another key is shown.
  std::vector<UpdateTranslationKeyAdapter::TypedValue> typedWhenClosed_;
  bool closeWhenSaved_ = false;
  bool closing_ = false;
  bool failedSinceCloseRequest_ = false;
};

}  // namespace tavrine
