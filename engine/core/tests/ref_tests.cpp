/*
 * Checks that each handle accounts for exactly one reference through retaining, adopting, copying,
 * moving, assignment and destruction. Retain counts show who holds an object, and the live count
 * shows when the last holder let go. Inner scopes end the handles before the final checks.
 */
#include "engine/core/autorelease_pool.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

struct Counted : eng::Object {
    static int alive;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
    bool init() { return true; }
};
int Counted::alive = 0;

struct Derived : Counted {};

class RefTest : public ::testing::Test {
protected:
    void SetUp() override { Counted::alive = 0; }
    void TearDown() override { eng::PoolManager::getInstance()->drainCurrent(); }
};

TEST_F(RefTest, RetainedKeepsAnAutoreleasedObjectPastTheDrainAndReleasesItAtTheEnd) {
    {
        eng::Ref<Counted> held = eng::retained(eng::create<Counted>());
        // One reference is the pool's and one the handle's; the drain removes the first.
        EXPECT_EQ(held->retainCount(), 2u);
        eng::PoolManager::getInstance()->drainCurrent();
        ASSERT_EQ(Counted::alive, 1);
        EXPECT_EQ(held->retainCount(), 1u);
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST_F(RefTest, AdoptedTakesTheFreshReferenceWithoutARetain) {
    {
        eng::Ref<Counted> held = eng::adopted(new Counted());
        EXPECT_EQ(held->retainCount(), 1u);
    }
    EXPECT_EQ(Counted::alive, 0);
}

TEST_F(RefTest, CopiesRetainAndMovesHandTheReferenceOver) {
    eng::Ref<Counted> first = eng::adopted(new Counted());
    eng::Ref<Counted> copy = first;
    EXPECT_EQ(first->retainCount(), 2u);
    EXPECT_EQ(copy, first);

    // The move empties the source and passes its reference on, so the count stays 2 instead of
    // rising to 3.
    eng::Ref<Counted> moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(moved->retainCount(), 2u);

    first.reset();
    EXPECT_FALSE(first);
    EXPECT_EQ(Counted::alive, 1);
    moved.reset();
    EXPECT_EQ(Counted::alive, 0);
}

TEST_F(RefTest, AssignmentReleasesTheOldObjectAndSurvivesSelfAssignment) {
    eng::Ref<Counted> slot = eng::adopted(new Counted());
    eng::Ref<Counted> other = eng::adopted(new Counted());
    Counted* kept = other.get();
    // The by-value parameter retains the new object, swaps with slot and then releases the old
    // object as it is destroyed.
    slot = other;
    EXPECT_EQ(Counted::alive, 1);
    EXPECT_EQ(kept->retainCount(), 2u);

    eng::Ref<Counted>& alias = slot;
    // Self-assignment briefly raises the count to 3 through the parameter's copy, and its
    // destruction brings it back to 2.
    slot = alias;
    EXPECT_EQ(kept->retainCount(), 2u);
    // The null converts to an empty handle; slot's reference goes with it, leaving only the one in
    // other.
    slot = nullptr;
    EXPECT_EQ(kept->retainCount(), 1u);
}

TEST_F(RefTest, NullHandlesAreSafeEverywhere) {
    // The type is spelled out because T cannot be deduced from nullptr.
    eng::Ref<Counted> empty = eng::retained<Counted>(nullptr);
    eng::Ref<Counted> copy = empty;
    EXPECT_FALSE(copy);
    EXPECT_EQ(copy.get(), nullptr);
    copy.reset();
    EXPECT_EQ(eng::adopted<Counted>(nullptr).get(), nullptr);
}

TEST_F(RefTest, AHandleOfTheBaseHoldsADerivedObject) {
    eng::Ref<Derived> derived = eng::adopted(new Derived());
    // Uses the converting constructor, which takes a second reference and leaves derived in place.
    eng::Ref<Counted> base = derived;
    EXPECT_EQ(base, derived);
    EXPECT_EQ(derived->retainCount(), 2u);
    derived.reset();
    EXPECT_EQ(Counted::alive, 1);
}

TEST_F(RefTest, AVectorOfHandlesReleasesEveryObjectWithIt) {
    {
        std::vector<eng::Ref<Counted>> owned;
        for (int i = 0; i < 3; ++i) {
            owned.push_back(eng::retained(eng::create<Counted>()));
        }
        // From here the vector's handles hold the only references.
        eng::PoolManager::getInstance()->drainCurrent();
        EXPECT_EQ(Counted::alive, 3);
        // Copying the vector copies each handle, so every object has two references until the
        // scope ends.
        std::vector<eng::Ref<Counted>> copies = owned;
        EXPECT_EQ(owned[0]->retainCount(), 2u);
    }
    EXPECT_EQ(Counted::alive, 0);
}

} // namespace
