// The table's model on real pages: rows from a GET source, dynamic columns, sorting both ways, the
// selection, column sizing, CSV text, and the rows as sub-forms posting through their post brokers.

#include "table_fixture.h"

#include "widgets/table/table_paging.h"
#include "widgets/text/text_model.h"
#include "support/case_names.h"

namespace vyn::test {
namespace {

using ::vyn::test::PrintTo;

// The values are picked to tell the sorts apart. As text "100" comes before "31" and "9", as
// numbers it comes last; "ada" sorts before "Bo" only when case is ignored. Cleo's city begins
// with an equals sign for the CSV test, and no column of the table shows the city.
const QByteArray kPeople = R"X([{"name":"Cleo","age":"31","city":"=cmd|' /C calc'!A0"},
    {"name":"ada","age":"9","city":"London"},{"name":"Bo","age":"100","city":"Paris"}])X";

// The sort attribute names the record's field, optionally followed by the type to compare by.
// Without "numeric" the ages would be ordered as text.
const QString kPeopleTable = QStringLiteral(R"X(
    <TABLE id="t" data="rows">
      <TH><TD sort="name"><TEXT value="Name"/></TD><TD sort="age,numeric"><TEXT value="Age"/></TD></TH>
      <TR><TD><TEXT value="{data.name}"/></TD><TD><TEXT value="{data.age}"/></TD></TR>
    </TABLE>)X");

using TableModelTest = TableTest;

TEST_F(TableModelTest, RowsAreBuiltFromThePrototypeAndReadTheirOwnRecord) {
    const auto page = tablePage(kPeople, kPeopleTable);
    TableModel* table = loadedTable(page);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->recordCount(), 3);
    EXPECT_EQ(table->page(), 1);
    EXPECT_EQ(table->pagesize(), 3) << "no page size: one page of every record";
    EXPECT_EQ(table->cachedRowCount(), 0u) << "rows are built when shown";
    // The first call builds the row and puts it in the cache; the next call for the same record
    // returns that same object.
    auto row = table->getRowModel(1);
    ASSERT_TRUE(row);
    EXPECT_EQ(table->getRowModel(1), row) << "cached by record";
    // Three records have indexes 0 to 2. An index on either side gives null instead of a row.
    EXPECT_FALSE(table->getRowModel(3));
    EXPECT_FALSE(table->getRowModel(-1));
    ASSERT_EQ(row->cells().size(), 2u);
    auto* text = dynamic_cast<TextModel*>(row->cells()[0]->children().front().get());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->value(), QStringLiteral("ada"));
    auto filler = table->getEmptyRowModel();
    ASSERT_TRUE(filler);
    // A filler row has the prototype's cells but hides them, so it shows no values.
    EXPECT_FALSE(filler->cells()[0]->visible());
}

