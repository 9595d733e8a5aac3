#pragma once
// The screen of a project's actions menu: the cards of ProjectActionAdapter in
// three groups with separators between them. A chosen card opens the screen of
// that part of the project, built by the factory of the action and pushed on
// the navigation stack this screen is the root of. GUI thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "Tavrine/modules/project/adapters/ProjectActionAdapter.h"
#include "Tavrine/ui_kit/GenericScreens.h"

namespace platform::ui {
struct SectionLayout;
}

namespace tavrine {

class CreateProjectViewController;

class ProjectActionViewController : public GenericCollectionVC {
  Q_OBJECT
 public:
  using ScreenFactory = std::function<std::shared_ptr<BaseViewController>()>;
  struct Factories {
    // The screens of the cards; an action without a factory opens nothing.
    std::map<ActionWithDescription, ScreenFactory> screens;
    std::function<std::shared_ptr<CreateProjectViewController>()> projectSettings;
    // The keys screen, told the task it opens for (none: all keys).
    std::function<std::shared_ptr<BaseViewController>(const std::optional<TaskViewModel>&)> keys;
  };

  ProjectActionViewController(platform::rx::SchedulerPtr genericScheduler,
                              std::shared_ptr<ProjectActionAdapter> projectActionAdapter, Factories factories);

  const std::shared_ptr<ProjectActionAdapter> projectActionAdapter;
  const Factories factories;

  // The layout of a group's section at a width: cards in columns of at least 240, separators of 30.
  static platform::ui::SectionLayout sectionLayout(ProjectActionGroup group, int width);
  void handleAction(const ActionWithDescription& action);
  // The menu bar's File commands for the open project: "import" and "export".
  Q_INVOKABLE bool canPerformMenuCommand(const QString& command) const;
  Q_INVOKABLE bool performMenuCommand(const QString& command);
  void openTranslations(const std::optional<TaskViewModel>& task);

  void setupViews() override;
  void configureBindings() override;
  void viewWillDismiss() override;

 protected:
  void viewWillAppear(bool animated) override;

 private:
  void setupCollectionView();
  void configureToolbar();
  void push(std::shared_ptr<BaseViewController> screen, bool manage);
};

}  // namespace tavrine
