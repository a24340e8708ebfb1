/*
 * Exercises the stored records (forms, posts, cached data, stashes, settings) and the box that
 * seals their secret fields. The record cases run on a fresh database which the fixture installs
 * as the program's store, so records, which are handed no database, and direct calls on m_db see
 * the same tables. Direct calls plant rows in shapes the record classes would not write, and show
 * what is really stored. The sealing cases need no database and work on key files in a temporary
 * folder.
 */
#include "store/records.h"
#include "store/secret_box.h"
#include "store/store_fixture.h"
#include "support/fake_clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace vyn;
using vyn::test::StoreTest;

namespace {

// The clock is a member, so it exists before SetUp opens the store and outlives TearDown.
class RecordsTest : public StoreTest {
protected:
    vyn::test::FakeClock clock;

    // Stores a form under the given key; the parent is a plain key and need not exist. The check
    // is EXPECT because ASSERT returns without a value and will not compile in a function that
    // returns one.
    Form form(const QString& key, const std::optional<QString>& parent = std::nullopt) {
        Form f(false, Value::map({{"field", 1}}), key, parent, "<page/>");
        EXPECT_TRUE(f.insert());
        return f;
    }
    Post post(const QString& key, const QString& formKey) {
        Post p({.key = key, .formKey = formKey, .status = 1, .method = "POST", .url = "https://x.test/"});
        EXPECT_TRUE(p.insert());
        return p;
    }
    // Keys come in the order the query yields them; callers compare against one key or none, so
    // they do not depend on it.
    QStringList keys(const QString& table) {
        QStringList out;
        for (const Value& r : m_db->query(table))
            out << r.asMap().value("key").toText();
        return out;
    }
};

} // namespace

TEST_F(RecordsTest, FormDefaultsAndReadingBack) {
    const Form made(std::nullopt, Value(), {}, std::nullopt, std::nullopt);
    EXPECT_TRUE(made.key().startsWith("auto"));
    EXPECT_EQ(made.created(), clock.nowMillis());
    EXPECT_EQ(made.updated(), clock.nowMillis());
    EXPECT_FALSE(made.complete());
    // Compared as a list, so the order of the fields is checked as well as their names.
    EXPECT_EQ(made.record().asMap().keys(),
              (QStringList{"key", "parent", "complete", "created", "updated", "template", "data"}));

    // A database insert gives a false result on success, the reverse of a record's insert(). This
    // row lacks complete and data and holds updated as text, so reading must fill in defaults and
    // turn "7" into 7.
    ASSERT_FALSE(
        m_db->insert("FORM", "bare", Value::map({{"key", "bare"}, {"created", 5}, {"updated", "7"}})));
    const auto read = Form::find("bare");
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->complete());
    EXPECT_EQ(read->created(), 5);
    EXPECT_EQ(read->updated(), 7);
    EXPECT_TRUE(read->data().isNone());

    ASSERT_FALSE(m_db->insert("FORM", "broken", Value::map({{"key", 12}})));
    EXPECT_FALSE(Form::find("broken")) << "a key that is not text makes the read fail";
    EXPECT_FALSE(Form::find("absent"));
}

TEST_F(RecordsTest, FormUpdateWritesOnlyAnExistingForm) {
    Form f(true, Value(), "f1", std::nullopt, std::nullopt);
    // Updating a form that was never inserted returns true yet writes no row, so true does not
    // prove that something was stored.
    EXPECT_TRUE(f.update());
    EXPECT_FALSE(Form::find("f1"));
    ASSERT_TRUE(f.insert());
    f.setTemplate("<new/>");
    f.setComplete(false);
    EXPECT_TRUE(f.update());
    EXPECT_EQ(Form::find("f1")->templateText(), QString("<new/>"));
    EXPECT_FALSE(Form::find("f1")->complete());
}

TEST_F(RecordsTest, DeletingAFormRemovesItsPostsAndChildrenDepthFirst) {
    form("top");
    form("child", "top");
    form("grandchild", "child");
    form("other");
    post("p-top", "top");
    post("p-grand", "grandchild");
    post("p-other", "other");
    // Form::remove() is false on success, unlike Post::remove(). The post p-grand hangs two levels
    // below top, so it goes only if posts are removed for descendants too.
    EXPECT_FALSE(Form::find("top")->remove());
    EXPECT_EQ(keys("FORM"), QStringList{"other"});
    EXPECT_EQ(keys("POST"), QStringList{"p-other"});
}

