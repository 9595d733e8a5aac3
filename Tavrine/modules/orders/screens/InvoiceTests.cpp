// The invoice of a paid order: its figures equal the order's stored decimals
// to the cent, only priced languages with words make a line, the framed table
// is one point of line plus 40 per row; the PDF read back by a PDF reader
// (poppler) at each paper size, the JPEG, the drag (one type, a private file)
// and the save into a folder (replacing, never leaving the folder, refused
// folders said); the receipt cell's choices.
#include <gtest/gtest.h>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>
#include <sys/stat.h>
#include <unicode/locid.h>

#include <QButtonGroup>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "Tavrine/modules/orders/screens/InvoiceFile.h"
#include "Tavrine/modules/orders/screens/OrderCostRows.h"
#include "Tavrine/modules/orders/screens/OrderScreens.h"
#include "Tavrine/orders/adapters/OrderTestSupport.h"
#include "Tavrine/settings/screens/SettingsScreenTestSupport.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "testsupport/QtTestSupport.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testsupport/AwaitSingle.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace invoice_tests {

namespace fs = std::filesystem;
using namespace tavrine::test;

// Builds one language's share of an order. The unit price and the amount are separate arguments
// and neither is worked out from the other, so a test can give a line whose words times price miss
// its amount. The USD fields copy the same decimals, so the order reads as one billed in dollars.
LangOrderViewModel part(const char* locale, const char* unit, std::int64_t words, const char* amount) {
  LangOrderViewModel o;
  o.language = language(locale);
  o.unitCost = Decimal::parseOrZero(unit);
  o.usdUnitCost = o.unitCost;
  o.wordCount = words;
  o.amount = Decimal::parseOrZero(amount);
  o.usdAmount = o.amount;
  o.formattedAmount = CurrencyFormatterImpl().format(o.amount, true);
  return o;
}

OrderViewModel paidOrder() {
  auto o = OrderViewModel::makeEmpty("ORDER7");
  o.confirmationCode = "ORD-7";
  // Noon leaves room for time zones: a formatter working in local time gives the same date from
  // UTC-12 to just short of UTC+12.
  o.creationDate = platform::docdb::Timestamp(1773576000, 0);  // 15 March 2026, noon UTC
  o.billingAddress.name = "Seaside Games Ltd";
  o.billingAddress.addressLine1 = "12 Harbour Street";
  o.billingAddress.city = "Brighton";
  o.paymentMethod.description = "Visa 4242";
  o.amount = Decimal::parseOrZero("1234.57");
  o.translationsByLanguage["de"] = part("de", "0.12", 10000, "1200.07");
  o.translationsByLanguage["fr"] = part("fr", "0.115", 300, "34.50");
  o.translationsByLanguage["fr_CA"] = part("fr_CA", "0", 300, "0");  // shares the French translation
  o.translationsByLanguage["it"] = part("it", "0.12", 0, "0");
  return o;
}

// Returns the text of the first page and fills just those outputs the caller passes. Bytes that do
// not parse give an empty string and leave the outputs as they were, so callers start them at 0
// and a failed read then misses the size checks too.
std::string pdfText(const QByteArray& bytes, double* width = nullptr, double* height = nullptr, int* pages = nullptr) {
  // Poppler reads from the caller's buffer without copying it. That holds here because the
  // document is gone before this function returns, and the text is copied out first.
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_raw_data(bytes.constData(), bytes.size()));
  if (!doc) return {};
  if (pages) *pages = doc->pages();
  std::unique_ptr<poppler::page> page(doc->create_page(0));
  if (!page) return {};
  const auto box = page->page_rect();
  if (width) *width = box.width();
  if (height) *height = box.height();
  const auto utf8 = page->text().to_utf8();
  return std::string(utf8.begin(), utf8.end());
}

