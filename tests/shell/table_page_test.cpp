// Tables and pagers on a page of a served application, through the whole program: the rows of a GET
// source under their header, a click that sorts them, an export that saves the CSV file, a pager whose
// pages come from the same rows, answers typed into the fields of one row after another (reached by the
// pointer and by Tab), answers of rows and list items posted once although their rows come again while
// the server still holds the post, and an answer given while its row is posted going with a later post.

#include "shell/shell_fixture.h"

#include "support/view_host.h"
#include "views/item_list_view.h"
#include "widgets/button/button_model.h"
#include "widgets/button/button_view.h"
#include "widgets/pager/pager_model.h"
#include "widgets/pager/pager_view.h"
#include "widgets/input/input_model.h"
#include "widgets/input/input_view.h"
#include "widgets/list/list_model.h"
#include "widgets/list/list_view.h"
#include "widgets/modal/modal_view.h"
#include "widgets/table/header/cell/table_header_cell_view.h"
#include "widgets/table/header/table_header_view.h"
#include "widgets/table/row/cell/table_row_cell_view.h"
#include "widgets/table/row/table_row_view.h"
#include "widgets/table/row/table_row_model.h"
#include "widgets/table/table_model.h"
#include "widgets/table/table_paging_view.h"
#include "widgets/table/table_view.h"

#include <QComboBox>
#include <QDirIterator>
#include <QLabel>

namespace vyn {
namespace {

// Holds the steps the tests below share: opening the served application, typing into a field
// through the window, and finding the page's table. A test first serves its files and scripts its
// held answers, then calls openServedApp(), since the page asks for its data as soon as it opens.
class TablePageTest : public ShellTest {
protected:
    // Connects to /app through the connect form, then clicks the tile that appears for that
    // address. The return type is void because gtest's ASSERT macros need it.
    void openServedApp() {
        start();
        const QString address = server.url(QStringLiteral("/app")).toString();
        connectThroughForm(address, QStringLiteral("Served"));
        ASSERT_TRUE(waitFor([&] { return shell->launcher()->tileFor(address) != nullptr; }));
        QTest::mouseClick(shell->launcher()->tileFor(address), Qt::LeftButton);
        // A table on the page is not enough: the tests reach for row views and their sizes, so the
        // wait also asks for a measured row. table() is null until the page shows, hence the check
        // before the call.
        ASSERT_TRUE(waitFor([this] { return table() && table()->table()->measuredRowSize.has_value(); }));
        settle();
    }
    /// Clicks where the user sees `input`'s editor, as the pointer does, and types `text` over its text.
    void typeInto(InputView* input, const QString& text) {
        QWidget* window = shell->window();
        QWidget* editor = input->editor();
        // The click goes to the native window in window coordinates, so Qt picks the widget that
        // lies on top at that point. Sent straight to the editor, it would arrive even with
        // another widget covering the field.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          editor->mapTo(window, editor->rect().center()));
        settle();
        // QTest sends the keys below to the editor whether or not it has the focus, so the focus
        // has to be checked here for the click to have proved anything.
        ASSERT_EQ(QApplication::focusWidget(), editor);
        // Selects the old text so that the typed keys replace it: a field showing 11 then reads 7,
        // not 117.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        settle();
    }
    // Looks the table up afresh at each call and gives the first one found, or null while there is
    // no top view or no table in it. A page with several tables needs findViews itself.
    TableView* table() const {
        QWidget* top = shell->topView();
        const auto views = top ? test::findViews<TableView>(top) : std::vector<TableView*>{};
        return views.empty() ? nullptr : views.front();
    }
};

TEST_F(TablePageTest, ShowsServedRowsSortsOnAClickAndExportsThemAsCsv) {
    const QString downloads = root.filePath(QStringLiteral("downloads"));
    Platform::setDownloadFolder(downloads);
    // The names come unsorted, so a sort by name must change the first row, and one city begins
    // with an equals sign to exercise the CSV export.
    serve(
        QStringLiteral("app/people.json"),
        R"X([{"name":"Cleo","city":"Rome"},{"name":"Ada","city":"=London"},{"name":"Bo","city":"Paris"}])X");
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">
        <GET id="people" url="people.json" autoexecute="true"/>
        <COLUMN>
          <TABLE id="t" data="people" height="300">
            <TH><TD sort="name"><TEXT value="Name"/></TD><TD><TEXT value="City"/></TD></TH>
            <TR><TD><TEXT value="{data.name}"/></TD><TD><TEXT value="{data.city}"/></TD></TR>
          </TABLE>
          <BUTTON id="out" value="Export" onclick="export('csv')"/>
          <PAGER id="p" data="people" height="80"><PAGE><TEXT value="Page of {data.name}"/></PAGE></PAGER>
        </COLUMN></VYN>)X");
    openServedApp();
    EXPECT_TRUE(showsText(QStringLiteral("Name")));
    EXPECT_TRUE(showsText(QStringLiteral("Cleo")));
    EXPECT_TRUE(showsText(QStringLiteral("Page of Cleo")));
    // Accepts the text either as shown on the page or as reported by the table's footer. All three
    // rows fit on one page, hence 1 to 3 of 3.
    EXPECT_TRUE(showsText(QStringLiteral("Records 1 to 3 of 3")) ||
                table()->pagingView()->recordsText() == QStringLiteral("Records 1 to 3 of 3"));

