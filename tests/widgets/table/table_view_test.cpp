// The table as a user sees it, offscreen, on real pages fed by a GET source on the local server: the
// header and its sort indicator, rows only for the window, the zebra and the selection, the paging
// footer, the column sizing, and the events that scroll, export and complete it.

#include "table_fixture.h"

#include "event/event_manager.h"
#include "phrase/phrases.h"
#include "support/view_host.h"
#include "views/item_list_view.h"
#include "views/layout_views.h"
#include "widgets/form/form_view.h"
#include "widgets/framework/page_services.h"
#include "widgets/scrollbar/scrollbar_view.h"
#include "widgets/table/header/cell/table_header_cell_view.h"
#include "widgets/table/header/table_header_view.h"
#include "widgets/table/row/cell/table_row_cell_view.h"
#include "widgets/table/row/table_row_view.h"
#include "widgets/table/table_paging_view.h"
#include "widgets/table/table_view.h"
#include "widgets/text/text_view.h"

#include "support/fake_clock.h"

#include <QComboBox>
#include <QScopeGuard>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace vyn::test {
namespace {

/// Keeps what the page saves as files.
class SavingPageServices final : public IPageServices {
public:
    void fileSaveAs(const QByteArray& bytes, const QString& name) override { saved.append({name, bytes}); }
    QList<QPair<QString, QByteArray>> saved;
};

QByteArray peopleJson(int count) {
    QByteArray json = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            json += ',';
        json += QStringLiteral(R"({"name":"Person %1","age":"%2"})").arg(i + 1).arg((i * 37) % 90).toUtf8();
    }
    return json + "]";
}

class TableViewTest : public TableTest, protected ViewHost {
protected:
    void SetUp() override {
        TableTest::SetUp();
        registerLayoutViews();
        registerTextViews();
        registerFormViews();
        registerTableViews();
        waitForFonts();
        PageServices::setInstance(&services);
        // Pages get the event managers the event handler gives them in the program.
        FrameworkModel::setEventManagerFactory([](FrameworkModel& page) -> std::unique_ptr<IEventManager> {
            return std::make_unique<OwnedEventManager>(page);
        });
    }
    void TearDown() override {
        m_window.reset();
        FrameworkModel::setEventManagerFactory({});
        PageServices::setInstance(nullptr);
        m_window.reset();
        TableTest::TearDown();
    }

    /// Shows the table `t` of `page` in a window of `size`, once its rows arrived and it measured them.
    TableView* showTable(const std::shared_ptr<FrameworkModel>& page, QSize size = QSize(400, 300)) {
        TableModel* table = loadedTable(page);
        if (!table)
            return nullptr;
        auto* view = showModel<TableView>(table->shared_from_this(), size);
        for (int i = 0; i < 6; ++i)
            frame();
        EXPECT_TRUE(table->measuredHeaderSize && table->measuredRowSize);
        return view;
    }

    /// The texts the row views of the window show, top to bottom, one line per row.
    QStringList shownRows(TableView* view) {
        std::map<int, QString> byTop;
        for (TableRowView* row : findViews<TableRowView>(view)) {
            if (!row->isVisibleTo(m_window.get()))
                continue;
            QStringList texts;
            for (TableRowCellView* cell : row->cellViews())
                for (TextView* text : findViews<TextView>(cell))
                    if (WidgetView::isPresentTo(*text, m_window.get()))
                        texts.append(text->visibleText());
            // Rows scrolled above the list's top are cut away by it.
            const int top = row->mapTo(m_window.get(), QPoint()).y();
            const int listTop = view->rowList()->mapTo(m_window.get(), QPoint()).y();
            if (top >= listTop && top < m_window->height() && !texts.join(QString()).isEmpty())
                byTop[top] = texts.join(QLatin1Char('|'));
        }
        QStringList out;
        for (const auto& [top, text] : byTop)
            out.append(text);
        return out;
    }

    /// Where the texts shown inside `box` stand in it, in the order of their views.
    std::vector<QRect> shownLines(QWidget* box) {
        std::vector<QRect> out;
        for (TextView* text : findViews<TextView>(box))
            if (WidgetView::isPresentTo(*text, m_window.get()))
                out.push_back(QRect(text->mapTo(box, QPoint()), text->size()));
        return out;
    }

    /// The texts the header cells show, left to right.
    QStringList shownHeader(TableView* view) {
        QStringList out;
        for (TableHeaderCellView* cell : findViews<TableHeaderCellView>(view->headerView()))
            for (TextView* text : findViews<TextView>(cell))
                out.append(text->visibleText());
        return out;
    }

    /// Chooses the page size at `index` of the footer's drop-down, as a user does.
    void choosePageSize(TablePagingView* footer, int index) {
        QComboBox* sizes = footer->pageSizeBox();
        sizes->setCurrentIndex(index);
        emit sizes->activated(index);
        frame();
    }

    QPoint centreOf(QWidget* widget, const QRectF& rect) const {
        return widget->mapTo(m_window.get(), rect.center().toPoint());
    }
    QPoint centreOf(QWidget* widget) const { return widget->mapTo(m_window.get(), widget->rect().center()); }

    SavingPageServices services;
};

const QString kPagedPeopleTable = QStringLiteral(R"X(
    <TABLE id="t" data="rows" pagesize="10" bordercolor="#000000">
      <TH><TD sort="name"><TEXT value="Name"/></TD><TD sort="age,numeric"><TEXT value="Age"/></TD></TH>
      <TR><TD><TEXT value="{data.name}"/></TD><TD><TEXT value="{data.age}"/></TD></TR>
    </TABLE>)X");

TEST_F(TableViewTest, ShowsTheHeaderAndThePagesRowsWithFillersBelow) {
    const auto page = tablePage(peopleJson(3), kPagedPeopleTable);
    TableView* view = showTable(page);
    ASSERT_TRUE(view);
    const auto headers = findViews<TableHeaderCellView>(view->headerView());
    ASSERT_EQ(headers.size(), 2u);
    const QRect name(headers[0]->mapTo(m_window.get(), QPoint()), headers[0]->size());
    const QRect age(headers[1]->mapTo(m_window.get(), QPoint()), headers[1]->size());
    EXPECT_EQ(name.top(), 0);
    EXPECT_EQ(name.height(), 48);
    EXPECT_EQ(age.left(), name.right() + 1) << "side by side";
    EXPECT_EQ(age.right(), 399) << "the spare width goes to the columns";
    EXPECT_EQ(shownRows(view), (QStringList{"Person 1|0", "Person 2|37", "Person 3|74"}));
    // 300 high: 48 header, 48 footer, rows of 38 fill the rest; fillers follow the records.
    EXPECT_EQ(view->rowsThatFit(), 5);
    EXPECT_EQ(view->rowList()->shown().count(), 5);
    const QImage image = shot();
    const auto zebra = [&](int slot) { return image.pixelColor(name.center().x(), 48 + slot * 38 + 19); };
    EXPECT_NE(zebra(0), zebra(1)) << "even and odd slots differ";
    EXPECT_EQ(zebra(0), zebra(2));
}

