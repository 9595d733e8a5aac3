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
#include "Tavrine/orders/screens/Invoice.h"
#include "Tavrine/ui_kit/rows/FileCells.h"
#include "platform/rx/Single.h"

class QButtonGroup;
class QMimeData;

namespace tavrine {

class InvoiceFileProvider {
 public:
  // `dragFolder` holds the folders of drags; the system's temporary folder when empty.
  explicit InvoiceFileProvider(std::filesystem::path dragFolder = {});

  void set(InvoiceFileType type, InvoicePageSize size, std::optional<InvoiceViewModel> model);
  InvoiceFileType invoiceFileType() const;
  InvoicePageSize invoicePageSize() const;
  std::optional<InvoiceViewModel> invoiceViewModel() const;

  // The one type offered now: "application/pdf" or "image/jpeg".
  std::string writableType() const;
  // The file's data; none without an invoice or when rendering fails. GUI thread.
  std::optional<QByteArray> renderInvoice() const;
  // The data for a drop that asks for `type`: none for another type or without an invoice. GUI thread.
  std::optional<QByteArray> loadData(const std::string& type) const;
  // "<order number>.pdf" or ".jpg"; characters that would leave the folder are replaced.
  std::string fileName() const;
  // Renders and writes the file into `folder`, replacing one of the same name;
  // fails with inaccessibleFolder or couldNotDeleteItemAtUrl. Renders on the calling (GUI) thread.
  platform::rx::Single<bool> saveInvoice(const std::filesystem::path& folder) const;
  // A new private folder holding the file, for a drop into a file manager. GUI thread.
  std::optional<std::filesystem::path> fileForDrag() const;

 private:
  mutable std::mutex mutex_;
  InvoiceFileType type_ = InvoiceFileType::pdf;
  InvoicePageSize size_ = InvoicePageSize::letter;
  std::optional<InvoiceViewModel> model_;
  std::filesystem::path dragFolder_;
};

// What the receipt cell's file icon hands out: the invoice of the options shown at the moment of the drag.
class InvoiceFileDragInteraction : public FileDragInteraction {
 public:
  explicit InvoiceFileDragInteraction(std::shared_ptr<InvoiceFileProvider> provider);
  QMimeData* mimeDataForDrag() override;
  const std::shared_ptr<InvoiceFileProvider> invoiceFileProvider;
};

// The receipt cell's requests: browse for a folder, and the chosen options.
class DraggableInvoiceDelegate : public DraggableFileDelegate {
 public:
  virtual void didChooseInvoiceFileType(InvoiceFileType type) = 0;
  virtual void didChooseInvoicePageSize(InvoicePageSize size) = 0;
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