TEST_F(TableModelTest, DynamicColumnsFollowTheFirstRecordsKeys) {
    // The record has four keys but only two become columns: xml and rownum are left out, and the
    // others keep their order.
    const auto page = tablePage(R"X([{"xml":"<r/>","rownum":"1","name":"Ada","city":"London"}])X",
                                QStringLiteral(R"X(<TABLE id="t" data="rows">
          <TH><TD><TEXT value="{field}"/></TD></TH><TR><TD><TEXT value="{field}"/></TD></TR></TABLE>)X"));
    TableModel* table = loadedTable(page);
    ASSERT_TRUE(table);
    const auto& cells = table->header()->cells();
    ASSERT_EQ(cells.size(), 2u);
    const auto label = [](const TableHeaderCellModel& cell) {
        // The cast is unchecked: it relies on the template above putting one TEXT in each header
        // cell.
        return static_cast<TextModel*>(cell.children().front().get())->value();
    };
    EXPECT_EQ(label(*cells[0]), QStringLiteral("name"));
    EXPECT_EQ(label(*cells[1]), QStringLiteral("city"));
    auto row = table->getRowModel(0);
    ASSERT_TRUE(row);
    ASSERT_EQ(row->cells().size(), 2u) << "one generated cell per column, the prototype's own left out";
    EXPECT_EQ(static_cast<TextModel*>(row->cells()[1]->children().front().get())->value(),
              QStringLiteral("London"));
}

// The keys come from the data: each is a column's name, never markup of the page.
TEST_F(TableModelTest, DynamicColumnsTakeKeysThatLookLikeMarkupAsText) {
    // The second key closes the attribute it is put into and opens a BUTTON and another TEXT. If
    // keys were pasted into the template before it is parsed, that cell would hold three children
    // instead of one.
    const auto page =
        tablePage(R"X([{"R&D":"5","x\"/><BUTTON value=\"pressed\"/><TEXT value=\"":"7","city":"London"}])X",
                  QStringLiteral(R"X(<TABLE id="t" data="rows">
          <TH><TD><TEXT value="{field}"/></TD></TH><TR><TD><TEXT value="{field}"/></TD></TR></TABLE>)X"));
    TableModel* table = loadedTable(page);
    ASSERT_TRUE(table);
    // Lists what a cell really holds. A child that is not a text leaves a marker, so a button
    // slipping in fails the comparison instead of being skipped.
    const auto texts = [](const WidgetModel& cell) {
        QStringList out;
        for (const auto& child : cell.children()) {
            const auto* text = dynamic_cast<const TextModel*>(child.get());
            out.append(text ? text->value().value_or(QString()) : QStringLiteral("<not a text>"));
        }
        return out;
    };
    const auto& cells = table->header()->cells();
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(texts(*cells[0]), QStringList{"R&D"});
    EXPECT_EQ(texts(*cells[1]), QStringList{R"(x"/><BUTTON value="pressed"/><TEXT value=")"});
    EXPECT_EQ(texts(*cells[2]), QStringList{"city"});
    auto row = table->getRowModel(0);
    ASSERT_TRUE(row);
    ASSERT_EQ(row->cells().size(), 3u);
    // One child per cell shows that the key added no elements to the row either. The plain column
    // beside them still reads its value from the record.
    EXPECT_EQ(texts(*row->cells()[0]).size(), 1);
    EXPECT_EQ(texts(*row->cells()[1]).size(), 1);
    EXPECT_EQ(texts(*row->cells()[2]), QStringList{"London"});
}

TEST_F(TableModelTest, SortsAscendingThenDescendingAndMarksOnlyTheSortedColumn) {
    const auto page = tablePage(kPeople, kPeopleTable);
    TableModel* table = loadedTable(page);
    ASSERT_TRUE(table);
    const auto& cells = table->header()->cells();
    // The first sort of a column goes ascending and the next one on the same column turns it
    // round. A different column starts ascending again, as the names show below.
    run(cells[1]->onSort());
    EXPECT_EQ(column(*table, QStringLiteral("age")), (QStringList{"9", "31", "100"})) << "numbers, ascending";
    EXPECT_TRUE(cells[1]->sorted());
    EXPECT_TRUE(cells[1]->sortAscending());
    run(cells[1]->onSort());
    EXPECT_EQ(column(*table, QStringLiteral("age")), (QStringList{"100", "31", "9"}));
    run(cells[0]->onSort());
    EXPECT_EQ(column(*table, QStringLiteral("name")), (QStringList{"ada", "Bo", "Cleo"})) << "any case";
    EXPECT_FALSE(cells[1]->sorted());
    // sorted() tells which column the rows are ordered by now, while sortedOnce() stays true after
    // another column has taken over.
    EXPECT_TRUE(cells[1]->sortedOnce());
    EXPECT_FALSE(table->busy());
}

