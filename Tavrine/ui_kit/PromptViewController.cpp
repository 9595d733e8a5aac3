/*
 * Shows the allowed actions as a list of fixed-height rows and reports the chosen one. A tap
 * travels from the list's selection handler into promptSelectionSubject, and the subscription made
 * in configureBindings waits, dismisses the prompt and calls the observer with the stored payload.
 * The actions are read when setupViews runs, while the payload and the observer are read only when
 * a choice is handled.
 */
#include "Tavrine/ui_kit/PromptViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ColorAssets.h"
#include "platform/ui/DiffableSnapshot.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

void PromptCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 12, 0);
  image = new QLabel(this);
  image->setFixedSize(18, 18);
  label = new QLabel(this);
  row->addWidget(image);
  row->addWidget(label, 1);
}

void PromptCell::configure(PromptAction action) {
  label->setText(QString::fromStdString(localizedTitle(action)));
  QColor tint = QColor::fromRgb(platform::ui::namedColorOr("color_primary_blue_bar_button", platform::ui::kSystemBlue));
  image->setPixmap(QPixmap::fromImage(platform::ui::renderSymbol(symbolName(action), 18, tint)));
  image->show();
  label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void PromptViewController::loadView() {
  auto* root = new QWidget;
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 0);
  mainView = new platform::ui::CollectionView(root);
  layout->addWidget(mainView);
  setView(root);
}

void PromptViewController::setupViews() {
  mainView->registerCell("PromptCell", [] { return loadCellFromNib<PromptCell>(); });
  mainView->setSectionLayout(platform::ui::SectionLayout::list(PromptCell::rowHeight()));
  mainView->allowsSelection = true;
  mainView->allowsMultipleSelection = false;
  mainView->setCellProvider(makeCellProvider("PromptCell", [](platform::ui::CollectionViewCell& cell,
                                                               const platform::ui::AnyHashable& item) {
    configureBoundCell(cell, item, cellBinding<PromptCell>([&](PromptCell& prompt) {
                         prompt.drawsSelection = false;
                         // An item that holds no PromptAction leaves the cell's text and image as
                         // they are.
                         if (const auto* action = item.as<PromptAction>()) prompt.configure(*action);
                       }));
  }));
  platform::ui::DiffableSnapshot rows;
  rows.appendSections({0});
  for (auto action : allowedActions) rows.appendItems({action});
  mainView->applySnapshot(std::make_shared<platform::ui::DiffableSnapshot>(std::move(rows)));
  // The handler holds the subject and a guarded list pointer instead of this, and does nothing
  // once the list is gone.
  auto subject = promptSelectionSubject;
  QPointer<platform::ui::CollectionView> list = mainView;
  mainView->didSelectItem = [subject, list](platform::ui::IndexPath p) {
    if (!list) return;
    if (auto item = list->itemIdentifier(p))
      if (const auto* action = item->as<PromptAction>()) subject.onNext(*action);
    list->deselectItem(p);
  };
  // Tall enough to show every row without scrolling: three actions give 240 by 105.
  preferredContentSize = QSize(240, PromptCell::rowHeight() * static_cast<int>(allowedActions.size()));
}

void PromptViewController::configureBindings() {
  // Each choice is handled 400 ms after the tap, on the GUI thread.
  QPointer<PromptViewController> guard(this);
  promptSelectionSubject.asObservable()
      .subscribe([guard](PromptAction action) {
        // The controller is also the timer's context, so a choice still waiting when it is
        // destroyed is dropped.
        QTimer::singleShot(400, guard, [guard, action] {
          // Without a payload the choice is ignored and the prompt stays open.
          if (!guard || !guard->actionPayload) return;
          // Holds a shared reference to the end of the handler, since dismissing may release the
          // last other one and the observer and payload are still read afterwards.
          auto keep = guard->weak_from_this().lock();
          guard->dismiss(true);
          if (guard->promptSelectionObserver) guard->promptSelectionObserver(action, *guard->actionPayload);
        });
      })
      .disposed(disposeBag);
}

}  // namespace tavrine
