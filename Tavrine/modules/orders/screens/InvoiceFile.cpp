/*
 * Turns the current invoice into PDF or JPEG bytes and passes them on as a saved file or as drag
 * data. InvoiceFileProvider keeps the file type, page size and model under one mutex;
 * renderInvoice copies them, builds an InvoiceView off screen, lays it out and renders it.
 * saveInvoice and fileForDrag both write the result of renderInvoice under the name from fileName,
 * and InvoiceFileDragInteraction wraps the dragged file as mime data. DragInvoiceFileCell reports
 * the user's choice of type and size to its delegate.
 */
#include "Tavrine/modules/orders/screens/InvoiceFile.h"

#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QImage>
#include <QLayout>
#include <QMimeData>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "platform/strings/Strings.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;

namespace {

// Laid out as it would be on screen, without showing it.
void layOutInvoiceView(InvoiceView& view) {
  // With this attribute show() goes through the usual polishing and layout of a visible widget,
  // but no window appears.
  view.setAttribute(Qt::WA_DontShowOnScreen);
  view.show();
  // The outer layout goes first, because it gives contentView the size that the inner layout then
  // divides up.
  if (auto* l = view.layout()) l->activate();
  if (auto* l = view.contentView->layout()) l->activate();
  // Rendering follows at once without a return to the event loop, so layout requests queued for
  // the view are delivered now.
  QApplication::sendPostedEvents(&view, QEvent::LayoutRequest);
}

std::optional<QByteArray> invoicePdf(InvoiceView& view, const QSizeF& page, const std::string& title) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
  {
    QPdfWriter writer(&buffer);
    // At 96 dots per inch one device unit equals one unit of the view, so the page renders without
    // scaling.
    writer.setResolution(96);
    // PDF points are 1/72 inch: 816 x 72 / 96 = 612 and 1056 x 72 / 96 = 792 for letter.
    // ExactMatch keeps Qt from swapping in a standard size that is merely close.
    writer.setPageSize(QPageSize(QSizeF(page.width() * 72 / 96, page.height() * 72 / 96), QPageSize::Point,
                                 QString(), QPageSize::ExactMatch));
    // The view brings its own margins; any added here would shift the content and cut it off.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setTitle(QString::fromStdString(title));
    writer.setCreator(QStringLiteral("Tavrine"));
    QPainter painter;
    if (!painter.begin(&writer)) return std::nullopt;
    view.render(&painter);
    painter.end();
  }
  // The painter and the writer are gone by now, so nothing writes to the buffer after it is
  // closed.
  buffer.close();
  if (bytes.isEmpty()) return std::nullopt;
  return bytes;
}

std::optional<QByteArray> invoiceJpeg(InvoiceView& view) {
  // JPEG has no transparency, so a format without alpha is enough. A new QImage holds undefined
  // pixels, hence the fill before rendering.
  QImage image(view.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  view.render(&image);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPG", 85)) return std::nullopt;
  return bytes;
}

}  // namespace

// The folder is fixed at construction, which is why it can be read later without the mutex.
InvoiceFileProvider::InvoiceFileProvider(std::filesystem::path dragFolder)
    : dragFolder_(dragFolder.empty() ? std::filesystem::temp_directory_path() : std::move(dragFolder)) {}

// All three values change under one lock, so a rendering can't pair the new type with the old
// model. An empty model means that there is nothing to offer.
void InvoiceFileProvider::set(InvoiceFileType type, InvoicePageSize size, std::optional<InvoiceViewModel> model) {
  platform::MutexLock lock(mutex_);
  type_ = type;
  size_ = size;
  model_ = std::move(model);
}

InvoiceFileType InvoiceFileProvider::invoiceFileType() const {
  platform::MutexLock lock(mutex_);
  return type_;
}

InvoicePageSize InvoiceFileProvider::invoicePageSize() const {
  platform::MutexLock lock(mutex_);
  return size_;
}

// Returns a copy, which the caller can use after the lock is released.
std::optional<InvoiceViewModel> InvoiceFileProvider::invoiceViewModel() const {
  platform::MutexLock lock(mutex_);
  return model_;
}

std::string InvoiceFileProvider::writableType() const {
  return invoiceFileType() == InvoiceFileType::image ? "image/jpeg" : "application/pdf";
}

