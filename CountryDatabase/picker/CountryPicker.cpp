/*
 * Builds the country selection screen from Qt widgets and carries data between its list and the
 * presenter. viewDidLoad creates the presenter, sets up the widgets and binds the relays.
 * Snapshots and selection messages from the presenter are posted to the GUI thread, where
 * showSnapshot rebuilds the list and handle marks rows; typed text and clicks go the other way
 * through the presenter's relays. rowPaths_ translates list rows into section and row, and
 * markingRows_ keeps selection changes made by code from being reported as the user's.
 */
#include "CountryDatabase/picker/CountryPicker.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>

#include "CountryDatabase/FlagDrawing.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/ui/NavigationController.h"
#include "platform/sync/Mutex.h"

namespace tavrine::countries {

namespace rx = platform::rx;

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }
// Scales first and then drops the fraction, so a scaled 7.9 becomes 7.
int px(double points) { return static_cast<int>(macScaled(points)); }

// The country's own image comes first, a specially drawn one second. With neither, the result is a
// null pixmap and the flag label stays blank at its fixed size.
QPixmap flagPixmap(const Country& country, QSizeF size) {
  std::optional<platform::images::RgbaImage> image = country.flag();
  if (!image) image = specialFlagImage(country.alpha2Code(), FlagDrawingStyle::roundedRect);
  if (!image || image->isEmpty()) return {};
  // This QImage only borrows the pixels, four bytes each with no padding between lines. copy()
  // gives the picture memory of its own before the local image is destroyed.
  QImage qimage(image->pixels.data(), image->width, image->height, image->width * 4, QImage::Format_RGBA8888);
  return QPixmap::fromImage(qimage.copy()).scaled(px(size.width()), px(size.height()), Qt::KeepAspectRatio,
                                                  Qt::SmoothTransformation);
}

// The name with each matched run marked by its background and drawn bold.
QString highlightedHtml(const HighlightedText& text) {
  // QString counts in UTF-16 units, as the runs do, so their locations serve as indexes without
  // conversion.
  const QString whole = qs(text.text);
  auto runs = text.runs;
  // Runs arrive in the order of the terms, but the walk below moves through the text once from
  // left to right.
  std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) { return a.location < b.location; });
  QString html;
  qsizetype at = 0;
  for (const auto& r : runs) {
    const auto begin = static_cast<qsizetype>(r.location);
    // Drops a run that starts inside the one before it, as the text there is already written. With
    // runs {0, 3} and {2, 4}, at is 3 after the first, so the second is skipped. A run starting at
    // or past the end is dropped too.
    if (begin < at || begin >= whole.size()) continue;
    const auto length = std::min<qsizetype>(static_cast<qsizetype>(r.length), whole.size() - begin);
    // Each piece is escaped on its own: a "<" or "&" in a name stays text, while the span tags
    // added here stay markup.
    html += whole.mid(at, begin - at).toHtmlEscaped();
    const QColor bg = QColor::fromRgbF(r.backgroundColor.red, r.backgroundColor.green, r.backgroundColor.blue,
                                       r.backgroundColor.alpha);
    html += QStringLiteral("<span style=\"background-color:%1;color:black;%2\">%3</span>")
                .arg(bg.name(), r.strokeWidth < 0 ? QStringLiteral("font-weight:bold;") : QString(),
                     whole.mid(begin, length).toHtmlEscaped());
    at = begin + length;
  }
  html += whole.mid(at).toHtmlEscaped();
  return html;
}


}  // namespace

// One centre for the whole process, created on the first call, so that posters and screens meet
// without knowing each other.
PickerNotificationCenter& PickerNotificationCenter::defaultCenter() {
  static PickerNotificationCenter center;
  return center;
}

// ---- rows

CountryCell::CountryCell(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(px(8), 0, px(8), 0);
  row->setSpacing(px(10));
  countryFlag = new QLabel(this);
  countryName = new QLabel(this);
  countryName->setTextFormat(Qt::RichText);
  checkMark = new QLabel(QStringLiteral("\u2713"), this);
  checkMark->hide();
  row->addWidget(countryFlag);
  // The stretch gives the name all spare width and pushes the check mark to the far edge.
  row->addWidget(countryName, 1);
  row->addWidget(checkMark);
  setAttribute(Qt::WA_TransparentForMouseEvents);  // the list takes the clicks
}

