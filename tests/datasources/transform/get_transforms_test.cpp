// Transforms under a real GET source against the local server: a filter that re-filters when the value
// it binds to changes, without a new request, and the subquery's inner requests.

#include "datasources/served_source_fixture.h"

#include "datasources/http/http_model.h"
#include "datasources/transform/query.h"
#include "support/http_server.h"
#include "support/stream_flood.h"

#include <QBuffer>
#include <QtEndian>
#include <QElapsedTimer>
#include <QImage>

namespace vyn {
namespace {

using test::HttpServer;
using Reply = test::HttpResponse;

using GetTransformTest = test::ServedSourceTest;

TEST_F(GetTransformTest, AFilterBoundToAVariableRefiltersWithoutANewRequest) {
    server.script(QStringLiteral("/app/items.json"), Reply::json(R"([{"n":1},{"n":3},{"n":5}])"));
    const auto p = page(QStringLiteral(R"x(<GET id="g" url="items.json" queuetype="append">
        <FILTER filter="{data.n} &gt; {v.value}"/></GET><VARIABLE id="v" value="2"/>)x"));
    auto* get = sourceOf<HttpGetModel>(p, QStringLiteral("g"));
    ASSERT_TRUE(get);
    // Registered before start(), so it counts the first delivery as well: one for the answer and
    // one for each of the two variable changes make the 3 expected below.
    test::RecordingListener listener;
    get->registerDataListener(&listener);
    EXPECT_TRUE(run(get->start()));
    settle();
    EXPECT_EQ(column(get->rows()), QStringLiteral("3,5"));
    ASSERT_EQ(requestsTo(QStringLiteral("/app/items.json")), 1);

    p->scope()->observable(QStringLiteral("v.value"))->set(Value(QStringLiteral("4")));
    settle();
    EXPECT_EQ(column(get->rows()), QStringLiteral("5")) << "the append queue does not grow on a re-run";
    p->scope()->observable(QStringLiteral("v.value"))->set(Value(QStringLiteral("0")));
    settle();
    EXPECT_EQ(column(get->rows()), QStringLiteral("1,3,5"));
    EXPECT_EQ(requestsTo(QStringLiteral("/app/items.json")), 1) << "no new request";
    EXPECT_EQ(listener.deliveries.size(), 3);
    // The re-runs leave the status of the one real request in place.
    EXPECT_EQ(get->statuscode(), 200);
}

TEST_F(GetTransformTest, APivotOfManyRowAndColumnValuesKeepsTheWindowPainting) {
    // Every record a row and a column of its own: as many output rows as columns, each row sparse.
    constexpr int kRecords = 8000;
    QStringList records;
    // The values run from 0 to 6 over and over, so c6 and c13 both hold 6 and the sums can be
    // worked out by hand.
    for (int i = 0; i < kRecords; ++i)
        records.append(QStringLiteral(R"({"r":"r%1","c":"c%1","v":%2})").arg(i).arg(i % 7));
    server.script(
        QStringLiteral("/app/sparse.json"),
        Reply::json((QLatin1Char('[') + records.join(QLatin1Char(',')) + QLatin1Char(']')).toUtf8()));
    const auto p = page(QStringLiteral(R"x(<GET id="g" url="sparse.json" maxrecords="100000">
        <PIVOT row="r" column="c" field="v"/></GET>)x"));
    auto* get = sourceOf<HttpGetModel>(p, QStringLiteral("g"));
    ASSERT_TRUE(get);

    // Made before start() and read right after it, so the pause it reports covers the request and
    // the pivot but not the checks below. A table with a slot for each row and column would have
    // 8000 * 8000 = 64 million cells.
    test::Heartbeat heartbeat;
    EXPECT_TRUE(run(get->start()));
    EXPECT_LT(heartbeat.longestGapMs(), 3000 * test::kSlowdown);

    const std::optional<Data> rows = get->rows();
    ASSERT_TRUE(rows);
    // The AVG row follows at index 8000 and the TOTAL row at 8001.
    ASSERT_EQ(rows->length(), kRecords + 2);
    const ValueMap& average = rows->at(kRecords).asMap();
    const ValueMap& total = rows->at(kRecords + 1).asMap();
    EXPECT_EQ(average.value(QStringLiteral("TIME")), Value(QStringLiteral("AVG")));
    EXPECT_EQ(average.value(QStringLiteral("c6")), Value(QStringLiteral("0.00"))) << "6 over 8000 rows";
    EXPECT_EQ(total.value(QStringLiteral("c6")), Value(QStringLiteral("6.0")));
    EXPECT_EQ(total.value(QStringLiteral("c13")), Value(QStringLiteral("6.0")));
    // 0 + 1 + ... + 6 for each of the 1142 full weeks of records, and 0 + 1 + ... + 5 for the last six.
    EXPECT_EQ(total.value(QStringLiteral("TOTAL")), Value(QStringLiteral("23997.0")));
    EXPECT_EQ(total.value(QStringLiteral("TIME")), Value(QStringLiteral("TOTAL")));
    EXPECT_EQ(total.value(QStringLiteral("AVG")), Value(QString()));
}

/// A picture of one red pixel carrying `extra` bytes in private chunks of its own, which a reader skips:
/// as large as a photograph, and as quick to decode as its one pixel.
QByteArray pixelWithPrivateChunks(qsizetype extra) {
    // Saves the pixel as a real PNG first and then splices the extra chunks into its bytes, so the
    // header, the pixel data and the end chunk stay as the encoder wrote them.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(qRgb(255, 0, 0));
    EXPECT_TRUE(pixel.save(&buffer, "png"));
    // The bitwise CRC-32 that PNG puts after each chunk, taken over type and data but not the
    // length. 0u - (c & 1u) is all ones when the lowest bit is set and zero otherwise, which
    // applies the polynomial without a branch. A reader may reject a chunk whose sum is off.
    const auto crc = [](const QByteArray& bytes) {
        quint32 c = 0xffffffffu;
        for (const char byte : bytes) {
            c ^= quint8(byte);
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
        }
        return c ^ 0xffffffffu;
    };
    // PNG stores lengths and checksums with the highest byte first, whatever the machine's own
    // order.
    const auto bigEndian = [](quint32 n) {
        QByteArray out(4, '\0');
        qToBigEndian(n, out.data());
        return out;
    };
    // Chunks of 4 MB, below what the reader takes in one.
    constexpr qsizetype kChunk = 4 * 1024 * 1024;
    QByteArray chunks;
    // The last chunk takes what is left, so 24 MB make six full chunks, and an extra of 0 gives
    // the plain picture back.
    for (qsizetype left = extra; left > 0; left -= kChunk) {
        // The small first letter marks the chunk as one a reader may skip, the small second one as
        // private. The length field leaves out the 4 type bytes, hence the - 4 below.
        const QByteArray typeAndData = QByteArray("prVt") + QByteArray(std::min(left, kChunk), 'x');
        chunks += bigEndian(quint32(typeAndData.size() - 4)) + typeAndData + bigEndian(crc(typeAndData));
    }
    // After the signature (8 bytes) and the header chunk (25 bytes).
    return png.insert(33, chunks);
}

TEST_F(GetTransformTest, ALargePictureOfARowIsChangedWhileTheWindowGoesOn) {
    // A row's picture is handed to the image workers as its data URI: reading 32 MB of Base64 on the
    // window's thread held it still for as long as the workers then took.
    const QString uri =
        DataUri::fromBytes(pixelWithPrivateChunks(24 * 1024 * 1024), QStringLiteral("image/png")).toString();
    server.script(
        QStringLiteral("/app/photo.json"),
        Reply::json(
            (QStringLiteral(R"([{"name":"photo","pic":")") + uri + QStringLiteral(R"("}])")).toUtf8()));
    const auto p = page(QStringLiteral(R"x(<GET id="g" url="photo.json">
        <GRAYSCALE source="pic" target="grey"/></GET>)x"));
    auto* get = sourceOf<HttpGetModel>(p, QStringLiteral("g"));
    ASSERT_TRUE(get);

    // Started before the heartbeat, so that the total spans the time in which a pause can be
    // measured.
    QElapsedTimer whole;
    whole.start();
    test::Heartbeat heartbeat;
    EXPECT_TRUE(run(get->start()));
    const qint64 took = whole.elapsed();
    ASSERT_TRUE(get->rows());
    const std::optional<DataUri> grey = DataUri::parse(
        S::toStr(get->rows()->at(0).asMap().value(QStringLiteral("grey"))).value_or(QString()));
    ASSERT_TRUE(grey);
    const QImage image = QImage::fromData(grey->contentAsBytes());
    ASSERT_EQ(image.size(), QSize(1, 1));
    // 0.299 * 255 = 76.2
    EXPECT_EQ(image.pixel(0, 0), qRgb(76, 76, 76));
    // The limit is a share of the whole run and not a fixed time, so it scales with the machine:
    // of 900 ms in all, a pause has to stay below 300.
    EXPECT_LT(heartbeat.longestGapMs(), took / 3)
        << "longest pause " << heartbeat.longestGapMs() << " ms of " << took << " ms";
}

// Serves three orders and two lines for each, 1a and 1b for order 1 and so on. A test that needs
// other answers scripts the same path again before start(), and the later script is the one
// served.
class SubqueryTest : public GetTransformTest {
protected:
    void SetUp() override {
        GetTransformTest::SetUp();
        server.script(QStringLiteral("/app/orders.json"), Reply::json(R"([{"id":1},{"id":2},{"id":3}])"));
        for (int id = 1; id <= 3; ++id)
            server.script(QStringLiteral("/app/orders/%1/lines.json").arg(id),
                          Reply::json(QStringLiteral(R"([{"n":"%1a"},{"n":"%1b"}])").arg(id).toUtf8()));
    }

    HttpGetModel* orders(const QString& subquery) {
        const auto p = page(QStringLiteral(R"x(<GET id="orders" url="orders.json">%1</GET>)x").arg(subquery));
        return sourceOf<HttpGetModel>(p, QStringLiteral("orders"));
    }

    /// Each order's lines as "n" values joined by "+", or "-" for none.
    static QString lines(const std::optional<Data>& rows) {
        QStringList out;
        for (const Value& row : rows.value_or(Data())) {
            // column() joins with commas; they become "+" so that a comma in the result separates
            // orders, as in "1a+1b,-,3a+3b".
            const Value v = row.asMap().value(QStringLiteral("lines"));
            out << (v.isList() ? column(Data(v)).replace(QLatin1Char(','), QLatin1Char('+'))
                               : QStringLiteral("-"));
        }
        return out.join(QLatin1Char(','));
    }
};

TEST_F(SubqueryTest, EachOrderReceivesItsOwnLines) {
    auto* get =
        orders(QStringLiteral(R"x(<SUBQUERY target="lines"><GET id="inner" url="orders/{id}/lines.json"
        autoexecute="true" ttl="1h" autoquery="5"/></SUBQUERY>)x"));
    ASSERT_TRUE(get);
    EXPECT_TRUE(run(get->start()));
    settle();
    EXPECT_EQ(lines(get->rows()), QStringLiteral("1a+1b,2a+2b,3a+3b"));
    // One request each, although the inner GET asks for autoexecute and autoquery: the subquery
    // switches these off, as checked below, and sends one request for each row.
    for (int id = 1; id <= 3; ++id)
        EXPECT_EQ(requestsTo(QStringLiteral("/app/orders/%1/lines.json").arg(id)), 1) << id;
    auto* inner = get->scope()->getDataSource(QStringLiteral("inner"));
    ASSERT_TRUE(dynamic_cast<HttpGetModel*>(inner)) << "the inner source is registered in the scope";
    EXPECT_EQ(static_cast<HttpGetModel*>(inner)->ttl(), 0);
    EXPECT_EQ(static_cast<HttpGetModel*>(inner)->autoquery(), 0);
    EXPECT_EQ(static_cast<HttpGetModel*>(inner)->autoexecute(), false);

    // A ttl of 1h could let the second round be answered from a cache; as it was set to 0, each
    // address is requested again.
    EXPECT_TRUE(run(get->start()));
    for (int id = 1; id <= 3; ++id)
        EXPECT_EQ(requestsTo(QStringLiteral("/app/orders/%1/lines.json").arg(id)), 2)
            << "no inner answer comes from a cache";
}

TEST_F(SubqueryTest, RowValuesArePercentEncodedInTheAddress) {
    // Unencoded, the & in this value would end the id parameter, and the server would see a
    // shortened id and an extra y.
    server.script(QStringLiteral("/app/orders.json"), Reply::json(R"([{"id":"a b/../c?x=1&y","n":0}])"));
    // Answers with the decoded id it received, so the line written into the row shows what arrived
    // at the server.
    server.handle(QStringLiteral("/app/find"), [](const test::HttpRequest& request) {
        return Reply::json(QStringLiteral(R"([{"n":"%1","m":""}])")
                               .arg(request.query().queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded))
                               .toUtf8());
    });
    auto* get =
        orders(QStringLiteral(R"x(<SUBQUERY target="lines"><GET url="find?id={id}&amp;k=2"/></SUBQUERY>)x"));
    ASSERT_TRUE(get);
    EXPECT_TRUE(run(get->start()));
    settle();
    ASSERT_EQ(requestsTo(QStringLiteral("/app/find")), 1);
    const test::HttpRequest request = server.requestsTo(QStringLiteral("/app/find")).first();
    EXPECT_EQ(request.query().queryItemValue(QStringLiteral("k")), QStringLiteral("2"))
        << "the value cannot add or change parameters";
    EXPECT_EQ(lines(get->rows()), QStringLiteral("a b/../c?x=1&y"));
}

TEST_F(SubqueryTest, AnAddressThatIsARowFieldAsAWholeKeepsItsSlashesAndColon) {
    // The orders carry absolute addresses here. Percent-encoding would turn :// into %3A%2F%2F and
    // leave no usable address, so a placeholder that makes up the whole address is filled in as it
    // stands.
    server.script(QStringLiteral("/app/orders.json"),
                  Reply::json(QStringLiteral(R"([{"href":"%1"},{"href":"%2"}])")
                                  .arg(server.url(QStringLiteral("/app/orders/1/lines.json")).toString(),
                                       server.url(QStringLiteral("/app/orders/2/lines.json")).toString())
                                  .toUtf8()));
    auto* get = orders(QStringLiteral(R"x(<SUBQUERY target="lines"><GET url="{href}"/></SUBQUERY>)x"));
    ASSERT_TRUE(get);
    EXPECT_TRUE(run(get->start()));
    settle();
    EXPECT_EQ(lines(get->rows()), QStringLiteral("1a+1b,2a+2b"));
}

TEST_F(SubqueryTest, FieldNamesMatchWithTheirCaseAndUnfilledAddressesSendNothing) {
    // The field is id, so {Id} finds no match; no inner request goes out, and the rows pass on
    // without lines.
    auto* get = orders(
        QStringLiteral(R"x(<SUBQUERY target="lines"><GET url="orders/{Id}/lines.json"/></SUBQUERY>)x"));
    ASSERT_TRUE(get);
    EXPECT_TRUE(run(get->start()));
    settle();
    EXPECT_EQ(server.requests().size(), 1) << "only the outer request";
    EXPECT_EQ(lines(get->rows()), QStringLiteral("-,-,-"));
}

TEST_F(SubqueryTest, AFailedInnerRequestWritesNothingForItsRow) {
    // Takes the place of the answer scripted in SetUp. start() still succeeds, and the failure
    // stays with its own row: orders 1 and 3 keep their lines.
    server.script(QStringLiteral("/app/orders/2/lines.json"), Reply::error(500));
    auto* get = orders(
        QStringLiteral(R"x(<SUBQUERY target="lines"><GET url="orders/{id}/lines.json"/></SUBQUERY>)x"));
    ASSERT_TRUE(get);
    EXPECT_TRUE(run(get->start()));
    settle();
    EXPECT_EQ(lines(get->rows()), QStringLiteral("1a+1b,-,3a+3b"));
}

TEST_F(SubqueryTest, DisabledEmptyOrWithoutGetSendsNothing) {
    for (const char* markup :
         {R"x(<SUBQUERY target="lines" enabled="false"><GET url="orders/{id}/lines.json"/></SUBQUERY>)x",
          R"x(<SUBQUERY target="lines"/>)x"}) {
        // Cleared in each round, so that the one request counted is this round's outer GET.
        server.clearRequests();
        auto* get = orders(QString::fromUtf8(markup));
        ASSERT_TRUE(get);
        EXPECT_TRUE(run(get->start()));
        settle();
        EXPECT_EQ(server.requests().size(), 1) << markup;
        EXPECT_EQ(lines(get->rows()), QStringLiteral("-,-,-")) << markup;
    }
    server.clearRequests();
    // The subquery is complete this time, but with no orders there is no row to fill an address
    // from.
    server.script(QStringLiteral("/app/orders.json"), Reply::json("[]"));
    auto* get = orders(
        QStringLiteral(R"x(<SUBQUERY target="lines"><GET url="orders/{id}/lines.json"/></SUBQUERY>)x"));
    ASSERT_TRUE(get);
    EXPECT_TRUE(run(get->start()));
    EXPECT_EQ(server.requests().size(), 1);
}

// Needs neither server nor page. é is C3 A9 in UTF-8 and & must not act as a separator, hence
// %C3%A9%26x. A null field gives an empty text, whereas {ID}, which names no field, stays as it
// is; id occurs twice and is filled both times.
TEST(SubqueryFillTest, ReplacesEachFieldWithItsEncodedText) {
    const Value row = Value::map({{QStringLiteral("id"), Value(7)},
                                  {QStringLiteral("name"), Value(QStringLiteral("é&x"))},
                                  {QStringLiteral("none"), Value()}});
    EXPECT_EQ(Query::fill(QStringLiteral("a/{id}/{name}?n={none}&i={id}&k={ID}"), row),
              QStringLiteral("a/7/%C3%A9%26x?n=&i=7&k={ID}"));
}

} // namespace
} // namespace vyn
