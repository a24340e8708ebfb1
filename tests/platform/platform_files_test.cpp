/*
 * Checks how the program picks its root folder and how it reads, writes and saves files below it.
 * The fixture points the platform at a temporary root and collects the toasts, so a test can
 * compare both the disk and what the user is told. Plain writes replace a file, while saving under
 * a suggested name cleans the name and steps aside for what is there. A name's extension matters
 * throughout: without one, a path given to the plain read and write calls counts as a folder.
 */
#include "platform/platform.h"

#include "platform/platform_fakes.h"
#include "support/temp_root.h"
#include "system/system.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace vyn {
namespace {

class PlatformFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::setRoot(root.path());
        System::setToaster([this](const QString& message, int) { toasts.append(message); });
    }
    // Root, toaster and download folder are settings of the whole program. The toaster also holds
    // a pointer to this fixture, so it has to be cleared before the fixture is destroyed.
    void TearDown() override {
        System::setToaster({});
        Platform::setRoot(QString());
        Platform::setDownloadFolder(std::nullopt);
    }
    // Cleaned so that it compares equal, as a string, to the paths the platform returns.
    QString at(const QString& rel) const { return QDir::cleanPath(root.filePath(rel)); }

    test::TempRoot root;
    PlatformFakes fakes;
    QStringList toasts;
};

// The writable flag counts when neither option nor environment names a folder. Blank text is the
// same as no value, so the option "  " gives way to /srv/b, and a trailing slash is removed:
// /srv/b/ becomes /srv/b.
TEST(PlatformRootTest, OptionThenEnvironmentThenProgramFolderWhenWritableElseDataFolder) {
    const QString program = QStringLiteral("/opt/vyn");
    const QString data = QStringLiteral("/home/u/.local/share/vyn");
    const struct {
        std::optional<QString> option;
        std::optional<QString> environment;
        bool writable;
        QString expected;
    } cases[] = {
        {QStringLiteral("/srv/a"), QStringLiteral("/srv/b"), true, QStringLiteral("/srv/a")},
        {std::nullopt, QStringLiteral("/srv/b/"), true, QStringLiteral("/srv/b")},
        {QStringLiteral("  "), QStringLiteral("/srv/b"), false, QStringLiteral("/srv/b")},
        {std::nullopt, std::nullopt, true, program},
        {std::nullopt, QString(), false, data},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::chooseRoot(c.option, c.environment, program, c.writable, data), c.expected)
            << c.expected.toStdString();
}

TEST_F(PlatformFilesTest, CreateFolderMakesTheParentOfAFileAndTheFolderOfAName) {
    EXPECT_EQ(Platform::createFolder(at("applications/x/main.xml")), at("applications/x"));
    EXPECT_TRUE(QFileInfo(at("applications/x")).isDir());
    EXPECT_EQ(Platform::createFolder(at("applications/y/noext")), at("applications/y/noext"));
    EXPECT_TRUE(QFileInfo(at("applications/y/noext")).isDir());
    // A file without an extension names a folder, so it cannot be written.
    EXPECT_FALSE(Platform::writeFile(at("applications/y/data"), QByteArray("x")));
    EXPECT_FALSE(QFileInfo(at("applications/y/data")).isFile());
}

TEST_F(PlatformFilesTest, WriteReplacesTheWholeFileAndReadGivesItBack) {
    const QString path = at("applications/x/main.xml");
    EXPECT_TRUE(Platform::writeFile(path, QStringLiteral("<VYN>ä long first version</VYN>")));
    // The second text is shorter than the first, so writing over the old bytes without cutting the
    // file would leave a tail behind.
    EXPECT_TRUE(Platform::writeFile(path, QStringLiteral("<VYN/>")));
    EXPECT_EQ(Platform::readFile(path), QStringLiteral("<VYN/>"));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(at("applications/x")).entryList(QDir::Files | QDir::Hidden), QStringList{"main.xml"});
    EXPECT_EQ(Platform::getFile(path)->fileName(), QStringLiteral("main.xml"));
}

TEST_F(PlatformFilesTest, ValuesOtherThanTextOrBytesWriteNothing) {
    const QString path = at("out/v.bin");
    EXPECT_FALSE(Platform::writeFile(path, Value(qint64(42))));
    EXPECT_FALSE(QFile::exists(path));
    // List items have to fit in a byte: 300 does not, so nothing is written, while {65, 0} gives
    // the two bytes "A" and zero.
    EXPECT_FALSE(Platform::writeFile(path, Value::list({Value(qint64(1)), Value(qint64(300))})));
    EXPECT_TRUE(Platform::writeFile(path, Value::list({Value(qint64(65)), Value(qint64(0))})));
    // The length is given because the zero byte would otherwise end the literal after "A".
    EXPECT_EQ(Platform::readBytes(path), QByteArray("A\0", 2));
    EXPECT_FALSE(Platform::writeFile(std::nullopt, QByteArray("x")));
}