    auto* name = test::findViews<TableHeaderCellView>(table()->headerView()).front();
    // The first header cell is the one with a sort attribute, and the click lands in the middle of
    // its indicator, in the cell's own coordinates.
    QTest::mouseClick(name, Qt::LeftButton, {}, name->indicatorRect()->center().toPoint());
    // Sorting turns Cleo, Ada, Bo into Ada, Bo, Cleo. Row 0 is read again at each poll because the
    // new order arrives some time after the click.
    ASSERT_TRUE(waitFor([&] {
        const Value first = table()->table()->getRowModel(0)->data();
        return Data::readValue(first, QStringLiteral("name")) == Value(QStringLiteral("Ada"));
    }));

    const auto buttons = test::findViews<WidgetView>(shell->topView());
    WidgetView* out = nullptr;
    for (WidgetView* view : buttons)
        if (view->model() && view->model()->id() == QStringLiteral("out"))
            out = view;
    ASSERT_TRUE(out);
    QTest::mouseClick(out, Qt::LeftButton, {}, QPoint(out->width() / 2, out->height() / 2));
    // The message first, for a second; then the file, and where it went.
    auto* snack = shell->findChild<QLabel*>(QStringLiteral("snackBarText"));
    ASSERT_TRUE(snack);
    // The message has to be seen before the clock moves: after the advance below, the same label
    // shows where the file was saved.
    ASSERT_TRUE(
        waitFor([&] { return snack->isVisible() && snack->text() == QStringLiteral("Exporting data ..."); }));
    // No file may exist yet. The export waits on the test's clock, which stands still until the
    // advance below, so this check does not race against real time.
    EXPECT_TRUE(QDir(downloads).entryList({QStringLiteral("*.csv")}).isEmpty());
    clock.advance(1000);
    ASSERT_TRUE(waitFor([&] { return !QDir(downloads).entryList({QStringLiteral("*.csv")}).isEmpty(); }));
    EXPECT_TRUE(snack->text().startsWith(QStringLiteral("Saved to ")));
    const QString file =
        QDir(downloads).filePath(QDir(downloads).entryList({QStringLiteral("*.csv")}).front());
    QFile csv(file);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The header row holds the data's field names, not the column titles Name and City. The rows
    // follow the sorted order, lines end in CRLF, and =London gets a leading apostrophe, which
    // keeps a spreadsheet from reading it as a formula.
    EXPECT_EQ(csv.readAll(), QByteArray("name,city\r\nAda,'=London\r\nBo,Paris\r\nCleo,Rome\r\n"));
    // The folder was set through a static function and would outlast this test, so the setting is
    // cleared for the tests that run after it in the same process.
    Platform::setDownloadFolder(std::nullopt);
}

TEST_F(TablePageTest, TheWheelOverThePageSizeLeavesThePageWhereItIs) {
    QString rows;
    // Puts a comma before each object but the first, giving {"id":1},{"id":2} and so on up to 45,
    // which makes five pages of ten.
    for (int i = 1; i <= 45; ++i)
        rows += QStringLiteral("%1{\"id\":%2}").arg(i > 1 ? QStringLiteral(",") : QString()).arg(i);
    serve(QStringLiteral("app/jobs.json"), ('[' + rows + ']').toUtf8());
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">
        <GET id="jobs" url="jobs.json" autoexecute="true"/>
        <TABLE id="t" data="jobs" height="300" pagesize="10">
          <TH><TD><TEXT value="Job"/></TD></TH>
          <TR><TD><TEXT value="{data.id}"/></TD></TR>
        </TABLE></VYN>)X");
    openServedApp();
    // Pages count from 1, so page 3 starts at record (3 - 1) * 10 + 1 = 21 and ends at 30. A
    // middle page leaves room for a wrong move in either direction.
    table()->table()->setPage(Value(qint64(3)));
    settle();
    auto* sizes = table()->findChild<QComboBox*>(QStringLiteral("pagesize"));
    // The box must be enabled, or the wheel would have no effect on it and the test would pass
    // without showing anything.
    ASSERT_TRUE(sizes && sizes->isEnabled());
    // A user scrolling with the pointer resting on the page-size drop-down.
    test::turnWheel(sizes, sizes->mapToGlobal(sizes->rect().center()), QPoint(0, -120));
    settle();
    EXPECT_EQ(table()->table()->pagesize(), 10);
    EXPECT_EQ(table()->table()->page(), 3);
    EXPECT_EQ(table()->pagingView()->recordsText(), QStringLiteral("Records 21 to 30 of 45"));
}