std::optional<QByteArray> InvoiceFileProvider::renderInvoice() const {
  InvoiceFileType type;
  InvoicePageSize size;
  std::optional<InvoiceViewModel> model;
  {
    // One consistent copy is taken, and the lock is released before the slow part, so set() on
    // another thread doesn't wait for a rendering.
    platform::MutexLock lock(mutex_);
    type = type_;
    size = size_;
    model = model_;
  }
  if (!model) return std::nullopt;
  const QSizeF page = invoicePageSizePoints(size);
  InvoiceView view(page);
  view.configure(*model);
  layOutInvoiceView(view);
  return type == InvoiceFileType::image ? invoiceJpeg(view) : invoicePdf(view, page, model->invoiceNumber);
}

// With PDF chosen, a request for "image/jpeg" gets nothing; the data is not converted to suit the
// request.
std::optional<QByteArray> InvoiceFileProvider::loadData(const std::string& type) const {
  if (type != writableType() || !invoiceViewModel()) return std::nullopt;
  return renderInvoice();
}

std::string InvoiceFileProvider::fileName() const {
  // The order number comes from a stored record: it names a file, never a path.
  std::string base = invoiceViewModel() ? invoiceViewModel()->invoiceNumber : std::string();
  // An invoice number "A/17" becomes "A_17.pdf". A zero character is replaced too, since it would
  // end the name early in a system call.
  for (char& c : base)
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  // An empty number or a bare dot name would not make a usable file name, so ".." gives
  // "invoice.pdf".
  if (base.empty() || base == "." || base == "..") base = "invoice";
  return base + (invoiceFileType() == InvoiceFileType::image ? ".jpg" : ".pdf");
}

// The work is done during the call, not on subscription; the Single just carries the outcome.
// Without an invoice it neither succeeds nor fails, so a subscriber hears nothing.
rx::Single<bool> InvoiceFileProvider::saveInvoice(const std::filesystem::path& folder) const {
  if (!invoiceViewModel()) return rx::Single<bool>::never();
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec) || ::access(folder.c_str(), W_OK) != 0)
    return rx::Single<bool>::error(std::make_exception_ptr(TavrineError::inaccessibleFolder(folder.string())));
  // Rendered before the old file is touched, so a failed rendering leaves that file as it was.
  auto data = renderInvoice();
  if (!data) return rx::Single<bool>::error(std::make_exception_ptr(TavrineError::inaccessibleFolder(folder.string())));
  const auto file = folder / fileName();
  // symlink_status doesn't follow links, so even a dangling link counts as existing. remove then
  // deletes the link itself, and the new data isn't written through to its target. A directory of
  // that name that isn't empty makes remove fail and is reported.
  if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
    std::filesystem::remove(file, ec);
    if (ec)
      return rx::Single<bool>::error(
          std::make_exception_ptr(TavrineError::couldNotDeleteItemAtUrl(file.string(), ec.message())));
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(data->constData(), data->size());
  out.close();
  // Checked after close, because buffered data may reach the disk only then and a full disk would
  // show up there.
  if (!out) return rx::Single<bool>::error(std::make_exception_ptr(TavrineError::inaccessibleFolder(folder.string())));
  return rx::Single<bool>::just(true);
}

std::optional<std::filesystem::path> InvoiceFileProvider::fileForDrag() const {
  auto data = renderInvoice();
  if (!data) return std::nullopt;
  std::error_code ec;
  std::filesystem::create_directories(dragFolder_, ec);
  // A folder only this process made and owns (mode 0700), so that nothing planted beforehand is written through.
  std::string pattern = (dragFolder_ / "tavrine-invoice-XXXXXX").string();
  // mkdtemp writes the generated name over the X characters, so it needs a writable array ending
  // in zero. The folder is new for each drag, so equal file names don't collide.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) return std::nullopt;
  const auto file = std::filesystem::path(name.data()) / fileName();
  std::ofstream out(file, std::ios::binary);
  out.write(data->constData(), data->size());
  out.close();
  if (!out) return std::nullopt;
  return file;
}

