/*
 * Pins down which observers a post reaches, which object they are handed, and what happens when
 * registrations change, even while a post is running. NotificationCenter is a singleton, so the
 * fixture's destructor clears it and registrations do not carry over into the next test. Handlers
 * are either a member selector that records the received object, or lambdas that record the call
 * order and edit the registrations.
 */
#include "engine/io/notification_center.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Observer : public eng::Object {
public:
    void onNotify(eng::Object* object) { received.push_back(object); }
    // Holds plain pointers that are compared by identity; recording an object does not take
    // ownership of it.
    std::vector<eng::Object*> received;
};

class NotificationTest : public ::testing::Test {
protected:
    ~NotificationTest() override { center()->removeAll(); }
    static eng::NotificationCenter* center() { return eng::NotificationCenter::getInstance(); }

    void observe(Observer& observer, const std::string& name, eng::Object* object) {
        center()->addObserver(&observer, callfuncO_selector(Observer::onNotify), name, object);
    }

    eng::Object m_a;
    eng::Object m_b;
};

TEST_F(NotificationTest, MatchingAndTheObjectHandedOver) {
    struct Case {
        const char* what;
        eng::Object* registered;
        const char* postedName;
        eng::Object* posted;
        bool called;
        eng::Object* received;
    };
    eng::Object* a = &m_a;
    eng::Object* b = &m_b;
    // Names must be equal, and the objects must be the same unless one side is null. The handler
    // gets the posted object, or the registered one when the post has none: registered a and
    // posted null hands over a.
    const Case cases[] = {
        {"both null", nullptr, "n", nullptr, true, nullptr},
        {"registered null takes the posted", nullptr, "n", a, true, a},
        {"posted null gets the registered", a, "n", nullptr, true, a},
        {"same object", a, "n", a, true, a},
        {"different objects", a, "n", b, false, nullptr},
        {"other name", nullptr, "m", nullptr, false, nullptr},
        {"other name with objects", a, "m", a, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Observer observer;
        observe(observer, "n", c.registered);
        center()->postNotification(c.postedName, c.posted);
        ASSERT_EQ(observer.received.size(), c.called ? 1u : 0u);
        if (c.called) {
            EXPECT_EQ(observer.received[0], c.received);
        }
        // The observer dies at the end of this turn, so its registration must go before the next
        // case posts "n".
        center()->removeAllObservers(&observer);
    }
}

TEST_F(NotificationTest, EachPadGetsItsOwnDialogFromAPostWithoutObject) {
    Observer pad1, pad2, other;
    observe(pad1, "notifi_pick_color_start", &m_a);
    observe(pad2, "notifi_pick_color_start", &m_b);
    observe(other, "notifi_pick_color_end", nullptr);
    center()->postNotification("notifi_pick_color_start");
    EXPECT_EQ(pad1.received, std::vector<eng::Object*>{&m_a});
    EXPECT_EQ(pad2.received, std::vector<eng::Object*>{&m_b});
    EXPECT_TRUE(other.received.empty());
    // Naming an object narrows the post to pad1, so the totals become 2 and 1.
    center()->postNotification("notifi_pick_color_start", &m_a);
    EXPECT_EQ(pad1.received.size(), 2u);
    EXPECT_EQ(pad2.received.size(), 1u);
}

TEST_F(NotificationTest, RemovalAndAdditionDuringAPost) {
    Observer first, removed, added, later;
    std::vector<std::string> order;
    center()->addObserver(
        &first,
        [&](eng::Object*) {
            order.push_back("first");
            center()->removeObserver(&removed, "n");
            center()->addObserver(
                &added, [&](eng::Object*) { order.push_back("added"); }, "n", nullptr);
        },
        "n", nullptr);
    center()->addObserver(
        &removed, [&](eng::Object*) { order.push_back("removed"); }, "n", nullptr);
    center()->addObserver(
        &later, [&](eng::Object*) { order.push_back("later"); }, "n", nullptr);

    // The removal takes effect at once, so "removed" is skipped although it was registered when
    // the post began. The addition waits for the next post.
    center()->postNotification("n");
    EXPECT_EQ(order, (std::vector<std::string>{"first", "later"}));
    order.clear();
    // Here "first" registers "added" again, but the duplicate is ignored and "added" runs once,
    // after "later".
    center()->postNotification("n");
    EXPECT_EQ(order, (std::vector<std::string>{"first", "later", "added"}));
}

TEST_F(NotificationTest, RemovingAndDuplicates) {
    Observer observer;
    observe(observer, "notifiAppDidEnterBackground", nullptr);
    observe(observer, "notifiAppDidEnterBackground", nullptr);
    observe(observer, "notifiAppDidEnterForeground", nullptr);
    center()->postNotification("notifiAppDidEnterBackground");
    // The same observer, name and object registered twice still gives one call per post.
    EXPECT_EQ(observer.received.size(), 1u);

    center()->removeObserver(&observer, "notifiAppDidEnterBackground");
    center()->postNotification("notifiAppDidEnterBackground");
    center()->postNotification("notifiAppDidEnterForeground");
    // The background post finds nothing now, so the total is the earlier call plus the foreground
    // one.
    EXPECT_EQ(observer.received.size(), 2u);
    EXPECT_TRUE(center()->isObserving(&observer, "notifiAppDidEnterForeground"));

    observe(observer, "x", nullptr);
    // The return value is the number of registrations removed: the foreground one and "x".
    EXPECT_EQ(center()->removeAllObservers(&observer), 2);
    EXPECT_EQ(center()->removeAllObservers(&observer), 0);
    center()->postNotification("notifiAppDidEnterForeground");
    center()->postNotification("x");
    EXPECT_EQ(observer.received.size(), 2u);
}

TEST_F(NotificationTest, AnObserverRemovingItselfInsideItsHandlerIsSafe) {
    Observer self;
    int calls = 0;
    center()->addObserver(
        &self,
        [&](eng::Object*) {
            ++calls;
            // Drops the registration whose handler is still running, so the center has to cope
            // with the entry vanishing under it. The second post then finds no observer.
            center()->removeAllObservers(&self);
        },
        "n", nullptr);
    center()->postNotification("n");
    center()->postNotification("n");
    EXPECT_EQ(calls, 1);
}

} // namespace