TEST_F(TablePageTest, TheFooterOfANarrowTableLaysNoControlOverTheRecordsText) {
    QString rows;
    for (int i = 1; i <= 57; ++i)
        rows += QStringLiteral("%1{\"id\":%2}").arg(i > 1 ? QStringLiteral(",") : QString()).arg(i);
    serve(QStringLiteral("app/jobs.json"), ('[' + rows + ']').toUtf8());
    // A wide table keeps the page size centred; a narrow one moves it after the text, and a very narrow
    // one shortens the text rather than draw the control over it.
    const std::vector<std::pair<int, bool>> cases{{900, true}, {340, true}, {260, false}};
    QString tables;
    for (const auto& [width, whole] : cases)
        tables += QStringLiteral(R"X(<TABLE data="jobs" height="160" width="%1" pagesize="10">
              <TH><TD><TEXT value="Job"/></TD></TH><TR><TD><TEXT value="{data.id}"/></TD></TR>
            </TABLE>)X")
                      .arg(width);
    serve(QStringLiteral("app/main.xml"), QStringLiteral(R"X(<VYN id="home">
        <GET id="jobs" url="jobs.json" autoexecute="true"/><COLUMN>%1</COLUMN></VYN>)X")
                                              .arg(tables)
                                              .toUtf8());
    openServedApp();
    const std::vector<TableView*> views = test::findViews<TableView>(shell->topView());
    // The loop below matches views to cases by index, so there must be one table for each case,
    // found in the order in which they were written into the column.
    ASSERT_EQ(views.size(), cases.size());
    // Page 6 is the last one: it starts at 5 * 10 + 1 = 51 and stops at 57 because the rows run
    // out before 60.
    for (TableView* view : views)
        view->table()->setPage(Value(qint64(6)));
    settle();
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto [width, whole] = cases[i];
        SCOPED_TRACE(width);
        const TablePagingView* paging = views[i]->pagingView();
        // The footer must have the table's full width, or the case would be checking a layout for
        // some other width.
        ASSERT_EQ(paging->width(), width);
        ASSERT_EQ(paging->recordsText(), QStringLiteral("Records 51 to 57 of 57"));
        const auto* label = paging->findChild<QLabel*>();
        const QComboBox* sizes = paging->pageSizeBox();
        ASSERT_TRUE(label && label->isVisible() && sizes->isVisible());
        // This is the text as drawn, which may be shortened, while recordsText() keeps the full
        // wording. Comparing the two tells whether anything was cut.
        const QString shown = paging->shownRecordsText().value_or(QString());
        EXPECT_EQ(shown == *paging->recordsText(), whole) << shown.toStdString();
        // The text as drawn (10 in from the left) ends before the label, and the drop-down before the
        // page arrows.
        EXPECT_LE(10 + QFontMetricsF(paging->font()).horizontalAdvance(shown), label->x() - 6);
        EXPECT_LE(sizes->geometry().right(), paging->previousRect()->left());
        // Centring is expected of the wide table alone. Label and drop-down count as one group,
        // and the 1 is added because QRect::right() is the last pixel inside: a group 200 wide
        // would start at (900 - 200) / 2 = 350, give or take a pixel of rounding.
        if (width == 900)
            EXPECT_NEAR(label->x(), (width - (sizes->geometry().right() + 1 - label->x())) / 2, 1);
    }
}