// Size, font and selection style come from the shared current configuration, not from the copies a
// screen holds. Without a highlighted name the plain localized name is shown, escaped because the
// label reads rich text.
void CountryCell::configure(const Country& country, const std::optional<HighlightedText>& highlightedName) {
  const auto& current = CountryPickerConfiguration::current();
  const QSizeF flagSize = current.macConfiguration.flagSize;
  countryFlag->setFixedSize(px(flagSize.width()), px(flagSize.height()));
  countryFlag->setPixmap(flagPixmap(country, flagSize));
  if (current.theme.font) countryName->setFont(*current.theme.font);
  cellSelectionStyle = current.theme.cellSelectionStyle;
  countryName->setText(highlightedName ? highlightedHtml(*highlightedName) : qs(country.localizedName()).toHtmlEscaped());
  // Runs the present state through setSelected again, because the style stored just above decides
  // how a selected row looks.
  setSelected(selected_);
}

// Starts from the unselected look on each call and then adds either a background or a check mark,
// so a change of style leaves no trace of the former one and a repeated call changes nothing.
void CountryCell::setSelected(bool selected) {
  selected_ = selected;
  const auto& theme = CountryPickerConfiguration::current().theme;
  QPalette palette = countryName->palette();
  // Takes the text colours from the cell itself, which undoes the white an earlier highlight may
  // have left on the label.
  palette.setColor(QPalette::WindowText, this->palette().color(QPalette::WindowText));
  palette.setColor(QPalette::Text, this->palette().color(QPalette::Text));
  selectedBackground_.reset();
  checkMark->hide();
  if (selected && cellSelectionStyle == CountryCellSelectionStyle::highlight) {
    selectedBackground_ = theme.selectionTint().value_or(CountryPickerColor::rowSelection());
    // White on the light default grey would be unreadable: the default keeps the label colour.
    const bool bright = theme.selectionTint() ? theme.isRowSelectionColorPerceivedBright() : true;
    const QColor text = bright ? this->palette().color(QPalette::WindowText) : QColor(Qt::white);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Text, text);
  } else if (selected) {
    QPalette mark = checkMark->palette();
    mark.setColor(QPalette::WindowText, theme.selectionTint().value_or(this->palette().color(QPalette::Highlight)));
    checkMark->setPalette(mark);
    checkMark->show();
  }
  countryName->setPalette(palette);
  // The background is drawn in paintEvent from selectedBackground_, so a repaint has to be
  // requested here.
  update();
}

// Clears the selection as well as the contents; otherwise the next configure would apply the old
// selected_ to another country.
void CountryCell::prepareForReuse() {
  countryFlag->clear();
  countryName->clear();
  setSelected(false);
}