// The rows start under the header as it is drawn: at its own height when it sets one, at the top when
// it is hidden; the rows that fit are counted in what is left above the footer.
TEST_F(TableViewTest, RowsStartUnderTheHeaderAsDrawn) {
    struct Case {
        const char* header;
        int rowsTop;
        int rowsThatFit;
    };
    for (const Case& c :
         {Case{"<TH>", 48, 5}, Case{R"(<TH height="70">)", 70, 4}, Case{R"(<TH visible="false">)", 0, 6}}) {
        SCOPED_TRACE(c.header);
        const auto page = tablePage(peopleJson(20), QStringLiteral(R"X(
            <TABLE id="t" data="rows" pagesize="10">%1<TD><TEXT value="Name"/></TD></TH>
              <TR><TD><TEXT value="{data.name}"/></TD></TR></TABLE>)X")
                                                        .arg(QLatin1String(c.header)));
        TableView* view = showTable(page);
        ASSERT_TRUE(view && view->rowList());
        EXPECT_EQ(view->rowList()->mapTo(m_window.get(), QPoint()).y(), c.rowsTop);
        EXPECT_EQ(view->rowsThatFit(), c.rowsThatFit);
        if (c.rowsTop > 0)
            EXPECT_EQ(view->headerView()->height(), c.rowsTop) << "the header is shown whole";
        // The records' texts are not covered by the header.
        const auto rows = findViews<TableRowView>(view);
        ASSERT_FALSE(rows.empty());
        int top = m_window->height();
        for (TableRowView* row : rows)
            if (row->isVisibleTo(m_window.get()))
                top = std::min(top, row->mapTo(m_window.get(), QPoint()).y());
        EXPECT_EQ(top, c.rowsTop);
        EXPECT_EQ(shownRows(view).front(), QStringLiteral("Person 1"));
        m_window.reset();
    }
}

// The row's bindings of its record name the row by its id, here also the page's: they still read the row.
TEST_F(TableViewTest, ARowNamedLikeItsPageShowsItsRecords) {
    server.script(QStringLiteral("/app/rows.json"), HttpResponse::json(peopleJson(2)));
    const auto page = framePage(QStringLiteral(R"X(<VYN id="people"><GET id="rows" url="rows.json"/>
        <TABLE id="t" data="rows">
          <TH><TD><TEXT value="Name"/></TD><TD><TEXT value="Age"/></TD></TH>
          <TR id="people"><TD><TEXT value="{data.name}"/></TD><TD><TEXT value="{data.age}"/></TD></TR>
        </TABLE></VYN>)X"));
    auto* source = dynamic_cast<DataSourceModel*>(page->scope()->getDataSource(QStringLiteral("rows")));
    ASSERT_TRUE(source);
    source->start(DataSourceModel::StartArgs{});
    TableView* view = showTable(page);
    ASSERT_TRUE(view);
    EXPECT_EQ(shownRows(view), (QStringList{"Person 1|0", "Person 2|37"}));
}

// Rows of columns made from the records' keys show each record's value, whatever characters the key
// holds; a key that looks like a binding is only read, never followed.
TEST_F(TableViewTest, ColumnsOfAnyKeyShowEachRecordsValue) {
    const auto page = tablePage(R"X([
        {"name":"Ada","R&D":"5","Unit price":"1.50","été":"hot","{data.name}":"b1","a\\b'\"":"q1"},
        {"name":"Bo","R&D":"7","Unit price":"2","été":"warm","{data.name}":"b2","a\\b'\"":"q2"}])X",
                                QStringLiteral(R"X(<TABLE id="t" data="rows">
          <TH><TD><TEXT value="{field}"/></TD></TH><TR><TD><TEXT value="{field}"/></TD></TR></TABLE>)X"));
    TableView* view = showTable(page, QSize(900, 300));
    ASSERT_TRUE(view);
    EXPECT_EQ(shownRows(view), (QStringList{"Ada|5|1.50|hot|b1|q1", "Bo|7|2|warm|b2|q2"}));
}

// A key with a dot or a colon, or none at all, names its own field: not a path into the record, a row
// offset or another field.
TEST_F(TableViewTest, ColumnsOfKeysThatLookLikePathsShowTheirOwnField) {
    const auto page = tablePage(R"X([
        {"a":{"b":"nested"},"a.b":"flat1","c:1":"x1","value":"v1","":"e1"},
        {"a":{"b":"nested"},"a.b":"flat2","c:1":"x2","value":"v2","":"e2"}])X",
                                QStringLiteral(R"X(<TABLE id="t" data="rows">
          <TH><TD><TEXT value="{field}"/></TD></TH><TR><TD><TEXT value="{field}"/></TD></TR></TABLE>)X"));
    TableView* view = showTable(page, QSize(900, 300));
    ASSERT_TRUE(view);
    QStringList cells;
    for (const QString& row : shownRows(view))
        cells.append(row.section(QLatin1Char('|'), 1));
    EXPECT_EQ(cells, (QStringList{"flat1|x1|v1|e1", "flat2|x2|v2|e2"}));
}

// The header and the rows of generated columns show each key and each record's value whatever ids the
// header and the row were given: ones a binding cannot name, or that hold a placeholder such as "%1".
TEST_F(TableViewTest, GeneratedColumnsShowKeysAndValuesWhateverTheHeaderAndRowIds) {
    const std::pair<const char*, const char*> kIds[] = {
        {"h", "r"}, {"h%1", "r%1"}, {"%2h", "%2r"}, {"my head", "my row"}, {"h.1", "r.1"}};
    for (const auto& [th, tr] : kIds) {
        SCOPED_TRACE(tr);
        const auto page = tablePage(
            R"X([{"name":"Ada","unit price":"2","{k}":"x"},{"name":"Bo","unit price":"3","{k}":"y"}])X",
            QStringLiteral(R"X(<TABLE id="t" data="rows"><TH id="%1"><TD><TEXT value="{field}"/></TD></TH>
              <TR id="%2"><TD><TEXT value="{field}"/></TD></TR></TABLE>)X")
                .arg(QString::fromUtf8(th), QString::fromUtf8(tr)));
        TableView* view = showTable(page, QSize(600, 300));
        ASSERT_TRUE(view);
        EXPECT_EQ(shownHeader(view), (QStringList{"name", "unit price", "{k}"}));
        EXPECT_EQ(shownRows(view), (QStringList{"Ada|2|x", "Bo|3|y"}));
    }
}

// The header of columns made from the records' keys shows each key as it is: a key that looks like a
// binding, names a value of the page or holds quotes and backslashes is only shown, never followed.
TEST_F(TableViewTest, HeaderOfColumnsOfAnyKeyShowsEachKeyAsItIs) {
    const auto page =
        tablePage(R"X([
        {"name":"Ada","{data.name}":"b1","{secret}":"s1","{ secret }":"s2","a\\b'\"":"q1","R&D":"5"},
        {"name":"Bo","{data.name}":"b2","{secret}":"s3","{ secret }":"s4","a\\b'\"":"q2","R&D":"7"}])X",
                  QStringLiteral(R"X(<TEXT id="secret" value="hidden"/><TABLE id="t" data="rows">
          <TH><TD sort="{field}"><TEXT value="{field}"/></TD></TH><TR><TD><TEXT value="{field}"/></TD></TR>
          </TABLE>)X"));
    TableView* view = showTable(page, QSize(900, 300));
    ASSERT_TRUE(view);
    EXPECT_EQ(shownHeader(view).join(QLatin1Char('|')),
              QStringLiteral("name|{data.name}|{secret}|{ secret }|a\\b'\"|R&D"));
    EXPECT_EQ(shownRows(view), (QStringList{"Ada|b1|s1|s2|q1|5", "Bo|b2|s3|s4|q2|7"}));
    // Each column still sorts by its own key.
    TableModel* table = loadedTable(page);
    ASSERT_EQ(table->header()->cells().size(), 6u);
    for (const auto& cell : table->header()->cells())
        EXPECT_TRUE(cell->sortField());
    EXPECT_EQ(*table->header()->cells()[1]->sortField(), QStringLiteral("{data.name}"));
    EXPECT_EQ(*table->header()->cells()[4]->sortField(), QStringLiteral("a\\b'\""));
}

