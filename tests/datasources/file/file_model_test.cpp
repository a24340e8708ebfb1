// The file source: a file handed to it is filed in the scope and published as one row; files read
// once, in ranges without keeping them, and describe their content as a data URI.

#include "datasources/data_source_fixture.h"

#include "datasources/file/file_model.h"
#include "datasources/http/http_model.h"
#include "support/http_server.h"

#include <QFile>

namespace vyn {
namespace {

class FileModelTest : public test::DataSourceTest {
protected:
    /// A file source on a page that binds `keys`.
    std::shared_ptr<FileModel> fileSource(const QString& attributes = {}, const QStringList& keys = {}) {
        // The keys stand for what the page binds, which decides whether a file's text is read. The
        // page is kept in a member because the source gets only a bare pointer to it.
        m_page = page({}, keys);
        auto source = std::make_shared<FileModel>(m_page.get(), QStringLiteral("f"));
        source->deserialize(parse(QStringLiteral("<FILE id=\"f\" %1/>").arg(attributes)));
        m_page->appendDataSource(source);
        return source;
    }

    /// A file of `bytes` under the root, named `name`.
    std::shared_ptr<File> fileOf(const QString& name, const QByteArray& bytes) {
        const QString path = root.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        // Closed before the File is made, so the size and content it finds on disk are complete.
        out.close();
        return File::fromPath(path);
    }

