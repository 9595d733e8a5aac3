/*
 * Builds and runs the flag rows of country lists. buildFlagRow lays out the widgets, configure()
 * fills them from a view model and decides what a tap means, and a tap or activate() then changes
 * the mark and tells the delegate. Flags come from countryFlagImage, which keeps each result in a
 * cache shared by all rows. A reused row goes through prepareForReuse() before the next
 * configure(), since only the former removes the tap recogniser.
 */
#include "Tavrine/pickers/CountryRows.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <map>

#include "CountryDatabase/FlagDrawing.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/shared/ui/ViewExtensions.h"
#include "Tavrine/ui_kit/rows/RowParts.h"
#include "platform/flags/FlagImages.h"
#include "platform/sync/Mutex.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

namespace {

// An empty picture gives a null QImage, which callers treat as "no flag".
QImage toImage(const platform::images::RgbaImage& image) {
  if (image.width <= 0 || image.height <= 0) return {};
  // Four bytes a pixel make the stride, so 42 pixels take 168 bytes. A QImage built on a buffer
  // only borrows it; copy() gives the result its own pixels, which outlive `image`.
  return QImage(image.pixels.data(), image.width, image.height, image.width * 4, QImage::Format_RGBA8888).copy();
}

}  // namespace

QImage countryFlagImage(const std::string& alpha2Code) {
  // Decoding a package flag is slow next to drawing a row: each code once.
  static platform::Mutex mutex;
  // Keyed by the code as the caller wrote it. Null images are stored too, so a code without a flag
  // is looked up only once.
  static std::map<std::string, QImage> cache;
  // Held through the decoding as well: a second caller asking for the same code waits and then
  // finds it in the cache.
  platform::MutexLock lock(mutex);
  if (auto it = cache.find(alpha2Code); it != cache.end()) return it->second;
  // Only the lookups below use "001"; the cache entry for Worldwide stays under its own code.
  const std::string code = alpha2Code == TavrineCountry::worldwide().alpha2Code ? "001" : alpha2Code;
  std::optional<platform::images::RgbaImage> image =
      countries::specialFlagImage(code, countries::FlagDrawingStyle::roundedRect);
  if (!image) {
    if (auto flag = platform::flags::flagImage(code))
      image = platform::flags::styledImage(*flag, platform::flags::FlagStyle::roundedRect);
  }
  // Stays null if neither source has the flag. Otherwise it gets twice the pixels of the 21 x 15
  // box, for dense screens, and keeps its shape: where a point is one pixel the limit is 42 x 30,
  // and an 80 x 60 flag becomes 40 x 30.
  QImage out;
  if (image)
    out = toImage(*image).scaled(scaledPoints(21) * 2, scaledPoints(15) * 2, Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
  cache.emplace(alpha2Code, out);
  return out;
}

// The cell owns all of these widgets through Qt's parent chain, so the returned pointers are valid
// only as long as the cell lives.
FlagRowParts buildFlagRow(BaseTableViewCell& cell, int verticalMargin, bool withTrailingLabel) {
  auto* outer = new QVBoxLayout(&cell);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // The braces null every pointer, which leaves `trailing` null when no label is asked for.
  FlagRowParts parts{};
  parts.contentView = new QWidget(&cell);
  auto* line = new QHBoxLayout(parts.contentView);
  line->setContentsMargins(scaledPoints(16), verticalMargin, scaledPoints(16), verticalMargin);
  line->setSpacing(scaledPoints(12));
  parts.flag = new ImageView(parts.contentView, scaledPoints(21));
  parts.flag->setFixedSize(scaledPoints(21), scaledPoints(15));
  parts.title = new QLabel(parts.contentView);
  parts.title->setTextFormat(Qt::RichText);
  // A rich-text label takes the clicks on it for its links: the row's tap gets them instead.
  parts.title->setTextInteractionFlags(Qt::NoTextInteraction);
  parts.title->setAttribute(Qt::WA_TransparentForMouseEvents);
  line->addWidget(parts.flag);
  // The title alone stretches, which pushes the trailing label and the check mark to the right
  // edge.
  line->addWidget(parts.title, 1);
  if (withTrailingLabel) {
    parts.trailing = new QLabel(parts.contentView);
    parts.trailing->setTextFormat(Qt::RichText);
    parts.trailing->setTextInteractionFlags(Qt::NoTextInteraction);
    parts.trailing->setAttribute(Qt::WA_TransparentForMouseEvents);
    parts.trailing->setForegroundRole(QPalette::PlaceholderText);
    line->addWidget(parts.trailing);
  }
  parts.checkmark = new ImageView(parts.contentView, scaledPoints(18));
  parts.checkmark->setImage(platform::ui::renderSymbol(
      "checkmark", scaledPoints(18), QApplication::palette().color(QPalette::Highlight)));
  parts.checkmark->hide();
  line->addWidget(parts.checkmark);
  outer->addWidget(parts.contentView, 1);
  parts.separator = makeSeparatorLine(&cell);
  parts.separator->hide();
  outer->addWidget(parts.separator);
  cell.setFocusPolicy(Qt::StrongFocus);
  cell.drawsSelection = false;
  return parts;
}

void showFlagOrPlaceholder(ImageView& view, const QImage& flag) {
  if (flag.isNull())
    view.setImageName("icon_missing_country_rectangle");
  else
    view.setImage(flag);
}

// awakeFromNib() comes last because it uses selectedStatus, which must be set by then. Called from
// a constructor, it runs this class's version even for a derived row.
CountryRow::CountryRow(QWidget* parent) : BaseTableViewCell(parent) {
  const FlagRowParts parts = buildFlagRow(*this, 0, false);
  contentView = parts.contentView;
  countryFlag = parts.flag;
  countryName = parts.title;
  selectedStatus = parts.checkmark;
  cellSeparator = parts.separator;
  cellSeparator->show();
  awakeFromNib();
}

void CountryRow::awakeFromNib() {
  BaseTableViewCell::awakeFromNib();
  selectedStatus->hide();
}

// Can be called again for another country once prepareForReuse() has run.
void CountryRow::configure(const CountrySelectionViewModel& model,
                           std::weak_ptr<SingleCountrySelectionDelegate> newDelegate) {
  showFlagOrPlaceholder(*countryFlag, countryFlagImage(model.country.alpha2Code));
  countryName->setText(toHtml(model.highlightedText));
  selectedStatus->setVisible(model.isSelected);
  cellSeparator->setVisible(model.shouldShowCellSeparator);
  // The row's own copy: later marks change this one and not the caller's model.
  countrySelectionInfo = model;
  delegate = std::move(newDelegate);
  setAccessibleName(model.highlightedText.string);
  tap_ = Tap::none;
  // A row with any other status is fully drawn but gets no recogniser, and tap_ stays none, so
  // mouse and keyboard are both ignored.
  if (model.userInteractionStatus != UserInteractionStatus::interactionEnabled) return;
  // Choosing wins if a model sets both flags; with neither, the row is display only.
  if (model.allowsSelection) {
    addTapGesture(contentView, this, "didTapOnThisCountry");
    tap_ = Tap::choose;
  } else if (model.interpretSelectionAsIntentToModify) {
    addTapGesture(contentView, this, "didTapOnAnyCountry");
    tap_ = Tap::modify;
  }
}

// Called for the row's own taps and also from outside through selectCell(). The model changes with
// the picture, because the next tap reads isSelected to pick its direction.
void CountryRow::markAsSelected() {
  if (countrySelectionInfo) countrySelectionInfo->isSelected = true;
  selectedStatus->show();
}

void CountryRow::markAsNotSelected() {
  if (countrySelectionInfo) countrySelectionInfo->isSelected = false;
  selectedStatus->hide();
}

void CountryRow::prepareForReuse() {
  countryFlag->clearImage();
  countryName->clear();
  cellSeparator->hide();
  selectedStatus->hide();
  removeAllGestureRecognizers(contentView);
  tap_ = Tap::none;
}

void CountryRow::focusInEvent(QFocusEvent* event) {
  BaseTableViewCell::focusInEvent(event);
  setHighlighted(true);
}

void CountryRow::focusOutEvent(QFocusEvent* event) {
  BaseTableViewCell::focusOutEvent(event);
  setHighlighted(false);
}

// The keyboard's counterpart of a tap. tap_ mirrors the recogniser added in configure(), so both
// ways in do the same.
void CountryRow::activate() {
  if (tap_ == Tap::choose) didTapOnThisCountry();
  if (tap_ == Tap::modify) didTapOnAnyCountry();
}

void CountryRow::didTapOnThisCountry() {
  if (!countrySelectionInfo) return;
  // A copy, because the delegate may cause this row to be configured anew during the call, which
  // would overwrite the model.
  const TavrineCountry country = countrySelectionInfo->country;
  if (countrySelectionInfo->isSelected) {
    markAsNotSelected();
    if (auto d = delegate.lock()) d->didDeselectCountry(country);
  } else {
    // The mark is set before the delegate is told, so anything the delegate does to the row has
    // the last word. If the delegate is gone, the mark still changes and nobody is told.
    markAsSelected();
    if (auto d = delegate.lock()) d->didSelectCountry(country);
  }
}

void CountryRow::didTapOnAnyCountry() {
  if (auto d = delegate.lock()) d->didRequestToModifyCountries();
}

// The text starts empty and is set through footerNote by whoever shows the row.
FooterTCell::FooterTCell(QWidget* parent) : BaseTableViewCell(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(scaledPoints(16), scaledPoints(8), scaledPoints(16), scaledPoints(8));
  footerNote = new QLabel(this);
  footerNote->setWordWrap(true);
  footerNote->setAlignment(Qt::AlignCenter);
  footerNote->setForegroundRole(QPalette::PlaceholderText);
  layout->addWidget(footerNote);
  drawsSelection = false;
}

}  // namespace tavrine
