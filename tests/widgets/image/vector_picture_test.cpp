// Served vector pictures that refer to files on this machine: drawn through the image element's own
// loading and the renderer it uses, the outside picture is neither drawn nor opened; what the picture
// holds itself still is.

#include "widgets/animation/media_fixture.h"

#include "support/file_watch.h"
#include "support/http_server.h"
#include "support/pure_colors.h"
#include "support/temp_root.h"

#include "helper/vector_picture.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

namespace vyn {
namespace {

using test::kBlue;
using test::kRed;
const QColor kGreen(0, 255, 0);

QByteArray png(const QColor& color) {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// `bytes` compressed as a gzip file (the form of a compressed vector picture).
QByteArray gzipped(const QByteArray& bytes) {
    // The zlib stream without its two-byte header and four-byte check is the raw deflate data.
    const QByteArray zlib = qCompress(bytes).mid(4);
    quint32 crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    crc = ~crc;
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    out += zlib.mid(2, zlib.size() - 6);
    for (const quint32 word : {crc, quint32(bytes.size())})
        for (int shift = 0; shift < 32; shift += 8)
            out += char((word >> shift) & 0xFF);
    return out;
}

/// A 40 × 40 picture: a blue square with `inside` over it (a picture element covering it all).
QByteArray svg(const QString& inside, const QString& doctype = {}) {
    return (doctype +
            QStringLiteral(
                R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )"
                R"(width="40" height="40"><rect width="40" height="40" fill="#0000ff"/>%1</svg>)")
                .arg(inside))
        .toUtf8();
}

class VectorPictureTest : public test::MediaTest {
protected:
    void SetUp() override {
        MediaTest::SetUp();
        QFile file(secret());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png(kRed));
    }
    QString secret() const { return folder.filePath(QStringLiteral("secret.png")); }

    /// The colour an image element shows in its middle for `picture`, served as a vector picture.
    QColor drawn(const QByteArray& picture) {
        server.script(QStringLiteral("/p.svg"), test::HttpResponse::text(picture, 200, "image/svg+xml"));
        ImageCache::instance().clear();
        auto* view = show<ImageView>(QStringLiteral("<IMAGE url='%1' fit='fill'/>")
                                         .arg(server.url(QStringLiteral("/p.svg")).toString()),
                                     QSize(40, 40));
        EXPECT_TRUE(view);
        if (!view)
            return {};
        QTest::qWaitFor([view] { return !view->isLoading(); }, 5000);
        frame();
        EXPECT_TRUE(view->picture() && view->picture()->isVector());
        // The first paint has the picture drawn in the background; the next one shows it.
        view->grab();
        EXPECT_TRUE(QTest::qWaitFor([view] { return !view->isRasterizing(); }, 5000));
        return shotOnWhite().pixelColor(20, 20);
    }

    test::TempRoot folder;
    test::HttpServer server;
};

TEST_F(VectorPictureTest, AFileItNamesIsNeitherDrawnNorOpened) {
    test::FileOpenWatch watch(secret());
    ASSERT_TRUE(watch.isWatching());
    const QString at = QStringLiteral(R"(x="0" y="0" width="40" height="40")");
    const QString path = secret();
    const struct {
        const char* name;
        QString inside;
        QString doctype;
    } cases[] = {
        {"path", QStringLiteral(R"(<image %1 xlink:href="%2"/>)").arg(at, path), {}},
        {"file address", QStringLiteral(R"(<image %1 xlink:href="file://%2"/>)").arg(at, path), {}},
        {"plain href", QStringLiteral(R"(<image %1 href="%2"/>)").arg(at, path), {}},
        {"inside a group", QStringLiteral(R"(<g><g><image %1 xlink:href="%2"/></g></g>)").arg(at, path), {}},
        {"through an entity", QStringLiteral(R"(<image %1 xlink:href="&p;"/>)").arg(at),
         QStringLiteral(R"(<!DOCTYPE svg [<!ENTITY p "%1">]>)").arg(path)},
    };
    for (const auto& c : cases) {
        const QByteArray picture = svg(c.inside, c.doctype);
        EXPECT_TRUE(near(drawn(picture), kBlue)) << c.name;
        EXPECT_FALSE(watch.opened()) << c.name;
    }
    // The same picture drawn as it came would show the file: the check above sees what it should.
    QSvgRenderer raw(svg(cases[0].inside));
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    raw.render(&painter);
    painter.end();
    EXPECT_TRUE(near(image.pixelColor(20, 20), kRed));
    EXPECT_TRUE(watch.opened());
}

TEST_F(VectorPictureTest, AFileItNamesIsNeitherDrawnNorOpenedWhenItComesAsABitmap) {
    // Named as a bitmap, carried in a data address or compressed, a vector picture is read by the
    // bitmap reader, whose renderer opened the file and drew it.
    test::FileOpenWatch watch(secret());
    ASSERT_TRUE(watch.isWatching());
    const QByteArray picture =
        svg(QStringLiteral(R"(<image x="0" y="0" width="40" height="40" xlink:href="%1"/>)").arg(secret()));
    const QString data =
        QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(picture.toBase64());
    server.script(QStringLiteral("/p.png"), test::HttpResponse::text(picture, 200, "image/png"));
    server.script(QStringLiteral("/z.png"), test::HttpResponse::text(gzipped(picture), 200, "image/png"));
    const struct {
        const char* name;
        QString element;
        bool shown;
    } cases[] = {
        {"named as a bitmap",
         QStringLiteral("<IMAGE url='%1' fit='fill'/>").arg(server.url(QStringLiteral("/p.png")).toString()),
         true},
        {"in a data address", QStringLiteral("<IMAGE url='%1' fit='fill'/>").arg(data), true},
        {"compressed",
         QStringLiteral("<IMAGE url='%1' fit='fill'/>").arg(server.url(QStringLiteral("/z.png")).toString()),
         false},
        {"in an HTML value",
         QStringLiteral("<HTML><![CDATA[<img src='%1' width='40' height='40'>]]></HTML>").arg(data), true},
    };
    for (const auto& c : cases) {
        ImageCache::instance().clear();
        WidgetView* view = show(c.element, QSize(60, 60));
        ASSERT_TRUE(view) << c.name;
        if (auto* image = dynamic_cast<ImageView*>(view)) {
            QTest::qWaitFor([image] { return !image->isLoading(); }, 5000);
            advance(ImageView::kFadeMs);
        }
        frame();
        const QImage shot = shotOnWhite();
        const QColor middle = shot.pixelColor(20, 20);
        EXPECT_FALSE(near(middle, kRed)) << c.name;
        EXPECT_EQ(near(middle, kBlue), c.shown) << c.name << ": what the picture holds itself";
        EXPECT_FALSE(watch.opened()) << c.name;
    }
}

TEST_F(VectorPictureTest, WhatThePictureHoldsItselfIsStillDrawn) {
    const QString at = QStringLiteral(R"(x="0" y="0" width="40" height="40")");
    const QString data =
        QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png(kGreen).toBase64());
    EXPECT_TRUE(near(drawn(svg(QStringLiteral(R"(<image %1 xlink:href="%2"/>)").arg(at, data))), kGreen));
    EXPECT_TRUE(
        near(drawn(svg(QStringLiteral(R"(<defs><rect id="r" width="40" height="40" fill="#00ff00"/></defs>)"
                                      R"(<use xlink:href="#r"/>)"))),
             kGreen));
    // Another element that refers outside loses only the reference.
    EXPECT_TRUE(near(
        drawn(svg(QStringLiteral(R"(<a xlink:href="%1"><rect width="40" height="40" fill="#00ff00"/></a>)")
                      .arg(secret()))),
        kGreen));
    // A picture without outside references is handed on as it came.
    const QByteArray plain = svg(QStringLiteral("<!-- note --><text>a &amp; b</text>"));
    EXPECT_EQ(VectorPictures::selfContained(plain), plain);
}

} // namespace
} // namespace vyn
