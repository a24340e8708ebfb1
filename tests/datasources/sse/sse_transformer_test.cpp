// The event stream parser: fields, comments, line ends of every kind, events split anywhere between
// chunks (inside a line ending or a UTF-8 character included), and its limits.

#include "datasources/sse/sse_transformer.h"

#include <gtest/gtest.h>

#include <QList>

namespace vyn {
namespace {

// Feeds byte chunks straight to SseTransformer, with no server or model, and compares the events
// that come out. The parser keeps its state between add() calls, so the same bytes must give the
// same events however they are cut. add() hands over each event when its blank line arrives and
// returns false once a limit is passed. parse() drops that answer, so the limit test calls add()
// itself.
QList<SseEvent> parse(const QList<QByteArray>& chunks, SseTransformer* parser = nullptr) {
    SseTransformer own;
    SseTransformer& p = parser ? *parser : own;
    QList<SseEvent> events;
    for (const QByteArray& chunk : chunks)
        p.add(chunk, [&](SseEvent&& e) { events.append(std::move(e)); });
    return events;
}

// Takes name, data, id, while SseEvent is laid out as id, name, data. nullopt stands for a field
// that never appeared, an empty string for one that came without a value.
SseEvent event(std::optional<QString> name, std::optional<QString> data,
               std::optional<QString> id = std::nullopt) {
    return SseEvent{std::move(id), std::move(name), std::move(data)};
}

TEST(SseTransformerTest, FieldsMakeEventsThatABlankLineEnds) {
    struct Case {
        const char* name;
        QByteArray stream;
        QList<SseEvent> events;
    };
    const QString update = QStringLiteral("update");
    // "data" without a colon gives empty data rather than none, and the last of two event lines
    // wins. In the carriage return case CR, CR LF and CR each end one line, the final CR making
    // the blank one.
    for (const Case& c : {
             Case{"named json",
                  "event: update\ndata: {\"a\":1}\n\n",
                  {event(update, QStringLiteral("{\"a\":1}"))}},
             Case{"two data lines",
                  "event: update\ndata: a\ndata: b\n\n",
                  {event(update, QStringLiteral("a\nb"))}},
             Case{"no blank after the colon", "data:x\n\n", {event(std::nullopt, QStringLiteral("x"))}},
             Case{"one blank", "data: x\n\n", {event(std::nullopt, QStringLiteral("x"))}},
             Case{"two blanks keep one", "data:  x\n\n", {event(std::nullopt, QStringLiteral(" x"))}},
             Case{"comment and retry ignored",
                  ": hi\nretry: 10\nevent: update\nfoo: bar\ndata: x\n\n",
                  {event(update, QStringLiteral("x"))}},
             Case{"id and a later event line",
                  "id: 7\nevent: a\nevent: update\ndata\n\n",
                  {event(update, QString(), QStringLiteral("7"))}},
             Case{"a blank line alone", "\n", {event(std::nullopt, std::nullopt)}},
             Case{"unended event is held", "event: update\ndata: x\n", {}},
             Case{"carriage returns", "event: update\rdata: x\r\n\r", {event(update, QStringLiteral("x"))}},
             Case{"utf-8",
                  "event: update\ndata: \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80\n\n",
                  {event(update, QString::fromUtf8("\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80"))}},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse({c.stream}), c.events);
    }
}

TEST(SseTransformerTest, AStreamSplitAtEveryByteGivesTheSameEvents) {
    const QByteArray stream = "event: update\r\ndata: {\"a\":\"\xC3\xA9\xF0\x9F\x98\x80\"}\r\n\r\n"
                              ": comment\rid: 1\revent: other\rdata: first\rdata: second\r\r"
                              "event: update\ndata: 3\n\n";
    // The uncut result is checked by itself first; otherwise the comparisons below would also pass
    // if every way of cutting were wrong alike.
    const QList<SseEvent> whole = parse({stream});
    ASSERT_EQ(whole.size(), 3);
    EXPECT_EQ(whole[0].data, QString::fromUtf8("{\"a\":\"\xC3\xA9\xF0\x9F\x98\x80\"}"));
    EXPECT_EQ(whole[1].data, QStringLiteral("first\nsecond"));

    QList<QByteArray> bytes;
    for (char c : stream)
        bytes.append(QByteArray(1, c));
    EXPECT_EQ(parse(bytes), whole);
    // Every place of one cut, too: a "\r\n" or a character may straddle it.
    for (qsizetype cut = 1; cut < stream.size(); ++cut)
        ASSERT_EQ(parse({stream.left(cut), stream.mid(cut)}), whole) << "cut at " << cut;
}

TEST(SseTransformerTest, AByteOrderMarkOpeningTheStreamIsSkippedWhereverItIsCut) {
    const QByteArray events = "event: update\ndata: 1\n\nevent: update\ndata: 2\n\n";
    const QList<SseEvent> plain = parse({events});
    ASSERT_EQ(plain.size(), 2);
    const QByteArray marked = "\xEF\xBB\xBF" + events;
    // Cut 0 sends an empty chunk first, 1 and 2 fall inside the mark, 3 just behind it and 4 one
    // byte into the text.
    for (qsizetype cut = 0; cut <= 4; ++cut)
        EXPECT_EQ(parse({marked.left(cut), marked.mid(cut)}), plain) << "cut at " << cut;
    // Only at the start: bytes that merely begin like a mark are text, and a later mark is text too.
    EXPECT_EQ(parse({"\xEF\xBB", "data: x\n\n"}), (QList<SseEvent>{event(std::nullopt, std::nullopt)}))
        << "the two bytes join the field name, which no field has";
    EXPECT_EQ(parse({"data: \xEF\xBB\xBFx\n\n"}),
              (QList<SseEvent>{event(std::nullopt, QString::fromUtf8("\xEF\xBB\xBFx"))}));
}

TEST(SseTransformerTest, ALineOrAnEventPastItsLimitStopsTheParserAndSaysWhy) {
    SseTransformer parser;
    QList<SseEvent> events;
    const auto keep = [&](SseEvent&& e) { events.append(std::move(e)); };
    EXPECT_TRUE(parser.add("event: update\ndata: ok\n\n", keep));
    const QByteArray chunk(64 * 1024, 'x');
    bool going = parser.add("data: ", keep);
    // The bound on `held` ends the loop even if the parser never refuses, at most one chunk past
    // the limit.
    for (qsizetype held = 0; going && held <= SseTransformer::kMaxLineBytes; held += chunk.size())
        going = parser.add(chunk, keep);
    EXPECT_FALSE(going) << "a line without an end is not held past the limit";
    ASSERT_TRUE(parser.error());
    EXPECT_TRUE(parser.error()->contains(QStringLiteral("line is longer")));
    // The leading line breaks would end the long line and the event after it is well formed, yet a
    // parser that has failed stays stopped. Only the "ok" event is ever kept.
    EXPECT_FALSE(parser.add("\n\nevent: update\ndata: late\n\n", keep)) << "nothing after the failure";
    EXPECT_EQ(events.size(), 1);

    SseTransformer many;
    // Each line is complete but no blank line follows, so the data piles up in a single event.
    const QByteArray line = "data: " + QByteArray(512 * 1024, 'y') + "\n";
    bool ok = true;
    int lines = 0;
    while (ok && lines < 64) {
        ok = many.add(line, keep);
        ++lines;
    }
    EXPECT_FALSE(ok);
    // After 31 lines the data is about 15.5 MiB. The 32nd brings the y's to exactly 32 × 512 KiB =
    // 16 MiB, and the line breaks joining them take it past that.
    EXPECT_EQ(lines, 32) << "the event's data stops at 16 MiB";
    EXPECT_TRUE(many.error()->contains(QStringLiteral("more than")));
}

} // namespace
} // namespace vyn