// gtest builds a new fixture for each test, so makeTempDir runs again each time and the tests do
// not share one fixture's folder path.
class Invoice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    installQtMainScheduler();
    registerUiKitColors();
    UErrorCode status = U_ZERO_ERROR;
    // The default locale is process-wide. The expected texts depend on it: "$1,234.57" and
    // "03/15/2026" are US forms.
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  // A provider has nothing to hand out until set() has given it a type, a paper size and a model;
  // this helper does both steps, so tests start from a ready one.
  std::shared_ptr<InvoiceFileProvider> provider(InvoiceFileType type, InvoicePageSize size) {
    auto p = std::make_shared<InvoiceFileProvider>(dir);
    p->set(type, size, makeInvoiceViewModel(paidOrder(), CurrencyFormatterImpl()));
    return p;
  }
  fs::path dir = makeTempDir("invoice");
};

TEST_F(Invoice, TheModelCarriesTheOrdersFiguresToTheCentAndOnlyPricedLanguages) {
  const auto m = makeInvoiceViewModel(paidOrder(), CurrencyFormatterImpl());
  EXPECT_EQ(m.billedToCompany, "Billed to Seaside Games Ltd");
  EXPECT_NE(m.billingAddress.find("12 Harbour Street"), std::string::npos);
  EXPECT_EQ(m.invoiceNumberLabel, "Order number:");
  EXPECT_EQ(m.invoiceNumber, "ORD-7");
  EXPECT_EQ(m.dateLabel, "Date:");
  EXPECT_EQ(m.invoiceDateLabel, "03/15/2026");
  EXPECT_EQ(m.dueLabel, "Credit card charged:");
  EXPECT_EQ(m.dueDate, "Visa 4242");
  EXPECT_EQ(m.orderCost, (TotalCostViewModel{"$1,234.57", TotalCostPurpose::totalCost}));
  ASSERT_EQ(m.lineItems.size(), 2u);  // neither the shared French nor the wordless Italian
  EXPECT_EQ(m.lineItems[0].lineItemDescription, "Translation into German");
  EXPECT_EQ(m.lineItems[0].quantity, "10000");
  // 10000 words at $0.12 would be $1,200.00: its jobs differ in rate, so the lowest is given as such.
  EXPECT_EQ(m.lineItems[0].pricePerUnit, "from $0.12 a word");
  // The line takes the order's stored amount. Multiplying the words by the price again would give
  // $1,200.00 and lose seven cents against the total.
  EXPECT_EQ(m.lineItems[0].translationCostText, "$1,200.07");
  EXPECT_EQ(m.lineItems[1].translationCostText, "$34.50");
  EXPECT_EQ(m.lineItems[1].pricePerUnit, "$0.115");  // as the service prices it: 300 words at it make the line
  // Two models built separately from equal orders must hash alike, so the hash has to come from
  // the contents and not from addresses.
  EXPECT_EQ(std::hash<InvoiceViewModel>()(m), std::hash<InvoiceViewModel>()(makeInvoiceViewModel(paidOrder(), CurrencyFormatterImpl())));
}

// The height is 1 + 40 × rows, with two rows besides the languages: three languages give 1 + 5 ×
// 40 = 201, and none gives 1 + 2 × 40 = 81.
TEST_F(Invoice, TheTableIsFramedAndEachRowIs40PointsHigh) {
  struct Case {
    const char* name;
    std::size_t lines;
    int height;
  };
  for (const auto& c : {Case{"three languages", 3, 201}, Case{"no priced language", 0, 81}}) {
    SCOPED_TRACE(c.name);
    auto m = makeInvoiceViewModel(paidOrder(), CurrencyFormatterImpl());
    // The order yields two lines. For three, resize keeps both and the loop adds a copy of the
    // first; for none, resize empties the list and the loop does not run, so front() is not called
    // on an empty vector.
    m.lineItems.resize(std::min(m.lineItems.size(), c.lines));
    while (m.lineItems.size() < c.lines) m.lineItems.push_back(m.lineItems.front());
    InvoiceView view(invoicePageSizePoints(InvoicePageSize::letter));
    view.configure(m);
    // The view still gets its show and layout events, but no window appears on the screen. The row
    // and table heights are read after those events have run.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QApplication::processEvents();
    EXPECT_EQ(view.lineItemRows().size(), c.lines);
    EXPECT_EQ(view.lineItemContainer->tableHeight(), c.height);
    // The page keeps its size whatever the number of rows. Letter paper is 8.5 × 11 inches, which
    // at 96 units an inch is 816 × 1056.
    EXPECT_EQ(view.size(), QSize(816, 1056));
  }
}

