/*
 * Shows the outcome of an import, laid out once in setupViews from what the adapter holds at that
 * moment. Summary lines come first, each only if the adapter has text for it, then a title row and
 * one cell per file or unreadable item. Buttons merely call the adapter, and alerts come back
 * through its showList and infoAlert, which configureBindings connects. Only the waiting line
 * changes afterwards: a subscription finds its label by object name and replaces the text.
 */
#include "Tavrine/modules/import/screens/ImportResultsViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Tavrine/modules/import/screens/ImportRows.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/AccessibleNotices.h"

namespace tavrine {

namespace rx = platform::rx;

ImportResultsViewController::ImportResultsViewController(rx::SchedulerPtr genericScheduler,
                                                         std::shared_ptr<ImportResultsAdapter> adapter)
    : BaseViewController(std::move(genericScheduler), "GenericCollectionVC"), importResultsAdapter(std::move(adapter)) {
  // Taken from the member because the parameter has already been moved from.
  nonSpecializedAdapter = importResultsAdapter;
}

void ImportResultsViewController::loadView() {
  // No side margin here: the cells paint their background across the full width, and the summary
  // lines bring margins of their own.
  auto v = makeScrollingScreenView(0);
  scrollArea = v.scrollArea;
  rows = v.content;
  addBottomBar(v);
  macStyleBottomBar = v.bottomBar;
  hasBottomBarHeightOutlet = true;
  setView(v.root);
}

void ImportResultsViewController::setupViews() {
  setTitle(platform::strings::localized("title_results"));
  addCloseButton(true, true, true);
  // Nothing is left to confirm on this screen. The bar is used unchecked, so loadView must have
  // run before.
  macStyleBottomBar->primaryButton->hide();
  auto* list = static_cast<QVBoxLayout*>(rows->layout());
  const auto& adapter = *importResultsAdapter;
  // The outcome of all the files first: no scrolling through them to see whether one failed.
  if (const auto total = adapter.totalLine(); !total.empty()) {
    auto* line = new QLabel(QString::fromStdString(total), rows);
    line->setObjectName(QStringLiteral("importResultsTotal"));
    // Shown literally: the default would guess the format, and text that looks like markup could
    // be rendered as such.
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = line->font();
    font.setBold(true);
    line->setFont(font);
    line->setContentsMargins(int(macIdiomScale(20)), int(macIdiomScale(12)), int(macIdiomScale(20)), int(macIdiomScale(4)));
    list->addWidget(line);
    // Heard as the results show.
    platform::ui::markAsNotice(line);
  }
  // Offline: its writes are kept here, and go out (or are asked about) when the server is back.
  if (const auto waiting = adapter.waitingLine(); !waiting.empty()) {
    auto* line = new QLabel(QString::fromStdString(waiting), rows);
    // configureBindings looks the label up by this very name; change both together or the line
    // stops updating.
    line->setObjectName(QStringLiteral("importWaitsForServer"));
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setContentsMargins(int(macIdiomScale(20)), int(macIdiomScale(4)), int(macIdiomScale(20)), int(macIdiomScale(4)));
    list->addWidget(line);
    platform::ui::markAsNotice(line);
  }
  // What replacing the keys deleted, others' work with it.
  if (const auto deleted = adapter.deletedLine(); !deleted.empty()) {
    auto* line = new QLabel(QString::fromStdString(deleted), rows);
    line->setObjectName(QStringLiteral("importDeleted"));
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    line->setContentsMargins(int(macIdiomScale(20)), int(macIdiomScale(4)), int(macIdiomScale(20)), int(macIdiomScale(4)));
    list->addWidget(line);
    platform::ui::markAsNotice(line);
  }
  // What it wrote over of others' work, on the results themselves.
  if (const auto over = adapter.overwrittenLine(); !over.empty()) {
    auto* box = new QWidget(rows);
    box->setObjectName(QStringLiteral("importOverwritten"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(int(macIdiomScale(20)), int(macIdiomScale(4)), int(macIdiomScale(20)), int(macIdiomScale(4)));
    auto* line = new QLabel(QString::fromStdString(over), box);
    line->setObjectName(QStringLiteral("importOverwrittenLine"));
    line->setTextFormat(Qt::PlainText);
    line->setWordWrap(true);
    // The text takes all the spare width and wraps, while the button keeps its own size beside the
    // first line.
    row->addWidget(line, 1);
    auto* show = new QPushButton(QString::fromStdString(platform::strings::localized("import_overwritten_show")), box);
    show->setObjectName(QStringLiteral("importOverwrittenShow"));
    show->setAccessibleName(QString::fromStdString(platform::strings::localized("import_overwritten_show")));
    // The button's caption alone does not say what was overwritten, so a screen reader also gets
    // the whole line.
    show->setAccessibleDescription(QString::fromStdString(over));
    show->setToolTip(QString::fromStdString(platform::strings::localized("import_overwritten_show_description")));
    std::weak_ptr<ImportResultsAdapter> weakAdapter = importResultsAdapter;
    connect(show, &QPushButton::clicked, show, [weakAdapter] {
      if (auto a = weakAdapter.lock()) a->didRequestOverwritten();
    });
    row->addWidget(show, 0, Qt::AlignTop);
    list->addWidget(box);
    platform::ui::markAsNotice(line);
  }
  // Stays null when the adapter has no titles to show; fitStatusColumn accepts that.
  ImportFilesTitleCell* title = nullptr;
  if (!adapter.items(ImportResultsSection::fileNameAndLanguageTitle).empty()) {
    title = new ImportFilesTitleCell(true, rows);
    list->addWidget(title);
  }
  std::vector<ImportResultCell*> cells;
  std::weak_ptr<ImportResultsAdapter> weak = importResultsAdapter;
  // Unreadable items have no import order of their own, so theirs go on from the number of files
  // and the row colours keep alternating. With three files numbered 0 to 2, the first error gets 3
  // and the plain background, the next gets 4 and pale blue.
  int order = static_cast<int>(adapter.importFileList.files.size());
  for (const auto& row : adapter.items(ImportResultsSection::importedFiles)) {
    auto* cell = new ImportResultCell(rows);
    if (const auto* file = std::get_if<ImportFileViewModel>(&row)) {
      cell->configure(*file);
      // Runs only for rows that hold a file: configuring a cell with an error clears its file, and
      // the cell then ignores the button.
      cell->didRequestInfo = [weak](const ImportFileViewModel& f) {
        if (auto a = weak.lock()) a->didRequestInfo(f);
      };
    } else if (const auto* error = std::get_if<ImportReadError>(&row)) {
      cell->configure(*error, order++);
    }
    list->addWidget(cell);
    // Kept for the fit below, which must know every row's text before it sets a width. Outcome
    // texts 120, 300 and 500 wide under a cap of 384 give all three rows a minimum of 384.
    cells.push_back(cell);
  }
  // The counts stay on one line; a long reason wraps within half the sheet.
  fitStatusColumn(title, cells, int(macIdiomScale(384)));
  // Fills the height left under the last row, so that a few results stay at the top instead of
  // spreading out.
  list->addStretch(1);
}

void ImportResultsViewController::configureBindings() {
  // The adapter stores showList and this screen owns the adapter, so a strong capture would keep
  // both alive for good.
  std::weak_ptr<BaseViewController> weakBase = std::static_pointer_cast<BaseViewController>(shared_from_this());
  importResultsAdapter->showList = [weakBase](const std::string& title, const std::vector<std::string>& lines) {
    if (auto me = weakBase.lock()) showListAlert(*me, title, lines);
  };
  importResultsAdapter->infoAlert.asObservable()
      .observeOn(rx::MainScheduler::instance())
      .subscribe([weakBase](const InfoAlert& alert) {
        if (auto me = weakBase.lock()) showInfoAlert(*me, alert);
      })
      .disposed(disposeBag);
  // Made offline: once the server is back, how many of its writes it asks about.
  if (const auto& later = importResultsAdapter->importFileList.askedLater) {
    // Typed as this class, unlike weakBase, because the handler reads importResultsAdapter.
    std::weak_ptr<ImportResultsViewController> weakMe =
        std::static_pointer_cast<ImportResultsViewController>(shared_from_this());
    later->asObservable()
        .observeOn(rx::MainScheduler::instance())
        .subscribe([weakMe](size_t) {
          // The emitted count is ignored; the wording is asked of the adapter again, so it always
          // matches its present state.
          auto me = weakMe.lock();
          if (!me || !me->isViewLoaded()) return;
          // Null when there was no waiting text at setup: the label is not created afterwards, and
          // nothing is announced.
          auto* line = me->view()->findChild<QLabel*>(QStringLiteral("importWaitsForServer"));
          const QString text = QString::fromStdString(me->importResultsAdapter->waitingLine());
          // An unchanged text is not announced a second time.
          if (!line || line->text() == text) return;
          line->setText(text);
          platform::ui::announceNotice(line);
        })
        .disposed(disposeBag);
  }
}

void ImportResultsViewController::viewWillDismiss() {
  BaseViewController::viewWillDismiss();
  // Ends the subscriptions held in the adapter's bag even if the adapter itself outlives the
  // screen.
  importResultsAdapter->disposeBag = rx::DisposeBag();
}

}  // namespace tavrine