    std::shared_ptr<test::FakePageModel> m_page;
};

TEST_F(FileModelTest, AFileIsPublishedAsOneRowAndFiledInTheScope) {
    auto source = fileSource();
    // The bytes are not those of a JPEG, so the image/jpeg expected below can come only from the
    // name. The extension keeps its capitals.
    auto photo = fileOf(QStringLiteral("photo.JPG"), QByteArray(2048, 'x'));
    EXPECT_TRUE(run(source->onFile(photo)));
    settle();
    ASSERT_TRUE(source->rows());
    const ValueMap& row = source->rows()->at(0).asMap();
    EXPECT_EQ(row.value(QStringLiteral("name")), Value(QStringLiteral("photo.JPG")));
    EXPECT_EQ(row.value(QStringLiteral("extension")), Value(QStringLiteral("JPG")));
    EXPECT_EQ(row.value(QStringLiteral("size")), Value(qint64(2048)));
    EXPECT_EQ(row.value(QStringLiteral("type")), Value(QStringLiteral("image/jpeg")));
    // The row carries the file's URL rather than its content, and the scope files the object under
    // that same URL, so one leads to the other.
    EXPECT_EQ(row.value(QStringLiteral("file")), Value(photo->url()));
    // The page binds no keys here, so the text is not read and the key is left out altogether.
    EXPECT_FALSE(row.contains(QStringLiteral("text")));
    ASSERT_EQ(source->scope()->files().size(), 1u);
    EXPECT_EQ(source->scope()->files().front().first, photo->url());

    auto readme = fileOf(QStringLiteral("README"), "read me");
    // A name without a dot is its own extension.
    EXPECT_EQ(FileModel::rowOf(*readme).asMap().value(QStringLiteral("extension")),
              Value(QStringLiteral("README")));
}

TEST_F(FileModelTest, ASecondFileReplacesTheFirstAndAnAppendQueueCollectsTheRows) {
    auto source = fileSource(QStringLiteral("queuetype=\"append\""));
    auto first = fileOf(QStringLiteral("a.txt"), "one");
    run(source->onFile(first));
    // The same path and URL under another name: the scope is keyed by URL and replaces its entry,
    // while the append queue keeps a row for each of the two.
    auto again = std::make_shared<File>(first->file(), first->url(), QStringLiteral("b.txt"),
                                        QStringLiteral("text/plain"), 3);
    run(source->onFile(again));
    settle();
    EXPECT_EQ(source->scope()->files().size(), 1u);
    // Compares the objects themselves, since both files share a URL and only identity tells the
    // newer one apart.
    EXPECT_EQ(source->scope()->files().front().second.get(), again.get());
    EXPECT_EQ(column(source->rows(), QStringLiteral("name")), QStringLiteral("a.txt,b.txt"));
}

TEST_F(FileModelTest, TheTextFieldIsReadOnlyWhenThePageBindsIt) {
    // The key is made of the source's id, the word data and the field name, so it asks for the
    // text of source f.
    auto source = fileSource({}, {QStringLiteral("f.data.text")});
    run(source->onFile(fileOf(QStringLiteral("note.txt"), "h\xC3\xA9llo")));
    settle();
    EXPECT_EQ(column(source->rows(), QStringLiteral("text")), QString::fromUtf8("h\xC3\xA9llo"));

    run(source->onFile(fileOf(QStringLiteral("empty.txt"), "")));
    settle();
    // An empty file still has the key, with an empty value; only an unbound text leaves the key
    // out.
    ASSERT_TRUE(source->rows()->at(0).asMap().contains(QStringLiteral("text")));
    EXPECT_EQ(column(source->rows(), QStringLiteral("text")), QString());

    // Turns an exception thrown by the task into a true result that run() can return. The task is
    // taken by value so that the coroutine owns it while it waits.
    const auto throws = [](QCoro::Task<bool> task) -> QCoro::Task<bool> {
        try {
            co_await task;
        } catch (const std::exception&) {
            co_return true;
        }
        co_return false;
    };
    // These four bytes are not valid UTF-8, so reading them as text throws. The length is given
    // because of the zero byte among them.
    EXPECT_TRUE(
        run(throws(source->onFile(fileOf(QStringLiteral("bin.txt"), QByteArray("\xFF\xFE\x00\x01", 4))))));
    // The exception must not leave the source marked as busy.
    EXPECT_FALSE(source->busy());
}

TEST_F(FileModelTest, AFileIsReadOnceAndRangesAreNotKept) {
    auto file = fileOf(QStringLiteral("data.bin"), "0123456789abcdef");
    // The end is exclusive: from 0 to 10 gives the ten bytes at 0 to 9.
    const auto part = run(file->read(0, 10));
    EXPECT_EQ(part, QByteArray("0123456789"));
    EXPECT_TRUE(file->dataUri().isNull()) << "a ranged read keeps nothing";
    // A negative start is treated as 0, so the range from -4 to 3 gives the three bytes at 0 to 2.
    EXPECT_EQ(run(file->read(-4, 3)), QByteArray("012"));

    // Without bounds the whole file is read, and this time the content is kept.
    EXPECT_EQ(run(file->read(std::nullopt, std::nullopt)), QByteArray("0123456789abcdef"));
    // With the file gone from disk, the reads that follow can be answered only from the kept
    // content.
    ASSERT_TRUE(QFile::remove(file->file()));
    EXPECT_EQ(run(file->read(std::nullopt, std::nullopt)), QByteArray("0123456789abcdef")) << "read once";
    // An end past the last byte is cut to the length: 10 to 99 of 16 bytes gives the six at 10 to
    // 15.
    EXPECT_EQ(run(file->read(10, 99)), QByteArray("abcdef"));
    // An empty range gives no value at all rather than an empty array.
    EXPECT_FALSE(run(file->read(12, 12)));
    EXPECT_FALSE(run(file->read(std::nullopt, 4))) << "an end without a start is refused";

    const auto uri = DataUri::parse(file->dataUri());
    ASSERT_TRUE(uri);
    EXPECT_TRUE(uri->parameters.contains(qMakePair(QStringLiteral("name"), QStringLiteral("data.bin"))));
    EXPECT_TRUE(uri->parameters.contains(qMakePair(QStringLiteral("bytes"), QStringLiteral("16"))));
}

TEST_F(FileModelTest, ANameWithBlanksCommasAndSemicolonsKeepsTheBytes) {
    // Commas and semicolons separate the parts of a data URI and a percent sign begins an escape,
    // so the name has to be escaped for the content to be found again.
    const QString name = QStringLiteral("my report, v1; final %.txt");
    auto file = fileOf(name, "a,b;c d");
    EXPECT_EQ(run(file->read(std::nullopt, std::nullopt)), QByteArray("a,b;c d"));
    ASSERT_TRUE(QFile::remove(file->file()));
    EXPECT_EQ(run(file->read(std::nullopt, std::nullopt)), QByteArray("a,b;c d")) << "from the data address";
    const auto uri = DataUri::parse(file->dataUri());
    ASSERT_TRUE(uri);
    EXPECT_TRUE(uri->parameters.contains(qMakePair(QStringLiteral("name"), name)));
    EXPECT_EQ(uri->contentAsBytes(), QByteArray("a,b;c d"));
}

TEST_F(FileModelTest, AMissingFileReadsAsNothing) {
    // Built by hand with a claimed size of 3, because there is no file on disk to make it from.
    auto file = std::make_shared<File>(root.filePath(QStringLiteral("gone")), QStringLiteral("file:gone"),
                                       QStringLiteral("gone"), QStringLiteral("text/plain"), 3);
    EXPECT_FALSE(run(file->read(std::nullopt, std::nullopt)));
    EXPECT_TRUE(log->entries.last().startsWith(QStringLiteral("exception:")));
}

TEST_F(FileModelTest, ARequestBodyNamingAFileSendsItsContent) {
    test::HttpServer server;
    server.script(QStringLiteral("/up"), test::HttpResponse::json("[]"));
    // The page is built before the file exists or is in the scope, so the reference in the body
    // can be replaced with content only later.
    const auto p =
        page(QStringLiteral("<POST id=\"p\" url=\"%1\"><BODY>[file:%2]</BODY></POST>")
                 .arg(server.url(QStringLiteral("/up")).toString(), root.filePath(QStringLiteral("a.txt"))));
    auto* post = sourceOf<HttpModel>(p, QStringLiteral("p"));
    ASSERT_TRUE(post);
    auto file = fileOf(QStringLiteral("a.txt"), "abc");
    // The file has to be in the scope under its URL before the request starts, since the body
    // refers to it by that address.
    p->scope()->addFile(file->url(), file);
    EXPECT_TRUE(run(post->start()));
    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray body = server.requests().first().body;
    // The whole reference is replaced by a data URI: the three bytes abc are YWJj in base64, and
    // the brackets of the body stay around it.
    EXPECT_TRUE(body.startsWith("[data:text/plain;name=a.txt;bytes=3;base64,YWJj]")) << body.toStdString();
}

} // namespace
} // namespace vyn