TEST_F(TableModelTest, NewDataIsSortedLikeTheHeaderShows) {
    const auto page = tablePage(kPeople, kPeopleTable);
    TableModel* table = loadedTable(page);
    ASSERT_TRUE(table);
    // Sorting twice leaves the age column descending, the state the new rows have to take on.
    run(table->header()->cells()[1]->onSort());
    run(table->header()->cells()[1]->onSort());
    server.script(
        QStringLiteral("/app/rows.json"),
        HttpResponse::json(R"X([{"name":"x","age":"2"},{"name":"y","age":"70"},{"name":"z","age":"5"}])X"));
    auto* source = dynamic_cast<DataSourceModel*>(page->scope()->getDataSource(QStringLiteral("rows")));
    ASSERT_TRUE(source);
    run(source->start(DataSourceModel::StartArgs{}));
    // Only the new data has the name "x", so seeing it means the table has taken the new rows
    // over.
    ASSERT_TRUE(
        waitFor([&] { return column(*table, QStringLiteral("name")).contains(QStringLiteral("x")); }));
    EXPECT_TRUE(table->header()->cells()[1]->sorted());
    // The server sends 2, 70, 5, so this order can only come from the table sorting the new rows
    // itself.
    EXPECT_EQ(column(*table, QStringLiteral("age")), (QStringList{"70", "5", "2"})) << "still descending";
}

TEST_F(TableModelTest, SelectionMovesTogglesAndIsForgottenWithTheRows) {
    const auto page = tablePage(kPeople, kPeopleTable);
    TableModel* table = loadedTable(page);
    ASSERT_TRUE(table);
    auto row = table->getRowModel(2);
    // Selecting goes through a cell, and the row and the table follow: the cell and its row report
    // selected, and the table's selected() gives the row's record.
    row->cells()[0]->onSelect();
    EXPECT_TRUE(row->selected());
    EXPECT_TRUE(row->cells()[0]->selected());
    EXPECT_EQ(Data::readValue(table->selected(), QStringLiteral("name")), Value(QStringLiteral("Bo")));
    // The selection is one cell within one row. Moving to a neighbour shifts the cell and leaves
    // the row selected; only choosing the same cell again clears both.
    row->cells()[1]->onSelect();
    EXPECT_TRUE(row->selected()) << "another cell of the same row keeps the row";
    EXPECT_FALSE(row->cells()[0]->selected());
    row->cells()[1]->onSelect();
    EXPECT_FALSE(row->selected()) << "the same cell again clears";
    EXPECT_TRUE(table->selected().isNone());

    table->getRowModel(0)->cells()[0]->onSelect();
    // Without edits to keep, a sort drops the built rows, and the selection has to go with them or
    // it would point at a row that is gone.
    run(table->onSort(0));
    EXPECT_EQ(table->selectedRow(), nullptr) << "the rows that held it are gone";
    // Selecting after the sort touches only the new rows.
    auto fresh = table->getRowModel(0);
    // If the table still held on to the old row, this step would try to clear the selection on a
    // row that no longer exists.
    fresh->cells()[0]->onSelect();
    EXPECT_EQ(table->selectedRow(), fresh.get());
}

TEST_F(TableModelTest, ARowHeldInTheCacheFollowsTheWindowUnlessEditedOrSelected) {
    const auto page = tablePage(kPeople, kPeopleTable);
    TableModel* table = loadedTable(page);
    ASSERT_TRUE(table);
    for (int i = 0; i < 3; ++i)
        table->getRowModel(i);
    table->getRowModel(2)->cells()[0]->onSelect();
    // With bounds of 0 and 1, record 0 is kept and record 1 is let go. Record 2 lies outside as
    // well and is held only by its selection.
    table->retainRows(0, 1, 0);
    EXPECT_TRUE(table->cachedRow(0));
    EXPECT_FALSE(table->cachedRow(1));
    EXPECT_TRUE(table->cachedRow(2)) << "the selected row stays";
}

