// Dropped images: which drops are taken, what is rendered and who hears of it.

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include "Tavrine/shared/UrlToUIImageConverter.h"
#include "Tavrine/ui_kit/ImageDrop.h"
#include "platform/images/ImageCodecImpl.h"

using namespace tavrine;

namespace {

// Being a QObject, the recorder can serve as its own lifetime object. An entry such as
// "image:a.png:7" gives name and width, with "-" for a missing name.
struct DropRecorder : QObject, DropFileInteractionDelegate {
  std::vector<std::string> log;
  QImage last;
  void dropSessionDidEnter() override { log.push_back("enter"); }
  void dropSessionDidExit() override { log.push_back("exit"); }
  void dropSessionDidEnd() override { log.push_back("end"); }
  void didDropImage(const QImage& image, const std::optional<std::string>& name) override {
    last = image;
    log.push_back("image:" + name.value_or("-") + ":" + std::to_string(image.width()));
  }
};

// Members are destroyed in reverse order, so `drop` goes first, while the area it filters and the
// recorder it reports to still exist. `codec` must precede `drop`, whose initializer uses it.
struct ImageDropTest : ::testing::Test {
  QTemporaryDir dir;
  QWidget area;
  DropRecorder recorder;
  std::shared_ptr<const platform::images::ImageCodecImpl> codec = std::make_shared<platform::images::ImageCodecImpl>();
  ImageDropInteraction drop{std::make_shared<PdfToUIImageConverterImpl>(codec),
                            std::make_shared<ImageFileTypeIdentifierImpl>()};
  void SetUp() override {
    drop.attach(&area);
    drop.setDelegate(&recorder, &recorder);
  }
  // The QFile closes on return, so the bytes are written out before a drop reads them.
  QUrl file(const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return QUrl::fromLocalFile(f.fileName());
  }
  // Each caller picks a different width, which lets the log show which file was rendered.
  QUrl png(const QString& name, int width) {
    QImage image(width, 3, QImage::Format_RGB32);
    image.fill(Qt::blue);
    EXPECT_TRUE(image.save(dir.filePath(name)));
    return QUrl::fromLocalFile(dir.filePath(name));
  }
};

}  // namespace

TEST_F(ImageDropTest, TakesTheFirstReadableImageOnlyAndRefusesOtherFiles) {
  QMimeData text;
  text.setUrls({file("notes.txt", "just words")});
  EXPECT_FALSE(drop.canHandle(text));
  drop.performDrop(text, {});
  QMimeData three;
  three.setUrls({file("notes.txt", "just words"), png("a.png", 7), png("b.png", 8), png("c.png", 9)});
  ASSERT_TRUE(drop.canHandle(three));
  drop.performDrop(three, QPointF(4, 5));
  ASSERT_TRUE(drop.waitForRendering());
  // Comparing the whole log also proves that the refused text drop and the files b and c reported
  // nothing. No "end" appears because performDrop is called directly, not through the event
  // filter.
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"image:a.png:7"}));
  EXPECT_EQ(drop.dropPoint, QPointF(4, 5));
}

TEST_F(ImageDropTest, UnrenderableFilesArriveAsTheUnrecognizedImage) {
  QMimeData pdf;
  // Recognized as a PDF but without a page to draw, so it passes canHandle's test and fails only
  // in rendering.
  pdf.setUrls({file("empty.pdf", "%PDF-1.4\n%%EOF\n")});
  drop.performDrop(pdf, {});
  ASSERT_TRUE(drop.waitForRendering());
  ASSERT_EQ(recorder.log, (std::vector<std::string>{"image:empty.pdf:" + std::to_string(unrecognizedImage().width())}));
  EXPECT_EQ(recorder.last, unrecognizedImage());

  DropImageFile raw = DropImageFile::object({1, 2, 3}, "image/png");
  EXPECT_EQ(raw.type, ImportableImageUti::unsupported);  // no services yet
  EXPECT_EQ(raw.image(), unrecognizedImage());
  EXPECT_EQ(ImageFileTypeIdentifierImpl().imageKind("image/jp2"), ImportableImageUti::jpeg2000);
  EXPECT_EQ(ImageFileTypeIdentifierImpl().imageKind("text/plain"), ImportableImageUti::unsupported);
}

TEST_F(ImageDropTest, SvgDataIsRenderedWithinTheCapAndNotForAGoneDelegate) {
  QMimeData svg;
  // The width of 9000 exceeds maxSide, so 4096 is expected. Raw data has no file name, hence the
  // "-".
  svg.setData("image/svg+xml", R"(<svg xmlns="http://www.w3.org/2000/svg" width="9000" height="90"/>)");
  drop.performDrop(svg, {});
  ASSERT_TRUE(drop.waitForRendering());
  EXPECT_EQ(recorder.log, (std::vector<std::string>{"image:-:" + std::to_string(DropImageFile::maxSide)}));

  auto gone = std::make_unique<DropRecorder>();
  drop.setDelegate(gone.get(), gone.get());
  // Destroying the recorder clears the lifetime pointer, although the raw delegate pointer is
  // still set.
  gone.reset();
  EXPECT_FALSE(drop.hasDelegate());
  drop.performDrop(svg, {});
  // With no time to wait, true means the count was never raised.
  EXPECT_TRUE(drop.waitForRendering(0));  // nothing was started
}
