/*
 * Checks how addresses are parsed against a domain, edited, mapped to local paths and fetched as
 * data addresses. The domain, root path and loader are static state of URI, so the fixture sets
 * them before a test and puts them back afterwards. Web and asset requests end at a scripted
 * loader that records them, while local files are read from a temporary folder set as the root
 * path. Table-driven tests print the input of a failing row.
 */
#include "helper/uri.h"

#include "support/temp_root.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

#include "support/text_printer.h"

namespace vyn {
namespace {

/// Answers HTTP with scripted statuses and assets from a map.
class FakeLoader final : public IUriLoader {
public:
    // An address nobody scripted answers 404 with a body, so a test of a missing resource needs no
    // setup.
    QCoro::Task<std::pair<int, QByteArray>> httpGet(const QString& url) override {
        requested.append(url);
        co_return responses.value(url, std::pair{404, QByteArray("missing")});
    }
    QCoro::Task<std::optional<QByteArray>> loadAsset(const QString& key) override {
        // Recorded before the lookup, so a key that finds nothing still leaves a trace for the
        // tests that check what was asked.
        assetKeys.append(key);
        // Tests for presence rather than for content, so an asset with empty content stays
        // distinct from a missing one.
        if (assets.contains(key))
            co_return assets.value(key);
        co_return std::nullopt;
    }
    QHash<QString, std::pair<int, QByteArray>> responses;
    QHash<QString, QByteArray> assets;
    QStringList requested;
    QStringList assetKeys;
};

class UriTest : public testing::Test {
protected:
    void SetUp() override {
        URI::setCurrentDomain(QString());
        URI::setRootPath(m_root.path());
        // setLoader hands back the loader it replaces. It has to be kept, because TearDown
        // reinstalls it and later tests would otherwise run against this scripted one.
        m_previous = URI::setLoader(m_loader);
    }
    // Runs even when a fatal assertion ends the test body, so a domain or root set there does not
    // leak. Folders opened with addLocalFolder are not covered: a test that adds them must remove
    // them itself.
    void TearDown() override {
        URI::setCurrentDomain(QString());
        URI::setRootPath(QString());
        URI::setLoader(m_previous);
    }
    // Gives a refused address a printable form, so one table column can hold both successes and
    // refusals.
    static QString text(const std::optional<Url>& url) {
        return url ? url->toString() : QStringLiteral("<none>");
    }

