#pragma once
// The invoice as a file: rendered anew for each drag and each save, as a PDF
// of one page at the chosen paper size (Qt's PDF writer, the text kept as
// text) or as a JPEG image; dragged out of the receipt cell to the file
// manager (a file named after the order number, in a private folder of its
// own) or written into a folder the user picked, replacing a file of the same
// name. The receipt cell offers the file type and the page size.
//
// Threads: rendering makes widgets, so the GUI thread; the provider's choice
// and model may be set from any thread.

#include <QByteArray>
#include <QPointer>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Tavrine/orders/OrderViewModel.h"
#include "Tavrine/modules/orders/screens/Invoice.h"
#include "Tavrine/orders/adapters/InvoiceFiles.h"
#include "Tavrine/ui_kit/rows/FileCells.h"
#include "platform/rx/Single.h"
#include "platform/sync/Mutex.h"

class QButtonGroup;
class QMimeData;

namespace tavrine {

class InvoiceFileProvider : public InvoiceFiles {
 public:
  // `dragFolder` holds the folders of drags; the system's temporary folder when empty.
  explicit InvoiceFileProvider(std::filesystem::path dragFolder = {});

  void set(InvoiceFileType type, InvoicePageSize size, std::optional<InvoiceViewModel> model) override;
  InvoiceFileType invoiceFileType() const override;
  InvoicePageSize invoicePageSize() const override;
  std::optional<InvoiceViewModel> invoiceViewModel() const override;

  // The one type offered now: "application/pdf" or "image/jpeg".
  std::string writableType() const;
  // The file's data; none without an invoice or when rendering fails. GUI thread.
  std::optional<QByteArray> renderInvoice() const;
  // The data for a drop that asks for `type`: none for another type or without an invoice. GUI thread.
  std::optional<QByteArray> loadData(const std::string& type) const;
  // "<order number>.pdf" or ".jpg"; characters that would leave the folder are replaced.
  std::string fileName() const;
  // Renders on the calling (GUI) thread.
  platform::rx::Single<bool> saveInvoice(const std::filesystem::path& folder) const override;
  // A new private folder holding the file, for a drop into a file manager. GUI thread.
  std::optional<std::filesystem::path> fileForDrag() const;

 private:
  mutable platform::Mutex mutex_;
  InvoiceFileType type_ GUARDED_BY(mutex_) = InvoiceFileType::pdf;
  InvoicePageSize size_ GUARDED_BY(mutex_) = InvoicePageSize::letter;
  std::optional<InvoiceViewModel> model_ GUARDED_BY(mutex_);
  const std::filesystem::path dragFolder_;
};

// What the receipt cell's file icon hands out: the invoice of the options shown at the moment of the drag.
class InvoiceFileDragInteraction : public InvoiceFileDrag {
 public:
  explicit InvoiceFileDragInteraction(std::shared_ptr<InvoiceFileProvider> provider);
  QMimeData* mimeDataForDrag() override;

 private:
  const std::shared_ptr<InvoiceFileProvider> provider_;
};

class DragInvoiceFileCell : public DragFileCell {
  Q_OBJECT
 public:
  QPointer<TavrineLabel> fileTypeLabel, pageSizeLabel;
  QPointer<QButtonGroup> fileTypeOptions, pageSizeOptions;
  std::weak_ptr<DraggableInvoiceDelegate> invoiceDelegate;

  void buildLayout();
  void configure(const DraggableFileViewModel& model, std::weak_ptr<DraggableInvoiceDelegate> delegate);
  void didChangeFileType(int index);
  void didChangePageSize(int index);
};

}  // namespace tavrine