// One way of sharing out spare width. The maps go from column index to pixels; a column that gets
// no padding has no entry at all, which is why the maps can be compared whole.
struct PaddingCase {
    const char* pad;
    std::map<int, double> widths;
    // The width the table may take up, from which the test subtracts the content's width.
    double available;
    std::map<int, double> paddings;
    std::map<int, double> widthsAfter;
};

class TablePaddingTest : public TableTest, public ::testing::WithParamInterface<PaddingCase> {};

TEST_P(TablePaddingTest, GivesTheSpareWidthByItsType) {
    const PaddingCase& c = GetParam();
    const auto page =
        framePage(QStringLiteral("<VYN><TABLE id=\"t\" pad=\"%1\"><TH/><TR/></TABLE></VYN>").arg(c.pad));
    auto* table = find<TableModel>(page.get(), QStringLiteral("t"));
    ASSERT_TRUE(table);
    // The widths are set by hand, so no text has to be measured and the numbers do not depend on a
    // font.
    table->widths() = c.widths;
    // What is passed is the spare width, not the full one: 500 less 400 leaves 100 to give out,
    // while 300 less 400 is -100 and makes the columns shrink.
    table->calculatePadding(c.available - table->getContentWidth());
    EXPECT_EQ(table->paddings(), c.paddings);
    EXPECT_EQ(table->widths(), c.widthsAfter);
}

// Proportional padding follows each column's part of the content: 100 of 400 gets 25 of the spare
// 100, and 300 gets 75. Shrinking works by the same parts whatever the type, so even "none"
// shrinks. Four columns of 100 in 302 come to 75.5 each and are rounded to 76, together 304, so
// rounding can leave the sum slightly over the available width.
INSTANTIATE_TEST_SUITE_P(
    Cases, TablePaddingTest,
    ::testing::Values(
        PaddingCase{"proportionately", {{0, 100}, {1, 300}}, 500, {{0, 25}, {1, 75}}, {{0, 100}, {1, 300}}},
        PaddingCase{"evenly", {{0, 100}, {1, 300}}, 500, {{0, 50}, {1, 50}}, {{0, 100}, {1, 300}}},
        PaddingCase{"first", {{0, 100}, {1, 300}}, 500, {{0, 100}}, {{0, 100}, {1, 300}}},
        PaddingCase{"last", {{0, 100}, {1, 300}}, 500, {{1, 100}}, {{0, 100}, {1, 300}}},
        PaddingCase{"none", {{0, 100}, {1, 300}}, 500, {}, {{0, 100}, {1, 300}}},
        // A name in another case is no name: the type stays.
        PaddingCase{"Evenly", {{0, 100}, {1, 300}}, 500, {{0, 25}, {1, 75}}, {{0, 100}, {1, 300}}},
        // Too wide: every column shrinks, halves rounded away from zero.
        PaddingCase{"proportionately", {{0, 100}, {1, 300}}, 300, {}, {{0, 75}, {1, 225}}},
        PaddingCase{
            "none", {{0, 100}, {1, 100}, {2, 100}, {3, 100}}, 302, {}, {{0, 76}, {1, 76}, {2, 76}, {3, 76}}},
        // Proportions of nothing share evenly rather than dividing by zero.
        PaddingCase{"proportionately", {{0, 0}, {1, 0}}, 100, {{0, 50}, {1, 50}}, {{0, 0}, {1, 0}}}),
    ::vyn::test::CaseNames());

// The first four fields go into TablePaging and the others are what must come out. No page size
// means all records on one page, which differs from a page size of 0.
struct PagingCase {
    int records;
    std::optional<qint64> pagesize;
    std::optional<qint64> page;
    // How many rows the visible area has room for. A page with fewer records is filled up to this
    // number.
    int fit;
    // The larger of the page's records and fit: 10 records with room for 8 give 10, and the 7 of a
    // last page give 8.
    int slotTotal;
    QString recordsText;
    // No value means there is no page text at all; the table without records has an empty text
    // instead.
    std::optional<QString> pageText;
    // Sizes start at the page size, or at 10 without a usable one, and double while they stay
    // below the record count, which closes the list. For 57 records that gives 10, 20, 40, 57; for
    // 5 records just 5.
    std::vector<qint64> options;
};

