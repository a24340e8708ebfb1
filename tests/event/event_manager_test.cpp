/*
 * Checks how an event manager stores its listeners, calls them, and passes an unhandled event to
 * the next manager up the model tree. Most tests build on one small tree in which some models own
 * a manager and others do not, and record the called listeners in a shared list. An event carries
 * state of its own, a handled mark and the managers it has visited, and that state decides where
 * it may still go. Changes made by listeners while a broadcast is running, including the release
 * of the page itself, are covered as well. The last tests look at the event object and at the
 * names of the event kinds.
 */
#include "event/event.h"
#include "event/event_manager.h"
#include "event/event_types.h"
#include "widgets/widget/widget_model.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace vyn;

namespace {

using ::vyn::test::PrintTo;

/// A model that owns an event manager and forwards to it, as the system and page models do.
class ManagerModel : public WidgetModel, public IEventManager {
public:
    using WidgetModel::WidgetModel;
    void registerEventListener(EventTypes type, const EventListenerKey& key, EventListener listener,
                               std::optional<int> priority = std::nullopt) override {
        events.registerListener(type, key, std::move(listener), priority);
    }
    void removeEventListener(EventTypes type, const EventListenerKey& key) override {
        events.removeListener(type, key);
    }
    // Passes the model along with the event, which gives the manager a place in the tree from
    // which to look for the next one up.
    void broadcastEvent(const EventPtr& event) override { events.broadcast(this, event); }
    // Reports the end of the model through a flag that belongs to the test, so that flag must
    // outlive the model.
    ~ManagerModel() override {
        if (destroyed)
            *destroyed = true;
    }

    // Public so that tests can read the listener lists and compare its address with those an event
    // has collected.
    EventManager events;
    // Null by default, which means that nothing is reported.
    bool* destroyed = nullptr;
};
class FakeRoot final : public ManagerModel {
public:
    using ManagerModel::ManagerModel;
};
class FakePage final : public ManagerModel {
public:
    using ManagerModel::ManagerModel;
};
// Has no manager, so a search up the tree passes over it.
class PlainModel final : public WidgetModel {
public:
    using WidgetModel::WidgetModel;
};

// The model is told its parent in the constructor and is then also added to the parent's children.
// The tree and the returned pointer both own it, so both have to let go before it is destroyed.
// Without a parent the model stands alone.
template <class T> std::shared_ptr<T> makeChild(WidgetModel* parent, const QString& id) {
    auto model = std::make_shared<T>(parent, id);
    if (parent)
        parent->insertChild(model);
    return model;
}

/// root -> app (owns no manager) -> page -> box -> window page -> button
class EventTree : public ::testing::Test {
protected:
    // Each member is created from the one above it, and members are initialised in the order they
    // are declared, so these lines cannot be reordered.
    std::shared_ptr<FakeRoot> root = std::make_shared<FakeRoot>(nullptr, "root");
    std::shared_ptr<PlainModel> app = makeChild<PlainModel>(root.get(), "app");
    std::shared_ptr<FakePage> page = makeChild<FakePage>(app.get(), "page");
    std::shared_ptr<PlainModel> box = makeChild<PlainModel>(page.get(), "box");
    std::shared_ptr<FakePage> window = makeChild<FakePage>(box.get(), "window");
    std::shared_ptr<PlainModel> button = makeChild<PlainModel>(window.get(), "button");

    // Filled by all recorder() listeners, whichever manager they sit on, so it shows the order
    // across managers.
    std::vector<QString> calls;