// The view measures 96 units an inch and a PDF 72 points, so the letter page of 816 × 1056 has to
// come out as 612 × 792. Reading the file with another library checks the bytes themselves and
// shows that the figures are real text, not a picture of it.
TEST_F(Invoice, ThePdfReadBackShowsTheFiguresOnOnePageOfEachPaperSize) {
  struct Case {
    InvoicePageSize size;
    double width, height;  // PDF points
  };
  for (const auto& c : {Case{InvoicePageSize::letter, 612, 792}, Case{InvoicePageSize::a4, 595.28, 841.89},
                        Case{InvoicePageSize::legal, 612, 1008}}) {
    SCOPED_TRACE(static_cast<int>(c.size));
    auto p = provider(InvoiceFileType::pdf, c.size);
    auto data = p->loadData("application/pdf");
    ASSERT_TRUE(data);
    double w = 0, h = 0;
    int pages = 0;
    const auto text = pdfText(*data, &w, &h, &pages);
    EXPECT_EQ(pages, 1);
    // Half a point of tolerance lets a writer round the page to whole points: A4's 841.89 may come
    // back as 842.
    EXPECT_NEAR(w, c.width, 0.5);
    EXPECT_NEAR(h, c.height, 0.5);
    for (const char* expected : {"Order number:", "ORD-7", "Billed to Seaside Games Ltd", "Visa 4242", "03/15/2026",
                                 "Translation into German", "10000", "$1,200.07", "$34.50", "Total", "$1,234.57"})
      EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
    // The language without words must be missing from the paper too, not just from the model.
    EXPECT_EQ(text.find("Italian"), std::string::npos);
  }
}

// The type that was set decides what the provider offers: the image provider refuses a request for
// PDF. A provider that was never given a model returns no data, where a blank page would look like
// a valid invoice.
TEST_F(Invoice, AnImageInvoiceOffersOnlyJpegAndNothingWithoutAModel) {
  auto p = provider(InvoiceFileType::image, InvoicePageSize::a4);
  EXPECT_EQ(p->writableType(), "image/jpeg");
  EXPECT_FALSE(p->loadData("application/pdf"));
  auto jpeg = p->loadData("image/jpeg");
  ASSERT_TRUE(jpeg);
  QImage image;
  // Naming the format makes Qt decode the bytes as JPEG, so a PNG under the wrong type would fail
  // here.
  ASSERT_TRUE(image.loadFromData(*jpeg, "JPG"));
  // A4 is 210 × 297 mm, which at 96 pixels an inch rounds to 794 × 1123.
  EXPECT_EQ(image.size(), QSize(794, 1123));
  if (const char* shots = std::getenv("TAVRINE_SCREENSHOT_DIR")) image.save(QString(shots) + "/invoice-a4.png");
  InvoiceFileProvider empty(dir);
  EXPECT_FALSE(empty.loadData("application/pdf"));
}