// Paints only the selection background. The labels are child widgets and draw themselves on top of
// it.
void CountryCell::paintEvent(QPaintEvent*) {
  if (!selectedBackground_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  const qreal radius = runsOnMac() ? px(6) : 0;
  path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
  p.fillPath(path, *selectedBackground_);
}

FooterCell::FooterCell(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(px(8), px(4), px(8), px(4));
  footerNote = new QLabel(this);
  footerNote->setWordWrap(true);
  footerNote->setForegroundRole(QPalette::PlaceholderText);
  row->addWidget(footerNote);
  // As in the country rows, mouse events pass through to the list underneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void FooterCell::configure(const FooterViewModel& model) { footerNote->setText(qs(model.footerText)); }
void FooterCell::prepareForReuse() { footerNote->clear(); }

// ---- the table's data source: snapshots reach the list on the GUI thread

// Called on the presenter's queue. The screen detaches it first thing in its destructor,
// so no snapshot is posted to a screen that is being destroyed on the GUI thread.
class CountryPicker::TableSource : public CountryPickerDataSource {
 public:
  explicit TableSource(CountryPicker* screen) : screen_(screen) {}
  // Takes the mutex that apply holds while it posts. Once this returns, no apply is still between
  // its null test and its post.
  void detach() {
    platform::MutexLock lock(mutex_);
    screen_ = nullptr;
  }
  // Only posts the work; the list itself is touched later on the GUI thread. The unnamed flag has
  // no effect. After detach the snapshot is dropped and completion is not called.
  void apply(CountryPickerSnapshot snapshot, bool, std::function<void()> completion) override {
    platform::MutexLock lock(mutex_);
    if (!screen_) return;
    QPointer<CountryPicker> screen = screen_;
    QMetaObject::invokeMethod(
        screen_,
        [screen, snapshot = std::move(snapshot), completion = std::move(completion)] {
          // Tested again because time passes between posting and running: the screen or its list
          // may be gone by now.
          if (!screen || !screen->pickerView) return;
          screen->showSnapshot(snapshot);
          if (completion) completion();
        },
        Qt::QueuedConnection);
  }

 private:
  platform::Mutex mutex_;
  CountryPicker* screen_;
};

// ---- the screen

CountryPicker::CountryPicker(std::shared_ptr<CountryProvider> provider) : provider_(std::move(provider)) {}

CountryPicker::~CountryPicker() {
  if (tableSource_) tableSource_->detach();
  // Replacing the bag ends the relay subscriptions while the presenter still exists, so that
  // nothing sent during tearDown comes back to this screen.
  cancellables_ = rx::DisposeBag();
  if (presenter) presenter->tearDown();
}

// Fills both copies: the bottom bar and the outer margins read countryPickerConfiguration_, while
// the list, pinned texts, theme, search bar and presenter read pickerConfiguration. Both are
// applied in viewDidLoad, so a later call does not restyle a loaded screen.
void CountryPicker::setCountryPickerConfiguration(CountryPickerConfiguration c) {
  countryPickerConfiguration_ = c;
  pickerConfiguration = std::move(c);
}

// Creates the bare widgets and stacks them from top to bottom; texts, colours and click handlers
// follow in viewDidLoad. Everything sits under root in the widget tree, so it is destroyed
// together with root.
void CountryPicker::loadView() {
  auto* root = new QWidget;
  content_ = new QVBoxLayout(root);
  content_->setSpacing(px(6));
  searchBar = new QLineEdit(root);
  searchBar->setClearButtonEnabled(true);
  searchBar->setPlaceholderText(tr("Search"));
  headerDirectionsContainer = new QFrame(root);
  headerDirectionsContainer->setAutoFillBackground(true);
  auto* header = new QVBoxLayout(headerDirectionsContainer);
  pinnedHeaderDirections = new QLabel(headerDirectionsContainer);
  pinnedHeaderDirections->setWordWrap(true);
  header->addWidget(pinnedHeaderDirections);
  pickerView = new QListWidget(root);
  pickerView->setAccessibleName(tr("Countries"));
  pickerView->setUniformItemSizes(false);
  pickerView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Rows take the list's width, whether or not its scroll bar shows.
  pickerView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The rows paint their own selection.
  QPalette list = pickerView->palette();
  list.setColor(QPalette::Highlight, Qt::transparent);
  list.setColor(QPalette::HighlightedText, list.color(QPalette::Text));
  pickerView->setPalette(list);
  footerDirectionsContainer = new QFrame(root);
  footerDirectionsContainer->setAutoFillBackground(true);
  auto* footer = new QVBoxLayout(footerDirectionsContainer);
  pinnedFooterDirections = new QLabel(footerDirectionsContainer);
  pinnedFooterDirections->setWordWrap(true);
  footer->addWidget(pinnedFooterDirections);
  bottomToolbarSeparator = new QFrame(root);
  bottomToolbarSeparator->setFrameShape(QFrame::HLine);
  bottomToolbarSeparator->setFrameShadow(QFrame::Sunken);
  bottomToolbar = new QFrame(root);
  bottomToolbar->setAutoFillBackground(true);
  horizontalButtonStack = new QHBoxLayout(bottomToolbar);
  horizontalButtonStack->setContentsMargins(px(8), 0, px(8), 0);
  // The stretch comes before the buttons and holds them at the trailing edge; custom buttons added
  // later line up after them.
  horizontalButtonStack->addStretch(1);
  defaultCancelButton = new QPushButton(bottomToolbar);
  defaultDoneButton = new QPushButton(bottomToolbar);
  defaultDoneButton->setDefault(true);
  horizontalButtonStack->addWidget(defaultCancelButton);
  horizontalButtonStack->addWidget(defaultDoneButton);
  content_->addWidget(searchBar);
  content_->addWidget(headerDirectionsContainer);
  // Only the list has a stretch factor, so it takes the height the other parts leave over.
  content_->addWidget(pickerView, 1);
  content_->addWidget(footerDirectionsContainer);
  content_->addWidget(bottomToolbarSeparator);
  content_->addWidget(bottomToolbar);
  setView(root);
}

// The order matters. makePresenter comes first because configureTableView and bindPresenter use
// the presenter without a null test, and the data source has to be in place before bindPresenter
// configures and starts the presenter.
void CountryPicker::viewDidLoad() {
  if (auto* nav = navigationController()) nav->setNavigationBarHidden(true, false);
  makePresenter();
  configureTableView();
  configurePinnedTexts();
  applyTheme();
  configureSearchBar();
  bindPresenter();
  observeSearchNotification();
  configureBottomToolbar();
  applyEdgeInsets();
}

void CountryPicker::makePresenter() {
  // A presenter set beforehand is kept, and in that case no provider is created here.
  if (presenter) return;
  auto highlighter = std::make_shared<TextHighlighterImpl>();
  auto filtering = std::make_shared<CountryFilteringMethodImpl>(highlighter);
  if (!provider_) provider_ = std::make_shared<CountryProviderImpl>();
  // The queue is serial, so its jobs never overlap; the highlighter made above asks to be used
  // from one thread at a time.
  auto queue = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("terralogue.queue.presenter"));
  presenter = std::make_shared<CountryPickerPresenter>(provider_, filtering, queue);
}

void CountryPicker::configureTableView() {
  // A data source set from outside stays. tableSource_ is then not created here, which is why the
  // destructor tests it.
  if (!presenter->dataSource) {
    tableSource_ = std::make_shared<TableSource>(this);
    presenter->dataSource = tableSource_;
  }
  // Forbidding selection wins over canMultiSelect.
  if (!pickerConfiguration.allowsSelection)
    pickerView->setSelectionMode(QAbstractItemView::NoSelection);
  else
    pickerView->setSelectionMode(pickerConfiguration.canMultiSelect ? QAbstractItemView::MultiSelection
                                                                    : QAbstractItemView::SingleSelection);
  const auto& insets = pickerConfiguration.pickerViewInsets;
  // The bottom bar sits below the list, never over it: the bottom inset has nothing to clear.
  pickerView->setContentsMargins(px(insets.left), px(insets.top), px(insets.right), 0);
  // The signal carries only what changed: a row that stays selected appears in neither list.
  connect(pickerView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection& deselected) {
            std::vector<int> on, off;
            for (const auto& i : selected.indexes()) on.push_back(i.row());
            for (const auto& i : deselected.indexes()) off.push_back(i.row());
            tableSelectionChanged(on, off);
          });
}