TEST_F(TablePageTest, ACellWithAnExpandedWidthOpensInAWindowAtLeastAsLargeAsItself) {
    serve(QStringLiteral("app/people.json"), R"X([{"name":"Cleo","note":"a long note"}])X");
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">
        <GET id="people" url="people.json" autoexecute="true"/>
        <TABLE id="t" data="people" height="300" width="300">
          <TH><TD><TEXT value="Name"/></TD><TD><TEXT value="Note"/></TD></TH>
          <TR><TD><TEXT value="{data.name}"/></TD><TD expandedwidth="400"><TEXT value="{data.note}"/></TD></TR>
        </TABLE></VYN>)X");
    openServedApp();
    TableRowView* row = table()->rowView(0);
    ASSERT_TRUE(row);
    // Index 1 is the Note column, the one whose cell has an expandedwidth.
    TableRowCellView* note = row->cellViews()[1];
    const QSize cell = note->size();
    QTest::mouseClick(note, Qt::LeftButton, {}, note->rect().center());
    ASSERT_TRUE(waitFor([&] { return !test::findViews<ModalView>(shell->topView()).empty(); }));
    settle();
    ModalView* window = test::findViews<ModalView>(shell->topView()).front();
    // The whole table is 300 wide, so the cell must be narrower than 400. Without that, a copy 400
    // wide would not show that the cell was widened.
    ASSERT_LT(cell.width(), 400);
    EXPECT_GE(window->height(), cell.height()) << "at least as high as the cell";
    const auto copies = test::findViews<TableRowCellView>(window);
    // The window holds the pressed cell by itself, not the whole row, which would give two cell
    // views.
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NEAR(copies.front()->width(), 400, 4) << "the cell shown as wide as asked, inside the frame";
    // A tap on the copy neither selects nor opens another window.
    QTest::mouseClick(copies.front(), Qt::LeftButton, {}, copies.front()->rect().center());
    settle();
    EXPECT_EQ(test::findViews<ModalView>(shell->topView()).size(), 1u);
    EXPECT_EQ(copies.front()->model(), note->model()) << "the live cell";
}

