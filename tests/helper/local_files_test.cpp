// The reader of local files: a plain file up to its limit, links followed; what is no plain file is
// refused without being opened.

#include "helper/local_files.h"

#include "support/temp_root.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vyn {
namespace {

TEST(LocalFilesTest, APlainFileIsReadUpToItsLimitAndAnythingElseIsRefused) {
    const test::TempRoot root;
    // ASSERT_TRUE returns from the enclosing function on failure, which compiles here because the
    // lambda returns void; it ends the lambda, not the test. The file is closed as out goes out of
    // scope, before anything reads it.
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile out(root.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    };
    write("four.txt", "abcd");
    write("five.txt", "abcde");
    write("empty.txt", "");
    ASSERT_TRUE(
        QFile::link(root.filePath(QStringLiteral("four.txt")), root.filePath(QStringLiteral("link.txt"))));
    // A link is judged by its target: this one leads to a device that never reaches an end.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), root.filePath(QStringLiteral("zero.txt"))));
    // gone.txt is never created, so the link exists but its target does not.
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("gone.txt")),
                            root.filePath(QStringLiteral("dangling.txt"))));
    // Opening a pipe for reading normally blocks until a writer comes, so a reader that opened it
    // first could hang here.
    ASSERT_EQ(mkfifo(QFile::encodeName(root.filePath(QStringLiteral("pipe.txt"))).constData(), 0600), 0);
    ASSERT_TRUE(QDir(root.path()).mkdir(QStringLiteral("folder.txt")));

    using Outcome = LocalRead::Outcome;
    const struct {
        const char* name;
        Outcome outcome;
        QByteArray bytes;
    } cases[] = {
        {"four.txt", Outcome::read, "abcd"},    {"five.txt", Outcome::tooLarge, {}},
        {"empty.txt", Outcome::read, ""},       {"link.txt", Outcome::read, "abcd"},
        {"zero.txt", Outcome::notPlain, {}},    {"pipe.txt", Outcome::notPlain, {}},
        {"folder.txt", Outcome::notPlain, {}},  {"missing.txt", Outcome::missing, {}},
        {"dangling.txt", Outcome::missing, {}},
    };
    for (const auto& c : cases) {
        // With a limit of 4, "abcd" just fits and "abcde" is one byte over, which yields no bytes
        // at all rather than a cut text.
        const LocalRead read = LocalFiles::read(root.filePath(QString::fromLatin1(c.name)), 4);
        EXPECT_EQ(read.outcome, c.outcome) << c.name;
        EXPECT_EQ(read.bytes, c.bytes) << c.name;
        EXPECT_EQ(read.error.isEmpty(), read.ok()) << c.name;
    }
    EXPECT_TRUE(LocalFiles::read(root.filePath(QStringLiteral("five.txt")), 4)
                    .error.contains(QStringLiteral("larger than the limit of 4 bytes")));
}

} // namespace
} // namespace vyn