// The drag carries the invoice twice, as a file URL and as bytes under its MIME type, and both are
// checked. The file takes its name from the order number, as a saved one does.
TEST_F(Invoice, ADragHandsOutThePdfInAPrivateFolderUnderTheOrderNumber) {
  InvoiceFileDragInteraction drag(provider(InvoiceFileType::pdf, InvoicePageSize::letter));
  // The caller owns the returned mime data, so the test wraps it in a unique_ptr.
  std::unique_ptr<QMimeData> data(drag.mimeDataForDrag());
  ASSERT_TRUE(data);
  ASSERT_EQ(data->urls().size(), 1);
  const fs::path file = data->urls()[0].toLocalFile().toStdString();
  EXPECT_EQ(file.filename(), "ORD-7.pdf");
  struct stat info {};
  ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
  // The mask drops the file type bits that stat mixes into the mode. 0700 leaves the folder to its
  // owner alone, so other accounts cannot open the invoice inside it.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_TRUE(data->hasFormat("application/pdf"));
  EXPECT_FALSE(data->hasFormat("image/jpeg"));
  EXPECT_NE(pdfText(data->data("application/pdf")).find("$1,234.57"), std::string::npos);
}

TEST_F(Invoice, SavingReplacesTheFileKeepsToTheFolderAndSaysWhatWentWrong) {
  auto p = provider(InvoiceFileType::pdf, InvoicePageSize::letter);
  const fs::path folder = dir / "picked";
  fs::create_directories(folder);
  { std::ofstream(folder / "ORD-7.pdf") << "an older file"; }
  // The first save replaces the older file and the second replaces the first one's result, so an
  // existing name is no error in either case.
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(await(p->saveInvoice(folder)));
  std::ifstream in(folder / "ORD-7.pdf", std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // rfind with position 0 can match at the start only, which makes it a test for a prefix. It also
  // shows that nothing of "an older file" is left in front.
  EXPECT_EQ(saved.rfind("%PDF", 0), 0u);

  // An order number that looks like a path still names a file in the folder.
  auto m = *p->invoiceViewModel();
  // Joined to the folder as it stands, this number would give picked/../escape.jpg, which is
  // escape.jpg one level up. The slash becomes an underscore, so the name stays a single path
  // component: ".._escape.jpg". Both places are checked.
  m.invoiceNumber = "../escape";
  p->set(InvoiceFileType::image, InvoicePageSize::letter, m);
  EXPECT_TRUE(await(p->saveInvoice(folder)));
  EXPECT_TRUE(fs::exists(folder / ".._escape.jpg"));
  EXPECT_FALSE(fs::exists(dir / "escape.jpg"));

  struct Case {
    const char* name;
    fs::path folder;
    const char* error;
  };
  const fs::path locked = dir / "locked";
  fs::create_directories(locked);
  // Read and execute without write: the folder can be found and listed, but no file can be created
  // in it. The missing folder and this one must report the same error case.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  const bool root = ::geteuid() == 0;
  for (const auto& c : {Case{"missing folder", dir / "gone", "inaccessibleFolder"},
                        Case{"read-only folder", locked, "inaccessibleFolder"}}) {
    SCOPED_TRACE(c.name);
    if (root && c.folder == locked) continue;  // root writes anyway
    try {
      // await rethrows the error of the save, so reaching the next line means that it succeeded
      // and the case fails.
      await(p->saveInvoice(c.folder));
      ADD_FAILURE() << "the save must fail";
    } catch (const TavrineError& e) {
      EXPECT_EQ(e.caseName(), c.error);
    }
  }
  fs::permissions(locked, fs::perms::owner_all);
}

// Ordering and equality differ on purpose here: < looks at the locale alone, while == compares the
// texts as well. Two German lines with different costs are therefore unequal although neither
// sorts before the other.
TEST_F(Invoice, CostLinesSortByLocaleAloneAndAReusedTotalShowsNothing) {
  const auto de = makeInvoiceLineItem(part("de", "0.1", 10, "1"), CurrencyFormatterImpl());
  auto deOther = de;
  deOther.translationCostText = "$2.00";
  const auto fr = makeInvoiceLineItem(part("fr", "0.1", 10, "1"), CurrencyFormatterImpl());
  EXPECT_NE(de, deOther);  // one text apart
  EXPECT_FALSE(de < deOther);
  EXPECT_FALSE(deOther < de);
  EXPECT_TRUE(de < fr);
  // The input is French, then the $2.00 German line, then the other one. A stable sort puts both
  // German lines first and keeps the $2.00 one ahead; with std::sort their order would be
  // unspecified.
  std::vector<LanguageCostViewModel> lines{fr, deOther, de};
  std::stable_sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<LanguageCostViewModel>{deOther, de, fr}));  // equal locales keep their order
  EXPECT_EQ(std::hash<LanguageCostViewModel>()(de),
            std::hash<LanguageCostViewModel>()(makeInvoiceLineItem(part("de", "0.1", 10, "1"), CurrencyFormatterImpl())));
  EXPECT_NE((TotalCostViewModel{"10 words", TotalCostPurpose::totalCost}),
            (TotalCostViewModel{"10 words", TotalCostPurpose::costBreakdown}));

  TotalCostCell total;
  // The purpose chooses the corners. A total closes the block above it, so it is rounded at the
  // bottom and square at the top left, while a breakdown is rounded at the top. The same cell is
  // switched from one to the other, so the second call must undo the first.
  total.roundCorners(TotalCostPurpose::totalCost);
  EXPECT_FALSE(total.background->roundTopLeftCorner);
  EXPECT_TRUE(total.background->roundBottomRightCorner);
  total.roundCorners(TotalCostPurpose::costBreakdown);
  EXPECT_TRUE(total.background->roundTopLeftCorner && total.background->roundTopRightCorner);
  total.totalCost->setText("Total: $1.00");
  total.prepareForReuse();
  EXPECT_TRUE(total.totalCost->text().isEmpty());
}

