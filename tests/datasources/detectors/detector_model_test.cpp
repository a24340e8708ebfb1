// The detectors: a barcode detector nested in a file source finds the codes of its own formats in a
// picked image, read off the user-interface thread; every detector counts its images, drops one while
// busy and reports finding nothing through its failure path unless quiet.

#include "datasources/data_source_fixture.h"

#include "datasources/detectors/barcode_detector.h"
#include "datasources/detectors/barcode_detector_model.h"
#include "datasources/detectors/barcode_images.h"
#include "datasources/detectors/biometrics_detector_model.h"
#include "datasources/detectors/text_detector_model.h"
#include "datasources/file/file_model.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTest>

namespace vyn {
namespace {

// Both QR pictures, the 300 pixel one from qr() and the 1600 pixel photo, carry this text. Its
// https prefix is why the first test expects type 8.
const QString kUrl = QStringLiteral("https://example.com/menu");

class DetectorTest : public test::DataSourceTest {
protected:
    // The log is cleared after the base set-up, so whatever that wrote cannot satisfy or spoil a
    // test's checks on log entries.
    void SetUp() override {
        DataSourceTest::SetUp();
        log->entries.clear();
    }

    /// A file source on a page holding the detector elements `detectors`.
    std::shared_ptr<FileModel> fileSource(const QString& detectors) {
        // The source gets a bare pointer to the page, so the page is held in a member to outlive
        // it. A second call in one test would replace the page and leave earlier detector pointers
        // dangling.
        m_page = page({});
        auto source = std::make_shared<FileModel>(m_page.get(), QStringLiteral("f"));
        source->deserialize(parse(QStringLiteral("<FILE id=\"f\">%1</FILE>").arg(detectors)));
        m_page->appendDataSource(source);
        return source;
    }

    // Searches m_page, which is null until fileSource has run, so fileSource has to come first.
    // The pointer returned is borrowed from the page.
    template <class T> T* detector(const QString& id) { return sourceOf<T>(m_page, id); }

    /// `image` saved as a PNG file under the root.
    std::shared_ptr<File> pictureFile(const QImage& image, const QString& name = QStringLiteral("code.png")) {
        const QString path = root.filePath(name);
        // PNG loses nothing, so the bars reach the reader exactly as drawn. A name used again
        // overwrites the earlier picture. The check is an EXPECT because an ASSERT cannot be used
        // in a function that returns a value.
        EXPECT_TRUE(image.save(path, "PNG"));
        return File::fromPath(path);
    }

    /// Hands `file` to the source as the file picker does: published, then examined.
    void pick(const std::shared_ptr<FileModel>& source, const std::shared_ptr<File>& file) {
        // Both calls get the same file, yet a detector sees the image once: the first test expects
        // a count of 1 after a pick.
        run(source->onFile(file));
        run(source->detectImage(file));
        settle();
    }

    QImage qr() const { return test::barcodeImage(ZXing::BarcodeFormat::QRCode, kUrl, 300, 300); }
    // The last digit is a valid EAN-13 check digit: the digits in odd places add up to 20, those
    // in even places to 23, and 20 + 3 * 23 = 89 needs 1 more to reach a multiple of ten.
    QImage ean() const {
        return test::barcodeImage(ZXing::BarcodeFormat::EAN13, QStringLiteral("4006381333931"), 300, 120);
    }