void CountryPicker::configurePinnedTexts() {
  const auto& c = pickerConfiguration;
  const auto font = c.theme.font;
  // An absent text hides the whole container with its background, not just the label. An empty but
  // present text still shows the container.
  auto pin = [&](QLabel* label, QFrame* container, const std::optional<std::string>& text) {
    if (!text) {
      container->hide();
      return;
    }
    if (font) label->setFont(*font);
    label->setText(qs(*text));
    container->show();
  };
  pin(pinnedHeaderDirections, headerDirectionsContainer, c.pinnedHeaderText);
  pin(pinnedFooterDirections, footerDirectionsContainer, c.pinnedFooterText);
}

void CountryPicker::applyTheme() {
  const auto& theme = pickerConfiguration.theme;
  if (theme.font) {
    searchBar->setFont(*theme.font);
    pinnedHeaderDirections->setFont(*theme.font);
    pinnedFooterDirections->setFont(*theme.font);
  }
  auto colour = [](QFrame* frame, const std::optional<QColor>& c) {
    // Without a theme colour the frame keeps the palette it has.
    if (!c) return;
    QPalette p = frame->palette();
    p.setColor(QPalette::Window, *c);
    frame->setPalette(p);
  };
  colour(headerDirectionsContainer, theme.headerBackgroundColor);
  colour(footerDirectionsContainer, theme.footerBackgroundColor);
  if (theme.navigationBarTitleView) navigationItem().setTitleView(theme.navigationBarTitleView);
}