TEST_F(RecordsTest, DeletingSelectsByFieldValueNotByExpression) {
    // Pasted between single quotes in a filter, this key would read 'x' || '1' == '1', a condition
    // that no longer depends on the row, and the unrelated form and post would be deleted too.
    const QString hostile = QStringLiteral("x' || '1' == '1");
    form(hostile);
    form("innocent", "someone");
    post("p-innocent", "someone");
    EXPECT_FALSE(Form::find(hostile)->remove());
    EXPECT_EQ(keys("FORM"), QStringList{"innocent"});
    EXPECT_EQ(keys("POST"), QStringList{"p-innocent"});
}

TEST_F(RecordsTest, DeletingAFormThatIsItsOwnParentEnds) {
    form("loop", "loop");
    // These two name each other as parent, so following children from a leads to b and back to a.
    // Removal must stop there and still delete both.
    form("a", "b");
    form("b", "a");
    EXPECT_FALSE(Form::find("loop")->remove());
    EXPECT_FALSE(Form::find("a")->remove());
    EXPECT_TRUE(keys("FORM").isEmpty());
}

TEST_F(RecordsTest, FormOrder) {
    const Form top1(false, Value(), "t1", std::nullopt, std::nullopt, 0, 100);
    const Form top2(false, Value(), "t2", std::nullopt, std::nullopt, 0, 200);
    const Form top2same(false, Value(), "t3", std::nullopt, std::nullopt, 0, 200);
    // The child has the largest last argument, 999 against 100, yet sorts before t1: having a
    // parent outweighs the times.
    const Form child(false, Value(), "c", QString("t1"), std::nullopt, 0, 999);
    struct Case {
        const Form* a;
        const Form* b;
        int expected;
    };
    // A null form sorts last. Between top-level forms the smaller time comes first, 100 before
    // 200, and equal times give 0 even though the keys t2 and t3 differ.
    const Case cases[] = {{&top1, nullptr, -1},  {&top1, &child, 1}, {&child, &top1, -1},
                          {&top1, &top2, -1},    {&top2, &top1, 1},  {&top2, &top2same, 0},
                          {&top2same, &top2, 0}, {&child, &child, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.a->compareTo(c.b), c.expected) << c.a->key().toStdString();
}

TEST_F(RecordsTest, PostHeadersAndBodiesAreSealedAtRestAndReadBackPlain) {
    // An open store that has sealed nothing yet has made no key.
    EXPECT_FALSE(QFile::exists(hivePath() + "/secret.key"));
    Post p({.key = "p1",
            .formKey = "f1",
            .status = 1,
            .date = 10,
            .attempts = 0,
            .method = "POST",
            .url = "https://x.test/api",
            .body = "<FORM><pin type=\"INPUT\">secret-pin</pin></FORM>",
            .headers = std::vector<std::pair<QString, QString>>{{"Authorization", "Bearer secret-token"}}});
    ASSERT_TRUE(p.insert());
    // Reading the row through the database bypasses Post, which would hand the fields back
    // unsealed.
    const auto raw = m_db->find("POST", "p1");
    ASSERT_TRUE(raw);
    for (const char* field : {"headers", "body"}) {
        const Value stored = raw->value(QString::fromLatin1(field));
        ASSERT_TRUE(stored.isText()) << field;
        EXPECT_TRUE(SecretBox::isSealed(stored.toText())) << field;
        EXPECT_FALSE(stored.toText().contains("secret")) << field;
    }
    // Neither the database nor its write-ahead file holds them in the clear.
    for (const QString& path : {m_db->filePath(), m_db->filePath() + "-wal"}) {
        // A file that cannot be opened is skipped, since the write-ahead file need not exist. The
        // text searched for begins both the pin and the token, so one search covers body and
        // headers.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            EXPECT_FALSE(file.readAll().contains("secret-")) << path.toStdString();
    }
    EXPECT_EQ(QFile(hivePath() + "/secret.key").permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    const auto posts = Post::query("{status} == 1");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].headers(),
              (std::vector<std::pair<QString, QString>>{{"Authorization", "Bearer secret-token"}}));
    EXPECT_EQ(posts[0].attempts(), 0);
    EXPECT_EQ(posts[0].formKey(), QString("f1"));
    EXPECT_EQ(posts[0].record().asMap().value("body"), Value(QString("<FORM><pin type=\"INPUT\">secret-pin</pin></FORM>")));
    EXPECT_TRUE(posts[0].remove());
    EXPECT_TRUE(Post::query().empty());
}

