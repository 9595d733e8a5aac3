#pragma once
// The language picker: a search field, the directions (and, for an import file, a
// hint on adding languages) and the table of languages. Save reports the chosen
// languages and closes; a completed single choice reports and closes 600 ms later;
// Close reports nothing. GUI thread.

#include <QPointer>
#include <functional>
#include <memory>

#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/pickers/adapters/LanguageSelectionAdapter.h"
#include "Tavrine/pickers/PickerScreen.h"

namespace tavrine {

class LanguageSelectionViewController : public BaseViewController {
  Q_OBJECT
 public:
  LanguageSelectionViewController(std::shared_ptr<LanguageSelectionAdapter> adapter,
                                  platform::rx::SchedulerPtr genericScheduler);

  PickerViews views;
  const std::shared_ptr<LanguageSelectionAdapter> languageSelectionAdapter;
  LanguageSelectionPurpose languageSelectionPurpose = LanguageSelectionPurpose::baseLanguage;
  std::function<void(const LangSelectionPayload&)> languageSelectionObserver;

  void setupViews() override;
  void configureBindings() override;
  void didSelectDone() override;
  std::string directionsText() const;

 protected:
  void loadView() override;
};

}  // namespace tavrine