TEST_F(TablePageTest, AnswersAreTypedIntoOneRowAfterAnother) {
    serve(QStringLiteral("app/stock.json"),
          R"X([{"sku":"A1","title":"Apples","stock":10},{"sku":"B2","title":"Bread","stock":11},)X"
          R"X({"sku":"C3","title":"Cheese","stock":12}])X");
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">
        <GET id="stock" url="stock.json" autoexecute="true"/>
        <POST id="count" url="counts"/>
        <TABLE id="t" data="stock" height="300">
          <TH><TD><TEXT value="Product"/></TD><TD><TEXT value="Count"/></TD></TH>
          <TR postbroker="count"><TD><TEXT value="{data.title}"/></TD>
            <TD><INPUT id="qty" type="int" value="{data.stock}" width="120"/></TD></TR>
        </TABLE></VYN>)X");
    openServedApp();
    QWidget* window = shell->window();
    window->activateWindow();
    // Qt reports a focus widget just for the active window, so the focus checks below depend on
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Where the user sees each row's field: a click there reaches what lies on top, as the pointer does.
    const auto typeInRow = [&](int index, const QString& text) {
        TableRowView* row = table()->rowView(index);
        ASSERT_TRUE(row);
        const auto inputs = test::findViews<InputView>(row);
        ASSERT_EQ(inputs.size(), 1u);
        EXPECT_EQ(inputs.front()->width(), 120) << "the field keeps its own width in its wider cell";
        QWidget* editor = inputs.front()->editor();
        const QPoint at = editor->mapTo(window, editor->rect().center());
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
        settle();
        ASSERT_EQ(QApplication::focusWidget(), editor) << "row " << index << " takes the focus";
        EXPECT_TRUE(row->row()->selected()) << "and the press selected its row";
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        settle();
    };
    // The order 1, 2, 0 moves the focus both down and up the table, and each move leaves an answer
    // behind in the row before.
    typeInRow(1, QStringLiteral("7"));
    typeInRow(2, QStringLiteral("4"));
    typeInRow(0, QStringLiteral("55"));
    EXPECT_TRUE(table()->table()->dirty());
    // A press on a cell without a field still takes the focus away from the field.
    TableRowCellView* title = table()->rowView(1)->cellViews()[0];
    const QPoint titleAt = title->mapTo(window, title->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, titleAt);
    settle();
    // Passes when nothing has the focus as well as when something outside the table has it; what
    // matters is that no field in the table keeps it.
    EXPECT_FALSE(QApplication::focusWidget() && table()->isAncestorOf(QApplication::focusWidget()));
    EXPECT_TRUE(table()->rowView(1)->row()->selected());
    // Read after all rows were typed into, so each answer must have survived the typing in the
    // others. The first element is spelled std::pair so that the list's type can be deduced; the
    // rest follow it.
    for (const auto& [index, typed] : {std::pair{0, "55"}, {1, "7"}, {2, "4"}}) {
        const auto inputs = test::findViews<InputView>(table()->rowView(index));
        ASSERT_EQ(inputs.size(), 1u);
        const auto* model = static_cast<InputModel*>(inputs.front()->model());
        EXPECT_EQ(model->value().toText(), QString::fromLatin1(typed)) << "row " << index;
    }
}