    /// A listener that records "<tag>" and marks the event handled when `handle` is set.
    EventListener recorder(const QString& tag, bool handle = false) {
        // Holds a pointer to the fixture, so it may only be called while the test is alive. Tag
        // and handle are copied because the call comes after recorder() has returned.
        return [this, tag, handle](const EventPtr& event) {
            calls.push_back(tag);
            if (handle)
                event->setHandled();
        };
    }
    void listen(IEventManager* manager, const QString& tag, bool handle = false,
                EventTypes type = EventTypes::open) {
        // The manager is part of the key, so the same tag may be used on two managers. Using it
        // twice for one kind on one manager would add nothing the second time.
        manager->registerEventListener(type, {manager, tag}, recorder(tag, handle));
    }
    // A fresh event each time, because one that was already broadcast remembers its visited
    // managers and would not be delivered there again.
    static EventPtr openEvent() { return std::make_shared<Event>(EventTypes::open); }
};

// --- order and priority ---------------------------------------------------------------------------

struct Registration {
    QString tag;
    // The position wanted in the list at the moment of registering, with 0 as the front. Without a
    // value the listener goes to the end.
    std::optional<int> priority;
};
struct OrderCase {
    const char* name;
    std::vector<Registration> registrations;
    std::vector<QString> expected;
};

class EventOrderTest : public EventTree, public ::testing::WithParamInterface<OrderCase> {};

// Order is checked twice, by the calls made and by the keys the manager lists, so a list that
// reads correctly but is called differently would fail too.
TEST_P(EventOrderTest, ListenersAreCalledInTheirRegisteredPositions) {
    EventManager manager;
    for (const Registration& r : GetParam().registrations)
        manager.registerListener(EventTypes::open, {this, r.tag}, recorder(r.tag), r.priority);
    // With no model given there is nothing above to bubble to, so the listeners of this one
    // manager are the only ones called.
    manager.broadcast(nullptr, openEvent());
    EXPECT_EQ(calls, GetParam().expected);
    std::vector<QString> keys;
    for (const EventListenerKey& key : manager.listeners(EventTypes::open))
        keys.push_back(key.operation);
    EXPECT_EQ(keys, GetParam().expected);
}

// PastTheEndGoesLast: b asks for position 7 in a list of one and lands at the end, giving a, b; c
// then goes to 0, giving c, a, b. A negative position is treated the same way. In the last case a
// and b are registered again with new positions, and both the order and the number of listeners
// stay as they were.
INSTANTIATE_TEST_SUITE_P(
    Cases, EventOrderTest,
    ::testing::Values(OrderCase{"NoPriorityAppends", {{"a", {}}, {"b", {}}, {"c", {}}}, {"a", "b", "c"}},
                      OrderCase{"ZeroGoesFirst", {{"a", {}}, {"b", {}}, {"c", 0}}, {"c", "a", "b"}},
                      OrderCase{"MiddlePosition", {{"a", {}}, {"b", {}}, {"c", 1}}, {"a", "c", "b"}},
                      OrderCase{"LengthIsTheEnd", {{"a", {}}, {"b", {}}, {"c", 2}}, {"a", "b", "c"}},
                      OrderCase{"PastTheEndGoesLast", {{"a", {}}, {"b", 7}, {"c", 0}}, {"c", "a", "b"}},
                      OrderCase{"NegativeGoesLast", {{"a", {}}, {"b", -1}, {"c", 0}}, {"c", "a", "b"}},
                      OrderCase{"FirstIntoAnEmptyList", {{"a", 0}}, {"a"}},
                      OrderCase{
                          "AgainIsNotAddedNorMoved", {{"a", {}}, {"b", {}}, {"a", 0}, {"b", 5}}, {"a", "b"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A listener is identified by an object's address together with an operation name, separately for
// each kind of event. Registering the same pair again is ignored, so "second" is never called.
TEST_F(EventTree, TheSameOperationOfTheSameObjectIsOneListenerAndTheFirstCallbackStays) {
    EventManager manager;
    // Its value does not matter; it only supplies an address that differs from the fixture's.
    int other = 0;
    manager.registerListener(EventTypes::open, {this, "onOpen"}, recorder("first"));
    manager.registerListener(EventTypes::open, {this, "onOpen"}, recorder("second"));
    // Another operation of the same object, and the same operation of another object, are others.
    manager.registerListener(EventTypes::open, {this, "onClose"}, recorder("other operation"));
    manager.registerListener(EventTypes::open, {&other, "onOpen"}, recorder("other object"));
    // The same key on another kind is a listener of that kind only.
    manager.registerListener(EventTypes::close, {this, "onOpen"}, recorder("close"));
    manager.broadcast(nullptr, openEvent());
    EXPECT_EQ(calls, (std::vector<QString>{"first", "other operation", "other object"}));
}

TEST_F(EventTree, RemoveTakesOutOnlyThatKeyOfThatKind) {
    EventManager manager;
    manager.registerListener(EventTypes::open, {this, "a"}, recorder("a"));
    manager.registerListener(EventTypes::open, {this, "b"}, recorder("b"));
    // Same key as the listener removed below, but on another kind, so it has to survive the
    // removal.
    manager.registerListener(EventTypes::close, {this, "a"}, recorder("close a"));
    manager.removeListener(EventTypes::open, {this, "a"});
    manager.removeListener(EventTypes::open, {this, "missing"}); // nothing
    manager.removeListener(EventTypes::scroll, {this, "a"});     // a kind never registered
    manager.broadcast(nullptr, openEvent());
    manager.broadcast(nullptr, std::make_shared<Event>(EventTypes::close));
    EXPECT_EQ(calls, (std::vector<QString>{"b", "close a"}));
    // Registered again after removal, it is added anew at the end.
    manager.registerListener(EventTypes::open, {this, "a"}, recorder("a"));
    calls.clear();
    manager.broadcast(nullptr, openEvent());
    EXPECT_EQ(calls, (std::vector<QString>{"b", "a"}));
}

// --- handled ---------------------------------------------------------------------------------------

TEST_F(EventTree, AHandledEventStopsTheListenersAfterItAndGoesNoHigher) {
    listen(window.get(), "w1");
    // Registered directly because recorder() can only mark an event with the default argument, and
    // this listener passes false.
    window->registerEventListener(EventTypes::open, {this, "w2"}, [this](const EventPtr& event) {
        calls.push_back("w2");
        event->setHandled(false); // any value marks it handled
    });
    listen(window.get(), "w3");
    listen(page.get(), "page");
    listen(root.get(), "root");
    const EventPtr event = openEvent();
    // The button has no manager, so the nearest one up is the window's, and the event starts
    // there.
    EventManager::of(button.get())->broadcastEvent(event);
    EXPECT_EQ(calls, (std::vector<QString>{"w1", "w2"}));
    EXPECT_TRUE(event->handled());
    // Only the window was visited. A handled event is not even entered as seen by the page or the
    // root.
    EXPECT_EQ(event->managers().size(), 1u);
}

// The handled mark is tested before the first listener is called and not just between listeners,
// so such an event has no effect at all.
TEST_F(EventTree, AnEventHandledBeforeBroadcastReachesNoListenerAndNoManagerAbove) {
    listen(page.get(), "page");
    listen(root.get(), "root");
    const EventPtr event = openEvent();
    event->setHandled();
    page->broadcastEvent(event);
    EXPECT_TRUE(calls.empty());
}

// --- bubbling --------------------------------------------------------------------------------------

TEST_F(EventTree, AnUnhandledEventBubblesFromTheWindowToItsPageAndOnToTheRootPassingOverTheApp) {
    listen(window.get(), "window");
    listen(page.get(), "page");
    // Only the root marks the event handled, so it has to pass through the window and the page
    // first.
    listen(root.get(), "root", true);
    listen(page.get(), "page close", false, EventTypes::close); // another kind: never called
    const EventPtr event = openEvent();
    EventManager::of(button.get())->broadcastEvent(event);
    EXPECT_EQ(calls, (std::vector<QString>{"window", "page", "root"}));
    EXPECT_TRUE(event->handled());
    // The event notes the managers in the order it reached them: window, page, root. These are the
    // addresses of the EventManager members and not of the models around them, and the app adds no
    // entry because it owns none.
    EXPECT_EQ(event->managers(),
              (std::vector<const EventManager*>{&window->events, &page->events, &root->events}));
}

// The box belongs to the page, so the event starts at the page and goes on to the root. The window
// is a child of the box, and its listener stays silent.
TEST_F(EventTree, AnEventIsNeverPassedDownIntoChildPages) {
    listen(window.get(), "window");
    listen(page.get(), "page");
    listen(root.get(), "root");
    const EventPtr event = openEvent();
    EventManager::of(box.get())->broadcastEvent(event);
    EXPECT_EQ(calls, (std::vector<QString>{"page", "root"}));
    EXPECT_FALSE(event->handled()); // unhandled at the root: it ends there
}

// The search begins with the model itself, so a model that owns a manager gets its own. The app
// has none and gets the root. A model with no manager above it, or no model at all, gives null.
TEST_F(EventTree, OfFindsTheNearestManagerUpTheChain) {
    auto orphan = std::make_shared<PlainModel>(nullptr, "orphan");
    const std::vector<std::pair<WidgetModel*, IEventManager*>> cases = {
        {button.get(), window.get()}, {window.get(), window.get()}, {box.get(), page.get()},
        {page.get(), page.get()},     {app.get(), root.get()},      {root.get(), root.get()},
        {orphan.get(), nullptr},      {nullptr, nullptr},
    };
    for (const auto& [model, expected] : cases)
        EXPECT_EQ(EventManager::of(model), expected) << (model ? model->id().toStdString() : "null");
}

// --- subscriptions ---------------------------------------------------------------------------------

TEST_F(EventTree, SubscriptionsGoToTheNearestManagerAndLeaveItOnClearOrReattach) {
    int heard = 0;
    EventSubscriptions subscriptions;
    ASSERT_TRUE(subscriptions.attach(box.get()));
    EXPECT_EQ(subscriptions.manager(), page.get());
    subscriptions.add(EventTypes::open, {&subscriptions, "open"}, [&](const EventPtr&) { ++heard; });
    // Never fires below, where only an open event is sent; it is there to show that moving
    // elsewhere removes listeners of every kind.
    subscriptions.add(EventTypes::close, {&subscriptions, "close"}, [&](const EventPtr&) { ++heard; });
    page->broadcastEvent(openEvent());
    EXPECT_EQ(heard, 1);

    // Attached elsewhere, the page's listeners are gone and the window's are the new ones.
    ASSERT_TRUE(subscriptions.attach(button.get()));
    // Attaching does not carry the old subscriptions over, so what is wanted from the new manager
    // has to be added again.
    subscriptions.add(EventTypes::open, {&subscriptions, "open"}, [&](const EventPtr&) { ++heard; });
    EXPECT_TRUE(page->events.listeners(EventTypes::open).empty());
    EXPECT_TRUE(page->events.listeners(EventTypes::close).empty());
    EXPECT_EQ(window->events.listeners(EventTypes::open).size(), 1u);

    // Removes the listeners and also forgets the manager, so attach() is needed before anything
    // can be added again.
    subscriptions.clear();
    EXPECT_TRUE(window->events.listeners(EventTypes::open).empty());
    EXPECT_EQ(subscriptions.manager(), nullptr);
    // Nothing to attach to: nothing is registered.
    auto orphan = std::make_shared<PlainModel>(nullptr, "orphan");
    EXPECT_FALSE(subscriptions.attach(orphan.get()));
    // Adding while attached to nothing is allowed and simply has no effect, so callers need not
    // test the result of attach() first.
    subscriptions.add(EventTypes::open, {&subscriptions, "open"}, [&](const EventPtr&) { ++heard; });
    EXPECT_EQ(subscriptions.manager(), nullptr);
}

TEST_F(EventTree, SubscriptionsOutlivingTheirManagerLeaveItAlone) {
    bool destroyed = false;
    window->destroyed = &destroyed;
    {
        EventSubscriptions subscriptions;
        ASSERT_TRUE(subscriptions.attach(button.get()));
        // Leaves a subscription open on the window's manager, so the later clear() has something
        // it might try to remove.
        subscriptions.add(EventTypes::open, {&subscriptions, "open"}, [](const EventPtr&) {});
        // The page of a window that is closed goes before the views that listened to it.
        box->removeChildAt(0);
        button.reset();
        // The tree let go of the window above and this drops the fixture's pointer, the last
        // owner. The flag proves that it is really gone before the subscriptions are looked at.
        window.reset();
        ASSERT_TRUE(destroyed);
        EXPECT_EQ(subscriptions.manager(), nullptr);
        // Must not touch the manager, which no longer exists. The same holds for the destructor
        // that runs at the end of this block.
        subscriptions.clear();
    }
}

// --- visit once ------------------------------------------------------------------------------------

TEST_F(EventTree, AManagerReceivesAnEventOnlyOnce) {
    // The root hands the event back down to the page and to the window: neither sees it again, and
    // nothing loops.
    int rootCalls = 0;
    listen(window.get(), "window");
    listen(page.get(), "page");
    // Counts instead of recording, so the root does not appear in calls. All three broadcasts made
    // here find a manager that the event has already visited and return without calling a
    // listener.
    root->registerEventListener(EventTypes::open, {this, "root"}, [&](const EventPtr& event) {
        ++rootCalls;
        page->broadcastEvent(event);
        window->broadcastEvent(event);
        root->broadcastEvent(event);
    });
    const EventPtr event = openEvent();
    window->broadcastEvent(event);
    EXPECT_EQ(calls, (std::vector<QString>{"window", "page"}));
    EXPECT_EQ(rootCalls, 1);
    EXPECT_EQ(event->managers().size(), 3u);

    // A new event is delivered afresh; the root's hand-down to the window is that window's first
    // sight of it, and the window's bubbling stops at the page it came from.
    calls.clear();
    page->broadcastEvent(openEvent());
    EXPECT_EQ(calls, (std::vector<QString>{"page", "window"}));
    // Counts both events: the root hears each of them once, even though it sends each back to
    // itself.
    EXPECT_EQ(rootCalls, 2);
}

// --- changes during a broadcast --------------------------------------------------------------------

TEST_F(EventTree, ListenersRemovedDuringABroadcastAreNotCalledAndOnesAddedWaitForTheNextEvent) {
    // The callback still uses its captures after removing itself, so the broadcast has to keep a
    // running callback alive even when its entry is gone from the list.
    page->registerEventListener(EventTypes::open, {this, "a"}, [this](const EventPtr&) {
        calls.push_back("a");
        page->removeEventListener(EventTypes::open, {this, "a"}); // itself
        page->removeEventListener(EventTypes::open, {this, "b"}); // one still to come
        // Position 0 puts it ahead of the listener now running. It is not called for the current
        // event, but it comes first for the next one.
        page->registerEventListener(EventTypes::open, {this, "new"}, recorder("new"), 0);
    });
    page->registerEventListener(EventTypes::open, {this, "b"}, recorder("b"));
    page->registerEventListener(EventTypes::open, {this, "c"}, recorder("c"));
    page->broadcastEvent(openEvent());
    // Taking out a and b does not make the broadcast lose its place: c is still reached, and b is
    // skipped although it was registered when the event was sent.
    EXPECT_EQ(calls, (std::vector<QString>{"a", "c"}));

    calls.clear();
    page->broadcastEvent(openEvent());
    EXPECT_EQ(calls, (std::vector<QString>{"new", "c"}));
}

// Clearing counts as removing every listener, so b is not called. It does not mark the event
// handled, however, and the root still receives it.
TEST_F(EventTree, ClearingDuringABroadcastStopsTheRestOfThatManagerButNotTheBubbling) {
    page->registerEventListener(EventTypes::open, {this, "a"}, [this](const EventPtr&) {
        calls.push_back("a");
        page->events.clear();
    });
    listen(page.get(), "b");
    listen(root.get(), "root");
    page->broadcastEvent(openEvent());
    EXPECT_EQ(calls, (std::vector<QString>{"a", "root"}));
    EXPECT_TRUE(page->events.listeners(EventTypes::open).empty());
}

TEST_F(EventTree, APageReleasedByItsOwnListenerFinishesTheBroadcastSafely) {
    // A listener that closes its page drops the last owner of the page (and of its manager).
    // No weak reference is kept here, so a memory checker sees any use of the released page.
    bool destroyed = false;
    window->destroyed = &destroyed;
    window->registerEventListener(EventTypes::open, {this, "close"}, [this](const EventPtr&) {
        calls.push_back("close");
        // The first of the two owners. The fixture's own pointer is the other and goes in the next
        // line, while the broadcast is still inside this window's manager.
        box->removeChildAt(box->indexOfChild(window.get()));
        window.reset();
    });
    listen(window.get(), "after");
    listen(page.get(), "page", true);
    const EventPtr event = openEvent();
    window->broadcastEvent(event);
    // Nothing was removed from the manager, so "after" is still called, and the event still finds
    // its way up to the page although the window has left the tree.
    EXPECT_EQ(calls, (std::vector<QString>{"close", "after", "page"}));
    // Nothing keeps hold of the window once the broadcast is over, so it has been destroyed by
    // now.
    EXPECT_TRUE(destroyed);
}

// --- the event and its kinds -----------------------------------------------------------------------

TEST(EventTest, CarriesItsParametersAndWeaklyItsSender) {
    auto sender = std::make_shared<PlainModel>(nullptr, "sender");
    // The sender is given as a plain pointer but held weakly, so the event does not keep it alive.
    // The parameter "modal" is present without a value, and reading it gives the same answer as
    // reading one that is missing.
    const Event event(EventTypes::open, Event::Parameters{{"url", "a.xml"}, {"modal", std::nullopt}},
                      sender.get());
    EXPECT_EQ(event.type(), EventTypes::open);
    EXPECT_EQ(event.parameter("url"), QString("a.xml"));
    EXPECT_EQ(event.parameter("modal"), std::nullopt);
    EXPECT_EQ(event.parameter("missing"), std::nullopt);
    EXPECT_EQ(event.model().get(), sender.get());
    EXPECT_FALSE(event.handled());
    EXPECT_TRUE(event.managers().empty());
    sender.reset();
    EXPECT_EQ(event.model(), nullptr); // a sender gone meanwhile is no dangling pointer

    // An event made without parameters has none at all, which parameters() tells apart from an
    // empty set. Asking it for a single parameter is still allowed.
    const Event bare(EventTypes::refresh);
    EXPECT_FALSE(bare.parameters().has_value());
    EXPECT_EQ(bare.parameter("url"), std::nullopt);
    EXPECT_EQ(bare.model(), nullptr);
}

// Pins the number of kinds and the first and last of them, so adding a kind means changing this
// test. Each name must lead back to its own kind, which also rules out two kinds sharing a name.
TEST(EventTypesTest, NamesAndTextFormsRoundTripInOrder) {
    const std::vector<EventTypes>& all = EventKinds::all();
    ASSERT_EQ(all.size(), 47u);
    EXPECT_EQ(EventKinds::name(all.front()), "alert");
    EXPECT_EQ(EventKinds::name(all.back()), "wait");
    for (EventTypes type : all)
        EXPECT_EQ(EventKinds::fromName(EventKinds::name(type)), type) << EventKinds::name(type).toStdString();

    // In C++ export is a reserved word, so the enumerator carries an underscore that its text form
    // leaves out. Looking up "export_" therefore finds nothing, and neither does a name with the
    // "EventTypes." prefix.
    const std::vector<std::pair<EventTypes, QString>> texts = {
        {EventTypes::export_, "EventTypes.export"},
        {EventTypes::signInWithJwt, "EventTypes.signInWithJwt"},
        {EventTypes::openjstemplate, "EventTypes.openjstemplate"},
        {EventTypes::validate, "EventTypes.validate"},
    };
    for (const auto& [type, text] : texts)
        EXPECT_EQ(EventKinds::toString(type), text);
    // These two must stay neighbours in the enumeration, with logoff directly before
    // signInWithFirebase.
    EXPECT_EQ(int(EventTypes::signInWithFirebase) - int(EventTypes::logoff), 1);

    // Names match exactly.
    for (const char* wrong : {"Open", "signinwithjwt", "export_", "", "EventTypes.open"})
        EXPECT_EQ(EventKinds::fromName(wrong), std::nullopt) << wrong;
}

} // namespace