TEST(SecretBoxTest, RejectsOtherKeysAndAlteredText) {
    vyn::test::TempRoot root;
    auto box = SecretBox::open(root.filePath("a.key"));
    auto other = SecretBox::open(root.filePath("b.key"));
    ASSERT_TRUE(box && other);
    const auto sealed = box->seal("hello");
    ASSERT_TRUE(sealed);
    EXPECT_EQ(box->unseal(*sealed), QByteArray("hello"));
    // Opening the same path again must load the existing key; a newly made one could not unseal
    // this text.
    EXPECT_EQ(SecretBox::open(root.filePath("a.key"))->unseal(*sealed), QByteArray("hello"));
    EXPECT_FALSE(other->unseal(*sealed));
    QString altered = *sealed;
    // Swaps in B where the character is A and A otherwise, so the text differs from the sealed one
    // whatever it held.
    altered[altered.size() - 3] = altered[altered.size() - 3] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(box->unseal(altered));
    EXPECT_FALSE(box->unseal("plain"));
}

TEST(SecretBoxTest, ANewKeyFileIsWholeOwnerOnlyAndLeavesNoTemporaryFile) {
    vyn::test::TempRoot root;
    // What a start that crashed while making its key would have left beside it.
    QFile leftover(root.filePath("hive/secret.key.a1b2c3"));
    // The folder has to exist first, because opening a QFile for writing does not create
    // directories.
    QDir().mkpath(root.filePath("hive"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    auto box = SecretBox::open(root.filePath("hive/secret.key"));
    ASSERT_TRUE(box);
    const QFileInfo key(root.filePath("hive/secret.key"));
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(key.permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    // QDir sorts by name by default, so the list has a fixed order. A temporary file left by this
    // opening would show up as a third entry.
    const QStringList files = QDir(root.filePath("hive")).entryList(QDir::Files);
    EXPECT_EQ(files, QStringList({"secret.key", "secret.key.a1b2c3"})) << "only the key and the old leftover";

    const auto sealed = box->seal("kept");
    ASSERT_TRUE(sealed);
    // A second box reads its key from the file, so success shows that the file holds the same key
    // the first box sealed with.
    EXPECT_EQ(SecretBox::open(root.filePath("hive/secret.key"))->unseal(*sealed), QByteArray("kept"));
}

TEST_F(RecordsTest, CachedDataKeysAndDefaults) {
    // The prefix has 15 characters, and 15 + 285 = 300.
    const QString longUrl = "https://x.test/" + QString(285, 'a');
    ASSERT_EQ(longUrl.size(), 300);
    const CachedData data(1000, longUrl, "body");
    // The 300-character address is replaced by a 44-character key, while the short one below
    // serves as its own key. Lookup takes the address and arrives at the same key.
    EXPECT_EQ(data.key().size(), 44);
    ASSERT_TRUE(data.insert());
    const auto found = CachedData::find(longUrl);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->value(), "body");
    EXPECT_EQ(found->expires(), 1000);
    EXPECT_EQ(found->key(), data.key());

    const CachedData empty(std::nullopt, "https://x.test/short", std::nullopt);
    EXPECT_EQ(empty.key(), "https://x.test/short");
    EXPECT_EQ(empty.value(), "");
    EXPECT_EQ(empty.expires(), 0);
    // This entry was built but never inserted, so nothing is found.
    EXPECT_FALSE(CachedData::find("https://x.test/short"));
}

TEST_F(RecordsTest, StashAndSettings) {
    EXPECT_TRUE(Stash::get("https://a.test").values().isEmpty());
    // The provider is static state that decides which domain getStash() and getData() work on.
    Stash::setDomainProvider([] { return QStringLiteral("https://a.test"); });
    EXPECT_TRUE(Stash::getData().isEmpty());
    Stash s = Stash::getStash();
    // b goes in before a, and the rows below come back in that order, so entries keep insertion
    // order rather than being sorted.
    s.values().insert("b", 2);
    s.values().insert("a", "one");
    ASSERT_TRUE(s.upsert());
    const Data rows = Stash::getData();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].asMap().value("key"), Value("b"));
    EXPECT_EQ(rows[0].asMap().value("value"), Value(2));
    EXPECT_EQ(rows[1].asMap().value("value"), Value("one"));
    // The provider would outlive this test, so it is cleared here. Without one the current stash
    // is empty, although the row for the domain is still stored.
    Stash::setDomainProvider({});
    EXPECT_TRUE(Stash::getStash().values().isEmpty());

    // A setting that was never set reads as none rather than failing.
    EXPECT_TRUE(Settings::instance().get("brightness").isNone());
    ASSERT_TRUE(Settings::instance().set("brightness", "dark"));
    EXPECT_EQ(Settings::instance().get("brightness"), Value("dark"));
}