TEST_F(TablePageTest, TabMovesThroughTheFieldsOfEveryRowAndBringsEachIntoView) {
    QString rows;
    for (int i = 0; i < 20; ++i)
        rows += QStringLiteral(R"({"sku":"S%1","stock":%1},)").arg(i);
    // Drops the comma after the last object, which JSON does not allow.
    rows.chop(1);
    serve(QStringLiteral("app/stock.json"), (QLatin1Char('[') + rows + QLatin1Char(']')).toUtf8());
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">
        <GET id="stock" url="stock.json" autoexecute="true"/>
        <TABLE id="t" data="stock" height="300">
          <TH><TD><TEXT value="Product"/></TD><TD><TEXT value="Count"/></TD></TH>
          <TR><TD><TEXT value="{data.sku}"/></TD><TD><INPUT id="qty" value="{data.stock}" width="120"/></TD></TR>
        </TABLE></VYN>)X");
    openServedApp();
    shell->window()->activateWindow();
    ItemListView* list = table()->rowList();
    ASSERT_TRUE(list);
    // Gives null when the row has no view at the moment, as can happen to a row outside the
    // visible part, so callers must check the result.
    const auto editorOf = [&](int index) -> QWidget* {
        TableRowView* row = table()->rowView(index);
        const auto inputs = row ? test::findViews<InputView>(row) : std::vector<InputView*>{};
        return inputs.empty() ? nullptr : inputs.front()->editor();
    };
    QWidget* first = editorOf(0);
    ASSERT_TRUE(first);
    first->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == first; }));
    // Each press of Tab reaches the next row's field, built as the rows move up, and shows it whole.
    for (int index = 1; index < 20; ++index) {
        // The key goes to whatever has the focus now, so each step goes on from where the last one
        // ended and a wrong stop is caught at once by the check below.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Order matters here: the scrolling has to end and one more frame has to run before the
        // row is looked up and measured, or its position would be that of a row still moving.
        ASSERT_TRUE(waitFor([&] { return !list->controller().isAnimating(); }));
        FrameScheduler::instance().pumpFrame();
        QWidget* editor = editorOf(index);
        ASSERT_TRUE(editor) << "row " << index << " is built";
        ASSERT_EQ(QApplication::focusWidget(), editor) << "row " << index;
        // The editor's parent is measured rather than the editor, so the field's frame around the
        // text must be visible too.
        QWidget* field = editor->parentWidget();
        EXPECT_TRUE(list->rect().contains(QRect(field->mapTo(list, QPoint(0, 0)), field->size())))
            << "row " << index << " shows whole";
    }
}