TEST_F(PlatformFilesTest, FilesWithoutExtensionAreNeverFound) {
    // Created with QFile directly, as Platform::writeFile refuses a name without an extension.
    QFile file(at("plain"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    EXPECT_EQ(Platform::readFile(at("plain")), std::nullopt);
    EXPECT_EQ(Platform::getFile(at("plain")), std::nullopt);
    EXPECT_EQ(Platform::readFile(at("missing.xml")), std::nullopt);
    EXPECT_EQ(Platform::readFile(std::nullopt), std::nullopt);
}

TEST_F(PlatformFilesTest, SaveAsWritesASafeNameAndNeverOpensTheFile) {
    Platform::setDownloadFolder(at("downloads"));
    const auto saved = Platform::fileSaveAs(QByteArray("a,b\n1,2\n"), QStringLiteral("a:b [1].csv"));
    ASSERT_TRUE(saved);
    // The colon, the space and both brackets turn into dashes, one for one: " [" gives "--" and
    // "]" gives "-". The dot before the extension stays.
    EXPECT_EQ(*saved, at("downloads/a-b--1-.csv"));
    EXPECT_EQ(Platform::readFile(*saved), QStringLiteral("a,b\n1,2\n"));
    EXPECT_TRUE(fakes.fileOpener.opened.isEmpty());
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Saved to ") + QDir::toNativeSeparators(*saved)});
}

TEST_F(PlatformFilesTest, SaveAsCannotLeaveItsFolder) {
    Platform::setDownloadFolder(at("downloads"));
    const auto saved = Platform::fileSaveAs(QByteArray("x"), QStringLiteral("../../evil.sh"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(QFileInfo(*saved).path(), at("downloads"));
    // These names leave nothing to call a file, so the save returns no path and the user gets the
    // failure toast.
    for (const QString name : {QStringLiteral(".."), QStringLiteral(".")}) {
        toasts.clear();
        EXPECT_EQ(Platform::fileSaveAs(QByteArray("x"), name), std::nullopt) << name.toStdString();
        EXPECT_EQ(toasts, QStringList{QStringLiteral("Unable to save file")});
    }
    // One file in the download folder is the saved evil.sh; the refused names added none, and the
    // root above holds none either.
    EXPECT_EQ(QDir(at("downloads")).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

TEST_F(PlatformFilesTest, SaveAsNeverReplacesAFile) {
    Platform::setDownloadFolder(at("downloads"));
    ASSERT_TRUE(QDir().mkpath(at("downloads")));
    // What is there already: a file of the name, and a link of the next name to a file elsewhere.
    ASSERT_TRUE(Platform::writeFile(at("downloads/x.html"), QStringLiteral("mine")));
    // The link's target does not exist. QFile::exists follows links and would call this name free,
    // and writing through the link would create elsewhere.txt.
    ASSERT_TRUE(QFile::link(at("elsewhere.txt"), at("downloads/x (1).html")));
    const auto first = Platform::fileSaveAs(QByteArray("one"), QStringLiteral("x.html"));
    const auto second = Platform::fileSaveAs(QByteArray("two"), QStringLiteral("x.html"));
    const auto plain = Platform::fileSaveAs(QByteArray("three"), QStringLiteral("notes"));
    const auto again = Platform::fileSaveAs(QByteArray("four"), QStringLiteral("notes"));
    // A name that holds what looks like a placeholder keeps it in its copies' names.
    const auto percent = Platform::fileSaveAs(QByteArray("five"), QStringLiteral("50%2 off%1.txt"));
    const auto percentCopy = Platform::fileSaveAs(QByteArray("six"), QStringLiteral("50%2 off%1.txt"));
    // x.html is a file and x (1).html a link, so the first free name is x (2).html. The number
    // goes before the extension, or at the end when there is none.
    EXPECT_EQ(first, at("downloads/x (2).html"));
    EXPECT_EQ(second, at("downloads/x (3).html"));
    EXPECT_EQ(plain, at("downloads/notes"));
    EXPECT_EQ(again, at("downloads/notes (1)"));
    EXPECT_EQ(percent, at("downloads/50%2-off%1.txt"));
    EXPECT_EQ(percentCopy, at("downloads/50%2-off%1 (1).txt"));
    EXPECT_EQ(Platform::readFile(at("downloads/x.html")), QStringLiteral("mine"));
    EXPECT_EQ(Platform::readFile(at("downloads/x (2).html")), QStringLiteral("one"));
    EXPECT_EQ(Platform::readFile(at("downloads/x (3).html")), QStringLiteral("two"));
    // The link was not written through. The eight entries counted below are x.html, the link, and
    // the six saved files; QDir::System is what makes the listing include a broken link.
    EXPECT_FALSE(QFileInfo::exists(at("elsewhere.txt")));
    // No temporary file is left behind.
    EXPECT_EQ(QDir(at("downloads")).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 8);
}

} // namespace
} // namespace vyn