// Stands in for the screen behind the cell. It keeps each choice in the order it came, as plain
// ints, which gtest can print when a comparison fails.
struct ChoiceRecorder : DraggableInvoiceDelegate {
  std::vector<int> types, sizes;
  int browses = 0;
  void didRequestToBrowse() override { ++browses; }
  void didChooseInvoiceFileType(InvoiceFileType t) override { types.push_back(static_cast<int>(t)); }
  void didChooseInvoicePageSize(InvoicePageSize s) override { sizes.push_back(static_cast<int>(s)); }
};

TEST_F(Invoice, TheReceiptCellSendsTheChosenTypeAndSizeAndTheBrowseRequest) {
  DragInvoiceFileCell cell;
  cell.buildLayout();
  auto recorder = std::make_shared<ChoiceRecorder>();
  auto drag = std::make_shared<InvoiceFileDragInteraction>(provider(InvoiceFileType::pdf, InvoicePageSize::letter));
  cell.configure(DraggableFileViewModel{"Receipt", "How do I save the receipt?", drag}, recorder);
  cell.resize(500, 260);
  cell.show();
  auto click = [](QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center()); };
  // Button 1 of each group is the second choice, so each click changes the selection from the
  // letter PDF that the provider was set to.
  click(cell.pageSizeOptions->button(1));
  click(cell.fileTypeOptions->button(1));
  click(cell.browseFile);
  // Comparing the whole vector also proves that showing and configuring the cell reported no
  // choice of its own: the one entry comes from the click.
  EXPECT_EQ(recorder->sizes, std::vector<int>{1});
  EXPECT_EQ(recorder->types, std::vector<int>{1});
  EXPECT_EQ(recorder->browses, 1);
  EXPECT_EQ(cell.pageSizeOptions->button(1)->text(), "A4");
  EXPECT_EQ(cell.dragInteraction(), drag.get());
  cell.prepareForReuse();
  // A cell waiting for reuse must drop its interaction, or a drag could hand out the invoice of
  // the order it showed before.
  EXPECT_EQ(cell.dragInteraction(), nullptr);
}