    std::shared_ptr<test::FakePageModel> m_page;
};

TEST_F(DetectorTest, AQrCodePickedThroughTheFileSourceGivesARow) {
    auto source = fileSource(QStringLiteral("<BARCODE id=\"b\"/><DATA id=\"d\"/>"));
    // The DATA element is nested in the source as well but is no detector, so the list holds one
    // entry.
    ASSERT_EQ(source->detectors().size(), 1u);
    auto* barcode = detector<BarcodeDetectorModel>(QStringLiteral("b"));
    pick(source, pictureFile(qr()));

    // An ASSERT, because the lines below dereference the rows.
    ASSERT_TRUE(barcode->rows());
    const ValueMap& row = barcode->rows()->at(0).asMap();
    // The whole key list is compared, so an extra, missing or reordered key fails the test.
    EXPECT_EQ(row.keys(), (QStringList{"barcode", "display", "format", "type"}));
    EXPECT_EQ(row.value(QStringLiteral("format")), Value(QStringLiteral("qrCode")));
    EXPECT_EQ(row.value(QStringLiteral("barcode")), Value(kUrl));
    EXPECT_EQ(row.value(QStringLiteral("display")), Value(kUrl));
    // The content type is a number in BarcodeDetector::contentType, but the row carries it as
    // text.
    EXPECT_EQ(row.value(QStringLiteral("type")), Value(QStringLiteral("8")));
    EXPECT_EQ(barcode->statuscode(), 200);
    // The two counters differ in what they count: count() rises for an image taken on even if
    // nothing comes of it, detected() only when the image gave a result.
    EXPECT_EQ(barcode->count(), 1);
    EXPECT_EQ(barcode->detected(), 1);
    // The file source published its own row too.
    EXPECT_EQ(column(source->rows(), QStringLiteral("name")), QStringLiteral("code.png"));

    // A file that is no image goes to no detector.
    auto text = std::make_shared<File>(root.filePath(QStringLiteral("a.txt")), QStringLiteral("file:a.txt"),
                                       QStringLiteral("a.txt"), QStringLiteral("text/plain"), 3);
    // The MIME type is text/plain, so the count stays at 1; it would be 2 had the file been passed
    // on.
    run(source->detectImage(text));
    EXPECT_EQ(barcode->count(), 1);
}

TEST_F(DetectorTest, EachDetectorFindsTheCodesOfItsOwnFormats) {
    auto source = fileSource(
        QStringLiteral("<BARCODE id=\"e\" format=\"ean13\"/><BARCODE id=\"q\" format=\"qrcode\"/>"));
    auto* eanOnly = detector<BarcodeDetectorModel>(QStringLiteral("e"));
    auto* qrOnly = detector<BarcodeDetectorModel>(QStringLiteral("q"));
    // Both codes are in one picture, so a detector that ignored its format attribute would find
    // the other code too.
    const auto file = pictureFile(test::sideBySide(ean(), qr()));

    // The EAN-13 detector detects first; the QR detector still scans for QR codes alone.
    run(eanOnly->detect(DetectableImage::fromFilePath(file->file()), false));
    run(qrOnly->detect(DetectableImage::fromFilePath(file->file()), false));
    // column() joins the values of several rows with commas, so equality with a single format name
    // also proves that there is exactly one row.
    EXPECT_EQ(column(eanOnly->rows(), QStringLiteral("format")), QStringLiteral("ean13"));
    EXPECT_EQ(column(eanOnly->rows(), QStringLiteral("barcode")), QStringLiteral("4006381333931"));
    // Type 5 is the kind for this number; an EAN-13 beginning with 978 gives 3 instead, as the
    // content type table further down shows.
    EXPECT_EQ(column(eanOnly->rows(), QStringLiteral("type")), QStringLiteral("5"));
    EXPECT_EQ(column(qrOnly->rows(), QStringLiteral("format")), QStringLiteral("qrCode"));

    // Both at once, as a picked file reaches them.
    pick(source, file);
    // One image came from the direct call above and one from the pick, so each detector has two
    // successes.
    EXPECT_EQ(eanOnly->detected(), 2);
    EXPECT_EQ(qrOnly->detected(), 2);
    EXPECT_EQ(column(eanOnly->rows(), QStringLiteral("format")), QStringLiteral("ean13"));
    EXPECT_EQ(column(qrOnly->rows(), QStringLiteral("format")), QStringLiteral("qrCode"));
}

TEST_F(DetectorTest, ALargePhotoOfACodeIsReadOnceWhateverItsKind) {
    // Pictures larger than the reader's threshold are read at smaller scales too; a linear code found at
    // two scales once ended the program.
    auto source = fileSource(QStringLiteral("<BARCODE id=\"b\"/>"));
    auto* barcode = detector<BarcodeDetectorModel>(QStringLiteral("b"));
    // Each photo is paired with the format and text expected from it, joined by one blank in the
    // same way as the comparison in the loop joins the two columns.
    const std::vector<std::pair<QImage, QString>> photos{
        {test::barcodeImage(ZXing::BarcodeFormat::EAN13, QStringLiteral("4006381333931"), 1900, 1000),
         QStringLiteral("ean13 4006381333931")},
        {test::barcodeImage(ZXing::BarcodeFormat::Code128, QStringLiteral("LOT-42"), 2400, 600),
         QStringLiteral("code128 LOT-42")},
        {test::barcodeImage(ZXing::BarcodeFormat::QRCode, kUrl, 1600, 1600),
         QStringLiteral("qrCode ") + kUrl},
    };
    for (const auto& [photo, read] : photos) {
        SCOPED_TRACE(read.toStdString());
        // Every photo goes to the same path and replaces the one before. pick() gets a new File
        // each time, so nothing remembered from the earlier photo can answer for the new one.
        pick(source, pictureFile(photo, QStringLiteral("photo.png")));
        // The rows of one picture replace those of the picture before, so the count stays at 1
        // through all three passes and a code reported at two scales would make it 2.
        ASSERT_EQ(barcode->rowcount(), 1) << "one code, read once";
        EXPECT_EQ(column(barcode->rows(), QStringLiteral("format")) + QLatin1Char(' ') +
                      column(barcode->rows(), QStringLiteral("barcode")),
                  read);
    }
    EXPECT_EQ(barcode->detected(), 3);
}

TEST_F(DetectorTest, APictureTheScannerLibraryCannotHandleIsReportedAndTheProgramGoesOn) {
    // A grainy photo of a code, on which the library fails one of its own assertions: that ends the
    // reading, not the program.
    auto source = fileSource(QStringLiteral("<BARCODE id=\"b\"/>"));
    auto* barcode = detector<BarcodeDetectorModel>(QStringLiteral("b"));
    // A width and height of 0 leave the size to the writer; the stretch to 341 x 930 then changes
    // the proportions of the picture.
    QImage grainy =
        test::barcodeImage(ZXing::BarcodeFormat::UPCA, QStringLiteral("036000291452"), 0, 0).scaled(341, 930);
    // The fixed seed gives the same grain on every run. The library fails on this exact picture,
    // so another seed, size or drawing order may give one that it reads or rejects in the ordinary
    // way.
    QRandomGenerator grain(5);
    // Each pixel has a chance of one in fifty of being inverted, 0 becoming 255 and the reverse.
    // Of the 341 * 930 = 317130 pixels that is about 6300.
    for (int y = 0; y < grainy.height(); ++y)
        for (int x = 0; x < grainy.width(); ++x)
            if (grain.bounded(50) == 0)
                grainy.scanLine(y)[x] = uchar(255 - grainy.scanLine(y)[x]);
    pick(source, pictureFile(grainy, QStringLiteral("grainy.png")));
    // The image counts although the reading broke off, since the detector had taken it on.
    EXPECT_EQ(barcode->count(), 1);
    EXPECT_EQ(barcode->status(), QStringLiteral("error"));
    // The row has the same message as for a picture without a code. The real cause is found only
    // in the log, which is checked next.
    EXPECT_EQ(column(barcode->rows(), QStringLiteral("message")),
              QStringLiteral("Barcode detector b failed to detect any barcodes in the supplied image"));
    EXPECT_TRUE(
        log->entries.contains(QStringLiteral("exception: The barcode reader stopped on this picture")))
        << log->entries.join(u'\n').toStdString();

    // The next picture is read as ever.
    pick(source, pictureFile(qr()));
    // This also shows that the failure did not leave the detector busy, because a busy detector
    // would have dropped this picture.
    EXPECT_EQ(column(barcode->rows(), QStringLiteral("barcode")), kUrl);
}

TEST_F(DetectorTest, TheAttributesAreReadAsWritten) {
    // Case and blanks around a name do not matter, a repeated name is kept once, an unknown one is
    // dropped, and the order is that of first appearance.
    EXPECT_EQ(BarcodeDetectorModel::parseFormats(QStringLiteral("QRCODE, ean13,qrcode,nothing")),
              (QList<BarcodeFormats>{BarcodeFormats::qrcode, BarcodeFormats::ean13}));
    EXPECT_TRUE(BarcodeDetectorModel::parseFormats({}).isEmpty());

    // Unlike the format names, the source names are case-sensitive: "Stream" is not recognised and
    // falls back to any, as does an empty attribute.
    const std::vector<std::pair<QString, DetectorSources>> sources{{"image", DetectorSources::image},
                                                                   {"stream", DetectorSources::stream},
                                                                   {"Stream", DetectorSources::any},
                                                                   {"any", DetectorSources::any},
                                                                   {"", DetectorSources::any}};
    for (const auto& [text, wanted] : sources) {
        auto* d = build<BarcodeDetectorModel>(QStringLiteral("<BARCODE id=\"b\" source=\"%1\"/>").arg(text));
        EXPECT_EQ(d->source(), wanted) << text.toStdString();
    }
    // The face detector answers to both of its spellings.
    for (const char* name : {"BIOMETRIC", "biometic", "Biometic"})
        EXPECT_TRUE(
            build<BiometricsDetectorModel>(QStringLiteral("<%1 id=\"face\"/>").arg(QLatin1String(name))))
            << name;
    // Only tryharder is written, so the checks below show that it can be switched off while invert
    // keeps its default of true.
    auto* d = build<BarcodeDetectorModel>(QStringLiteral("<BARCODE id=\"b\" tryharder=\"false\"/>"));
    EXPECT_FALSE(d->tryharder());
    EXPECT_TRUE(d->invert());
    EXPECT_EQ(d->count(), 0);
}

TEST_F(DetectorTest, FindingNothingIsAFailureUnlessQuiet) {
    auto source = fileSource(
        QStringLiteral("<BARCODE id=\"b\" onfail=\"none()\"/><OCR id=\"t\"/><BIOMETRIC id=\"f\"/>"));
    auto* barcode = detector<BarcodeDetectorModel>(QStringLiteral("b"));
    auto* text = detector<TextDetectorModel>(QStringLiteral("t"));
    auto* faces = detector<BiometricsDetectorModel>(QStringLiteral("f"));
    ASSERT_EQ(source->detectors().size(), 3u);

    // The second argument is the quiet flag. A quiet miss still counts the image but leaves the
    // status idle and publishes no row.
    run(barcode->detect(DetectableImage::fromRgba(QByteArray(16, '\0')), true));
    EXPECT_EQ(barcode->count(), 1);
    EXPECT_EQ(barcode->status(), QStringLiteral("idle"));
    EXPECT_FALSE(barcode->rows());
    run(barcode->detect(DetectableImage::fromRgba(QByteArray(16, '\0')), false));
    EXPECT_EQ(column(barcode->rows(), QStringLiteral("message")),
              QStringLiteral("Barcode detector b failed to detect any barcodes in the supplied image"));
    EXPECT_EQ(barcode->status(), QStringLiteral("error"));
    // Two misses have happened by now but only one event was recorded, so the quiet one did not
    // run onfail.
    EXPECT_EQ(events, QStringList{QStringLiteral("b: none()")});

    log->entries.clear();
    // The pick reaches all three detectors and is not quiet, so each publishes its own message,
    // naming its kind and its id.
    pick(source, pictureFile(QImage(QSize(64, 64), QImage::Format_Grayscale8)));
    EXPECT_EQ(column(barcode->rows(), QStringLiteral("message")),
              QStringLiteral("Barcode detector b failed to detect any barcodes in the supplied image"));
    EXPECT_EQ(column(text->rows(), QStringLiteral("message")),
              QStringLiteral("Text detector t failed to detect any text in the supplied image"));
    EXPECT_EQ(column(faces->rows(), QStringLiteral("message")),
              QStringLiteral("Biometrics detector f failed to detect any faces in the supplied image"));
    // The text detector's row says only that nothing was found; the reason, that the platform has
    // no text recognition, goes to the log.
    EXPECT_TRUE(log->entries.contains(
        QStringLiteral("exception: Text recognition is not available on this platform")));
    EXPECT_EQ(faces->count(), 1);
    EXPECT_EQ(faces->detected(), 0);
}

TEST_F(DetectorTest, ADisabledDetectorCountsButNeverPublishesAndABusyOneDropsTheImage) {
    // The returned source can be dropped because the page it was appended to keeps it, and with it
    // the detectors, alive.
    fileSource(QStringLiteral("<BARCODE id=\"off\" enabled=\"false\"/><BARCODE id=\"on\"/>"));
    auto* off = detector<BarcodeDetectorModel>(QStringLiteral("off"));
    auto* on = detector<BarcodeDetectorModel>(QStringLiteral("on"));
    const auto file = pictureFile(qr());
    run(off->detect(DetectableImage::fromFilePath(file->file()), false));
    // The image is counted even though the detector is disabled; the flag holds back only the
    // result.
    EXPECT_EQ(off->count(), 1);
    EXPECT_EQ(off->detected(), 0);
    EXPECT_FALSE(off->rows());

    // A QCoro task starts running when it is called and returns at its first suspension, so the
    // detector is already busy with this image before the next line begins.
    QCoro::Task<> first = on->detect(DetectableImage::fromFilePath(file->file()), false);
    // The second image arrives while the first is in progress and is dropped without being
    // counted, which is why the count below is 1 and not 2.
    run(on->detect(DetectableImage::fromFilePath(file->file()), false));
    // The first reading has to finish before its result is checked and before its task goes out of
    // scope.
    run(std::move(first));
    EXPECT_EQ(on->count(), 1);
    EXPECT_EQ(on->detected(), 1);
}

TEST_F(DetectorTest, ImagesThatCannotBeReadOrAreTooLargeGiveNothingAndAreLogged) {
    fileSource(QStringLiteral("<BARCODE id=\"b\"/>"));
    auto* barcode = detector<BarcodeDetectorModel>(QStringLiteral("b"));

    // A picture header that claims 10000 x 10000 pixels: refused before anything is decoded.
    QByteArray bmp("BM", 2);
    // Appends a number as four bytes with the lowest first, the order BMP uses: 10000 is 0x2710
    // and becomes 10 27 00 00.
    const auto le32 = [&bmp](quint32 v) {
        for (int i = 0; i < 4; ++i)
            bmp.append(char((v >> (8 * i)) & 0xFF));
    };
    // The file size field: 54 bytes of headers and the 16 bytes of pixel data appended at the end.
    le32(54 + 16);
    le32(0);
    // Pixel data begins after the 14 byte file header and the 40 byte information header, whose
    // own size is the next field.
    le32(54);
    le32(40);
    le32(10000);
    le32(10000);
    // One plane and 24 bits per pixel, each as two bytes. The length is given because the zero
    // bytes would otherwise end the string early.
    bmp.append("\x01\x00\x18\x00", 4);
    // The six header fields left, 24 bytes, are zero and complete the 40 byte header. At three
    // bytes per pixel the claimed size would need 300 million bytes, while only 16 follow.
    for (int i = 0; i < 6; ++i)
        le32(0);
    bmp.append(QByteArray(16, '\0'));
    const QString huge = root.filePath(QStringLiteral("huge.bmp"));
    QFile out(huge);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bmp);
    // Closing writes the buffered bytes out, so the detector finds the complete file.
    out.close();