void CountryPicker::configureSearchBar() {
  searchBar->setVisible(pickerConfiguration.showSearchBar);
  connect(searchBar, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (presenter) presenter->searchBarRelay.accept(text.toStdString());
  });
}

void CountryPicker::bindPresenter() {
  // The relays may fire off the GUI thread, so the handlers only post a call. The QPointer does
  // not keep the screen alive, and the posted call tests it again before using the screen.
  QPointer<CountryPicker> self = this;
  presenter->dismissView.asObservable()
      .subscribe([self](bool) {
        QMetaObject::invokeMethod(self.data(), [self] { if (self) self->didSelectDone(); }, Qt::QueuedConnection);
      })
      .disposed(cancellables_);
  presenter->countrySelectionRelay.asObservable()
      .subscribe([self](const CellSelectionMeta& meta) {
        QMetaObject::invokeMethod(self.data(), [self, meta] { if (self) self->handle(meta); }, Qt::QueuedConnection);
      })
      .disposed(cancellables_);
  // Comes after the subscriptions, so that a message sent while the presenter is configured or
  // bound finds its listener.
  presenter->configure(pickerConfiguration);
  presenter->bindRelays();
}

void CountryPicker::observeSearchNotification() {
  connect(&PickerNotificationCenter::defaultCenter(), &PickerNotificationCenter::posted, this,
          [this](const QString& name, const QVariant& object) {
            // The centre delivers posts of every name; all but the toolbar's search event are
            // ignored.
            if (name.toStdString() == rawValue(SearchBarEvent::toolbarSearchBarTextChanged)) userPerformedSearch(object);
          });
}

void CountryPicker::userPerformedSearch(const QVariant& object) {
  // The posted object can hold any type. Only a QString goes on, and it feeds the same relay as
  // the screen's own search bar.
  if (object.typeId() != QMetaType::QString || !presenter) return;
  presenter->searchBarRelay.accept(object.toString().toStdString());
}

void CountryPicker::configureBottomToolbar() {
  const auto& mac = countryPickerConfiguration_.macConfiguration;
  const auto option = countryPickerConfiguration_.buttonDisplayOption;
  // Chooses one of three cases for a button. A custom button replaces the standard one and is
  // shown whatever the display option says; otherwise hiddenBy names the option that hides the
  // standard button; otherwise that button gets its title, or the translated fallback, and the
  // action. With displayDoneButtonOnly and no custom buttons, Cancel is hidden and Done is
  // connected.
  auto place = [&](QPushButton* standard, QAbstractButton* custom, ToolbarButtonsDisplayOption hiddenBy,
                   const std::optional<std::string>& title, const QString& fallback, auto action) {
    if (custom) {
      standard->hide();
      connect(custom, &QAbstractButton::clicked, this, action);
      horizontalButtonStack->addWidget(custom);
    } else if (option == hiddenBy) {
      standard->hide();
    } else {
      standard->setText(title ? qs(*title) : fallback);
      connect(standard, &QPushButton::clicked, this, action);
    }
  };
  place(defaultCancelButton, mac.customCancelButton, ToolbarButtonsDisplayOption::displayDoneButtonOnly,
        mac.cancelButtonTitle, QDialogButtonBox::tr("Cancel"), [this] { didSelectBack(); });
  place(defaultDoneButton, mac.customDoneButton, ToolbarButtonsDisplayOption::displayCancelButtonOnly,
        mac.doneButtonTitle, QDialogButtonBox::tr("Done"), [this] { didSelectDone(); });
  QPalette p = bottomToolbar->palette();
  p.setColor(QPalette::Window, mac.bottomToolbarColor.value_or(bottomToolbar->palette().color(QPalette::Window)));
  bottomToolbar->setPalette(p);
  if (mac.bottomToolbarSeparatorColor) {
    QPalette s = bottomToolbarSeparator->palette();
    // A frame line can be drawn from either role, depending on its shadow style, so both get the
    // colour.
    s.setColor(QPalette::WindowText, *mac.bottomToolbarSeparatorColor);
    s.setColor(QPalette::Dark, *mac.bottomToolbarSeparatorColor);
    bottomToolbarSeparator->setPalette(s);
  }
  // The configured height is a lower bound. If it scales to 20 and the button wants 28, the bar
  // becomes max(20, 28 + 4) = 32 pixels high and the button is not cut off.
  bottomToolbar->setFixedHeight(std::max(px(mac.bottomToolbarHeight), defaultDoneButton->sizeHint().height() + 4));
  bottomToolbar->show();
}