class TablePagingTest : public ::testing::TestWithParam<PagingCase> {};

TEST_P(TablePagingTest, MapsSlotsAndWritesTheFooter) {
    const PagingCase& c = GetParam();
    const TablePaging paging(c.records, c.pagesize, c.page, c.fit);
    EXPECT_EQ(paging.slotCount(), c.slotTotal);
    EXPECT_EQ(paging.recordsText(), c.recordsText);
    EXPECT_EQ(paging.pageText(), c.pageText);
    EXPECT_EQ(paging.pageSizeOptions(), c.options);
}

// In the first case page 3 of size 10 starts after 20 records, hence 21 to 30, and 57 records need
// 6 pages. On page 6 the range stops at 57 instead of running on to 60.
INSTANTIATE_TEST_SUITE_P(
    Cases, TablePagingTest,
    ::testing::Values(
        PagingCase{57, 10, 3, 8, 10, "Records 21 to 30 of 57", "3/6", {10, 20, 40, 57}},
        PagingCase{57, 10, 6, 8, 8, "Records 51 to 57 of 57", "6/6", {10, 20, 40, 57}},
        PagingCase{5, 10, 1, 8, 8, "Records 1 to 5 of 5", "1/1", {5}},
        PagingCase{100, 20, 1, 8, 20, "Records 1 to 20 of 100", "1/5", {20, 40, 80, 100}},
        PagingCase{57, std::nullopt, 1, 8, 57, "Records 1 to 57 of 57", std::nullopt, {10, 20, 40, 57}},
        PagingCase{0, 10, std::nullopt, 8, 8, "No Records", "", {}},
        // A page size of 0 shows no records and offers sizes from 10 rather than doubling 0 forever.
        PagingCase{30, 0, 1, 8, 8, "Records 1 to 0 of 30", std::nullopt, {10, 20, 30}}),
    ::vyn::test::CaseNames());

// Records count from 0 and pages from 1. Page 6 starts at record 5 * 10 = 50, so slots 0 to 6 hold
// records 50 to 56, slot 7 fills the room for 8, and slot 8 is past the end.
TEST(TablePagingSlotsTest, RecordsOfThePageThenFillersThenTheEnd) {
    const TablePaging paging(57, 10, 6, 8);
    EXPECT_EQ(paging.slot(0).record, 50);
    EXPECT_EQ(paging.slot(6).record, 56);
    EXPECT_EQ(paging.slot(7).kind, TablePaging::SlotKind::filler);
    EXPECT_EQ(paging.slot(8).kind, TablePaging::SlotKind::end);
    EXPECT_FALSE(paging.canGoForward());
    EXPECT_TRUE(paging.canGoBack());
    EXPECT_EQ(TablePaging(57, 10, 0, 8).slotCount(), 0) << "page 0 has no rows";
}

TEST_F(TableModelTest, CsvTextKeepsFormulasInertAndIsSavedAsAFile) {
    const auto page = tablePage(kPeople, kPeopleTable);
    TableModel* table = loadedTable(page);
    ASSERT_TRUE(table);
    // The columns come from the record's keys, not from the header, so city is written although
    // the table does not show it. A value that starts with an equals sign gets an apostrophe in
    // front, so a spreadsheet reads it as text. The lines end in CR LF.
    EXPECT_EQ(table->csvText(),
              QStringLiteral("name,age,city\r\nCleo,31,'=cmd|' /C calc'!A0\r\nada,9,London\r\n"
                             "Bo,100,Paris\r\n"));
    EXPECT_TRUE(column(*table, QStringLiteral("city")).front().startsWith(QLatin1Char('=')))
        << "the data stays";
}

// ---- Rows as sub-forms

