/*
 * Runs the image elements end to end: pictures are encoded as data URIs, placed in rows under
 * "file", sent through the source's result path, then decoded again and compared by size, media
 * type and single pixels. The work may still be going on when the call returns, so these tests go
 * through runImages, which turns the event loop, and not through the fixture's run, which expects
 * a finished task. A row that must stay untouched is compared as text with its original URI, so
 * even a harmless re-encoding would show. The last test checks the worker limits of the image
 * service by itself.
 */
#include "transform_fixture.h"

#include "datasources/transform/image_service.h"
#include "observable/scoped_model.h"
#include "support/file_watch.h"
#include "support/outside_picture.h"
#include "support/temp_root.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QImageWriter>

namespace vyn::test {
namespace {

/// A picture whose left half is red and right half blue, with a green top-left pixel.
QImage picture(int width, int height) {
    // qRgb sets alpha to 255, so the picture is opaque throughout. With a width of 200, columns 0
    // to 99 are red and 100 to 199 are blue.
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, x < width / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    // Written after the fill, which would otherwise paint over it. This one pixel tells which way
    // a flip went.
    image.setPixel(0, 0, qRgb(0, 255, 0));
    return image;
}

// The encoder follows `format` while the URI carries `mime` as given, so the caller has to keep
// the two in step. A failed save is reported but still returns a URI.
QString dataUri(const QImage& image, const char* format, const QString& mime) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return DataUri::fromBytes(bytes, mime).toString();
}

// Stays empty, with a null image of size 0 by 0, when the value is no data URI, so a test then
// fails on its comparisons.
struct Decoded {
    QString mime;
    QImage image;
};

/// The picture in a data URI text, and its media type.
Decoded decode(const Value& value) {
    if (!value.isText())
        return {};
    const std::optional<DataUri> uri = DataUri::parse(value.toText());
    if (!uri)
        return {};
    // The media type comes from the URI, but the image format is detected from the bytes, so a
    // wrong label does not stop the picture from loading here.
    return {uri->mimeType, QImage::fromData(uri->contentAsBytes())};
}

/// A file of the scope's file table whose bytes load on `read`.
class TestFile final : public IScopeFile {
public:
    explicit TestFile(QString uri)
        : m_uri(std::move(uri)) {}
    QString reference() const override { return QStringLiteral("/tmp/picture.png"); }
    // Empty until read() has run, so a transform that skips the read finds no picture.
    QString bytesDataUri() const override { return m_loaded ? m_uri : QString(); }
    QCoro::Task<> read() override {
        // Counted so that a test can tell one load from repeated ones.
        ++reads;
        m_loaded = true;
        co_return;
    }
    int reads = 0;

private:
    QString m_uri;
    bool m_loaded = false;
};

class ImageTransformTest : public TransformTest {
protected:
    /// Runs the source's result path and waits, turning the event loop, until the workers are done.
    Data runImages(TestSource* src, Data data) {
        bool done = false;
        // The lambda captures nothing and takes all it needs as parameters: those live in the
        // coroutine's frame, while captures would go with the temporary closure at the first
        // suspension.
        [](TestSource* s, Data d, bool& out) -> QCoro::Task<> {
            co_await s->onSuccess(d);
            out = true;
        }(src, data, done);
        // Ends the wait after 20 seconds, so that work which does not finish fails the test and
        // does not hang it.
        const QDeadlineTimer deadline(20000);
        // One call to processEvents returns when nothing is pending or after about 50 ms, so it is
        // repeated until the flag is set or the deadline passes.
        while (!done && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_TRUE(done) << "the image work did not finish";
        return src->held;
    }

    /// One row per data URI, each under "file".
    static Data rowsOf(const QStringList& uris) {
        Data data;
        for (const QString& uri : uris)
            data.add(Value::map({{QStringLiteral("file"), Value(uri)}}));
        return data;
    }

    // PNG is lossless, so tests may compare exact colours after a round trip.
    const QString png = dataUri(picture(200, 100), "png", QStringLiteral("image/png"));
};

// The crop covers source columns 10 to 109: output column 0 is source column 10, red, and output
// column 99 is source column 109, blue. The JPEG row is checked by type and size alone, since
// lossy coding may shift colours. Both rows change, unlike with RESIZE.
TEST_F(ImageTransformTest, CropKeepsTheCapturesFormat) {
    TestSource* src = source(QStringLiteral("<CROP source='file' x='10' y='10' width='100' height='50'/>"));
    ASSERT_TRUE(src);
    const QString jpeg = dataUri(picture(200, 100), "jpeg", QStringLiteral("image/jpeg"));
    const Data out = runImages(src, rowsOf({jpeg, png}));
    const Decoded first = decode(out[0].asMap().value(QStringLiteral("file")));
    EXPECT_EQ(first.mime, QStringLiteral("image/jpeg"));
    EXPECT_EQ(first.image.size(), QSize(100, 50));
    const Decoded second = decode(out[1].asMap().value(QStringLiteral("file")));
    EXPECT_EQ(second.mime, QStringLiteral("image/png"));
    EXPECT_EQ(second.image.size(), QSize(100, 50));
    EXPECT_EQ(second.image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(second.image.pixel(99, 0), qRgb(0, 0, 255));
}

// From x 150 there are 200 - 150 = 50 columns left, and from y 80 there are 100 - 80 = 20 rows, so
// the result is 50 by 20 with no padding up to the size asked for.
TEST_F(ImageTransformTest, CropPastTheEdgesYieldsThePartInside) {
    TestSource* src = source(QStringLiteral("<CROP source='file' x='150' y='80' width='100' height='50'/>"));
    ASSERT_TRUE(src);
    const Decoded out = decode(runImages(src, rowsOf({png}))[0].asMap().value(QStringLiteral("file")));
    EXPECT_EQ(out.image.size(), QSize(50, 20));
}

TEST_F(ImageTransformTest, CropWithoutASizeLeavesTheRow) {
    TestSource* src = source(QStringLiteral("<CROP source='file' x='1' y='1'/>"));
    ASSERT_TRUE(src);
    EXPECT_EQ(runImages(src, rowsOf({png}))[0].asMap().value(QStringLiteral("file")), Value(png));
}

// The green pixel starts at (0, 0). Mirroring left to right moves it to (199, 0), mirroring top to
// bottom to (0, 99). "Vertical" with a capital counts as left to right, because the axis is
// matched by case.
TEST_F(ImageTransformTest, FlipMirrorsLeftToRightUnlessExactlyVertical) {
    struct Case {
        const char* axis;
        QPoint green;
    };
    for (const Case& c :
         {Case{"Vertical", {199, 0}}, Case{"horizontal", {199, 0}}, Case{"vertical", {0, 99}}}) {
        TestSource* src =
            source(QStringLiteral("<FLIP source='file' axis='%1'/>").arg(QLatin1String(c.axis)));
        ASSERT_TRUE(src);
        const Decoded out = decode(runImages(src, rowsOf({png}))[0].asMap().value(QStringLiteral("file")));
        // Stops here on a wrong size, since the pixel read below needs its coordinates to lie
        // inside the image.
        ASSERT_EQ(out.image.size(), QSize(200, 100)) << c.axis;
        EXPECT_EQ(out.image.pixel(c.green), qRgb(0, 255, 0)) << c.axis;
    }
}

// With a target the result goes under "thumb" and "file" keeps its original text. This test spells
// the element GREYSCALE and a later one GRAYSCALE; both must build.
TEST_F(ImageTransformTest, GrayscaleWritesTheLumaIntoTheTargetAndKeepsAlpha) {
    TestSource* src = source(QStringLiteral("<GREYSCALE source='file' target='thumb'/>"));
    ASSERT_TRUE(src);
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(200, 100, 50, 128));
    image.setPixel(1, 0, qRgba(255, 255, 255, 255));
    const QString uri = dataUri(image, "png", QStringLiteral("image/png"));
    const Data out = runImages(src, rowsOf({uri}));
    EXPECT_EQ(out[0].asMap().value(QStringLiteral("file")), Value(uri));
    const Decoded grey = decode(out[0].asMap().value(QStringLiteral("thumb")));
    // A PNG may load in another pixel format, so it is brought to ARGB32, whose colours are not
    // multiplied by alpha. The half-transparent pixel can then be compared directly.
    const QImage argb = grey.image.convertToFormat(QImage::Format_ARGB32);
    // 0.299 * 200 + 0.587 * 100 + 0.114 * 50 = 124.2
    EXPECT_EQ(argb.pixel(0, 0), qRgba(124, 124, 124, 128));
    EXPECT_EQ(argb.pixel(1, 0), qRgba(255, 255, 255, 255));
}

// Width 100 is half of 200, so the height follows as 50. The second row keeps its URI, and a
// result without rows passes through empty.
TEST_F(ImageTransformTest, ResizeKeepsTheAspectRatioAndTreatsTheFirstRowOnly) {
    TestSource* src = source(QStringLiteral("<RESIZE source='file' width='100'/>"));
    ASSERT_TRUE(src);
    const Data out = runImages(src, rowsOf({png, png}));
    EXPECT_EQ(decode(out[0].asMap().value(QStringLiteral("file"))).image.size(), QSize(100, 50));
    EXPECT_EQ(out[1].asMap().value(QStringLiteral("file")), Value(png));
    EXPECT_TRUE(runImages(src, Data()).isEmpty());
}

// Checks something just where Qt has no GIF writer; elsewhere the output type is left open and the
// body is skipped.
TEST_F(ImageTransformTest, GifComesBackAsPng) {
    if (!QImageWriter::supportedImageFormats().contains("gif")) {
        TestSource* src = source(QStringLiteral("<FLIP source='file'/>"));
        ASSERT_TRUE(src);
        // A one-pixel GIF, written by hand since no GIF writer is available.
        const QByteArray gif =
            QByteArray::fromBase64("R0lGODlhAQABAIAAAP8AAP///yH5BAAAAAAALAAAAAABAAEAAAICRAEAOw==");
        const QString uri = DataUri::fromBytes(gif, QStringLiteral("image/gif")).toString();
        const Decoded out = decode(runImages(src, rowsOf({uri}))[0].asMap().value(QStringLiteral("file")));
        EXPECT_EQ(out.mime, QStringLiteral("image/png"));
        EXPECT_EQ(out.image.size(), QSize(1, 1));
    }
}

TEST_F(ImageTransformTest, ReadsFilesOfItsOwnScopeAndLeavesRowsThatNameNoImage) {
    TestSource* src = source(QStringLiteral("<GRAYSCALE source='file'/>"));
    ASSERT_TRUE(src);
    auto file = std::make_shared<TestFile>(png);
    // Registered under the same URI that the first row carries, which differs from the plain path
    // the file gives as its reference.
    src->scope()->addFile(QStringLiteral("file:///tmp/picture.png"), file);
    // In order: a registered file, a file the scope does not know, plain text, and a data URI
    // without a usable picture. The last three must come back as the same text.
    Data data = rowsOf({QStringLiteral("file:///tmp/picture.png"), QStringLiteral("file:///tmp/other.png"),
                        QStringLiteral("not an image"), QStringLiteral("data:image/png;base64,AAAA")});
    const Data out = runImages(src, data);
    EXPECT_EQ(file->reads, 1);
    EXPECT_EQ(decode(out[0].asMap().value(QStringLiteral("file"))).image.size(), QSize(200, 100));
    EXPECT_EQ(out[1].asMap().value(QStringLiteral("file")), Value(QStringLiteral("file:///tmp/other.png")));
    EXPECT_EQ(out[2].asMap().value(QStringLiteral("file")), Value(QStringLiteral("not an image")));
    EXPECT_EQ(out[3].asMap().value(QStringLiteral("file")),
              Value(QStringLiteral("data:image/png;base64,AAAA")));
}

// The row holds just an id, so the source attribute is taken as the picture itself. Width 20 is a
// tenth of 200, which gives a height of 10.
TEST_F(ImageTransformTest, TheSourceTextItselfNamesTheImageWhenTheRowHasNoSuchField) {
    TestSource* src = source(QStringLiteral("<RESIZE source='%1' width='20' target='small'/>").arg(png));
    ASSERT_TRUE(src);
    const Data out = runImages(src, rows(R"([{"id":1}])"));
    EXPECT_EQ(decode(out[0].asMap().value(QStringLiteral("small"))).image.size(), QSize(20, 10));
}

TEST_F(ImageTransformTest, WithoutSourceOrDisabledNothingChanges) {
    for (const char* element : {"<FLIP/>", "<FLIP source='file' enabled='false'/>"}) {
        TestSource* src = source(QString::fromUtf8(element));
        ASSERT_TRUE(src);
        EXPECT_EQ(runImages(src, rowsOf({png}))[0].asMap().value(QStringLiteral("file")), Value(png))
            << element;
    }
}

TEST_F(ImageTransformTest, AVectorPictureOfARowIsChangedWithoutTheFilesItNames) {
    // The changed picture goes into the row, which a form may post: a file of this machine that the
    // picture's own elements name is neither read nor drawn into it, whatever type the address says.
    TempRoot folder;
    const QString secret = folder.filePath(QStringLiteral("secret.png"));
    ASSERT_TRUE(writeRedPicture(secret));
    FileOpenWatch watch(secret);
    // The watch has to be running before the transform does; otherwise "not opened" below would
    // prove nothing.
    ASSERT_TRUE(watch.isWatching());
    const QByteArray svg = vectorPictureNaming(secret, 40);
    // The second pass labels the same vector bytes as PNG, so the rule must follow the content and
    // not the declared type.
    for (const QString mime : {QStringLiteral("image/svg+xml"), QStringLiteral("image/png")}) {
        TestSource* src = source(QStringLiteral("<FLIP source='file'/>"));
        ASSERT_TRUE(src);
        const QString uri = DataUri::fromBytes(svg, mime).toString();
        const Decoded out = decode(runImages(src, rowsOf({uri}))[0].asMap().value(QStringLiteral("file")));
        ASSERT_EQ(out.image.size(), QSize(40, 40)) << mime.toStdString();
        EXPECT_EQ(out.image.pixel(20, 20), qRgb(0, 0, 255)) << mime.toStdString();
        EXPECT_FALSE(watch.opened()) << mime.toStdString();
    }
}

// A request for 9 workers is cut to 4 and a request for 1 is kept; the default may vary but must
// fall within 1 to 4.
TEST(ImageServiceTest, RunsOnOneToFourWorkers) {
    EXPECT_GE(ImageService().workers(), 1);
    EXPECT_LE(ImageService().workers(), 4);
    EXPECT_EQ(ImageService(9).workers(), 4);
    EXPECT_EQ(ImageService(1).workers(), 1);
}

} // namespace
} // namespace vyn::test