// Runs the whole path in a window: the order goes into the adapter, its receipt cell is clicked,
// and the file is read back from the disk.
TEST_F(Invoice, ThePaidOrdersSummaryShowsTheReceiptAndSavesItIntoThePickedFolder) {
  namespace rx = platform::rx;
  namespace ui = platform::ui;
  auto generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("generic"));
  OrderReviewAdapter::Services s;
  s.currencyFormatter = std::make_shared<CurrencyFormatterImpl>();
  s.userSettingsProvider = std::make_shared<SettingsScope>();
  s.permissionResolver = std::make_shared<AllowedPermissions>();
  s.languageProvider = &LanguageProviderImpl::shared();
  // Saving and dragging have a provider each. A choice in the cell therefore has to reach both,
  // which is checked after the click on A4.
  s.invoiceFileProvider = std::make_shared<InvoiceFileProvider>(dir);
  s.invoiceFileDragInteraction =
      std::make_shared<InvoiceFileDragInteraction>(std::make_shared<InvoiceFileProvider>(dir));
  auto adapter = std::make_shared<OrderReviewAdapter>(generic, generic, s);
  adapter->setFormOrder(paidOrder());
  auto screen = std::make_shared<OrderReviewViewController>(generic, adapter, nullptr);
  screen->purpose = OrderSummaryPurpose::postPaymentReview;
  screen->workflow = ViewWorkflow::createLinkedEntity;
  const fs::path folder = dir / "receipts";
  fs::create_directories(folder);
  int picks = 0;
  // Takes the place of the folder dialog, which would block the test, and counts how often the
  // screen asks.
  screen->folderPicker = [&](OrderReviewViewController&) -> std::optional<fs::path> {
    ++picks;
    return folder;
  };
  auto nav = std::make_shared<ui::NavigationController>(screen);
  auto window = std::make_unique<ui::Window>(nav);
  window->resize(760, 900);
  window->makeKeyAndVisible();
  ui::CollectionView* list = screen->mainCollectionView;
  const int receipt = static_cast<int>(OrderReviewSection::receipt);
  ASSERT_TRUE(waitUntil([&] { return list->numberOfSections() == 20 && list->numberOfItems(receipt) == 1; }));
  // The receipt may lie below the visible part of the list, so it is scrolled into view before its
  // cell is asked for.
  list->scrollToItem({receipt, 0});
  DragInvoiceFileCell* cell = nullptr;
  // The predicate also stores the cell it finds, so the pointer is set once the wait succeeds.
  ASSERT_TRUE(waitUntil([&] { return (cell = dynamic_cast<DragInvoiceFileCell*>(list->cellForItem({receipt, 0}))); }));
  saveSettledScreenshot(*window, "order-receipt.png");
  auto* a4 = cell->pageSizeOptions->button(1);
  QTest::mouseClick(a4, Qt::LeftButton, {}, a4->rect().center());
  ASSERT_TRUE(waitUntil([&] { return s.invoiceFileProvider->invoicePageSize() == InvoicePageSize::a4; }));
  EXPECT_EQ(s.invoiceFileDragInteraction->invoiceFileProvider->invoicePageSize(), InvoicePageSize::a4);
  QTest::mouseClick(cell->browseFile, Qt::LeftButton, {}, cell->browseFile->rect().center());
  ASSERT_TRUE(waitUntil([&] { return fs::exists(folder / "ORD-7.pdf"); }));
  EXPECT_EQ(picks, 1);
  std::ifstream in(folder / "ORD-7.pdf", std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  double w = 0, h = 0;
  EXPECT_NE(pdfText(QByteArray::fromStdString(saved), &w, &h).find("$1,234.57"), std::string::npos);
  // A4 is 841.89 points high and letter 792, so the height shows that the clicked size reached the
  // saved file.
  EXPECT_NEAR(h, 841.89, 0.5);
  ASSERT_TRUE(waitUntil([&] { return screen->presentedViewController() != nullptr; }));  // "Files exported"
  test::saveScreenshot(*window, "order-receipt-saved.png");
}

}  // namespace invoice_tests
}  // namespace tavrine