const QString kOrderTable = QStringLiteral(R"X(
    <POST id="send" url="submit"/>
    <POST id="audit" url="audit"/>
    <POST id="whole" url="whole"/>
    <FORM id="form" post="whole">
      <TABLE id="t" data="rows">
        <TH><TD sort="item"><TEXT value="Item"/></TD><TD><TEXT value="Qty"/></TD></TH>
        <TR postbroker=" send , ,audit">
          <TD><TEXT value="{data.item}"/></TD><TD><INPUT id="qty" value="{data.qty}"/></TD>
        </TR>
      </TABLE>
    </FORM>)X");
// Sorting by item turns pen, cup, box into box, cup, pen. The outer records swap and cup stays in
// the middle, at index 1.
const QByteArray kOrders =
    R"X([{"item":"pen","qty":"1"},{"item":"cup","qty":"2"},{"item":"box","qty":"3"}])X";

TEST_F(TableModelTest, AnEditedRowIsDirtyAndPostsItsFieldsThroughItsBrokersInOrder) {
    server.script(QStringLiteral("/app/submit"), HttpResponse::text("ok"));
    server.script(QStringLiteral("/app/audit"), HttpResponse::text("ok"));
    const auto page = tablePage(kOrders, kOrderTable);
    TableModel* table = loadedTable(page);
    ASSERT_TRUE(table);
    auto row = table->getRowModel(1);
    // The attribute reads " send , ,audit": names are trimmed, the empty one is dropped, and the
    // order is kept because it is the order of posting.
    EXPECT_EQ(row->postbroker(), (QStringList{"send", "audit"}));
    ASSERT_EQ(row->fields().size(), 1u);
    auto* qty = dynamic_cast<FormFieldModel*>(&row->fields().front()->fieldModel());
    EXPECT_EQ(qty->value(), Value(QStringLiteral("2")));
    answer(qty, QStringLiteral("7"));
    EXPECT_TRUE(row->dirty());
    EXPECT_TRUE(table->dirty());
    // Completing the table posts its dirty row through each broker in turn. The row, and with it
    // the table, is clean only after that has succeeded.
    EXPECT_TRUE(run(table->complete()));
    EXPECT_FALSE(row->dirty());
    EXPECT_FALSE(table->dirty());
    // These counts have to stop the test on failure: indexOf would give -1 for a missing request,
    // and front() below needs at least one.
    ASSERT_EQ(requestsTo(QStringLiteral("/app/submit")), 1);
    ASSERT_EQ(requestsTo(QStringLiteral("/app/audit")), 1);
    QStringList order;
    for (const HttpRequest& request : server.requests())
        order.append(request.path());
    EXPECT_LT(order.indexOf(QStringLiteral("/app/submit")), order.indexOf(QStringLiteral("/app/audit")));
    // The field is sent as an element named after its id, holding the edited value rather than the
    // 2 it was loaded with.
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/app/submit")).front().body.contains(">7</qty>"))
        << server.requestsTo(QStringLiteral("/app/submit")).front().body.toStdString();
}

TEST_F(TableModelTest, CompletionFailsWhenAnyRowFailsAndThatRowStaysDirty) {
    // The 500 meets every row that posts, because send is the first broker in the prototype. The
    // audit broker would accept the row but comes second, so it is not reached.
    server.script(QStringLiteral("/app/submit"), HttpResponse::error(500));
    server.script(QStringLiteral("/app/audit"), HttpResponse::text("ok"));
    const auto page = tablePage(kOrders, kOrderTable);
    TableModel* table = loadedTable(page);
    ASSERT_TRUE(table);
    auto first = table->getRowModel(0);
    auto last = table->getRowModel(2);
    answer(dynamic_cast<FormFieldModel*>(&first->fields().front()->fieldModel()), QStringLiteral("5"));
    // The last row posts without brokers that fail: it alone would answer true.
    auto* lastQty = dynamic_cast<FormFieldModel*>(&last->fields().front()->fieldModel());
    answer(lastQty, QStringLiteral("6"));
    // The table's answer covers all its dirty rows, and an edit that was not delivered has to stay
    // dirty so that a later completion can try it again.
    EXPECT_FALSE(run(table->complete())) << "one row that was not delivered fails the table";
    EXPECT_TRUE(first->dirty());
    EXPECT_EQ(requestsTo(QStringLiteral("/app/audit")), 0) << "a failing broker stops the row's posting";
}