TEST_F(TablePageTest, RowsAndItemsComingAgainWhileTheirAnswersArePostedPostThemOnce) {
    serve(QStringLiteral("app/stock.json"),
          R"X([{"sku":"A1","title":"Apples","stock":10},{"sku":"B2","title":"Bread","stock":11}])X");
    // Table and list have a GET each on the same file, a form each and a POST each, so that either
    // can be sent and reloaded without the other.
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">
        <GET id="stock" url="stock.json" autoexecute="true"/>
        <GET id="goods" url="stock.json" autoexecute="true"/>
        <POST id="rows" url="rows"/>
        <POST id="items" url="items"/>
        <COLUMN><ROW>
          <BUTTON id="sendrows" value="Send rows" onclick="a.complete()"/>
          <BUTTON id="senditems" value="Send items" onclick="b.complete()"/>
          <BUTTON id="reloadrows" value="Reload rows" onclick="stock.start()"/>
          <BUTTON id="reloaditems" value="Reload items" onclick="goods.start()"/>
        </ROW>
        <FORM id="a"><TABLE id="t" data="stock" height="200">
          <TH><TD><TEXT value="Product"/></TD><TD><TEXT value="Count"/></TD></TH>
          <TR postbroker="rows"><TD><TEXT value="{data.title}"/></TD>
            <TD><INPUT id="qty" type="int" value="{data.stock}" width="120"/></TD></TR>
        </TABLE></FORM>
        <FORM id="b"><LIST id="l" data="goods" height="200">
          <ITEM id="it" postbroker="items" height="60"><INPUT id="note" value="{it.data.title}" width="200"/></ITEM>
        </LIST></FORM></COLUMN></VYN>)X");
    // The server takes its time over the answers: they are still on their way when the rows come again.
    test::HttpResponse held = test::HttpResponse::json("[]");
    held.hold = true;
    server.script(QStringLiteral("/app/rows"), held);
    server.script(QStringLiteral("/app/items"), held);
    openServedApp();
    ListLayoutView* list = nullptr;
    // openServedApp() waits for the table alone, so the list is awaited here until both of its
    // items have their fields.
    ASSERT_TRUE(waitFor([&] {
        const auto lists = test::findViews<ListLayoutView>(shell->topView());
        list = lists.empty() ? nullptr : lists.front();
        return list && test::findViews<InputView>(list).size() == 2;
    }));
    QWidget* window = shell->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const auto press = [&](const QString& id) {
        ButtonView* button = viewWith<ButtonView>(id);
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->shapeRect()->center().toPoint());
        settle();
    };
    typeInto(test::findViews<InputView>(table()->rowView(1)).front(), QStringLiteral("7"));
    typeInto(test::findViews<InputView>(list).back(), QStringLiteral("Rye bread"));
    auto* rows = table()->table();
    auto* items = static_cast<ListModel*>(list->list());
    ASSERT_TRUE(rows->dirty());
    ASSERT_TRUE(items->dirty());

    press(QStringLiteral("sendrows"));
    press(QStringLiteral("senditems"));
    // The posts must have reached the server before anything is reloaded; otherwise the rows might
    // come again before their answers were on the way.
    ASSERT_TRUE(test::HttpServer::waitUntil([&] {
        return server.requestsTo(QStringLiteral("/app/rows")).size() == 1 &&
               server.requestsTo(QStringLiteral("/app/items")).size() == 1;
    }));
    // Reloaded twice: two deliveries wait for the same answers at once.
    for (int reload = 0; reload < 2; ++reload) {
        // Moves the clock on by the buttons' guard time, so that the second press of the same
        // reload button counts as a new click.
        clock.advance(ButtonModel::kGuardMs);
        press(QStringLiteral("reloadrows"));
        press(QStringLiteral("reloaditems"));
        // Opening the page fetched the file twice, once for each GET, and each round adds two
        // more: 4 requests after the first round and 6 after the second.
        ASSERT_TRUE(waitFor(
            [&] { return server.requestsTo(QStringLiteral("/app/stock.json")).size() == 4 + 2 * reload; }));
        settle();
    }
    settle();
    // Releases at every poll, so a post that arrives late is answered too. The last condition
    // wants the second row to carry the served stock of 11 again, not the typed 7.
    ASSERT_TRUE(waitFor([&] {
        server.release();
        return !rows->dirty() && !items->dirty() && !rows->busy() && !items->busy() &&
               Data::readValue(rows->getRowModel(1)->data(), QStringLiteral("stock")) == Value(qint64(11));
    }));
    settle();
    // Lets anything still held go through before the requests are counted, so a second post would
    // show up in the counts.
    server.release();
    settle();
    EXPECT_EQ(server.requestsTo(QStringLiteral("/app/rows")).size(), 1u) << "the row's answer went once";
    EXPECT_EQ(server.requestsTo(QStringLiteral("/app/items")).size(), 1u) << "the item's answer went once";
    // The closing bracket before the 7 makes this match the whole value: 17 would not pass.
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/app/rows")).front().body.contains(">7</qty>"));
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/app/items")).front().body.contains(">Rye bread</note>"));
}

