#pragma once
// The key editor's wiring, one for the factory (DIFactory::keyEditor()): the
// update-key page with its collaborators and machine translation, the
// container of the key's pages with the screenshots and discussion pages, the
// create-key form, and the key list's editor window (KeyEditorBuilders.cpp,
// KeyPageBuilders.cpp). Every call builds new screens with new adapters over
// the factory's shared providers.

#include <memory>

namespace tavrine {

class DIFactory;
class CreateTranslationKeyAdapter;
class CreateTranslationKeyViewController;
class KeyDiscussAdapter;
class KeyDiscussViewController;
class KeyParentViewController;
class KeyScreenshotsAdapter;
class KeyScreenshotsViewController;
class LocalizableContentCreator;
class ManageKeysViewController;
class TranslationValueHighlighter;
class UpdateTranslationKeyAdapter;
class UpdateTranslationKeyViewController;
struct MachineTranslationEnvironment;

class KeyEditorWiring final {
 public:
  std::shared_ptr<LocalizableContentCreator> makeLocalizableContentCreator() const;
  // The selected project and signed-in user of the moment, with the factory's network pieces.
  MachineTranslationEnvironment makeMachineTranslationEnvironment() const;
  std::shared_ptr<TranslationValueHighlighter> makeTranslationValueHighlighter() const;
  std::shared_ptr<UpdateTranslationKeyAdapter> makeUpdateTranslationKeyAdapter() const;
  std::shared_ptr<UpdateTranslationKeyViewController> makeUpdateTranslationKeyViewController() const;
  std::shared_ptr<KeyParentViewController> makeKeyParentViewController() const;
  std::shared_ptr<CreateTranslationKeyAdapter> makeCreateTranslationKeyAdapter() const;
  std::shared_ptr<CreateTranslationKeyViewController> makeCreateTranslationKeyViewController() const;
  std::shared_ptr<KeyScreenshotsAdapter> makeKeyScreenshotsAdapter() const;
  std::shared_ptr<KeyScreenshotsViewController> makeKeyScreenshotsViewController() const;
  std::shared_ptr<KeyDiscussAdapter> makeKeyDiscussAdapter() const;
  std::shared_ptr<KeyDiscussViewController> makeKeyDiscussViewController() const;
  // The key list opens its keys in an editor window of these builders, and its
  // mention requests of sent messages go to the list's adapter.
  void attachKeyEditor(ManageKeysViewController& list) const;
  // The screenshot window of a "viewScreenshot" activity.
  void registerScreenshotScene() const;

 private:
  friend class DIFactory;
  explicit KeyEditorWiring(const DIFactory& factory) : factory_(factory) {}
  void relayMentionRequests(ManageKeysViewController& list) const;

  const DIFactory& factory_;
};

}  // namespace tavrine
