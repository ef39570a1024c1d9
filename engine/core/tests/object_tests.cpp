/*
 * Follows object lifetimes through creation, nested pools, weak references and retained slots. A
 * static count of live instances shows when destruction really happens, and each test that reads
 * it resets it first.
 */
#include "engine/core/autorelease_pool.h"
#include "engine/core/object.h"
#include "engine/core/weak_ref.h"

#include <gtest/gtest.h>

namespace {

struct Tracked : eng::Object {
    static int alive;
    bool initResult = true;
    Tracked() { ++alive; }
    ~Tracked() override { --alive; }
    // Returns its argument, so a test chooses whether create succeeds or fails.
    bool init(bool ok) { return ok; }
};
int Tracked::alive = 0;

TEST(Object, CreateAutoreleasesOnSuccessAndDeletesOnFailure) {
    Tracked::alive = 0;
    Tracked* made = eng::create<Tracked>(true);
    ASSERT_NE(made, nullptr);
    // The single reference belongs to the pool, so the drain below destroys the object.
    EXPECT_EQ(made->retainCount(), 1u);
    EXPECT_TRUE(eng::PoolManager::getInstance()->currentPool()->contains(made));
    EXPECT_EQ(eng::create<Tracked>(false), nullptr);
    EXPECT_EQ(Tracked::alive, 1);
    eng::PoolManager::getInstance()->drainCurrent();
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(Object, RetainedObjectSurvivesTheDrain) {
    Tracked::alive = 0;
    Tracked* kept = eng::create<Tracked>(true);
    kept->retain();
    // Takes the count from 2 to 1; the release below then destroys the object.
    eng::PoolManager::getInstance()->drainCurrent();
    EXPECT_EQ(Tracked::alive, 1);
    kept->release();
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(Object, NestedPoolReleasesOnlyItsOwnObjects) {
    Tracked::alive = 0;
    Tracked* outer = eng::create<Tracked>(true);
    eng::PoolManager::getInstance()->push();
    eng::create<Tracked>(true);
    eng::create<Tracked>(true);
    EXPECT_EQ(Tracked::alive, 3);
    // Popping destroys the two inner objects and leaves the one made before the push.
    eng::PoolManager::getInstance()->pop();
    EXPECT_EQ(Tracked::alive, 1);
    EXPECT_TRUE(eng::PoolManager::getInstance()->currentPool()->contains(outer));
    eng::PoolManager::getInstance()->drainCurrent();
    EXPECT_EQ(Tracked::alive, 0);
}

TEST(WeakRef, ReadsNullOnceTheObjectDies) {
    auto* object = new Tracked();
    eng::WeakRef<Tracked> weak(object);
    eng::WeakRef<Tracked> copy = weak;
    EXPECT_EQ(weak.get(), object);
    // The object came from new and was never pooled, so this drops its only reference.
    object->release();
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_FALSE(weak);
}

TEST(Object, AssignRetainedHandlesSelfAssignment) {
    auto* object = new Tracked();
    Tracked* slot = nullptr;
    eng::assignRetained(slot, object);
    // Assigning the same object again must neither destroy it nor add a reference: the count stays
    // 2, one from new and one for the slot.
    eng::assignRetained(slot, object);
    EXPECT_EQ(object->retainCount(), 2u);
    eng::safeRelease(slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(object->retainCount(), 1u);
    object->release();
}

} // namespace