TEST_F(TableModelTest, AFormsSaveLeavesItsTableRowsDirtyAndItsCompletionPostsThem) {
    server.script(QStringLiteral("/app/submit"), HttpResponse::text("ok"));
    server.script(QStringLiteral("/app/audit"), HttpResponse::text("ok"));
    const auto page = tablePage(kOrders, kOrderTable);
    TableModel* table = loadedTable(page);
    FormModel* form = formOf(page);
    ASSERT_TRUE(table && form);
    auto row = table->getRowModel(0);
    answer(dynamic_cast<FormFieldModel*>(&row->fields().front()->fieldModel()), QStringLiteral("4"));
    server.script(QStringLiteral("/app/whole"), HttpResponse::text("ok"));
    // Saving goes to the form's own target, "whole", while the rows have brokers of their own. A
    // save that cleaned the rows would lose their posting.
    ASSERT_TRUE(run(form->save()).has_value());
    EXPECT_TRUE(row->dirty()) << "saved, not posted";
    EXPECT_TRUE(table->dirty());
    // Completing the form takes the table in as well: the row edited above is posted now, once,
    // and only then is the table clean.
    EXPECT_TRUE(run(form->complete()));
    EXPECT_EQ(requestsTo(QStringLiteral("/app/submit")), 1);
    EXPECT_FALSE(table->dirty());
}

TEST_F(TableModelTest, ASortKeepsAnEditedRowWithItsRecord) {
    const auto page = tablePage(kOrders, kOrderTable);
    TableModel* table = loadedTable(page);
    ASSERT_TRUE(table);
    auto cup = table->getRowModel(1);
    auto* qty = dynamic_cast<FormFieldModel*>(&cup->fields().front()->fieldModel());
    // The edit makes the row worth keeping. Unedited rows are dropped by a sort and built again
    // when needed, which would lose an answer that has not been posted.
    answer(qty, QStringLiteral("9"));
    run(table->onSort(0));
    ASSERT_EQ(column(*table, QStringLiteral("item")), (QStringList{"box", "cup", "pen"}));
    // The very same object is expected, not a rebuilt row with an equal value, so the field
    // fetched before the sort is still valid.
    EXPECT_EQ(table->cachedRow(1), cup.get()) << "the edited row moved with its record";
    EXPECT_EQ(qty->value(), Value(QStringLiteral("9")));
    EXPECT_TRUE(table->dirty());
}

TEST_F(TableModelTest, NewDataPostsTheEditsOfTheRowsItReplaces) {
    server.script(QStringLiteral("/app/submit"), HttpResponse::text("ok"));
    server.script(QStringLiteral("/app/audit"), HttpResponse::text("ok"));
    const auto page = tablePage(kOrders, kOrderTable);
    TableModel* table = loadedTable(page);
    ASSERT_TRUE(table);
    auto row = table->getRowModel(2);
    answer(dynamic_cast<FormFieldModel*>(&row->fields().front()->fieldModel()), QStringLiteral("8"));
    auto* source = dynamic_cast<DataSourceModel*>(page->scope()->getDataSource(QStringLiteral("rows")));
    // Starting the source again replaces all records. The edited row would vanish with them, so
    // its answer has to be posted first.
    run(source->start(DataSourceModel::StartArgs{}));
    // The load ends once the posted row has gone with the rows it replaced.
    ASSERT_TRUE(waitFor([&] { return requestsTo(QStringLiteral("/app/submit")) == 1 && !table->cachedRow(2); }));
    // The 8 was typed into the row and the server's data still says 3, so the posted body carries
    // the edit and not the reloaded value.
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/app/submit")).front().body.contains(">8</qty>"));
    // The table is clean once the posted row's answer has come back.
    EXPECT_TRUE(waitFor([&] { return !table->dirty(); }));
}