    test::TempRoot m_root;
    std::shared_ptr<FakeLoader> m_loader = std::make_shared<FakeLoader>();
    std::shared_ptr<IUriLoader> m_previous;
};

TEST_F(UriTest, ParsesAgainstTheDomain) {
    const QString d = QStringLiteral("https://host.example/app");
    struct Case {
        const char* input;
        const char* expected;
    };
    // The rows pin the normalisation. A leading slash still lands under the domain's own path, not
    // at the host root; doubled slashes collapse; "#/" counts as part of the path while "#part"
    // stays a fragment; and an encoded blank segment vanishes, so "/x/%20/y/" becomes "/x/y". The
    // long port equals 2^64 + 81, which would wrap to a plausible 81 in 64 bits, whereas leading
    // zeros do no harm.
    const std::vector<Case> cases{
        {"page.xml", "https://host.example/app/page.xml"},
        {"/page.xml", "https://host.example/app/page.xml"},
        {"sub/page.xml?x=1", "https://host.example/app/sub/page.xml?x=1"},
        {"https://other.example/a//page.html#part", "https://other.example/a/page.html#part"},
        {"https://other.example/a/#/main.xml", "https://other.example/a/main.xml"},
        {"http://h:8080/x/%20/y/", "http://h:8080/x/y"},
        {"  ", "<none>"},
        {"http://h:port/", "<none>"},
        // Blanks around an address are no part of it, as for an HTTP source's address.
        {" page.xml ", "https://host.example/app/page.xml"},
        {"\thttps://other.example/x.json\n", "https://other.example/x.json"},
        // A port past 65535 is refused, however many digits it has (the parser would wrap it).
        {"http://h:18446744073709551697/x", "<none>"},
        {"http://u@[::1]:99999999999999999999/", "<none>"},
        {"http://h:65535/x", "http://h:65535/x"},
        {"http://h:00000000000080/x", "http://h:80/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(URI::parse(c.input, d)), c.expected) << c.input;
    EXPECT_FALSE(URI::parse(QString()));
}

TEST_F(UriTest, UsesTheCurrentDomain) {
    // No application current: a relative address keeps no scheme, and its first segment becomes the host.
    const auto bare = URI::parse("page.xml");
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->scheme().isEmpty());
    EXPECT_EQ(bare->host(), "page.xml");

    // The current domain is only the default: the second argument of parse, where given, takes
    // precedence for that call.
    URI::setCurrentDomain("https://host.example/app");
    EXPECT_EQ(text(URI::parse("main.xml")), "https://host.example/app/main.xml");
    EXPECT_EQ(text(URI::parse("main.xml", QString("http://x"))), "http://x/main.xml");
}

// A data address has no page, so the page operations return it unchanged. "data:bad" is refused
// because it lacks the comma that separates the header from the content.
TEST_F(UriTest, DataAddressesPassThrough) {
    const auto url = URI::parse("data:text/plain;base64,aGk=");
    ASSERT_TRUE(url && url->isData());
    EXPECT_EQ(url->data()->contentAsString(), "hi");
    EXPECT_EQ(url->setPage("x.xml"), *url);
    EXPECT_EQ(url->removePage(), *url);
    EXPECT_FALSE(URI::parse("data:bad"));
}

TEST_F(UriTest, PageOperations) {
    // The page keeps its spelling, but its extension is lower-cased, so "Main.XML" gives "xml" and
    // callers can compare it directly.
    const Url main = *URI::parse("https://h.example/app/#/Main.XML?a=1");
    EXPECT_EQ(main.page(), "Main.XML");
    EXPECT_EQ(main.pageExtension(), "xml");

    // Without an extension the last segment is a folder, not a page. setPage therefore appends to
    // it instead of replacing it, and removePage has nothing to take away.
    const Url settings = *URI::parse("https://h.example/app/settings");
    EXPECT_EQ(settings.page(), std::nullopt);
    EXPECT_EQ(settings.pageExtension(), std::nullopt);
    EXPECT_EQ(settings.setPage("next.xml").toString(), "https://h.example/app/settings/next.xml");
    EXPECT_EQ(settings.removePage(), settings);

    // Replacing or removing the page keeps query and fragment; removeQuery drops both, and domain
    // drops them together with the page.
    const Url withPage = *URI::parse("https://h.example/app/main.xml?x=1#frag");
    EXPECT_EQ(withPage.setPage("other.xml").toString(), "https://h.example/app/other.xml?x=1#frag");
    EXPECT_EQ(withPage.removePage().toString(), "https://h.example/app?x=1#frag");
    EXPECT_EQ(withPage.removeQuery().toString(), "https://h.example/app/main.xml");
    EXPECT_EQ(withPage.domain(), "https://h.example/app");
    EXPECT_EQ(URI::parse("https://h.example/app/x.xml#part")->toString(), "https://h.example/app/x.xml#part");
}

TEST_F(UriTest, LocalPathsStayUnderApplications) {
    // Cleaned, because the results are compared as plain text and a different spelling of the same
    // folder would fail.
    const QString apps = QDir::cleanPath(m_root.path() + "/applications");
    struct Case {
        const char* address;
        std::optional<QString> folder;
        std::optional<QString> file;
    };
    // Folder and file are expected separately, since an address without a page has only a folder.
    // A port becomes part of the folder name unless it is the scheme's default, so 8080 gives
    // "h.example_8080" while 443 on https adds nothing. In the last row the encoded separators sit
    // in the page itself, so the file is refused but its folder is still valid.
    const std::vector<Case> cases{
        {"https://h.example/app/main.xml", apps + "/h.example/app", apps + "/h.example/app/main.xml"},
        {"https://h.example/app/settings", apps + "/h.example/app/settings", std::nullopt},
        {"http://h.example:8080/app/main.xml", apps + "/h.example_8080/app",
         apps + "/h.example_8080/app/main.xml"},
        {"https://h.example:443/app/main.xml", apps + "/h.example/app", apps + "/h.example/app/main.xml"},
        {"assets://applications/demo/main.xml", apps + "/demo", apps + "/demo/main.xml"},
        // Encoded dot segments and separators never climb out of the folder.
        {"https://h.example/app/%2E%2E/%2e%2e/secret/main.xml", std::nullopt, std::nullopt},
        {"https://h.example/app/a%2Fb/main.xml", std::nullopt, std::nullopt},
        {"https://h.example/app/a%5Cb/main.xml", std::nullopt, std::nullopt},
        {"https://h.example/app/..%2F..%2Fx.xml", apps + "/h.example/app", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto url = URI::parse(c.address);
        // Fatal, because the next lines dereference the result.
        ASSERT_TRUE(url) << c.address;
        EXPECT_EQ(url->asFolderPath(), c.folder) << c.address;
        EXPECT_EQ(url->asFilePath(), c.file) << c.address;
    }
    // With no root there is no local folder at all, rather than one relative to the working
    // directory.
    URI::setRootPath(QString());
    EXPECT_EQ(URI::parse("https://h.example/app/main.xml")->asFolderPath(), std::nullopt);
}

// An application opened from a folder of the user's ("file:///home/me/app") reads its pages and its
// data there, by the same rule; no other absolute address reaches a file, and an application under
// the applications folder ("file://NAME") keeps reading there and in the program's own copy.
TEST_F(UriTest, LocalApplicationFoldersAreReadOnlyWhileOpen) {
    // A second temporary root, so the folder lies outside the root path set by the fixture and is
    // reachable only through addLocalFolder.
    const test::TempRoot mine;
    const QString folder = QDir::cleanPath(mine.path() + "/my app");
    const QString address = QUrl::fromLocalFile(folder).toString();
    const auto page = URI::parse(address + "/sub/main.xml");
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isLocalFolder());
    EXPECT_EQ(page->localFolder(), folder + "/sub");
    EXPECT_EQ(page->asFilePath(), std::nullopt) << "no application opened from the folder yet";

    // Openings are counted. Added twice, the folder stays readable after the first removal below
    // and closes with the second.
    URI::addLocalFolder(folder);
    URI::addLocalFolder(folder);
    EXPECT_EQ(page->asFilePath(), folder + "/sub/main.xml");
    EXPECT_EQ(URI::localPaths(*page), QStringList{folder + "/sub/main.xml"}) << "no asset for a folder";
    // Relative addresses of a page of that application land beside it.
    URI::setCurrentDomain(address);
    EXPECT_EQ(URI::parse("data/people.json")->asFilePath(), folder + "/data/people.json");
    EXPECT_EQ(URI::parse("../secret.json")->asFilePath(), std::nullopt) << "no climbing out of the folder";
    for (const char* outside : {"file:///etc/passwd.json", "file:///%2E%2E/x.json"})
        EXPECT_EQ(URI::parse(outside)->asFilePath(), std::nullopt) << outside;
    // Encoded dot segments are refused even when the address starts inside the open folder.
    EXPECT_EQ(URI::parse(address + "/%2E%2E/x.json")->asFilePath(), std::nullopt);
    // "my app other" starts with the text "my app" but is a sibling folder, so the comparison has
    // to respect folder boundaries.
    EXPECT_EQ(URI::parse(QUrl::fromLocalFile(folder + " other/x.json").toString())->asFilePath(),
              std::nullopt)
        << "a folder whose name merely begins the same";

    URI::removeLocalFolder(folder);
    EXPECT_TRUE(page->asFilePath()) << "one application still has the folder open";
    URI::removeLocalFolder(folder);
    EXPECT_EQ(page->asFilePath(), std::nullopt);

    // With two slashes "demo" is the host and names an application; with three, as above, the
    // address is an absolute path.
    const auto named = URI::parse("file://demo/data/x.json");
    ASSERT_TRUE(named);
    EXPECT_FALSE(named->isLocalFolder());
    // The order is part of the contract: the embedded copy, the one beside the program, then the
    // root path. The check of last() below relies on it.
    EXPECT_EQ(URI::localPaths(*named),
              (QStringList{":/assets/demo/data/x.json",
                           QCoreApplication::applicationDirPath() + "/assets/demo/data/x.json",
                           QDir::cleanPath(m_root.path() + "/applications/demo/data/x.json")}));
    // A leading "applications" names the applications folder itself and is not repeated in the
    // path.
    const auto bundled = URI::parse("file://applications/demo/x.json");
    EXPECT_EQ(URI::localPaths(*bundled).last(), QDir::cleanPath(m_root.path() + "/applications/demo/x.json"));
}

TEST_F(UriTest, FetchesContentAsDataAddresses) {
    // The loader returns only a status and bytes, and these bytes are no real image, so the type
    // must come from the address's extension.
    m_loader->responses.insert("https://h.example/app/logo.png", {200, QByteArray("PNGDATA")});
    // The key asked of the loader is the address's path with "assets/" in front.
    m_loader->assets.insert("assets/images/logo.svg", QByteArray("<svg/>"));

    const auto web = QCoro::waitFor(URI::toUriData("https://h.example/app/logo.png"));
    ASSERT_TRUE(web);
    EXPECT_EQ(web->mimeType, "image/png");
    EXPECT_EQ(web->contentAsBytes(), "PNGDATA");
    // The 404 answer carries a body, which must not be taken for content.
    EXPECT_FALSE(QCoro::waitFor(URI::toUriData("https://h.example/app/missing.png")));

    const auto asset = QCoro::waitFor(URI::toUriData("assets://images/logo.svg"));
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->mimeType, "image/svg+xml");
    EXPECT_EQ(asset->contentAsString(), "<svg/>");
    EXPECT_FALSE(QCoro::waitFor(URI::toUriData("assets://images/none.png")));

    const QString folder = m_root.filePath("applications/app");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + "/note.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
    // Closed before the fetch, since buffered text might not have reached the disk yet.
    file.close();
    const auto local = QCoro::waitFor(URI::toUriData("file://app/note.txt"));
    ASSERT_TRUE(local);
    EXPECT_EQ(local->mimeType, "text/plain");
    EXPECT_EQ(local->contentAsString(), "hello");

    const auto inline_ = QCoro::waitFor(URI::toUriData("data:,abc"));
    ASSERT_TRUE(inline_);
    EXPECT_EQ(inline_->contentAsString(), "abc");
    EXPECT_FALSE(QCoro::waitFor(URI::toUriData("")));
}

TEST_F(UriTest, AssetAddressesStayInsideTheAssets) {
    // An address from a server's settings must not reach files beside or above the program's assets.
    for (const char* address :
         {"assets://images/../../secret.txt", "assets://images/%2e%2e/%2E%2E/secret.txt",
          "assets://images/..%2F..%2Fsecret.txt", "assets://../secret.txt",
          "assets://images/.%2e/secret.txt"}) {
        // Cleared for each address, so a key reported below belongs to the address named in the
        // message.
        m_loader->assetKeys.clear();
        EXPECT_FALSE(QCoro::waitFor(URI::toUriData(QString::fromUtf8(address)))) << address;
        // An empty result alone would prove little, because the loader holds no assets here; the
        // keys show what was attempted. They are split at slashes so that only a whole ".."
        // segment counts, and refusing without asking passes too.
        for (const QString& key : m_loader->assetKeys)
            EXPECT_FALSE(key.split(QLatin1Char('/')).contains(QStringLiteral("..")))
                << address << " asked " << key.toStdString();
    }
}

} // namespace
} // namespace vyn