    const QString garbage = root.filePath(QStringLiteral("garbage.png"));
    QFile junk(garbage);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();

    // Three ways to fail: a size that is refused, content that is no picture, and a path with no
    // file behind it.
    for (const QString& path : {huge, garbage, root.filePath(QStringLiteral("missing.png"))}) {
        // Cleared for each path, so the first entry examined below was written for this path.
        log->entries.clear();
        run(barcode->detect(DetectableImage::fromFilePath(path), false));
        EXPECT_EQ(barcode->status(), QStringLiteral("error"));
        ASSERT_FALSE(log->entries.isEmpty());
        EXPECT_TRUE(log->entries.front().startsWith(QLatin1String("exception: ")))
            << log->entries.front().toStdString();
    }
}

TEST_F(DetectorTest, ACameraFrameIsScannedByItsBrightness) {
    fileSource(QStringLiteral("<BARCODE id=\"b\" format=\"qrcode\"/>"));
    auto* barcode = detector<BarcodeDetectorModel>(QStringLiteral("b"));
    const QImage picture = qr();
    // An NV21 frame: the brightness plane, then a plane of colour that the scan does not read.
    CameraFrame frame;
    frame.width = picture.width();
    frame.height = picture.height();
    frame.formatRaw = 4242;
    QByteArray luminance;
    // Copied row by row because QImage pads its lines to a multiple of four bytes, and the plane
    // declares rows of exactly the picture's width.
    for (int y = 0; y < picture.height(); ++y)
        luminance.append(reinterpret_cast<const char*>(picture.constScanLine(y)), picture.width());
    // The colour plane has half as many bytes as the picture has pixels, as NV21 does: 45000 for
    // 300 x 300. The value 128 stands for no colour.
    frame.planes = {{luminance, picture.width(), picture.height(), picture.width()},
                    {QByteArray(picture.width() * picture.height() / 2, char(128)), picture.width(), {}, {}}};
    const DetectableImage image =
        DetectableImage::fromCamera(frame, CameraDescription{.sensorOrientation = 45});
    ASSERT_TRUE(image.hasContent());
    EXPECT_EQ(image.image()->format, InputImageFormat::nv21);
    // A sensor orientation of 45 degrees is no quarter turn and comes out as a rotation of 0.
    EXPECT_EQ(image.image()->rotation, 0);
    // Quiet suppresses only the report of a miss; a code that is found is still published.
    run(barcode->detect(image, true));
    EXPECT_EQ(column(barcode->rows(), QStringLiteral("barcode")), kUrl);

    // A frame shorter than its size says is refused, not read past its end.
    frame.planes = {{luminance.left(100), picture.width(), picture.height(), picture.width()}};
    // The plane holds 100 bytes where the size calls for 90000. scan() is called directly so that
    // the exception itself can be seen, whereas detect() turns failures into an error status.
    EXPECT_THROW(BarcodeDetector::scan(*DetectableImage::fromCamera(frame, {}).image(), {}),
                 std::runtime_error);
}

TEST(BarcodeContentTest, TheKindOfContentFollowsTheText) {
    // Each case gives the text, the format it was read as and the expected type. The format
    // matters for bare digits: of the two ean13 numbers, the one beginning with 978 gives 3 and
    // the other gives 5.
    const std::vector<std::tuple<QString, QString, qint64>> cases{
        {"BEGIN:VCARD\nFN:Ann", "qrCode", 1},
        {"mailto:a@b.c", "qrCode", 2},
        {"9780306406157", "ean13", 3},
        {"tel:+123", "qrCode", 4},
        {"4006381333931", "ean13", 5},
        {"SMSTO:123:hi", "qrCode", 6},
        {"hello", "code128", 7},
        {"https://x.y", "qrCode", 8},
        {"WIFI:S:net;;", "qrCode", 9},
        {"geo:1,2", "qrCode", 10},
        {"BEGIN:VEVENT", "qrCode", 11},
        {"@\nANSI 636", "pdf417", 12},
    };
    for (const auto& [text, format, type] : cases)
        EXPECT_EQ(BarcodeDetector::contentType(text, format), type) << text.toStdString();
}

} // namespace
} // namespace vyn
