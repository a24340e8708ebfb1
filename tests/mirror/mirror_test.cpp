/*
 * Copies an application's files from the test server to disk as its inventory lists them. Each
 * test serves an inventory, runs the mirror to its end, and then looks at the files on disk, the
 * requests the server counted or the log. The cases settle which entries count as files, when a
 * file already on disk is fetched again, what lies out of bounds, how failures are reported, and
 * that a long inventory does not hold up the event loop.
 */
#include "application/app_fixture.h"
#include "mirror/mirror.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vyn;

namespace {

class MirrorTest : public vyn::test::AppTest {
protected:
    // Builds a new mirror on each call, so a second run knows the first by the files it left on
    // disk.
    void execute() { run(Mirror(address("/app/inventory.xml"), address("/app")).execute()); }
    QString diskPath(const QString& path) const { return *URI::parse(address(path))->asFilePath(); }
    void inventory(const QString& entries) {
        serve("/app/inventory.xml", ("<ASSETS>" + entries + "</ASSETS>").toUtf8());
    }
};

TEST_F(MirrorTest, CopiesListedFilesOfTypeFileOnly) {
    serve("/app/a.xml", "<VYN>a</VYN>");
    serve("/app/b.xml", "<VYN>b</VYN>");
    serve("/app/sub/c.png", "PNG");
    // Two of the five entries are copied. "File" fails because the type is compared with its case,
    // "sub/" because it names a folder, and the last because its element name is lower case. The
    // third shows that child elements serve as well as attributes.
    inventory(R"(<Asset uri="a.xml" type="file" name="A"/>)"
              R"(<Asset uri="b.xml" type="File" name="b"/>)"
              R"(<Asset type="file"><uri>sub/c.png</uri><name>c</name></Asset>)"
              R"(<Asset uri="sub/" type="file" name="folder"/>)"
              R"(<asset uri="b.xml" type="file" name="lower-case element"/>)");
    execute();
    EXPECT_TRUE(QFile::exists(diskPath("/app/a.xml")));
    EXPECT_FALSE(QFile::exists(diskPath("/app/b.xml")));
    QFile copy(diskPath("/app/sub/c.png"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "PNG");
    EXPECT_EQ(hits("/app/b.xml"), 0);
}

TEST_F(MirrorTest, CopiesOnlyWhatIsMissingOrOlderOnDisk) {
    serve("/app/a.xml", "<VYN>new</VYN>");
    serve("/app/b.xml", "<VYN>new</VYN>");
    const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000);
    for (const char* name : {"/app/a.xml", "/app/b.xml"}) {
        // The old copies get a fixed modification time, since the time of writing them would be
        // later than both times in the inventory.
        ASSERT_TRUE(Mirror::writeFileAtomically(diskPath(name), "<VYN>old</VYN>"));
        QFile file(diskPath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    // Times are in milliseconds. a.xml carries exactly the time of its copy and is kept, b.xml is
    // one second newer and is fetched, and c.xml has no time but is missing from disk.
    inventory(QString(R"(<Asset uri="a.xml" type="file" updated="%1"/>)"
                      R"(<Asset uri="b.xml" type="file" updated="%2"/>)"
                      R"(<Asset uri="c.xml" type="file"/>)")
                  .arg(stamp.toMSecsSinceEpoch())
                  .arg(stamp.toMSecsSinceEpoch() + 1000));
    serve("/app/c.xml", "<VYN>c</VYN>");
    execute();
    EXPECT_EQ(hits("/app/a.xml"), 0) << "a file modified at the entry's time is up to date";
    EXPECT_EQ(hits("/app/b.xml"), 1);
    EXPECT_EQ(hits("/app/c.xml"), 1);
    execute();
    EXPECT_EQ(hits("/app/c.xml"), 1) << "without a time, a file on disk is kept";
}

TEST_F(MirrorTest, StaysInsideTheApplicationsOwnOriginAndFolder) {
    vyn::test::HttpServer other;
    other.script("/evil.xml", vyn::test::HttpResponse::text("<VYN/>"));
    inventory(QString(R"(<Asset uri="%1" type="file" name="elsewhere"/>)"
                      R"(<Asset uri="../../escape.xml" type="file" name="up"/>)")
                  .arg(other.url("/evil.xml").toString()));
    execute();
    // The entry is refused before a request is made, not after its answer arrives.
    EXPECT_TRUE(other.requests().isEmpty());
    EXPECT_TRUE(hasLog("warning", "another origin"));
    EXPECT_FALSE(QFile::exists(m_root.filePath("escape.xml")));
    EXPECT_FALSE(QFile::exists(m_root.filePath("applications/escape.xml")));
}

TEST_F(MirrorTest, ReportsWhatCouldNotBeFetched) {
    // Nothing is served yet, so the inventory itself is what fails here.
    execute();
    EXPECT_TRUE(hasLog("error", "Error getting asset from " + address("/app/inventory.xml")));
    inventory(R"(<Asset uri="gone.xml" type="file" name="gone"/>)");
    execute();
    EXPECT_TRUE(hasLog("error", "Error copying asset from " + address("/app/gone.xml")));
    EXPECT_FALSE(QFile::exists(diskPath("/app/gone.xml")));
    // An inventory that does not parse is an empty one.
    serve("/app/inventory.xml", "<ASSETS>");
    m_log->entries.clear();
    execute();
    EXPECT_TRUE(m_log->entries.empty());
}

// An inventory of many entries (here 160,000, one to copy) is read while the window goes on: the window's
// own turns never wait for the whole of it.
TEST_F(MirrorTest, ALongInventoryIsReadWhileTheWindowGoesOn) {
    QByteArray entries;
    // None of these 160,000 entries qualifies, by its trailing slash or its type, so the run is
    // spent almost wholly on reading the list.
    for (int i = 0; i < 80'000; ++i)
        entries += "<Asset uri=\"d" + QByteArray::number(i) + "/\" type=\"file\"/><Asset uri=\"x" +
                   QByteArray::number(i) + ".xml\" type=\"folder\"/>";
    serve("/app/inventory.xml", "<ASSETS>" + entries + "<Asset uri=\"last.xml\" type=\"file\"/></ASSETS>");
    serve("/app/last.xml", "<VYN>last</VYN>");

    int ticks = 0;
    qint64 longestPause = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    // A timer of zero milliseconds fires whenever the loop is free, so the gap between two ticks
    // shows how long the loop was held.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestPause = std::max(longestPause, sinceTick.restart());
        ++ticks;
    });
    QElapsedTimer whole;
    whole.start();
    sinceTick.start();
    ticker.start(0);
    execute();
    ticker.stop();
    // A pause at the very end is followed by no tick, so it is measured here.
    longestPause = std::max(longestPause, sinceTick.elapsed());

    EXPECT_TRUE(QFile::exists(diskPath("/app/last.xml"))) << "the entry after all the others is copied";
    EXPECT_GT(ticks, 10);
    // The bound is relative, so a slow machine passes too: a run of 900 ms allows pauses below 300
    // ms.
    EXPECT_LT(longestPause, whole.elapsed() / 3)
        << "longest pause " << longestPause << " ms of " << whole.elapsed() << " ms";
}

} // namespace
