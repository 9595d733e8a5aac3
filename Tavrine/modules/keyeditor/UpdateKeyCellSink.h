#pragma once
// How the key editor's screen meets the adapter's cell configuration: the
// screen dequeues the cell named by UpdateTranslationKeyAdapter::reuseIdentifier,
// takes its item from cellItem, and lets configureCell call the one operation
// below that fits the cell, with the model and the delegate to set. The screen's
// sink forwards each call to the cell it dequeued. Qt-free.

#include <memory>
#include <string>

#include "Tavrine/milestones/MilestoneViewModel.h"
#include "Tavrine/key/metadata/TagViewModel.h"
#include "Tavrine/modules/keyeditor/KeyEditorDelegates.h"
#include "Tavrine/modules/keyeditor/KeyEditorRows.h"
#include "Tavrine/translations/keys/SingularValueReduction.h"
#include "Tavrine/translations/keys/TranslationKeyIdViewModel.h"
#include "Tavrine/projects/Feature.h"
#include "Tavrine/projects/Platform.h"
#include "Tavrine/ui_kit/EntityInteractionDelegate2.h"
#include "Tavrine/ui_kit/HeaderWithTitleViewModel.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/ui_kit/UpdateKeyPage.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

namespace tavrine {

class UpdateKeyCellSink {
 public:
  virtual ~UpdateKeyCellSink() = default;
  using Adapter = std::weak_ptr<class UpdateTranslationKeyAdapter>;

  virtual void configureSeparator() {}
  virtual void configureKeyName(const TranslationKeyIdViewModel&, Adapter) {}
  virtual void configureValue(const std::string& /*keyId*/, const TranslationAndItsState&, bool /*isPlural*/, Adapter) {}
  // `dropTargetId` names the drop target the screen keeps for the row (one per locale and plural form).
  virtual void configureAsset(const std::string& /*keyId*/, const TranslationAndItsState&, bool /*showsStatus*/,
                              const std::string& /*dropTargetId*/, UserInteractionStatus, Adapter) {}
  virtual void configureDescription(const TranslationDescriptionViewModel&, Adapter) {}
  virtual void configurePluralSetting(const PluralSettingsViewModel&, Adapter) {}
  virtual void configureCharacterLimit(const CharacterLimitViewModel&, Adapter) {}
  virtual void configurePlatform(const PlatformViewModel&, const UiState&, Adapter) {}
  virtual void configureTag(const TagViewModel&, const UiState&, Adapter) {}
  virtual void configureFeature(const FeatureViewModel&, const UiState&, Adapter) {}
  virtual void configureMilestone(const MilestoneViewModel&, const UiState&, Adapter) {}
  virtual void configureHeader(const HeaderWithTitleViewModel&, bool /*padded*/, Adapter) {}
  virtual void configureAutoTranslate(MachineTranslationProvider, Adapter) {}
  virtual void configureCapitalizationOption(const StatefulCapitalizationOption&, Adapter) {}
  virtual void configureDelete(const EntityDeleteViewModel&, Adapter) {}
  virtual void configureAddRow(const AddEntityViewModel&, Adapter) {}
  virtual void configureFooter(const FooterViewModel&, Adapter) {}
  virtual void configureKeySegment(Adapter) {}
  virtual void configureCustomAttribute(const CustomAttributesViewModel&, Adapter) {}
};

}  // namespace tavrine
