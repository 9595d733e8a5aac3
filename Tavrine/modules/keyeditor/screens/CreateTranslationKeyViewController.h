#pragma once
// The form that creates one key over CreateTranslationKeyAdapter: the name,
// the base value (or the base document in an asset project), the project's
// required attributes and the save button. Opened by the key list for a new
// key and by the key editor to duplicate its key. A saved key goes to
// selectNewlyCreatedKeyObserver at once, the screen closes, and the same
// payload reaches entityModificationObserver 300 ms later. GUI thread only.

#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/modules/keyeditor/screens/ReportAnchor.h"
#include "Tavrine/translations/keys/LocalizableContentViewModel.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/GenericScreens.h"
#include "Tavrine/ui_kit/ViewPurpose.h"

namespace tavrine {

class CreateTranslationKeyAdapter;
enum class ProjectKeyType;

class CreateTranslationKeyViewController : public GenericCreateCollectionVC {
  Q_OBJECT
 public:
  CreateTranslationKeyViewController(platform::rx::SchedulerPtr genericScheduler,
                                     std::shared_ptr<CreateTranslationKeyAdapter> adapter);
  ~CreateTranslationKeyViewController() override;

  const std::shared_ptr<CreateTranslationKeyAdapter> createTranslationKeyAdapter;
  ViewPurpose viewPurpose = ViewPurpose::inspect;
  std::function<void(const EntityPayload&)> entityModificationObserver;
  std::function<void(const EntityPayload&)> selectNewlyCreatedKeyObserver;
  // Asks for files to open; the default is the native file dialog.
  std::function<QStringList()> chooseFiles;
  // The view of the cells' last report: the required attributes' tooltip shows there.
  const std::shared_ptr<ReportAnchor> reportAnchor = std::make_shared<ReportAnchor>();

  Q_INVOKABLE void didTapSaveAndDismissButton() override;
  void didSelectDone() override { didTapSaveAndDismissButton(); }
  // What was typed (the key's name, a value) is not dropped without asking.
  void confirmLeavingWithoutSaving() override;
  bool holdsUnsavedWork() override;
  // Picked documents: in an asset project the first readable one of a known
  // type becomes the base document; otherwise the "unsupported" alert.
  void documentPickerDidPick(const std::vector<std::string>& paths, const std::string& localeId);
  // The files that can be read among `paths`, of a known type, in order.
  static std::vector<DroppedFileHandle> readableDocuments(const std::vector<std::string>& paths, ProjectKeyType keyType);

 protected:
  void setupViews() override;
  void configureBindings() override;
  void viewDidDisappear(bool animated) override;
  void viewWillDismiss() override;

 private:
  void configureCollectionView();
  void configureNavigationBar();
  void browseForFiles(const std::vector<std::string>& utis, const std::string& localeId);
  void saveDownloadedFile(const std::string& relativePath);
  void cleanUp();
};

}  // namespace tavrine
