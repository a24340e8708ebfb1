// The list's model on real pages: items from the template or one per row of a GET source, built when
// first asked, the selection and its element methods, and the items as sub-forms posting their fields
// through their post brokers.

#include "widgets/table/table_fixture.h"

#include "widgets/list/item/list_item_model.h"
#include "widgets/list/list_elements.h"
#include "widgets/list/list_model.h"
#include "widgets/text/text_model.h"

namespace vyn::test {
namespace {

// The tests load a page holding a list, take its model and drive it directly: asking for items by
// index, tapping them, calling element methods, editing their fields and completing the list.
// Items are built on demand over the rows of a data source, so many checks compare what is cached,
// kept or disposed after the visible window moves or new rows arrive. Edits travel from an item's
// field through its brokers to the fake server, whose recorded requests show what was posted and
// in which order. Rows arrive asynchronously, so a test waits for them before it asks for a row's
// item.
class ListModelTest : public TableTest {
protected:
    void SetUp() override {
        TableTest::SetUp();
        registerListElements();
    }

    // Waits until there is at least one record and the list is no longer busy, so it doesn't suit
    // a source that answers with no rows. It returns a value, which rules out the ASSERT macros
    // here; callers assert on the pointer instead. A timed-out wait is reported as a failure, but
    // the list is still returned.
    ListModel* loadedList(const std::shared_ptr<FrameworkModel>& page,
                          const QString& id = QStringLiteral("l")) {
        auto* list = find<ListModel>(page.get(), id);
        EXPECT_TRUE(list);
        if (!list)
            return nullptr;
        EXPECT_TRUE(waitFor([&] { return list->records().value_or(0) > 0 && !list->busy(); }));
        return list;
    }

    // Runs the element method to its end and gives its result, so a caller can check the state on
    // the next line. Without arguments the method gets an empty list.
    static Value call(ListModel& list, const QString& name, const Value& arguments = Value::list()) {
        return run(list.execute(QStringLiteral("test"), name, arguments));
    }
    static Value one(qint64 index) { return Value::list({Value(index)}); }