// Two tables show the rows of one source: sorting one leaves the other, and the source, in their order.
TEST_F(TableViewTest, SortingATableLeavesTheOrderOfTheSourcesOtherElements) {
    const auto page = tablePage(peopleJson(3), kPagedPeopleTable + QStringLiteral(R"X(
        <TABLE id="u" data="rows">
          <TH><TD><TEXT value="Name"/></TD></TH><TR><TD><TEXT value="{data.name}"/></TD></TR>
        </TABLE>)X"));
    TableView* view = showTable(page);
    ASSERT_TRUE(view);
    TableModel* table = loadedTable(page);
    run(table->header()->cells()[1]->onSort());
    run(table->header()->cells()[1]->onSort());
    frame();
    EXPECT_EQ(shownRows(view), (QStringList{"Person 3|74", "Person 2|37", "Person 1|0"})) << "sorted by age";

    TableModel* other = loadedTable(page, QStringLiteral("u"));
    ASSERT_TRUE(other);
    TableView* otherView = showModel<TableView>(other->shared_from_this(), QSize(400, 300));
    for (int i = 0; i < 6; ++i)
        frame();
    EXPECT_EQ(shownRows(otherView), (QStringList{"Person 1", "Person 2", "Person 3"}));
    auto* source = dynamic_cast<DataSourceModel*>(page->scope()->getDataSource(QStringLiteral("rows")));
    ASSERT_TRUE(source && source->rows());
    const Data rows = *source->rows();
    QStringList names;
    for (const Value& row : rows)
        names.append(S::toStr(Data::readValue(row, QStringLiteral("name"))).value_or(QString()));
    EXPECT_EQ(names, (QStringList{"Person 1", "Person 2", "Person 3"}));
}

// Fillers are made from the row prototype with every cell hidden: they hold no record, so they show
// their stripes and nothing of what the prototype's cells hold; a cell the page hides shows nothing either.
TEST_F(TableViewTest, FillersAndHiddenCellsShowNothingOfThePrototype) {
    const auto page = tablePage(peopleJson(2), QStringLiteral(R"X(
        <VAR id="show" value="false"/>
        <TABLE id="t" data="rows" bordercolor="#000000">
          <TH><TD><TEXT value="Name"/></TD><TD><TEXT value="Do"/></TD><TD><TEXT value="Age"/></TD></TH>
          <TR><TD><TEXT value="{data.name}"/></TD><TD><TEXT value="Edit"/></TD>
            <TD visible="{show.value}"><TEXT value="{data.age} years"/></TD></TR>
        </TABLE>)X"));
    TableView* view = showTable(page);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->rowsThatFit(), 5);
    EXPECT_EQ(shownRows(view), (QStringList{"Person 1|Edit", "Person 2|Edit"}));
    const QImage image = shot();
    auto* filler = view->rowView(3);
    ASSERT_TRUE(filler);
    const QRect edit(filler->cellViews()[1]->mapTo(m_window.get(), QPoint()), filler->cellViews()[1]->size());
    int ink = 0;
    for (int y = edit.top() + 2; y < edit.bottom() - 1; ++y)
        for (int x = edit.left() + 2; x < edit.right() - 1; ++x)
            ink += image.pixelColor(x, y).lightness() < 100 ? 1 : 0;
    EXPECT_EQ(ink, 0) << "a filler's cell is bare";
    EXPECT_NE(image.pixelColor(edit.center().x(), edit.bottom()), image.pixelColor(edit.center()))
        << "with its border";
    EXPECT_NE(image.pixelColor(edit.center()), shot().pixelColor(edit.center() + QPoint(0, 38)))
        << "and its stripe";

    page->scope()->observable(QStringLiteral("show.value"))->set(Value(QStringLiteral("true")));
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(shownRows(view), (QStringList{"Person 1|Edit|0 years", "Person 2|Edit|37 years"}));
}

// Header cells and row cells that set no alignment of their own take the table's, also when a binding
// changes it while the rows are shown.
TEST_F(TableViewTest, CellsFollowAChangeOfTheTablesAlignment) {
    const auto page = tablePage(peopleJson(2), QStringLiteral(R"X(
        <VAR id="al" value="left"/>
        <TABLE id="t" data="rows" halign="{al.value}" pad="none">
          <TH><TD width="200"><TEXT value="Name"/></TD></TH>
          <TR><TD><TEXT value="{data.name}"/></TD></TR>
        </TABLE>)X"));
    TableView* view = showTable(page);
    ASSERT_TRUE(view && view->rowView(0));
    TableRowCellView* cell = view->rowView(0)->cellViews()[0];
    auto* header = findViews<TableHeaderCellView>(view->headerView()).front();
    const auto gapRight = [&](QWidget* box) {
        TextView* text = findViews<TextView>(box).front();
        const QRect inBox(text->mapTo(box, QPoint()), text->size());
        return box->width() - 1 - inBox.right();
    };
    ASSERT_EQ(cell->width(), 200);
    EXPECT_GT(gapRight(cell), 100) << "at the left";
    EXPECT_GT(gapRight(header), 100);

    page->scope()->observable(QStringLiteral("al.value"))->set(Value(QStringLiteral("right")));
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_LT(gapRight(cell), 10) << "at the right";
    EXPECT_LT(gapRight(header), 10);
}

// A cell that holds several elements shows them one under the other, as a header cell does, each line
// at the side the cell's alignment puts it; none is drawn over another.
TEST_F(TableViewTest, ACellsElementsStandOneUnderTheOther) {
    const auto page = tablePage(peopleJson(2), QStringLiteral(R"X(
        <TABLE id="t" data="rows" pad="none">
          <TH><TD width="200"><TEXT value="Who"/><TEXT value="(where)"/></TD>
            <TD width="200"><TEXT value="Age"/></TD></TH>
          <TR height="60"><TD><TEXT value="{data.name}"/><TEXT value="aged {data.age}"/></TD>
            <TD halign="right"><TEXT value="{data.age}"/><TEXT value="years"/></TD></TR>
        </TABLE>)X"));
    TableView* view = showTable(page, QSize(500, 300));
    ASSERT_TRUE(view && view->rowView(0));
    for (QWidget* box : {static_cast<QWidget*>(findViews<TableHeaderCellView>(view->headerView()).front()),
                         static_cast<QWidget*>(view->rowView(0)->cellViews()[0]),
                         static_cast<QWidget*>(view->rowView(0)->cellViews()[1])}) {
        const std::vector<QRect> shown = shownLines(box);
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_GE(shown[1].top(), shown[0].bottom()) << "the second line under the first";
        EXPECT_LE(shown[1].bottom(), box->height()) << "both inside the cell";
    }
    // Down the row the lines stand where the table's alignment puts them: in the middle.
    QWidget* left = view->rowView(0)->cellViews()[0];
    const std::vector<QRect> block = shownLines(left);
    EXPECT_NEAR(block[0].top(), left->height() - 1 - block[1].bottom(), 2);
    const std::vector<QRect> right = shownLines(view->rowView(0)->cellViews()[1]);
    EXPECT_EQ(right[0].right(), right[1].right()) << "both lines at the right";
    EXPECT_GT(right[1].left(), 100);
}

// A row cell past the header's last column has no column width: it shows what it holds at its own
// width, after the cells before it, where the columns leave room.
TEST_F(TableViewTest, ACellPastTheHeadersColumnsShowsAtItsOwnWidth) {
    const auto page = tablePage(peopleJson(2), QStringLiteral(R"X(
        <TABLE id="t" data="rows" pad="none" bordercolor="#000000">
          <TH><TD><TEXT value="Name"/></TD><TD><TEXT value="Age"/></TD></TH>
          <TR><TD><TEXT value="{data.name}"/></TD><TD><TEXT value="{data.age}"/></TD>
            <TD><TEXT value="more of {data.name}"/></TD></TR>
        </TABLE>)X"));
    TableView* view = showTable(page, QSize(500, 300));
    ASSERT_TRUE(view && view->rowView(0));
    const auto& cells = view->rowView(0)->cellViews();
    ASSERT_EQ(cells.size(), 3u);
    TextView* text = findViews<TextView>(cells[2]).front();
    EXPECT_EQ(text->visibleText(), QStringLiteral("more of Person 1"));
    EXPECT_GT(text->width(), 50);
    EXPECT_GE(cells[2]->width(), text->width()) << "the cell as wide as what it holds";
    EXPECT_EQ(cells[2]->x(), cells[1]->x() + cells[1]->width()) << "after the cells before it";
    EXPECT_EQ(cells[1]->width(), int(view->table()->getCellWidth(1))) << "the others keep their columns";
}

// WRAP lays what a cell holds out in runs: what the cell's height cannot hold goes into a run beside,
// in a header cell (the table's WRAP) and in a row cell (its own).
TEST_F(TableViewTest, WrapPutsWhatACellCannotHoldInARunBeside) {
    const auto page = tablePage(R"([{"name":"Ada","city":"London","more":"false"},
                                    {"name":"Bo","city":"Oslo","more":"true"}])",
                                QStringLiteral(R"X(
        <TABLE id="t" data="rows" wrap="true">
          <TH height="30"><TD><TEXT value="Who"/><TEXT value="where"/></TD><TD><TEXT value="Age"/></TD></TH>
          <TR><TD wrap="true"><TEXT value="{data.name}"/><TEXT value="in {data.city}" visible="{data.more}"/></TD>
            <TD><TEXT value="{data.name}"/><TEXT value="in {data.city}" visible="{data.more}"/></TD></TR>
        </TABLE>)X"));
    TableView* view = showTable(page, QSize(500, 300));
    ASSERT_TRUE(view && view->rowView(1));
    // The first record's single line set the rows' height: the second record's two lines need more.
    for (QWidget* box : {static_cast<QWidget*>(findViews<TableHeaderCellView>(view->headerView()).front()),
                         static_cast<QWidget*>(view->rowView(1)->cellViews()[0])}) {
        const std::vector<QRect> shown = shownLines(box);
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[1].top(), shown[0].top()) << "the second line in a run of its own";
        EXPECT_GE(shown[1].left(), shown[0].right());
        EXPECT_LE(shown[1].right(), box->width()) << "inside the cell";
    }
    // Without WRAP the second line goes under the first, past the cell's height.
    const std::vector<QRect> column = shownLines(view->rowView(1)->cellViews()[1]);
    ASSERT_EQ(column.size(), 2u);
    EXPECT_GE(column[1].top(), column[0].bottom());
}

// A filler holds no record: a tap on it neither runs the row's onclick (with nothing to read) nor takes
// the selection from the record that has it; the filler it would have selected is gone at the next build.
TEST_F(TableViewTest, ATapOnAFillerLeavesTheSelectionAndRunsNothing) {
    const auto page = tablePage(peopleJson(2), QStringLiteral(R"X(
        <TABLE id="t" data="rows" selectedcolor="#ff0000">
          <TH><TD><TEXT value="Name"/></TD></TH>
          <TR onclick="open('person.xml?name={data.name}')"><TD><TEXT value="{data.name}"/></TD></TR>
        </TABLE>)X"));
    TableView* view = showTable(page);
    ASSERT_TRUE(view && view->rowView(1) && view->rowView(3));
    const auto selected = [&] {
        return S::toStr(Data::readValue(view->table()->selected(), QStringLiteral("name")))
            .value_or(QString());
    };
    const QPoint first = centreOf(view->rowView(0)->cellViews()[0]);
    click(first);
    frame();
    ASSERT_EQ(events.size(), 1) << "the record's onclick ran";
    ASSERT_EQ(selected(), QStringLiteral("Person 1"));

    click(centreOf(view->rowView(3)->cellViews()[0]));
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(events.size(), 1) << "none for a filler";
    EXPECT_EQ(selected(), QStringLiteral("Person 1"));
    EXPECT_EQ(shot().pixelColor(first), QColor(255, 0, 0)) << "the record keeps its selection";

    click(centreOf(view->rowView(1)->cellViews()[0]));
    frame();
    EXPECT_EQ(events.size(), 2);
    EXPECT_EQ(selected(), QStringLiteral("Person 2"));
    EXPECT_NE(shot().pixelColor(first), QColor(255, 0, 0));
}

TEST_F(TableViewTest, ClickingTheIndicatorSortsBothWaysAndTheCellBodyDoesNot) {
    const auto page = tablePage(peopleJson(3), kPagedPeopleTable);
    TableView* view = showTable(page);
    ASSERT_TRUE(view);
    auto* age = findViews<TableHeaderCellView>(view->headerView())[1];
    click(centreOf(age, QRectF(0, 0, 20, 20)));
    frame();
    EXPECT_EQ(shownRows(view).front(), QStringLiteral("Person 1|0")) << "the body does not sort";
    click(centreOf(age, *age->indicatorRect()));
    frame();
    EXPECT_EQ(shownRows(view), (QStringList{"Person 1|0", "Person 2|37", "Person 3|74"}));
    EXPECT_EQ(age->arrowOpacities(), (std::pair{1.0, 0.15})) << "ascending: the up arrow full";
    click(centreOf(age, *age->indicatorRect()));
    frame();
    EXPECT_EQ(shownRows(view), (QStringList{"Person 3|74", "Person 2|37", "Person 1|0"}));
    EXPECT_EQ(age->arrowOpacities(), (std::pair{0.15, 1.0}));
    auto* name = findViews<TableHeaderCellView>(view->headerView())[0];
    EXPECT_EQ(name->arrowOpacities(), (std::pair{0.35, 0.35}));
}

// A column made from a key sorts by that key's own values, whatever the key holds: a dot, a colon, a
// comma, blanks or braces are part of its name, not a path, an offset or a sort type.
TEST_F(TableViewTest, ClickingAGeneratedColumnSortsByItsOwnKey) {
    const auto page = tablePage(R"X([
        {"name":"P","unit price":"3","a.b":"2","c,d":"3","x:1":"3"," pad ":"2","{k.v}":"3"},
        {"name":"Q","unit price":"1","a.b":"3","c,d":"1","x:1":"2"," pad ":"1","{k.v}":"2"},
        {"name":"R","unit price":"2","a.b":"1","c,d":"2","x:1":"1"," pad ":"3","{k.v}":"1"}])X",
                                QStringLiteral(R"X(<TABLE id="t" data="rows">
          <TH><TD sort="{field}"><TEXT value="{field}"/></TD></TH><TR><TD><TEXT value="{field}"/></TD></TR>
          </TABLE>)X"));
    TableView* view = showTable(page, QSize(1000, 300));
    ASSERT_TRUE(view);
    const auto names = [&] {
        QStringList out;
        for (const QString& row : shownRows(view))
            out.append(row.section(QLatin1Char('|'), 0, 0));
        return out.join(QString());
    };
    // Each column's ascending order differs from the order the column before it left, so a sort that does
    // nothing shows.
    const std::pair<const char*, const char*> kColumns[] = {{"unit price", "QRP"}, {"a.b", "RPQ"},
                                                            {"c,d", "QRP"},        {"x:1", "RQP"},
                                                            {" pad ", "QPR"},      {"{k.v}", "RQP"}};
    const auto headers = findViews<TableHeaderCellView>(view->headerView());
    ASSERT_EQ(headers.size(), 7u);
    for (std::size_t i = 0; i < std::size(kColumns); ++i) {
        const auto [key, ascending] = kColumns[i];
        SCOPED_TRACE(key);
        TableHeaderCellView* header = headers[i + 1];
        EXPECT_EQ(findViews<TextView>(header).front()->visibleText(), QString::fromUtf8(key).trimmed());
        click(centreOf(header, *header->indicatorRect()));
        frame();
        EXPECT_EQ(names(), QString::fromUtf8(ascending));
        click(centreOf(header, *header->indicatorRect()));
        frame();
        QString descending = QString::fromUtf8(ascending);
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(names(), descending);
    }
}

TEST_F(TableViewTest, AClickSelectsACellInItsSelectedColourAndAgainClears) {
    const auto page = tablePage(peopleJson(3), QStringLiteral(R"X(
        <TABLE id="t" data="rows" selectedcolor="#ff0000">
          <TH><TD><TEXT value="Name"/></TD></TH><TR><TD><TEXT value="{data.name}"/></TD></TR></TABLE>)X"));
    TableView* view = showTable(page);
    ASSERT_TRUE(view);
    TableRowView* second = view->rowView(1);
    ASSERT_TRUE(second);
    const QPoint at = centreOf(second->cellViews()[0]) + QPoint(60, 0);
    click(at);
    frame();
    EXPECT_EQ(Data::readValue(view->table()->selected(), QStringLiteral("name")),
              Value(QStringLiteral("Person 2")));
    EXPECT_EQ(shot().pixelColor(at), QColor(255, 0, 0));
    click(at);
    frame();
    EXPECT_TRUE(view->table()->selected().isNone());
    EXPECT_NE(shot().pixelColor(at), QColor(255, 0, 0));
}

// A row draws its cells and their texts (their widgets get no paint of their own), so a change to a
// cell repaints the row: the screen, which keeps what was painted before, shows the selection come and go.
TEST_F(TableViewTest, ARowDrawsItsCellsAndTheScreenFollowsTheirSelection) {
    const auto page = tablePage(peopleJson(3), QStringLiteral(R"X(
        <TABLE id="t" data="rows" selectedcolor="#ff0000">
          <TH><TD><TEXT value="Name"/></TD></TH><TR><TD><TEXT value="{data.name}"/></TD></TR></TABLE>)X"));
    TableView* view = showTable(page);
    ASSERT_TRUE(view);
    m_window->show();
    frame();
    TableRowView* second = view->rowView(1);
    ASSERT_TRUE(second);
    TableRowCellView* cell = second->cellViews()[0];
    EXPECT_TRUE(cell->isPaintedByParent());
    const auto texts = findViews<TextView>(cell);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts.front()->isPaintedByParent());
    const auto onScreen = [&] {
        QCoreApplication::processEvents();
        return m_window->screen()->grabWindow(m_window->winId()).toImage();
    };
    const QPoint at = centreOf(cell) + QPoint(60, 0);
    // The row's text is drawn: dark ink within the cell.
    const QRect place(cell->mapTo(m_window.get(), QPoint(0, 0)), cell->size());
    const QImage before = onScreen();
    int ink = 0;
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x)
            ink += before.pixelColor(x, y).lightness() < 100 ? 1 : 0;
    EXPECT_GT(ink, 10);

    click(at);
    frame();
    EXPECT_EQ(onScreen().pixelColor(at), QColor(255, 0, 0));
    click(at);
    frame();
    EXPECT_TRUE(view->table()->selected().isNone());
    EXPECT_EQ(onScreen().pixelColor(at), before.pixelColor(at));
}

TEST_F(TableViewTest, TheFooterPagesThroughTheRecordsAndChangesThePageSize) {
    const auto page = tablePage(peopleJson(57), kPagedPeopleTable);
    TableView* view = showTable(page, QSize(500, 600));
    ASSERT_TRUE(view);
    TablePagingView* footer = view->pagingView();
    EXPECT_EQ(footer->recordsText(), QStringLiteral("Records 1 to 10 of 57"));
    EXPECT_EQ(footer->pageText(), QStringLiteral("1/6"));
    EXPECT_FALSE(footer->previousEnabled());
    click(centreOf(footer, *footer->nextRect()));
    frame();
    click(centreOf(footer, *footer->nextRect()));
    frame();
    EXPECT_EQ(footer->recordsText(), QStringLiteral("Records 21 to 30 of 57"));
    EXPECT_EQ(footer->pageText(), QStringLiteral("3/6"));
    EXPECT_EQ(shownRows(view).front(), QStringLiteral("Person 21|20"));
    EXPECT_EQ(shownRows(view).size(), 10u);
    const QRect box(footer->mapTo(m_window.get(), QPoint()), footer->size());
    EXPECT_EQ(box.bottom(), 599) << "at the table's bottom";
    QComboBox* sizes = footer->pageSizeBox();
    ASSERT_TRUE(sizes->isVisibleTo(m_window.get()));
    // The label and the drop-down stand in the strip, about its middle.
    const QRect drop(sizes->mapTo(m_window.get(), QPoint()), sizes->size());
    EXPECT_TRUE(box.contains(drop)) << "inside the footer";
    EXPECT_NEAR(drop.left(), box.center().x(), 120);
    auto* label = footer->findChild<QLabel*>();
    ASSERT_TRUE(label && label->isVisibleTo(m_window.get()));
    EXPECT_EQ(label->text(), QStringLiteral("Page size"));
    const QRect said(label->mapTo(m_window.get(), QPoint()), label->size());
    EXPECT_TRUE(box.contains(said));
    EXPECT_LT(said.right(), drop.left());
    EXPECT_EQ(sizes->count(), 4);
    EXPECT_EQ(sizes->itemText(3), QStringLiteral("57"));
    choosePageSize(footer, 1);
    EXPECT_EQ(footer->recordsText(), QStringLiteral("Records 1 to 20 of 57"));
    EXPECT_EQ(footer->pageText(), QStringLiteral("1/3"));
}

// A page size that is no number is none, unlike a page size left out: the rows show on one page without
// the arrows and the records text, and the page sizes on offer start at 10, so the user can choose one.
TEST_F(TableViewTest, APageSizeThatIsNoNumberOffersPageSizesFromTen) {
    const auto page = tablePage(peopleJson(57), QStringLiteral(R"X(
        <TABLE id="t" data="rows" pagesize="many">
          <TH><TD><TEXT value="Name"/></TD></TH><TR><TD><TEXT value="{data.name}"/></TD></TR></TABLE>)X"));
    TableView* view = showTable(page, QSize(500, 600));
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->table()->pagesize());
    TablePagingView* footer = view->pagingView();
    EXPECT_FALSE(footer->recordsText());
    EXPECT_FALSE(footer->pageText());
    EXPECT_FALSE(footer->previousRect());
    EXPECT_FALSE(footer->nextRect());
    EXPECT_EQ(view->rowList()->metrics().contentDimension(), 57 * 38) << "every record on the one page";
    QComboBox* sizes = footer->pageSizeBox();
    ASSERT_TRUE(sizes->isVisibleTo(m_window.get()));
    ASSERT_EQ(sizes->count(), 4);
    EXPECT_EQ(sizes->itemText(0), QStringLiteral("10"));
    EXPECT_EQ(sizes->itemText(3), QStringLiteral("57"));
    choosePageSize(footer, 1);
    EXPECT_EQ(footer->recordsText(), QStringLiteral("Records 1 to 20 of 57"));
    EXPECT_EQ(footer->pageText(), QStringLiteral("1/3"));
}

// In a narrow table the records text ends short of the page-size label: both stay readable, the text cut
// with an ellipsis, where it ran under the label and the two were drawn over each other.
TEST_F(TableViewTest, ANarrowFootersRecordsTextStopsShortOfThePageSizeLabel) {
    const auto page = tablePage(peopleJson(57), kPagedPeopleTable);
    TableView* view = showTable(page, QSize(330, 600));
    ASSERT_TRUE(view);
    TablePagingView* footer = view->pagingView();
    ASSERT_EQ(footer->recordsText(), QStringLiteral("Records 1 to 10 of 57"));
    auto* label = footer->findChild<QLabel*>();
    ASSERT_TRUE(label && label->isVisibleTo(m_window.get()));
    // The strip as it paints itself, without the label and the drop-down over it.
    QImage strip(footer->size(), QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    footer->render(&strip, QPoint(), QRegion(), {});
    const QColor background = strip.pixelColor(label->x() - 2, 3);
    int written = 0;
    for (int x = 10; x < label->x(); ++x)
        for (int y = 0; y < strip.height(); ++y)
            written += strip.pixelColor(x, y) != background;
    EXPECT_GT(written, 50) << "the records text is there";
    for (int x = label->x() - 4; x < label->geometry().right(); ++x)
        for (int y = label->y(); y <= label->geometry().bottom(); ++y)
            ASSERT_EQ(strip.pixelColor(x, y), background) << "under the label at " << x << "," << y;
}

// A user signed in (or out) without the page being reloaded: the footer is worded in the new language
// as a whole the next time it is drawn, its page-size label with its records text.
TEST_F(TableViewTest, TheFooterFollowsAChangeOfLanguageWithoutARebuild) {
    const auto english = qScopeGuard([] { Phrases::instance().setLanguage(QStringLiteral("EN")); });
    const auto page = tablePage(peopleJson(57), kPagedPeopleTable);
    TableView* view = showTable(page, QSize(500, 600));
    ASSERT_TRUE(view);
    TablePagingView* footer = view->pagingView();
    auto* label = footer->findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("Page size"));

    Phrases::instance().setLanguage(QStringLiteral("FR"));
    m_window->grab();
    EXPECT_EQ(footer->recordsText(), QStringLiteral("(FR) Records 1 to 10 (FR) of 57"));
    EXPECT_EQ(label->text(), QStringLiteral("(FR) Page size"));
    const QRect said(label->mapTo(m_window.get(), QPoint()), label->size());
    const QRect drop(footer->pageSizeBox()->mapTo(m_window.get(), QPoint()), footer->pageSizeBox()->size());
    EXPECT_LT(said.right(), drop.left()) << "the longer label still stands before the drop-down";
    EXPECT_EQ(said.width(), label->sizeHint().width()) << "and is wide enough for its words";

    Phrases::instance().setLanguage(QStringLiteral("EN"));
    m_window->grab();
    EXPECT_EQ(label->text(), QStringLiteral("Page size"));
}

TEST_F(TableViewTest, AHeaderCellWithAWidthPinsItsColumnAndAnOverWideTableShrinks) {
    const auto page = tablePage(peopleJson(3), QStringLiteral(R"X(
        <TABLE id="t" data="rows" pad="none">
          <TH><TD width="120"><TEXT value="N"/></TD><TD><TEXT value="Age"/></TD></TH>
          <TR><TD><TEXT value="{data.name}"/></TD><TD><TEXT value="{data.age}"/></TD></TR></TABLE>)X"));
    TableView* view = showTable(page);
    ASSERT_TRUE(view);
    TableModel* table = view->table();
    EXPECT_EQ(table->getCellWidth(0), 120) << "pinned whatever its cells measure";
    const auto headers = findViews<TableHeaderCellView>(view->headerView());
    EXPECT_EQ(headers[0]->width(), 120);
    EXPECT_LT(headers[1]->width(), 100) << "no padding: the column keeps its measured width";
    // A narrower window: the columns shrink in proportion.
    const double before = table->getContentWidth();
    m_window->resize(100, 300);
    frame();
    frame();
    EXPECT_LT(table->getContentWidth(), before);
    EXPECT_NEAR(table->getContentWidth(), 100, 2);
    // The shrunk columns are all there is to scroll: no blank strip beyond the last column.
    const auto scrolled = view->horizontalController().position();
    ASSERT_TRUE(scrolled);
    EXPECT_EQ(scrolled->contentDimension(), std::max(table->getContentWidth(), 100.0));
    // A layout of no width at all, then the window as wide as before: the columns come back.
    m_window->resize(0, 300);
    frame();
    m_window->resize(400, 300);
    frame();
    frame();
    EXPECT_EQ(table->getContentWidth(), before) << "shrunk from the widths they were given";
    EXPECT_EQ(table->getCellWidth(0), 120);
}

TEST_F(TableViewTest, AHundredThousandRowsHaveViewsOnlyForTheWindow) {
    const auto page = tablePage(peopleJson(100000), QStringLiteral(R"X(
        <TABLE id="t" data="rows">
          <TH><TD><TEXT value="Name"/></TD></TH><TR><TD><TEXT value="{data.name}"/></TD></TR></TABLE>)X"));
    TableView* view = showTable(page, QSize(300, 400));
    ASSERT_TRUE(view);
    EXPECT_LE(findViews<TableRowView>(view).size(), 16u);
    view->verticalController().jumpTo(38 * 50000.0);
    frame();
    EXPECT_EQ(shownRows(view).front(), QStringLiteral("Person 50001"));
    EXPECT_LE(findViews<TableRowView>(view).size(), 16u);
    EXPECT_LE(view->table()->cachedRowCount(), 40u) << "rows far from the window were let go";
}

TEST_F(TableViewTest, PullingPastTheFirstRowRunsOnpulldown) {
    const auto page = tablePage(peopleJson(40), QStringLiteral(R"X(
        <TABLE id="t" data="rows" onpulldown="toast('pulled')">
          <TH><TD><TEXT value="Name"/></TD></TH><TR><TD><TEXT value="{data.name}"/></TD></TR></TABLE>)X"));
    TableView* view = showTable(page);
    ASSERT_TRUE(view && view->rowList());
    const PullToRefresh& pulls = view->rowList()->pullToRefresh();
    // Below the header, on the rows.
    EXPECT_TRUE(pullDown({100, 60}, 100, pulls));
    EXPECT_TRUE(waitFor([&] { return events.join('|').contains(QStringLiteral("t: toast('pulled')")); }));
    EXPECT_TRUE(waitFor([&] { return !pulls.isRefreshing(); }));
    EXPECT_EQ(view->rowList()->metrics().pixels, 0);
}

TEST_F(TableViewTest, EventsScrollExportAndLeaveOtherElementsToOthers) {
    const auto page = tablePage(peopleJson(40), QStringLiteral(R"X(
        <TABLE id="t" data="rows">
          <TH><TD><TEXT value="Name"/></TD><TD><TEXT value="Age"/></TD></TH>
          <TR><TD><TEXT id="who" value="{data.name}"/></TD><TD><TEXT value="{data.age}"/></TD></TR></TABLE>)X"));
    TableView* view = showTable(page);
    ASSERT_TRUE(view);
    IEventManager* events = EventManager::of(view->table());
    ASSERT_TRUE(events);

    auto scroll = std::make_shared<Event>(
        EventTypes::scroll, Event::Parameters{{QStringLiteral("direction"), QStringLiteral("down")},
                                              {QStringLiteral("pixels"), QStringLiteral("abc")}});
    events->broadcastEvent(scroll);
    EXPECT_TRUE(scroll->handled());
    EXPECT_FALSE(view->verticalController().isAnimating());
    scroll = std::make_shared<Event>(EventTypes::scroll,
                                     Event::Parameters{{QStringLiteral("direction"), QStringLiteral("down")},
                                                       {QStringLiteral("pixels"), QStringLiteral("120")}});
    events->broadcastEvent(scroll);
    EXPECT_TRUE(view->verticalController().isAnimating());

    auto elsewhere = std::make_shared<Event>(
        EventTypes::scrollto, Event::Parameters{{QStringLiteral("id"), QStringLiteral("nowhere")}});
    events->broadcastEvent(elsewhere);
    EXPECT_FALSE(elsewhere->handled()) << "an id the table does not hold is left to the page";

    view->verticalController().stopAnimation();
    view->verticalController().jumpTo(400);
    frame();
    auto inside = std::make_shared<Event>(EventTypes::scrollto,
                                          Event::Parameters{{QStringLiteral("id"), QStringLiteral("who")}});
    events->broadcastEvent(inside);
    EXPECT_TRUE(inside->handled()) << "an element of one of its rows";
    EXPECT_TRUE(view->verticalController().isAnimating()) << "brought into view";
    view->verticalController().stopAnimation();

    FakeClock clock;
    auto csv = std::make_shared<Event>(EventTypes::export_,
                                       Event::Parameters{{QStringLiteral("format"), QStringLiteral("csv")}});
    events->broadcastEvent(csv);
    EXPECT_TRUE(csv->handled());
    // The message shows first, for a second; then the file is saved (and tells where it went).
    EXPECT_EQ(toasts.value(toasts.size() - 1), QStringLiteral("Exporting data ..."));
    EXPECT_TRUE(services.saved.isEmpty());
    clock.advance(1000);
    ASSERT_TRUE(waitFor([&] { return !services.saved.isEmpty(); }));
    EXPECT_TRUE(services.saved.front().first.endsWith(QStringLiteral(".csv")));
    EXPECT_TRUE(services.saved.front().second.startsWith("name,age\r\nPerson 1,0\r\n"));

    // "print" lays the rows out on pages and saves them as a document.
    auto print = std::make_shared<Event>(
        EventTypes::export_, Event::Parameters{{QStringLiteral("format"), QStringLiteral("print")}});
    events->broadcastEvent(print);
    EXPECT_TRUE(print->handled());
    clock.advance(1000);
    ASSERT_TRUE(waitFor([&] { return services.saved.size() == 2; }));
    EXPECT_TRUE(services.saved.back().first.endsWith(QStringLiteral(".pdf")));
    EXPECT_TRUE(services.saved.back().second.startsWith("%PDF"));
    EXPECT_EQ(toasts.count(QStringLiteral("Exporting data ...")), 2);
}

TEST_F(TableViewTest, ACompleteFromARowsButtonCompletesThatRowOnly) {
    server.script(QStringLiteral("/app/submit"), HttpResponse::text("ok"));
    const auto page =
        tablePage(R"X([{"item":"pen","qty":"1"},{"item":"cup","qty":"2"}])X", QStringLiteral(R"X(
        <POST id="send" url="submit"/>
        <TABLE id="t" data="rows" oncomplete="toast('table done')">
          <TH><TD><TEXT value="Item"/></TD><TD><TEXT value="Qty"/></TD></TH>
          <TR postbroker="send"><TD><TEXT value="{data.item}"/></TD><TD><INPUT id="qty" value="{data.qty}"/></TD></TR>
        </TABLE>)X"));
    TableView* view = showTable(page);
    ASSERT_TRUE(view);
    TableModel* table = view->table();
    auto row = table->getRowModel(1);
    answer(dynamic_cast<FormFieldModel*>(&row->fields().front()->fieldModel()), QStringLiteral("5"));
    auto other = table->getRowModel(0);
    answer(dynamic_cast<FormFieldModel*>(&other->fields().front()->fieldModel()), QStringLiteral("6"));
    auto complete =
        std::make_shared<Event>(EventTypes::complete, std::nullopt, &row->fields().front()->fieldModel());
    EventManager::of(table)->broadcastEvent(complete);
    EXPECT_TRUE(complete->handled());
    ASSERT_TRUE(waitFor([&] { return requestsTo(QStringLiteral("/app/submit")) == 1 && !row->dirty(); }));
    EXPECT_TRUE(other->dirty()) << "only the row the event came from";
    EXPECT_FALSE(events.join(QString()).contains(QStringLiteral("table done")))
        << "the table's oncomplete does not run";
}

TEST_F(TableViewTest, ARowsOwnOncompleteRunsOnceItsAnswersAreDelivered) {
    server.script(QStringLiteral("/app/submit"), HttpResponse::text("ok"));
    const auto page = tablePage(R"X([{"item":"pen","qty":"1"}])X", QStringLiteral(R"X(
        <POST id="send" url="submit"/>
        <TABLE id="t" data="rows">
          <TH><TD><TEXT value="Qty"/></TD></TH>
          <TR id="r" postbroker="send" oncomplete="toast('row done {r.data.item}')"><TD><INPUT id="qty" value="{data.qty}"/></TD></TR>
        </TABLE>)X"));
    TableView* view = showTable(page);
    ASSERT_TRUE(view);
    auto row = view->table()->getRowModel(0);
    answer(dynamic_cast<FormFieldModel*>(&row->fields().front()->fieldModel()), QStringLiteral("5"));
    auto complete =
        std::make_shared<Event>(EventTypes::complete, std::nullopt, &row->fields().front()->fieldModel());
    EventManager::of(view->table())->broadcastEvent(complete);
    ASSERT_TRUE(waitFor([&] { return events.join('|').contains(QStringLiteral("row done pen")); }));
    EXPECT_EQ(requestsTo(QStringLiteral("/app/submit")), 1) << "after the posting";
}

TEST_F(TableViewTest, APressIntoACellsInputSelectsTheCellAndTheInputTakesTheTyping) {
    const auto page =
        tablePage(R"X([{"item":"pen","qty":"1"},{"item":"cup","qty":"2"}])X", QStringLiteral(R"X(
        <TABLE id="t" data="rows" selectedcolor="#ff0000">
          <TH><TD><TEXT value="Item"/></TD><TD><TEXT value="Qty"/></TD></TH>
          <TR><TD><TEXT value="{data.item}"/></TD><TD><INPUT id="qty" value="{data.qty}"/></TD></TR>
        </TABLE>)X"));
    TableView* view = showTable(page, QSize(500, 300));
    ASSERT_TRUE(view && view->rowView(1));
    auto* edit = view->rowView(1)->cellViews()[1]->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
    frame();
    EXPECT_EQ(Data::readValue(view->table()->selected(), QStringLiteral("item")),
              Value(QStringLiteral("cup")));
    EXPECT_EQ(view->table()->selectedCell(), view->rowView(1)->cellViews()[1]->cell());
    EXPECT_EQ(m_window->focusWidget(), edit) << "the press still reaches the input";
    QTest::keyClicks(edit, QStringLiteral("7"));
    EXPECT_TRUE(edit->text().endsWith(QLatin1Char('7')));
    // A second press into the same input keeps the cell selected (it does not toggle off twice).
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
    frame();
    EXPECT_EQ(m_window->focusWidget(), edit);
}

TEST_F(TableViewTest, AResizeHandleStopsShortOfTheSortIndicator) {
    const auto page = tablePage(peopleJson(3), kPagedPeopleTable);
    TableView* view = showTable(page);
    ASSERT_TRUE(view);
    auto* name = findViews<TableHeaderCellView>(view->headerView())[0];
    ASSERT_TRUE(name->indicatorRect());
    const QRect indicator = name->indicatorRect()->translated(name->mapTo(m_window.get(), QPoint())).toRect();
    ASSERT_FALSE(view->headerView()->handles().empty());
    QWidget* handle = view->headerView()->handles().front();
    const QRect grip(handle->mapTo(m_window.get(), QPoint()), handle->size());
    EXPECT_FALSE(grip.intersects(indicator)) << "the whole indicator can be tapped";
    EXPECT_GT(grip.width(), 8) << "over the next column the grip is still there";
    // A tap on the indicator's right edge sorts by names, descending after the first sort.
    click(centreOf(name, *name->indicatorRect()));
    frame();
    click(QPoint(indicator.right() - 1, indicator.center().y()));
    frame();
    EXPECT_EQ(shownRows(view).front(), QStringLiteral("Person 3|74"))
        << shownRows(view).join(",").toStdString();
    // Dragging the grip still resizes the column on its left.
    const int before = name->width();
    dragFromTo(grip.center(), grip.center() + QPoint(30, 0));
    frame();
    EXPECT_NEAR(findViews<TableHeaderCellView>(view->headerView())[0]->width(), before + 30, 2);
}

TEST_F(TableViewTest, TheRowsScrollBarFollowsThePageShown) {
    const auto page = tablePage(peopleJson(57), kPagedPeopleTable);
    // 400 high: 8 rows fit between header and footer; a page of 10 scrolls, the last page of 7 does not.
    TableView* view = showTable(page, QSize(500, 400));
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->verticalScrollbar());
    EXPECT_TRUE(view->verticalScrollbar()->isVisibleTo(m_window.get()));
    view->verticalController().jumpTo(60);
    frame();
    TablePagingView* footer = view->pagingView();
    click(centreOf(footer, *footer->nextRect()));
    frame();
    EXPECT_EQ(view->verticalController().offset(), 0) << "another page starts at its first row";
    EXPECT_EQ(shownRows(view).front(), QStringLiteral("Person 11|10"));
    view->table()->setPage(Value(qint64(6)));
    frame();
    frame();
    EXPECT_EQ(shownRows(view).size(), 7u);
    EXPECT_FALSE(view->verticalScrollbar()->isVisibleTo(m_window.get())) << "the rows fit: nothing to drag";
    // The row list itself shows no second bar beside the table's.
    EXPECT_FALSE(view->rowList()->scrollbar());
}

/// Counts the paint events the widgets inside `within` (itself included) take while it lives.
class PaintsWithin final : public QObject {
public:
    explicit PaintsWithin(std::vector<QWidget*> within)
        : m_within(std::move(within)) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PaintsWithin() override { QCoreApplication::instance()->removeEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            for (QWidget* area : m_within)
                m_count += area == widget || area->isAncestorOf(widget) ? 1 : 0;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::vector<QWidget*> m_within;
    int m_count = 0;
};

// A scroll step moves the rows that leave the list's sight to its other end: the screen shows the next
// rows, and the header above and the footer below, which did not change, are not painted again.
TEST_F(TableViewTest, AScrollStepRepaintsTheRowsButNotTheHeaderOrTheFooter) {
    const auto page = tablePage(peopleJson(200), QStringLiteral(R"X(
        <TABLE id="t" data="rows" pagesize="100">
          <TH><TD><TEXT value="Name"/></TD><TD><TEXT value="Age"/></TD></TH>
          <TR><TD><TEXT value="{data.name}"/></TD><TD><TEXT value="{data.age}"/></TD></TR></TABLE>)X"));
    TableView* view = showTable(page, QSize(500, 400));
    ASSERT_TRUE(view);
    m_window->show();
    frame();
    QCoreApplication::processEvents();
    const QRect rows(view->rowList()->mapTo(m_window.get(), QPoint()), view->rowList()->size());
    const auto onScreen = [&](const QRect& area) {
        return m_window->screen()
            ->grabWindow(m_window->winId(), area.x(), area.y(), area.width(), area.height())
            .toImage();
    };
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        const QStringList before = shownRows(view);
        const QImage rowsBefore = onScreen(rows);
        PaintsWithin unchanged({view->headerView(), view->pagingView()});
        view->verticalController().jumpTo(view->verticalController().offset() +
                                          view->rowsThatFit() *
                                              view->table()->heights()[QStringLiteral("row")]);
        frame();
        QCoreApplication::processEvents();
        EXPECT_NE(shownRows(view), before);
        EXPECT_NE(onScreen(rows), rowsBefore) << "the screen shows the next rows";
        EXPECT_EQ(unchanged.count(), 0) << "the header and the footer were painted again";
    }
}

TEST_F(TableViewTest, RowsDrawTheirBottomBorderAndTheLastCellItsRightOne) {
    const auto page = tablePage(peopleJson(3), kPagedPeopleTable);
    TableView* view = showTable(page, QSize(300, 300));
    ASSERT_TRUE(view && view->rowView(0));
    const QImage image = shot();
    TableRowCellView* last = view->rowView(0)->cellViews()[1];
    const QRect cell(last->mapTo(m_window.get(), QPoint()), last->size());
    EXPECT_EQ(image.pixelColor(cell.center().x(), cell.bottom()), QColor(Qt::black)) << "bottom";
    EXPECT_EQ(image.pixelColor(cell.right(), cell.center().y()), QColor(Qt::black)) << "right";
    EXPECT_EQ(image.pixelColor(cell.center().x(), cell.top()), QColor(Qt::black)) << "top";
}

} // namespace
} // namespace vyn::test