// The base is initialised before the member, so it gets its copy of the pointer before the
// parameter is moved from.
InvoiceFileDragInteraction::InvoiceFileDragInteraction(std::shared_ptr<InvoiceFileProvider> provider)
    : InvoiceFileDrag(provider), provider_(std::move(provider)) {}

// Returns null when there is no provider or no file could be made. Otherwise the object is newly
// allocated and nothing here keeps a pointer to it.
QMimeData* InvoiceFileDragInteraction::mimeDataForDrag() {
  if (!provider_) return nullptr;
  auto file = provider_->fileForDrag();
  if (!file) return nullptr;
  auto* data = new QMimeData;
  // A file manager takes the file by its address; other programs may take the bytes of the one type offered.
  data->setUrls({QUrl::fromLocalFile(QString::fromStdString(file->string()))});
  // The bytes are read back from the file just written, so both forms of the drop carry the same
  // document without a second rendering.
  std::ifstream in(*file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  data->setData(QString::fromStdString(provider_->writableType()), QByteArray::fromStdString(bytes));
  return data;
}

namespace {

// Each button's id is its index in `titles`, and the click handlers translate that id, so the
// order of the titles is part of the contract. The first option starts out checked.
QButtonGroup* invoiceOptionRow(QWidget* parent, QVBoxLayout* column, QPointer<TavrineLabel>& caption,
                               const std::vector<QString>& titles) {
  auto* line = new QHBoxLayout;
  caption = new TavrineLabel(parent);
  line->addWidget(caption, 1);
  auto* group = new QButtonGroup(parent);
  group->setExclusive(true);
  for (std::size_t i = 0; i < titles.size(); ++i) {
    auto* option = new QPushButton(titles[i], parent);
    option->setCheckable(true);
    option->setChecked(i == 0);
    group->addButton(option, static_cast<int>(i));
    line->addWidget(option);
  }
  column->addLayout(line);
  return group;
}

}  // namespace

void DragInvoiceFileCell::buildLayout() {
  // The base must run first: it creates the layout that the next line casts to QVBoxLayout.
  DragFileCell::buildLayout();
  auto* column = static_cast<QVBoxLayout*>(layout());
  fileTypeOptions = invoiceOptionRow(this, column, fileTypeLabel,
                                     {QStringLiteral("PDF"), QString::fromStdString(localized("title_image"))});
  // These ids go to invoicePageSizeFromRaw, so the titles must stay in the order of its raw
  // values. The options checked at first, PDF and letter, match the provider's defaults.
  pageSizeOptions = invoiceOptionRow(this, column, pageSizeLabel,
                                     {QString::fromStdString(localized("title_letter")), QStringLiteral("A4"),
                                      QString::fromStdString(localized("title_legal"))});
  // The captions exist only once invoiceOptionRow has created them.
  fileTypeLabel->setText(QString::fromStdString(localized("title_file_type")));
  pageSizeLabel->setText(QString::fromStdString(localized("title_page_size")));
  // idClicked reports clicks and not setChecked, so the initial selection isn't sent to the
  // delegate.
  connect(fileTypeOptions, &QButtonGroup::idClicked, this, [this](int id) { didChangeFileType(id); });
  connect(pageSizeOptions, &QButtonGroup::idClicked, this, [this](int id) { didChangePageSize(id); });
}

// The base takes the same delegate under its own interface. If it is already gone, lock() gives
// null and the base gets an empty pointer.
void DragInvoiceFileCell::configure(const DraggableFileViewModel& model, std::weak_ptr<DraggableInvoiceDelegate> d) {
  invoiceDelegate = d;
  DragFileCell::configure(model, localized("common_browse_files"),
                          std::weak_ptr<DraggableFileDelegate>(d.lock()));
}

void DragInvoiceFileCell::didChangeFileType(int index) {
  auto d = invoiceDelegate.lock();
  if (!d) return;
  if (index == 0) d->didChooseInvoiceFileType(InvoiceFileType::pdf);
  if (index == 1) d->didChooseInvoiceFileType(InvoiceFileType::image);
}

void DragInvoiceFileCell::didChangePageSize(int index) {
  auto d = invoiceDelegate.lock();
  if (!d) return;
  // An index without a matching page size is ignored.
  if (auto size = invoicePageSizeFromRaw(index)) d->didChooseInvoicePageSize(*size);
}

}  // namespace tavrine
