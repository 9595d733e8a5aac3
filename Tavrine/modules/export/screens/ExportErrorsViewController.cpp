/*
 * Shows the rows of the adapter as a scrolling column of cards, the title of a row in bold above
 * its lines. loadView builds the scroll area and keeps the empty column in rowsLayout; setupViews
 * sets the page title and calls reloadRows, which empties the column and fills it from the adapter
 * again.
 */
#include "Tavrine/modules/export/screens/ExportErrorsViewController.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/shared/ui/PaletteColors.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using platform::strings::localized;

ExportErrorsViewController::ExportErrorsViewController(std::shared_ptr<ExportErrorsAdapter> adapter,
                                                       platform::rx::SchedulerPtr genericScheduler)
    : BaseViewController(std::move(genericScheduler), "GenericCreateTableVC"), exportErrorsAdapter(std::move(adapter)) {}

void ExportErrorsViewController::loadView() {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  rowsLayout = new QVBoxLayout(content);
  const int margin = int(macIdiomScale(16));
  rowsLayout->setContentsMargins(margin, margin, margin, margin);
  rowsLayout->setSpacing(int(macIdiomScale(10)));
  scroll->setWidget(content);
  setView(scroll);
}

void ExportErrorsViewController::setupViews() {
  const auto title = localized("title_finished_with_issues");
  // A plain title: a title view would not survive a screen pushed over this one.
  setTitle(title);
  reloadRows();
}

void ExportErrorsViewController::reloadRows() {
  // The pointer is null until loadView has run, and again once the view is destroyed; in both
  // cases there is no column to fill.
  if (!rowsLayout) return;
  while (auto* item = rowsLayout->takeAt(0)) {
    // takeAt hands the item over, so it is deleted here; the card itself waits for the event loop.
    // The stretch of an earlier fill has no widget.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  for (const auto& row : exportErrorsAdapter->rows()) {
    auto* card = new TavrineView;
    card->setObjectName("exportIssueCell");
    card->setBackgroundColor(tintForPalette(QColor(0xf4, 0xf4, 0xf6)));
    auto* layout = new QVBoxLayout(card);
    auto* title = new TavrineLabel(QString::fromStdString(row.title), card);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setWordWrap(true);
    layout->addWidget(title);
    for (const auto& line : row.lines) {
      auto* l = new TavrineLabel(QString::fromStdString(line), card);
      l->setWordWrap(true);
      layout->addWidget(l);
    }
    rowsLayout->addWidget(card);
  }
  // Spare height goes below the last card, so a short list stays at the top.
  rowsLayout->addStretch();
}

}  // namespace tavrine
