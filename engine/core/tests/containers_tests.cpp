/*
 * Checks ownership, order and bounds handling in the containers, then how strings convert to
 * numbers and booleans. Objects come from create and so belong to the current autorelease pool,
 * which is drained after each test. Expected retain counts therefore include the pool's reference.
 */
#include "engine/core/array.h"
#include "engine/core/autorelease_pool.h"
#include "engine/core/dictionary.h"
#include "engine/core/set.h"
#include "engine/core/string_object.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

namespace {

class Containers : public ::testing::Test {
protected:
    // Drops the pool's references, so objects made by one test do not linger into the next.
    ~Containers() override { eng::PoolManager::getInstance()->drainCurrent(); }
};

TEST_F(Containers, ArrayRetainsAndReleases) {
    auto* text = eng::String::create("a");
    text->retain();
    {
        eng::Array* array = eng::Array::create();
        array->addObject(text);
        // One reference each for the pool, the explicit retain and the array; removal takes the
        // array's away and leaves 2.
        EXPECT_EQ(text->retainCount(), 3u);
        array->removeObject(text);
        EXPECT_EQ(text->retainCount(), 2u);
    }
    text->release();
}

TEST_F(Containers, ArrayOutOfRangeIsALoggedFailure) {
    hltest::LogCapture logs;
    eng::Array* array = eng::Array::create();
    array->addObject(eng::String::create("only"));
    // With one element, index 1 is already past the end. This read, the removal at 5 and the
    // insertion at 3 each log one line and leave the array unchanged.
    EXPECT_EQ(array->objectAtIndex(1), nullptr);
    array->removeObjectAtIndex(5);
    array->insertObject(eng::String::create("x"), 3);
    EXPECT_EQ(array->count(), 1u);
    EXPECT_TRUE(logs.contains("Array::objectAtIndex: index 1 out of range (count 1)"));
    EXPECT_EQ(logs.lines().size(), 3u);
}

TEST_F(Containers, ArrayRemovesFirstOccurrenceAndIteratesOverASnapshot) {
    eng::Array* array = eng::Array::create();
    auto* a = eng::String::create("a");
    auto* b = eng::String::create("b");
    array->addObject(a);
    array->addObject(b);
    array->addObject(a);
    // From a, b, a only the first a goes, leaving b at 0 and the second a at 1.
    array->removeObject(a);
    ASSERT_EQ(array->count(), 2u);
    EXPECT_EQ(array->objectAtIndex(0), b);
    EXPECT_EQ(array->indexOfObject(a), 1);

    std::string seen;
    // The loop empties the array it walks. The snapshot keeps its own sequence, so both items are
    // still visited, in the order b, a.
    for (eng::Object* item : array->snapshot()) {
        array->removeObject(item);
        seen += static_cast<eng::String*>(item)->str();
    }
    EXPECT_EQ(seen, "ba");
    EXPECT_EQ(array->count(), 0u);
}

TEST_F(Containers, DictionaryKeepsInsertionOrderAndPositionOnReplace) {
    eng::Dictionary* dict = eng::Dictionary::create();
    for (const char* key : {"zeta", "alpha", "mid"}) {
        dict->setObject(eng::String::create(key), key);
    }
    // Replacing a value keeps the key's place, whereas removing zeta and setting it again below
    // moves it to the end.
    dict->setObject(eng::String::create("new"), "alpha");
    EXPECT_EQ(dict->keys(), (std::vector<std::string>{"zeta", "alpha", "mid"}));
    EXPECT_STREQ(dict->valueForKey("alpha")->getCString(), "new");
    dict->removeObjectForKey("zeta");
    dict->setObject(eng::String::create("z"), "zeta");
    EXPECT_EQ(dict->keys(), (std::vector<std::string>{"alpha", "mid", "zeta"}));
    EXPECT_STREQ(dict->valueForKey("missing")->getCString(), "");
    eng::Array* keys = dict->allKeys();
    ASSERT_EQ(keys->count(), 3u);
    EXPECT_STREQ(static_cast<eng::String*>(keys->objectAtIndex(2))->getCString(), "zeta");
}

TEST_F(Containers, SetKeepsOrderAndIgnoresDuplicates) {
    eng::Set* set = eng::Set::create();
    auto* a = eng::String::create("a");
    auto* b = eng::String::create("b");
    set->addObject(b);
    set->addObject(a);
    // b is already present, so the count stays 2 and b remains first.
    set->addObject(b);
    ASSERT_EQ(set->count(), 2u);
    EXPECT_EQ(set->anyObject(), b);
    eng::Set* copy = set->copy();
    // The copy has its own list and references, so this removal leaves its count at 2.
    set->removeObject(b);
    EXPECT_EQ(copy->count(), 2u);
    EXPECT_FALSE(set->containsObject(b));
}

struct StringCase {
    const char* text;
    int intValue;
    double doubleValue;
    bool boolValue;
};

class StringValues : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringValues, ParseInTheCLocale) {
    const StringCase& c = GetParam();
    eng::String* text = eng::String::create(c.text);
    EXPECT_EQ(text->intValue(), c.intValue) << c.text;
    EXPECT_DOUBLE_EQ(text->doubleValue(), c.doubleValue) << c.text;
    EXPECT_EQ(text->boolValue(), c.boolValue) << c.text;
    // This fixture does not derive from Containers, so the test drains the pool itself.
    eng::PoolManager::getInstance()->drainCurrent();
}

// Parsing stops at the first character that does not fit: "-7px" gives -7, and "3.75" gives 3 as
// an integer. The last row exceeds int, so intValue stops at 2147483647 while the double keeps the
// full number.
INSTANTIATE_TEST_SUITE_P(
    Table, StringValues,
    ::testing::Values(StringCase{"42", 42, 42, true}, StringCase{"-7px", -7, -7, true},
                      StringCase{"3.75", 3, 3.75, true}, StringCase{"0", 0, 0, false},
                      StringCase{"0.0", 0, 0, false}, StringCase{"true", 0, 0, true},
                      StringCase{"YES", 0, 0, true}, StringCase{"no", 0, 0, false},
                      StringCase{"", 0, 0, false}, StringCase{"abc", 0, 0, false},
                      StringCase{"99999999999", 2147483647, 99999999999.0, true}));

TEST_F(Containers, FormatHasNoLengthLimit) {
    std::string big(5000, 'x');
    eng::String* text = eng::String::createWithFormat("%s-%d", big.c_str(), 7);
    // 5000 characters, the dash and one digit make 5002.
    EXPECT_EQ(text->length(), 5002u);
}

} // namespace
