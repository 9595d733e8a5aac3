#pragma once
// The home screen's cards: a project's overview (icon, name, description, key
// and unverified-translation counts, base language, countries, milestones),
// the card shown when the organisation has no project, a task with the user's
// remaining translations and its due date, and an order in progress with its
// project, key count and estimated completion. GUI thread only.

#include <QPointer>

#include "Tavrine/modules/home/DashboardData.h"
#include "Tavrine/projects/ProjectRows.h"
#include "Tavrine/ui_kit/BaseCells.h"

class QLabel;

namespace tavrine {

class ImageView;
class TavrineLabel;
class TavrineView;

class ProjectOverviewCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  explicit ProjectOverviewCell(QWidget* parent = nullptr);

  QPointer<TavrineLabel> projectName, projectDescription;
  QPointer<ImageView> projectLogo;
  QPointer<TavrineView> cardBackground;
  QPointer<TavrineLabel> numberOfKeysInProject, unverifiedTranslations, baseLanguageSummary, softwareAvailability,
      currentMilestone, nextMilestone;

  void configure(const ProjectOverviewViewModel& model);
  void prepareForReuse() override;
};

class CreateProjectCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  explicit CreateProjectCell(QWidget* parent = nullptr);

  QPointer<ImageView> createNewProjectImage;
  QPointer<TavrineLabel> createNewProjectLabel, letsGoLabel;
  QPointer<TavrineView> cardBackground;

  void configure(const CreateProjectViewModel& model);
};

class TaskOverviewCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  explicit TaskOverviewCell(QWidget* parent = nullptr);

  QPointer<TavrineLabel> taskName, remainingTranslations;
  QPointer<TavrineView> cardBackground;
  QPointer<TavrineLabel> dueDate;
  QPointer<TavrineView> dueDateContainer;

  void configure(const TaskOverviewViewModel& model);
  void prepareForReuse() override;
};

class OrderOverviewCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  explicit OrderOverviewCell(QWidget* parent = nullptr);

  QPointer<TavrineLabel> projectName, numberOfKeysInOrder, dueDate, estimatedDeliveryTitle;
  QPointer<TavrineView> dueDateContainer;

  void configure(const OrderOverviewViewModel& model);
  void prepareForReuse() override;
};

}  // namespace tavrine