    /// An empty row list (which the data reads back as none).
    static bool emptyRows(const Value& rows) {
        return rows.isNone() || (rows.isList() && rows.asList().empty());
    }
    // Accepts both a row and a list of rows, taking the first of the list. A missing name gives an
    // empty string, so comparing with a real name fails instead of crashing.
    static QString nameOf(const Value& row) {
        const Value first = row.isList() && !row.asList().empty() ? row.asList().front() : row;
        return S::toStr(Data::readValue(first, QStringLiteral("name"))).value_or(QString());
    }
};

const QByteArray kNames = R"X([{"name":"Ada"},{"name":"Bo"},{"name":"Cleo"}])X";

TEST_F(ListModelTest, RowItemsComeFromThePrototypeWhenAskedAndReadTheirOwnRow) {
    // With a data source only the first ITEM serves as the template; the two after it must not add
    // to the count, which stays at the three rows.
    const auto page = tablePage(kNames, QStringLiteral(R"X(
        <LIST id="l" data="rows">
          <ITEM id="proto"><TEXT id="who" value="{proto.data.name}"/></ITEM>
          <ITEM><TEXT value="never shown"/></ITEM>
          <ITEM><TEXT value="never shown either"/></ITEM>
        </LIST>)X"));
    auto* list = find<ListModel>(page.get(), QStringLiteral("l"));
    ASSERT_TRUE(list);
    // This runs before any wait, so the rows have not arrived: the count is 0 and even index 0 has
    // no item.
    EXPECT_EQ(list->itemCount(), 0) << "nothing before the first rows";
    EXPECT_FALSE(list->getItemModel(0));
    list = loadedList(page);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->itemCount(), 3);
    EXPECT_TRUE(list->items().empty()) << "items are built when first asked";
    auto bo = list->getItemModel(1);
    ASSERT_TRUE(bo);
    EXPECT_EQ(bo->index(), 1);
    auto* text = bo->findDescendantOfExactType<TextModel>(QStringLiteral("who"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->value(), QStringLiteral("Bo"));
    // Asking for row 1 built that item alone; rows 0 and 2 still have none.
    EXPECT_EQ(list->items().size(), 1u);
    EXPECT_FALSE(list->getItemModel(3)) << "past the rows";
}

TEST_F(ListModelTest, ATapTogglesTheSelectionAndPublishesTheRow) {
    const auto page = tablePage(kNames, QStringLiteral(R"X(
        <LIST id="l" data="rows"><ITEM id="proto"><TEXT value="{proto.data.name}"/></ITEM></LIST>)X"));
    ListModel* list = loadedList(page);
    ASSERT_TRUE(list);
    auto ada = list->getItemModel(0);
    auto cleo = list->getItemModel(2);
    // The taps go Ada, Cleo, Cleo: the first selects row 0, the second moves the selection to row
    // 2, and the third takes it away and empties the published data.
    list->onTap(ada.get());
    EXPECT_TRUE(ada->selected().value_or(false));
    EXPECT_EQ(nameOf(list->data()), QStringLiteral("Ada"));
    list->onTap(cleo.get());
    EXPECT_FALSE(ada->selected().value_or(false)) << "one at a time";
    EXPECT_EQ(nameOf(list->data()), QStringLiteral("Cleo"));
    list->onTap(cleo.get());
    EXPECT_FALSE(cleo->selected().value_or(false));
    EXPECT_TRUE(emptyRows(list->data())) << "tapped again: an empty row list";

    // The method name is matched without regard to case or surrounding spaces.
    EXPECT_EQ(call(*list, QStringLiteral(" SELECT "), one(2)), Value(true));
    EXPECT_TRUE(cleo->selected().value_or(false));
    // Row 1 was never asked for, so the call answers true yet neither builds it nor takes the
    // selection from row 2.
    EXPECT_EQ(call(*list, QStringLiteral("select"), one(1)), Value(true));
    EXPECT_FALSE(list->cachedItem(1)) << "an item not built is not touched";
    EXPECT_TRUE(cleo->selected().value_or(false));
    EXPECT_EQ(call(*list, QStringLiteral("clear")), Value(true));
    EXPECT_FALSE(cleo->selected().value_or(false));
    EXPECT_EQ(nameOf(list->data()), QStringLiteral("Cleo")) << "clear keeps the data";
    // Unlike clear, deselecting the selected row also empties the published data.
    call(*list, QStringLiteral("select"), one(0));
    call(*list, QStringLiteral("deselect"), one(0));
    EXPECT_FALSE(ada->selected().value_or(false));
    EXPECT_TRUE(emptyRows(list->data()));
}

TEST_F(ListModelTest, StaticItemsAreAllShownAndOnlyATapDeselectsOne) {
    const auto page = framePage(QStringLiteral(R"X(<VYN>
        <LIST id="l"><ITEM id="a"><TEXT value="one"/></ITEM><ITEM id="b"><TEXT value="two"/></ITEM></LIST>
        </VYN>)X"));
    auto* list = find<ListModel>(page.get(), QStringLiteral("l"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->itemCount(), 2);
    EXPECT_EQ(list->getItemModel(1)->id(), QStringLiteral("b"));
    // Items written in the page exist without rows, so selecting by index works here; taking the
    // selection back by method does not, and only the tap below does it.
    call(*list, QStringLiteral("select"), one(1));
    EXPECT_TRUE(list->cachedItem(1)->selected().value_or(false));
    call(*list, QStringLiteral("deselect"), one(1));
    EXPECT_TRUE(list->cachedItem(1)->selected().value_or(false)) << "a list without rows deselects nothing";
    list->onTap(list->cachedItem(1));
    EXPECT_FALSE(list->cachedItem(1)->selected().value_or(false));
    // An argument that is no number must not be read as index 0, hence the check on the first
    // item.
    call(*list, QStringLiteral("select"), Value(QStringLiteral("nonsense")));
    EXPECT_FALSE(list->cachedItem(0)->selected().value_or(false));
}

TEST_F(ListModelTest, ItemsFarFromTheWindowGoUnlessEditedOrSelected) {
    QByteArray json = "[";
    // A comma goes before each row except the first, which keeps the array valid JSON.
    for (int i = 0; i < 1000; ++i)
        json += QStringLiteral("%1{\"name\":\"N%2\"}").arg(i ? "," : "").arg(i).toUtf8();
    json += "]";
    const auto page = tablePage(json, QStringLiteral(R"X(
        <LIST id="l" data="rows"><ITEM id="proto"><INPUT id="note" value="{proto.data.name}"/></ITEM></LIST>)X"));
    ListModel* list = loadedList(page);
    ASSERT_TRUE(list);
    for (int i = 0; i < 20; ++i)
        list->getItemModel(i);
    auto kept = list->getItemModel(3);
    answer(dynamic_cast<FormFieldModel*>(&kept->fields().front()->fieldModel()), QStringLiteral("edited"));
    list->onTap(list->cachedItem(5));
    // A weak pointer is used so that the test itself does not keep row 7 alive. The check below
    // accepts either outcome for it, freed or merely disposed.
    std::weak_ptr<ListItemModel> gone = list->getItemModel(7);
    // The window 500 to 510 is far from the 20 built items. Rows 3 (edited) and 5 (selected) stay
    // and the other 18 go, leaving 2.
    list->retainItems(500, 510, 0);
    EXPECT_EQ(list->items().size(), 2u);
    EXPECT_TRUE(list->cachedItem(3) && list->cachedItem(5));
    EXPECT_TRUE(gone.expired() || gone.lock()->isDisposed());
    // The edit in row 3 has not been posted, so the list must still report it after the window
    // moved.
    EXPECT_TRUE(list->dirty());
}

TEST_F(ListModelTest, AnItemLetGoOfServesTheNextRowAsIfBuiltForIt) {
    const auto page = tablePage(selectableRows(1000, {600}), QStringLiteral(R"X(
        <LIST id="l" data="rows"><ITEM id="proto" selected="{proto.data.sel}"><TEXT id="who" value="{proto.data.name}"/></ITEM></LIST>)X"));
    ListModel* list = loadedList(page);
    ASSERT_TRUE(list);
    auto first = list->getItemModel(0);
    auto second = list->getItemModel(1);
    // Two taps select and deselect the item, leaving it with a selection state of its own that
    // must not show up on the row it serves later. As it ends unselected, it can be let go of.
    list->onTap(second.get());
    list->onTap(second.get());
    list->retainItems(500, 510, 0);
    EXPECT_TRUE(list->items().empty());
    EXPECT_FALSE(first->isDisposed()) << "kept spare";

    // The item the asking view showed comes back first, now showing the new row.
    auto reused = list->getItemModel(600, second.get());
    // Both items are spare at this point. Passing the second as the preferred one decides which
    // comes back, so the first is left for row 601.
    EXPECT_EQ(reused, second);
    EXPECT_EQ(reused->index(), 600);
    EXPECT_EQ(reused->findDescendantOfExactType<TextModel>(QStringLiteral("who"))->value(),
              QStringLiteral("N600"));
    EXPECT_EQ(list->cachedItem(600), reused.get());
    ASSERT_TRUE(reused->selected().value_or(false)) << "its selection follows the new row";
    // The selection here comes from the row's own value and not from a tap, so the published data
    // follows later and has to be waited for.
    EXPECT_TRUE(waitFor([&] { return nameOf(list->data()) == QStringLiteral("N600"); }))
        << "published after the frame, as for a new item";
    auto other = list->getItemModel(601);
    EXPECT_EQ(other, first);
    // Row 601 is not among the selected rows, so the reused item must read false even though its
    // neighbour at 600 reads true.
    EXPECT_FALSE(other->selected().value_or(false));
    EXPECT_EQ(other->findDescendantOfExactType<TextModel>(QStringLiteral("who"))->value(),
              QStringLiteral("N601"));

    // New rows let go of every item, the spare ones too.
    list->retainItems(0, 1, 0);
    EXPECT_FALSE(first->isDisposed());
    auto* source = dynamic_cast<DataSourceModel*>(page->scope()->getDataSource(QStringLiteral("rows")));
    // Starting the source again loads the rows anew. The test still holds both items, so the wait
    // checks that they were disposed, not that their memory was freed.
    run(source->start(DataSourceModel::StartArgs{}));
    EXPECT_TRUE(waitFor([&] { return first->isDisposed() && second->isDisposed(); }));
}

// The broker list has uneven spaces and begins with an id that no POST on the page has; such an
// entry is passed over without stopping the ones after it. The field takes its value from the row,
// which lets an edit be written back there.
const QString kOrderList = QStringLiteral(R"X(
    <POST id="send" url="submit"/>
    <POST id="audit" url="audit"/>
    <FORM id="form">
      <LIST id="l" data="rows">
        <ITEM id="proto" postbroker="missing, send,audit"><BOX><INPUT id="qty" value="{proto.data.qty}"/></BOX></ITEM>
      </LIST>
    </FORM>)X");
const QByteArray kOrderRows = R"X([{"qty":"1"},{"qty":"2"},{"qty":"3"}])X";

TEST_F(ListModelTest, DirtyItemsPostTheirFieldsThroughTheirBrokersOneAfterTheOther) {
    server.script(QStringLiteral("/app/submit"), HttpResponse::text("ok"));
    server.script(QStringLiteral("/app/audit"), HttpResponse::text("ok"));
    const auto page = tablePage(kOrderRows, kOrderList);
    ListModel* list = loadedList(page);
    ASSERT_TRUE(list);
    // No item has been built or edited, so completion succeeds with nothing to do and the server
    // has seen one request.
    EXPECT_TRUE(run(list->complete())) << "nothing changed: nothing sent";
    EXPECT_EQ(server.requests().size(), 1u) << "only the rows' load";

    auto first = list->getItemModel(0);
    auto third = list->getItemModel(2);
    EXPECT_EQ(first->postbroker(), (QStringList{"missing", "send", "audit"}));
    ASSERT_EQ(first->fields().size(), 1u) << "a field nested in a box is the item's";
    // Rows 0 and 2 are edited and row 1 is never asked for, so completion has two items to post
    // and skips the gap between them.
    answer(dynamic_cast<FormFieldModel*>(&first->fields().front()->fieldModel()), QStringLiteral("7"));
    answer(dynamic_cast<FormFieldModel*>(&third->fields().front()->fieldModel()), QStringLiteral("9"));
    EXPECT_TRUE(first->dirty());
    EXPECT_TRUE(list->dirty());
    EXPECT_TRUE(run(list->complete()));
    EXPECT_FALSE(first->dirty());
    EXPECT_FALSE(third->dirty());
    EXPECT_FALSE(list->dirty());
    const auto submits = server.requestsTo(QStringLiteral("/app/submit"));
    ASSERT_EQ(submits.size(), 2u);
    EXPECT_TRUE(submits[0].body.contains(">7</qty>")) << submits[0].body.toStdString();
    EXPECT_TRUE(submits[1].body.contains(">9</qty>"));
    QStringList order;
    for (const HttpRequest& request : server.requests())
        order.append(request.path());
    // The first request is the load of the rows, so mid(1) leaves the posts. Grouping by item
    // gives submit, audit, submit, audit; grouping by broker would give submit, submit, audit,
    // audit.
    EXPECT_EQ(order.mid(1), (QStringList{"/app/submit", "/app/audit", "/app/submit", "/app/audit"}))
        << "one item after the other, each through its brokers in order";
}

TEST_F(ListModelTest, CompletionFailsWhenAnyItemFailsAndThatItemStaysDirty) {
    // Submit comes before audit in the item's brokers, so its failure must keep audit from being
    // asked at all.
    server.script(QStringLiteral("/app/submit"), HttpResponse::error(500));
    const auto page = tablePage(kOrderRows, kOrderList);
    ListModel* list = loadedList(page);
    ASSERT_TRUE(list);
    auto first = list->getItemModel(0);
    answer(dynamic_cast<FormFieldModel*>(&first->fields().front()->fieldModel()), QStringLiteral("5"));
    // An item without a failing broker that alone would answer true comes last.
    auto last = ListItemModel::fromXml(list, XmlElement(), Value());
    ASSERT_TRUE(last);
    EXPECT_FALSE(run(list->complete())) << "one item not delivered fails the list";
    EXPECT_TRUE(first->dirty());
    EXPECT_EQ(requestsTo(QStringLiteral("/app/audit")), 0) << "a failing broker ends the item's posting";
    // Disposing twice must be harmless.
    last->dispose();
    last->dispose();

    // Cleaning the list reaches down to its items, though the failed edit was never delivered.
    list->setClean();
    EXPECT_FALSE(list->dirty());
    EXPECT_FALSE(first->dirty());
    EXPECT_TRUE(first->fields().front()->dirty()) << "clean leaves the fields' own flags";
}

TEST_F(ListModelTest, NewRowsPostTheEditsOfTheItemsTheyReplace) {
    server.script(QStringLiteral("/app/submit"), HttpResponse::text("ok"));
    server.script(QStringLiteral("/app/audit"), HttpResponse::text("ok"));
    const auto page = tablePage(kOrderRows, kOrderList);
    ListModel* list = loadedList(page);
    ASSERT_TRUE(list);
    auto item = list->getItemModel(1);
    answer(dynamic_cast<FormFieldModel*>(&item->fields().front()->fieldModel()), QStringLiteral("8"));
    auto* source = dynamic_cast<DataSourceModel*>(page->scope()->getDataSource(QStringLiteral("rows")));
    // Loading again replaces the rows while row 1 holds an unsent edit, which the list has to post
    // before it lets the item go.
    run(source->start(DataSourceModel::StartArgs{}));
    // Both conditions are needed: the post alone could be seen while the old item is still cached.
    ASSERT_TRUE(
        waitFor([&] { return requestsTo(QStringLiteral("/app/submit")) == 1 && !list->cachedItem(1); }));
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/app/submit")).front().body.contains(">8</qty>"));
    EXPECT_TRUE(item->isDisposed());
    EXPECT_FALSE(list->dirty());
}

TEST_F(ListModelTest, AnItemWithoutBrokersKeepsItsEditsAndTheListIsDisposedOnce) {
    const auto page = framePage(QStringLiteral(R"X(<VYN><FORM id="form">
        <LIST id="l"><ITEM id="a"><INPUT id="x" value="1"/></ITEM></LIST></FORM></VYN>)X"));
    auto* list = find<ListModel>(page.get(), QStringLiteral("l"));
    ASSERT_TRUE(list);
    FormModel* form = formOf(page);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->fields().empty()) << "the item's field belongs to the item, not the form";
    // This item names no brokers, so completing it has nowhere to deliver the edit: it answers
    // false and the item stays dirty.
    auto item = list->getItemModel(0);
    answer(dynamic_cast<FormFieldModel*>(&item->fields().front()->fieldModel()), QStringLiteral("2"));
    EXPECT_FALSE(run(item->complete()));
    EXPECT_TRUE(item->dirty());
    // The second call must do nothing, and disposing the list takes its items along even while the
    // test still holds one.
    list->dispose();
    list->dispose();
    EXPECT_TRUE(item->isDisposed());
}

TEST_F(ListModelTest, AnEditNewRowsCannotPostStaysInItsRecordAndGoesWithTheNextCompletion) {
    server.script(QStringLiteral("/app/submit"), HttpResponse::error(500));
    server.script(QStringLiteral("/app/audit"), HttpResponse::text("ok"));
    const auto page = tablePage(kOrderRows, kOrderList);
    ListModel* list = loadedList(page);
    ASSERT_TRUE(list);
    auto item = list->getItemModel(1);
    answer(dynamic_cast<FormFieldModel*>(&item->fields().front()->fieldModel()), QStringLiteral("8"));
    auto* source = dynamic_cast<DataSourceModel*>(page->scope()->getDataSource(QStringLiteral("rows")));
    run(source->start(DataSourceModel::StartArgs{}));
    // Here the list builds row 1 again by itself, as the test asks for no item before this point.
    // The old item being disposed while a cached one exists shows that the new one has taken its
    // place.
    ASSERT_TRUE(waitFor([&] { return item->isDisposed() && list->cachedItem(1); }));
    // The new row of the edited one holds the edit, and its item shows it, still to be posted.
    ListItemModel* again = list->cachedItem(1);
    // The loaded row says 2 for this field. The edit 8 must show both in the field and in the
    // record behind it, or the next completion would post the loaded value.
    EXPECT_EQ(again->fields().front()->value(), Value(QStringLiteral("8")));
    EXPECT_EQ(Data::readValue(again->data(), QStringLiteral("qty")), Value(QStringLiteral("8")));
    EXPECT_TRUE(again->dirty());
    EXPECT_TRUE(list->dirty());
    EXPECT_EQ(Data::readValue(list->getItemModel(0)->data(), QStringLiteral("qty")),
              Value(QStringLiteral("1")))
        << "the other rows are as loaded";

    // Submit now succeeds, so completing the list delivers the edit that was carried over and
    // clears the dirty state.
    server.script(QStringLiteral("/app/submit"), HttpResponse::text("ok"));
    EXPECT_TRUE(run(list->complete()));
    ASSERT_EQ(requestsTo(QStringLiteral("/app/submit")), 2) << "the failed one at the load, then this one";
    EXPECT_TRUE(server.requestsTo(QStringLiteral("/app/submit")).back().body.contains(">8</qty>"));
    EXPECT_FALSE(list->dirty());
}

TEST_F(ListModelTest, APostedAnswerLivesInTheRecordSoAnItemBuiltAgainShowsIt) {
    server.script(QStringLiteral("/app/submit"), HttpResponse::text("ok"));
    server.script(QStringLiteral("/app/audit"), HttpResponse::text("ok"));
    const auto page = tablePage(kOrderRows, kOrderList);
    ListModel* list = loadedList(page);
    ASSERT_TRUE(list);
    auto item = list->getItemModel(2);
    answer(dynamic_cast<FormFieldModel*>(&item->fields().front()->fieldModel()), QStringLiteral("777"));
    ASSERT_TRUE(run(list->complete()));
    EXPECT_FALSE(item->dirty());
    // Scrolled far away: the clean item goes, and the one built when its row comes back reads the record.
    list->retainItems(100, 110, 0);
    // The posted item is clean and unselected, so nothing holds it once the window is far away.
    EXPECT_TRUE(item->isDisposed());
    auto rebuilt = list->getItemModel(2);
    ASSERT_TRUE(rebuilt);
    // The source was not loaded again, so 777 in place of the loaded 3 can only come from the
    // record the answer was written to.
    EXPECT_EQ(rebuilt->fields().front()->value(), Value(QStringLiteral("777")));
    EXPECT_FALSE(rebuilt->dirty());
}

TEST_F(ListModelTest, AnAnswerNoPlaceOfTheRecordReadsKeepsItsItem) {
    server.script(QStringLiteral("/app/submit"), HttpResponse::text("ok"));
    // This INPUT has no value bound to the row, so the answer lives in the field alone.
    const auto page = tablePage(kOrderRows, QStringLiteral(R"X(
        <POST id="send" url="submit"/>
        <LIST id="l" data="rows"><ITEM id="proto" postbroker="send"><INPUT id="note"/></ITEM></LIST>)X"));
    ListModel* list = loadedList(page);
    ASSERT_TRUE(list);
    auto item = list->getItemModel(0);
    answer(dynamic_cast<FormFieldModel*>(&item->fields().front()->fieldModel()), QStringLiteral("call back"));
    ASSERT_TRUE(run(list->complete()));
    // The item is clean after the successful post, yet it must survive the move of the window: a
    // rebuilt one could not get the answer back from the row.
    list->retainItems(100, 110, 0);
    EXPECT_FALSE(item->isDisposed()) << "the answer would go with it";
    EXPECT_EQ(list->cachedItem(0), item.get());
}

TEST_F(ListModelTest, ATapLeavesEveryOtherItemReadingFalse) {
    const auto page = tablePage(kNames, QStringLiteral(R"X(
        <LIST id="l" data="rows"><ITEM id="proto"><TEXT value="{proto.data.name}"/></ITEM></LIST>)X"));
    ListModel* list = loadedList(page);
    ASSERT_TRUE(list);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(list->getItemModel(i));
    // This tests whether the optional holds a value at all; a stored false would fail here.
    EXPECT_FALSE(list->cachedItem(0)->selected()) << "unset before any tap";
    list->onTap(list->cachedItem(1));
    // Comparing with an optional makes unset and false differ: after the tap on row 1, its
    // neighbours must hold an explicit false, not stay unset.
    EXPECT_EQ(list->cachedItem(0)->selected(), std::optional<bool>(false));
    EXPECT_EQ(list->cachedItem(1)->selected(), std::optional<bool>(true));
    EXPECT_EQ(list->cachedItem(2)->selected(), std::optional<bool>(false));
}

} // namespace
} // namespace vyn::test
