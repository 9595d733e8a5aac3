#pragma once
// The export templates list of a project: a card per template (name, format
// or, for asset projects, delivery, the delivery, and the export button or,
// for a Git template, the info button, with a right-click menu), the card for
// a new template, a separator and the one-time export card. A click on a
// card opens the template in the wizard; export runs the template in a window
// of its own; remove asks first. In the Git set-up a click picks the
// template and closes the list. Thin over ExportTemplatesAdapter. GUI thread.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "Tavrine/modules/export/adapters/ExportTemplatesAdapter.h"
#include "Tavrine/ui_kit/BaseViewController.h"

class QGridLayout;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace tavrine {

class CreateTemplateViewController;
class TavrineView;

class ExportTemplateCell : public QWidget {
  Q_OBJECT
 public:
  explicit ExportTemplateCell(QWidget* parent = nullptr);

  QPointer<QLabel> multiPurposeButton;
  QPointer<QLabel> templateNameLabel;
  QPointer<QLabel> primarySectionIcon;
  QPointer<QLabel> primarySectionLabel;
  QPointer<QWidget> secondarySectionContainer;
  QPointer<QLabel> secondarySectionLabel;
  QPointer<TavrineView> cardBackground;
  QPointer<QPushButton> exportButton;
  QPointer<QToolButton> infoButton;

  std::optional<ExportTemplateViewModel> viewModel;
  ViewWorkflow workflow = ViewWorkflow::manageEntity;
  bool interactionEnabled = true;
  // What the card reports; each does nothing without a stored template.
  std::function<void(const ExportTemplateViewModel&)> onEdit, onExport, onDelete, onSelect, onInfo;

  void configure(const ExportTemplateViewModel& exportTemplate, ViewWorkflow workflow, bool selected,
                 bool interactionEnabled);
  void setSelected(bool selected);
  // The right-click menu as it opens now: inspect only without interaction;
  // else edit, delete and, for folder and zip templates, export.
  QMenu* contextMenu();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void send(const std::function<void(const ExportTemplateViewModel&)>& to);
};

class ExportTemplatesViewController : public BaseViewController {
  Q_OBJECT
 public:
  ExportTemplatesViewController(std::shared_ptr<ExportTemplatesAdapter> adapter,
                                std::function<std::shared_ptr<CreateTemplateViewController>()> createTemplateVCFactory,
                                platform::rx::SchedulerPtr genericScheduler);

  const std::shared_ptr<ExportTemplatesAdapter> manageTemplatesAdapter;
  const std::function<std::shared_ptr<CreateTemplateViewController>()> createTemplateVCFactory;
  // The Git set-up's picked template.
  std::function<void(const ExportTemplateViewModel&)> exportRuleSelectionObserver;
  // Opens the export window; by default through the scene router.
  std::function<void(const ExportTemplateViewModel&)> openExportWindow;
  QPointer<QGridLayout> cardsLayout;
  std::vector<QPointer<ExportTemplateCell>> cards;
  QPointer<QWidget> createNewCard, separator, exportOnceCard;

  void setupViews() override;
  void configureBindings() override;
  void viewWillAppear(bool animated) override;
  void viewWillDismiss() override;
  void didRequestToAddNewEntity(QObject* sender) override;
  void didSelectSync(QObject* sender) override;

  void reloadCards();
  void openTemplateWizard(const std::optional<ExportTemplateViewModel>& exportTemplate, bool ephemeral);
  void exportTemplate(const ExportTemplateViewModel& exportTemplate);
  void confirmTemplateRemoval(const ExportTemplateViewModel& exportTemplate);
  // A card's click: the wizard, or in the Git set-up the pick.
  void didClickOnCard(const ExportTemplateViewModel& exportTemplate);

 protected:
  void loadView() override;

 private:
  void configureTitleAndButtons();
  void configureToolbar();
  QWidget* makeCreateNewCard(const CreateNewViewModel& model);
};

}  // namespace tavrine