void CountryPicker::applyEdgeInsets() {
  const auto& mac = countryPickerConfiguration_.macConfiguration;
  content_->setContentsMargins(px(mac.insetLeading), px(mac.insetTop), px(mac.insetTrailing), px(mac.insetBottom));
}

// Rebuilds the list from nothing and records in rowPaths_ the section and row behind each list
// row. With 2 items in the first section and 3 in the second, list row 3 is the second section's
// row 1. Both have to grow in step, since handle and tableSelectionChanged use the position in one
// as the index in the other.
void CountryPicker::showSnapshot(const CountryPickerSnapshot& snapshot) {
  // Clearing the list also clears its selection and fires selectionChanged; the flag keeps this
  // from reaching the presenter as a deselection by the user.
  markingRows_ = true;
  pickerView->clear();
  rowPaths_.clear();
  for (const auto& [section, items] : snapshot.sections) {
    for (size_t row = 0; row < items.size(); ++row) {
      // Naming the list as parent appends the item at once, so list order follows snapshot order.
      auto* item = new QListWidgetItem(pickerView);
      QWidget* cell = nullptr;
      if (const auto* vm = std::get_if<CountryViewModel>(&items[row])) {
        auto* c = new CountryCell;
        c->configure(*vm->country, vm->highlightedSearchText);
        item->setData(Qt::AccessibleTextRole, qs(vm->country->localizedName()));
        cell = c;
      } else if (const auto* f = std::get_if<FooterViewModel>(&items[row])) {
        auto* c = new FooterCell;
        c->configure(*f);
        cell = c;
      }
      const double height = presenter ? presenter->rowHeight(section) : -1;
      // Leaves out the selectable flag, so that Qt itself refuses to select rows of such a
      // section.
      if (!CountryPickerPresenter::canSelectRow(section)) item->setFlags(Qt::ItemIsEnabled);
      // A height of zero or less, including the -1 used without a presenter, means that the cell's
      // own size hint decides.
      item->setSizeHint(QSize(0, height > 0 ? px(height) : cell->sizeHint().height()));
      // The list takes ownership of the cell, which is why it was created without a parent.
      pickerView->setItemWidget(item, cell);
      rowPaths_.push_back({static_cast<int>(section), static_cast<std::int64_t>(row)});
    }
  }
  markingRows_ = false;
}

// Does two separate things: marks the row when asked to, then tells the delegate and the relay
// when the user caused the change.
void CountryPicker::handle(const CellSelectionMeta& meta) {
  if (meta.performCellSelection && pickerView) {
    auto at = std::find(rowPaths_.begin(), rowPaths_.end(), meta.indexPath);
    // A country that the list does not show at present has no row to mark, but its change is still
    // announced below.
    if (at != rowPaths_.end()) {
      const int row = static_cast<int>(at - rowPaths_.begin());
      // select() calls tableSelectionChanged before it returns. Without the flag the presenter
      // would receive its own message back as a new choice.
      markingRows_ = true;
      pickerView->selectionModel()->select(pickerView->model()->index(row, 0), meta.isSelected
                                                                                    ? QItemSelectionModel::Select
                                                                                    : QItemSelectionModel::Deselect);
      markingRows_ = false;
      // Sets the look directly too, as Qt sends no signal when the row already has the wanted
      // state. Footer rows fail the cast and are skipped.
      if (auto* cell = qobject_cast<CountryCell*>(pickerView->itemWidget(pickerView->item(row))))
        cell->setSelected(meta.isSelected);
    }
  }
  // Selections made by code stop here: their rows are marked, but nobody outside is told.
  if (!meta.isInitiatedByUser) return;
  if (delegate) {
    if (meta.isSelected) delegate->didSelectCountry(meta.country);
    else delegate->didDeselectCountry(meta.country);
  }
  countrySelectionRelay.accept({meta.country, meta.isSelected});
}

