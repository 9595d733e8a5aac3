#pragma once
// The receipt of the review page, as the adapter sees it: the file that keeps
// the chosen type and page size with the invoice and saves it into a folder,
// the drag that hands a file of its own out, and the receipt cell's requests.
// The files are made by the screens (rendering needs widgets).

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Tavrine/orders/OrderViewModel.h"
#include "Tavrine/orders/adapters/InvoiceModel.h"
#include "Tavrine/ui_kit/rows/DraggableFile.h"
#include "platform/rx/Single.h"

namespace tavrine {

class InvoiceFiles {
 public:
  virtual ~InvoiceFiles() = default;
  virtual void set(InvoiceFileType type, InvoicePageSize size, std::optional<InvoiceViewModel> model) = 0;
  virtual InvoiceFileType invoiceFileType() const = 0;
  virtual InvoicePageSize invoicePageSize() const = 0;
  virtual std::optional<InvoiceViewModel> invoiceViewModel() const = 0;
  // Writes the file into `folder`, replacing one of the same name; fails with
  // inaccessibleFolder or couldNotDeleteItemAtUrl.
  virtual platform::rx::Single<bool> saveInvoice(const std::filesystem::path& folder) const = 0;
};

// The receipt cell's drag: the invoice of the options shown at the moment of the drag.
class InvoiceFileDrag : public FileDragInteraction {
 public:
  explicit InvoiceFileDrag(std::shared_ptr<InvoiceFiles> files) : invoiceFileProvider(std::move(files)) {}
  const std::shared_ptr<InvoiceFiles> invoiceFileProvider;
};

// The receipt cell's requests: browse for a folder, and the chosen options.
class DraggableInvoiceDelegate : public DraggableFileDelegate {
 public:
  virtual void didChooseInvoiceFileType(InvoiceFileType type) = 0;
  virtual void didChooseInvoicePageSize(InvoicePageSize size) = 0;
};

}  // namespace tavrine