TEST_F(TablePageTest, AnAnswerGivenWhileItsRowIsPostedIsPostedToo) {
    serve(QStringLiteral("app/stock.json"),
          R"X([{"sku":"A1","title":"Apples","stock":10},{"sku":"B2","title":"Bread","stock":11}])X");
    serve(QStringLiteral("app/main.xml"), R"X(<VYN id="home">
        <GET id="stock" url="stock.json" autoexecute="true"/>
        <POST id="rows" url="rows"/>
        <COLUMN><ROW>
          <BUTTON id="send" value="Send" onclick="a.complete()"/>
          <BUTTON id="reload" value="Reload" onclick="stock.start()"/>
        </ROW>
        <FORM id="a"><TABLE id="t" data="stock" height="200">
          <TH><TD><TEXT value="Count"/></TD><TD><TEXT value="Note"/></TD><TD><TEXT value="Go"/></TD></TH>
          <TR postbroker="rows"><TD><INPUT id="qty" type="int" value="{data.stock}" width="120"/></TD>
            <TD><INPUT id="note" width="120"/></TD><TD><BUTTON id="post" value="Post" onclick="complete()"/></TD></TR>
        </TABLE></FORM></COLUMN></VYN>)X");
    test::HttpResponse held = test::HttpResponse::json("[]");
    held.hold = true;
    server.script(QStringLiteral("/app/rows"), held);
    openServedApp();
    QWidget* window = shell->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Field 0 is the count and field 1 the note, in the order of the row's cells.
    const auto typeInRow = [&](int row, int field, const QString& text) {
        const auto inputs = test::findViews<InputView>(table()->rowView(row));
        ASSERT_EQ(inputs.size(), 2u);
        typeInto(inputs[size_t(field)], text);
    };
    const auto press = [&](ButtonView* button) {
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton, {}, button->shapeRect()->center().toPoint());
        settle();
    };
    const auto posts = [&] { return server.requestsTo(QStringLiteral("/app/rows")); };
    // Waits for exactly `count` posts with the table and both rows idle. It releases at every poll
    // because a released post can be followed by another, which is held in its turn.
    const auto answered = [&](int count) {
        return waitFor([&] {
            server.release();
            return posts().size() == count && !table()->table()->busy() &&
                   !table()->table()->getRowModel(0)->busy() && !table()->table()->getRowModel(1)->busy();
        });
    };
    // The row's own button posts it, and its completion goes on with what was answered meanwhile; the
    // second row's rows come again, its answers go first, and what was answered meanwhile waits.
    struct Case {
        const char* name;
        int row;
        std::function<void()> post;
        // True when the late answer follows by itself once the first post is answered; false when
        // it stays unsent until the form's Send button is pressed.
        bool postsAgainAtOnce;
    };
    const Case cases[] = {
        {"the row's button", 0, [&] { press(test::findViews<ButtonView>(table()->rowView(0)).front()); },
         true},
        {"new rows", 1, [&] { press(viewWith<ButtonView>(QStringLiteral("reload"))); }, false},
    };
    // Counts the posts over both cases, since the server's list of requests runs on from one case
    // to the next.
    qsizetype sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        typeInRow(c.row, 0, QStringLiteral("5"));
        c.post();
        // The first post is now at the server and held there, so the note typed next is certain to
        // be given while the row is being posted.
        ASSERT_TRUE(test::HttpServer::waitUntil([&] { return posts().size() == sent + 1; }));
        typeInRow(c.row, 1, QStringLiteral("late"));
        // Also the index of this case's first post: 0 for the first case and 2 for the second, as
        // each case sends two.
        const qsizetype first = sent;
        if (!c.postsAgainAtOnce) {
            ASSERT_TRUE(answered(++sent));
            EXPECT_TRUE(table()->table()->dirty()) << "the late answer is not sent yet";
            // The fields are looked up again because the row was delivered anew and may have other
            // views by now.
            const auto inputs = test::findViews<InputView>(table()->rowView(c.row));
            ASSERT_EQ(inputs.size(), 2u);
            const Value shown = static_cast<InputModel*>(inputs[1]->model())->value();
            EXPECT_TRUE(shown == Value(QStringLiteral("late"))) << "the late answer is shown";
            press(viewWith<ButtonView>(QStringLiteral("send")));
        }
        // Sets the total from `first`, so both paths end alike: the first case goes from 0 to 2,
        // the second from 2 by way of 3 to 4.
        ASSERT_TRUE(answered(sent = first + 2));
        // The first post carries the count without the note, which shows that it was made up
        // before the late answer; the note arrives with the last post.
        EXPECT_TRUE(posts()[first].body.contains(">5</qty>"));
        EXPECT_FALSE(posts()[first].body.contains("late"));
        EXPECT_TRUE(posts().back().body.contains(">late</note>"));
        EXPECT_FALSE(table()->table()->dirty());
    }
}

} // namespace
} // namespace vyn