// Updates the look of the rows on every change, whoever caused it, and only then decides whether
// the presenter hears of it.
void CountryPicker::tableSelectionChanged(const std::vector<int>& selectedRows, const std::vector<int>& deselectedRows) {
  for (int row : selectedRows)
    if (auto* cell = qobject_cast<CountryCell*>(pickerView->itemWidget(pickerView->item(row)))) cell->setSelected(true);
  for (int row : deselectedRows)
    if (auto* cell = qobject_cast<CountryCell*>(pickerView->itemWidget(pickerView->item(row)))) cell->setSelected(false);
  if (markingRows_ || !presenter) return;
  // A row outside rowPaths_ becomes the path {-1, -1} instead of an access past the end.
  auto path = [this](int row) { return row >= 0 && row < static_cast<int>(rowPaths_.size()) ? rowPaths_[row] : IndexPath{-1, -1}; };
  // In single selection, the row a new choice unmarks is the presenter's business.
  if (selectedRows.empty() || pickerView->selectionMode() != QAbstractItemView::SingleSelection)
    for (int row : deselectedRows) presenter->tableDeselectionRelay.accept(path(row));
  // Moving from row 2 to row 5 in single selection sends only the path of row 5. In multiple
  // selection the unmarked rows have been sent first.
  for (int row : selectedRows) presenter->tableSelectionRelay.accept(path(row));
}

std::vector<std::shared_ptr<Country>> CountryPicker::selectedCountries() const {
  return presenter ? presenter->selectedCountries() : std::vector<std::shared_ptr<Country>>{};
}

// Reads the selection once, so relay and delegate get the same list, and reports it before the
// screen leaves. The presenter's dismissView ends here as well as the Done button.
void CountryPicker::didSelectDone() {
  const auto countries = selectedCountries();
  countrySelectionFinishedRelay.accept(countries);
  if (delegate) delegate->didFinishCountrySelection(countries);
  leavesWithAChoice = true;
  dismissOrPop();
}

// Reports the cancellation and leaves. Unlike the Done path it does not set leavesWithAChoice.
void CountryPicker::didSelectBack() {
  countrySelectionWasCanceled.accept(true);
  if (delegate) delegate->didCancelCountrySelection();
  dismissOrPop();
}

void CountryPicker::clearSelections() {
  if (!presenter) return;
  // The weak pointer keeps a waiting job from prolonging the presenter's life; if the presenter is
  // gone when the job runs, nothing happens.
  std::weak_ptr<CountryPickerPresenter> weak = presenter;
  presenter->presenterQueue->schedule([weak] {
    if (auto p = weak.lock()) p->clearSelections();
  });
}

void CountryPicker::dismissOrPop() {
  auto* nav = navigationController();
  // Counts as root when there is no navigation controller, when its stack is empty, when this
  // screen is first in it, or when it is not in it at all. The null and empty tests must come
  // first because front() needs a filled stack.
  const bool isRoot = !nav || nav->viewControllers().empty() || nav->viewControllers().front().get() == this ||
                      std::none_of(nav->viewControllers().begin(), nav->viewControllers().end(),
                                   [this](const auto& c) { return c.get() == this; });
  if (!isRoot) {
    nav->popViewController(true);
    return;
  }
  // A screen that was presented itself, or has no navigation controller, dismisses itself;
  // otherwise the navigation controller around it is dismissed.
  if (presentingViewController() || !nav) {
    dismiss(true);
  } else {
    nav->dismiss(true);
  }
}

}  // namespace tavrine::countries
