#pragma once
// The shell's windows beside the main windows: the web page window and the two
// panel windows (keys in scope, filter editor). GUI thread only.

#include <QPointer>
#include <memory>

#include "PanelLayout/Lattiva.h"
#include "Tavrine/ui_kit/AuxiliaryWindow.h"
#include "Tavrine/ui_kit/CallToAction.h"

namespace tavrine {

class BaseViewController;
class PanelHosting;

// The web page window: "externalLink" is the page, "purpose" the title;
// missing values give an empty page and an empty title.
AuxiliaryWindow* openExternalLinksWindow(const UserActivity& activity, platform::rx::SchedulerPtr genericScheduler);

// The root of the keys-in-scope and filter-editor windows: a multi-panel layout
// whose panels let hidden screens go, the window's list in the navigation panel
// and a placeholder asking for a choice in the centre.
class PanelWindowViewController : public platform::ui::ViewController {
  Q_OBJECT
 public:
  // `navigationFraction`: the navigation panel's preferred share of the window's width.
  PanelWindowViewController(std::shared_ptr<BaseViewController> navigationScreen, CallToAction placeholder,
                            double navigationFraction = 0.3);
  ~PanelWindowViewController() override;
  panels::Lattiva* layout() const { return layout_; }

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  std::shared_ptr<BaseViewController> navigationScreen_;
  CallToAction placeholder_;
  double navigationFraction_;
  QPointer<panels::Lattiva> layout_;
  std::unique_ptr<PanelHosting> panelHost_;
};

// The keys-in-scope window over the key list its opener made: the list in the
// navigation panel, "select a key" in the centre. Closing it empties its toolbar.
AuxiliaryWindow* openKeysInScopeWindow(std::shared_ptr<BaseViewController> keyList);

// The filter-editor window over the editor its opener made: the editor in the
// navigation panel, "select a criterion" in the centre.
AuxiliaryWindow* openFilterEditorWindow(std::shared_ptr<BaseViewController> filterEditor);

}  // namespace tavrine