TEST_F(TableModelTest, NewDataKeepsAnEditItCannotPostShownDirtyAndPostedWithTheNextCompletion) {
    // No broker answers: the edit can go nowhere yet.
    const auto page = tablePage(kOrders, QStringLiteral(R"X(
        <POST id="send" url="submit"/>
        <TABLE id="t" data="rows">
          <TH><TD><TEXT value="Item"/></TD><TD><TEXT value="Qty"/></TD></TH>
          <TR><TD><TEXT value="{data.item}"/></TD><TD><INPUT id="qty" value="{data.qty}"/></TD></TR>
        </TABLE>)X"));
    // The prototype row has no postbroker, so the POST on the page is not used by it. That is what
    // makes the edit impossible to deliver.
    TableModel* table = loadedTable(page);
    ASSERT_TRUE(table);
    auto row = table->getRowModel(0);
    answer(dynamic_cast<FormFieldModel*>(&row->fields().front()->fieldModel()), QStringLiteral("12345"));
    auto* source = dynamic_cast<DataSourceModel*>(page->scope()->getDataSource(QStringLiteral("rows")));
    run(source->start(DataSourceModel::StartArgs{}));
    // The test's own pointer keeps the old row alive, so it can be asked whether it was disposed.
    // A new row must be cached in its place and the load must be over before anything is compared.
    ASSERT_TRUE(waitFor([&] { return row->isDisposed() && table->cachedRow(0) && !table->busy(); }));
    TableRowModel* again = table->cachedRow(0);
    EXPECT_EQ(again->fields().front()->value(), Value(QStringLiteral("12345")));
    // The kept edit is written into the new record too, so the table's data and the row agree. The
    // other two quantities are those the server sent.
    EXPECT_EQ(column(*table, QStringLiteral("qty")), (QStringList{"12345", "2", "3"}));
    EXPECT_TRUE(again->dirty());
    EXPECT_TRUE(table->dirty());
    // Completion must not report success for an edit with no broker to take it, and the row stays
    // dirty for the next try.
    EXPECT_FALSE(run(table->complete())) << "still nowhere to post it";
    EXPECT_TRUE(again->dirty());
}

TEST_F(TableModelTest, APostedAnswerLivesInTheRecordSoARowBuiltAgainShowsIt) {
    server.script(QStringLiteral("/app/submit"), HttpResponse::text("ok"));
    server.script(QStringLiteral("/app/audit"), HttpResponse::text("ok"));
    const auto page = tablePage(kOrders, kOrderTable);
    TableModel* table = loadedTable(page);
    ASSERT_TRUE(table);
    auto row = table->getRowModel(1);
    answer(dynamic_cast<FormFieldModel*>(&row->fields().front()->fieldModel()), QStringLiteral("777"));
    ASSERT_TRUE(run(table->complete()));
    // Neither edited nor selected, the row has nothing left to hold it once the window moves to
    // records far beyond the three loaded.
    table->retainRows(100, 110, 0);
    EXPECT_TRUE(row->isDisposed()) << "a clean row far from the window goes";
    auto rebuilt = table->getRowModel(1);
    ASSERT_TRUE(rebuilt);
    // The server's data still says 2. The 777 can only come from the table's own record, into
    // which the answer was written.
    EXPECT_EQ(rebuilt->fields().front()->value(), Value(QStringLiteral("777")));
    EXPECT_EQ(column(*table, QStringLiteral("qty")), (QStringList{"1", "777", "3"}));
}

} // namespace
} // namespace vyn::test
