// The in-memory list of ReplayData: the head, appending and moving records, the pools, the
// searches and the unlinking operations.

#include "coloring/saving/replay_data.h"
#include "coloring/tests/replay_test_support.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using replaytest::commands;
using replaytest::record;

namespace {

// A list holding the head and then one record of each given command.
void fill(ReplayData& list, const std::vector<int>& cmds) {
    // Each record is taken through the list it will join, because a pooled command has to come
    // from that list's own pools. After clearAll the same loop builds a list with no head.
    for (int cmd : cmds) {
        list.addNewCmd(replaytest::takeRecord(list, cmd));
    }
}

// The head counts as a record but not as content: a fresh list has a count of 1 and is still
// empty. Code that wants to know whether there is anything to replay has to ask isEmpty, not
// compare the count with 0.
TEST(ReplayDataList, AFreshListHoldsOnlyItsHeadAndIsEmpty) {
    ReplayData list;
    ASSERT_TRUE(list.haveHead());
    const unsigned char expected[16] = {0, 'Z', 'M', '5', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(list.getHead(), expected, 16), 0);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_FALSE(list.isReadOnly());
    EXPECT_EQ(list.getCmdCount(), 1);
    EXPECT_EQ(list.first(), list.last());
    EXPECT_EQ(list.first()->flag, 0);

    list.addNewCmd(record(ReplayCmdClear));
    EXPECT_FALSE(list.isEmpty());
    EXPECT_EQ(list.getCmdCount(), 2);
}

// isEmpty looks at what the single record is, not just at the count. One head is empty, while one
// undo without a head is not. Adding to a cleared list does not bring a head back.
TEST(ReplayDataList, WithoutAHeadThereIsNoHeadAndOneRecordIsNotEmpty) {
    ReplayData list;
    list.clearAll();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_FALSE(list.haveHead());
    EXPECT_EQ(list.getHead(), nullptr);
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.last(), nullptr);
    list.addNewCmd(record(ReplayCmdUndo));
    EXPECT_FALSE(list.haveHead());
    EXPECT_FALSE(list.isEmpty());
    EXPECT_EQ(commands(list), (std::vector<int>{9}));
}

TEST(ReplayDataList, IndexesPastEitherEndGiveNullAndANullNodeIsCommand255) {
    ReplayData list;
    // Gives head, 1, 9 at indexes 0 to 2, so the count of 3 is the first index past the end.
    fill(list, {1, 9});
    EXPECT_EQ(ReplayData::parseCommandNo(nullptr), 255);
    EXPECT_EQ(ReplayData::parseCommandNo(list.getCmdByIndex(2)), 9);
    EXPECT_EQ(list.getCmdByIndex(-1), nullptr);
    EXPECT_EQ(list.getCmdByIndex(list.getCmdCount()), nullptr);
    EXPECT_EQ(list.getCmdByIndex(2), list.last());
}

// The second argument of addNewCmd is how many nodes from the end the new one goes in front of.
// With 0, 57, 64 in the list, inserting 66 with 1 gives 0, 57, 66, 64, and last() still has to be
// the touch.
TEST(ReplayDataList, AddingBeforeTheLastRecordPutsTheCurveMarkerBeforeItsTouch) {
    ReplayData list;
    fill(list, {57});
    unsigned char* touch = list.getOneTouchNewCmd();
    // A pooled touch arrives zeroed and 0 is the head's command, so the caller has to write byte 0
    // before adding the record.
    touch[0] = ReplayCmdCurveTouchBegan;
    list.addNewCmd(touch);
    list.addNewCmd(record(ReplayCmdCurveStart), 1);
    EXPECT_EQ(commands(list), (std::vector<int>{0, 57, 66, 64}));
    EXPECT_EQ(list.last()->cmd, touch);
    // The links agree in both directions.
    std::vector<int> backwards;
    // Walking prev from the tail catches an insertion that repaired next alone, which would still
    // read correctly from the front.
    for (const ReplayOne* node = list.last(); node; node = node->prev) {
        backwards.push_back(ReplayData::parseCommandNo(node));
    }
    EXPECT_EQ(backwards, (std::vector<int>{64, 66, 57, 0}));
}

TEST(ReplayDataList, AddingBeforeMoreRecordsThanThereAreLeavesItLastWithALogLine) {
    struct Case {
        int n;
        std::vector<int> expected;
    };
    // Three nodes exist before the insertion: head, 9 and 10. So 2 lands in front of 9, while 3
    // would land in front of the head and is turned down. Nothing may be placed before the head
    // this way.
    const Case cases[] = {
        {1, {0, 9, 23, 10}},  {2, {0, 23, 9, 10}},
        {3, {0, 9, 10, 23}}, // n equal to the nodes before: stays last
        {0, {0, 9, 10, 23}}, // below 1: stays last
        {-4, {0, 9, 10, 23}},
    };
    for (const Case& c : cases) {
        hltest::LogCapture log;
        ReplayData list;
        fill(list, {9, 10});
        list.addNewCmd(record(ReplayCmdAddCanvasLayer), c.n);
        EXPECT_EQ(commands(list), c.expected) << "n " << c.n;
        // The log line is expected exactly in the cases where 23 ends up last, so a fallback to
        // the end cannot pass silently and a normal insertion must not log it.
        EXPECT_EQ(log.containsFragment("it stays last"), c.expected.back() == 23) << "n " << c.n;
    }
}

TEST(ReplayDataList, NullAndUnknownRecordsAreNotAdded) {
    hltest::LogCapture log;
    ReplayData list;
    list.addNewCmd(nullptr);
    auto* unknown = new unsigned char[4]();
    unknown[0] = 84;
    list.addNewCmd(unknown);
    EXPECT_EQ(list.getCmdCount(), 1);
    EXPECT_TRUE(log.containsFragment("unknown command 84"));
    // The factory answers null for numbers it does not know, negative ones included, and addNewCmd
    // accepts that null without changing the list.
    EXPECT_EQ(ReplayData::newCmd(84), nullptr);
    EXPECT_EQ(ReplayData::newCmd(-1), nullptr);
}

#ifndef NDEBUG
// Runs where NDEBUG is not defined, since the ownership check is an assertion that is absent
// otherwise. The record made by the helper is not memory of this list's touch pool, which is what
// trips it.
TEST(ReplayDataPoolsDeathTest, APooledCommandNotFromItsPoolIsCaught) {
    ReplayData list;
    EXPECT_DEATH(list.addNewCmd(record(ReplayCmdTouchMovedNew)), "owns");
    // A tool-state record from the touch pool is not from its pool either.
    unsigned char* touch = list.getOneTouchNewCmd();
    // Byte 0 decides which pool the record is checked against. Relabelling a 12-byte touch slot as
    // a tool-state record, which takes 28 bytes, must therefore fail although the slot does belong
    // to the list.
    touch[0] = ReplayCmdCurrentStatusNew;
    EXPECT_DEATH(list.addNewCmd(touch), "owns");
}
#endif

TEST(ReplayDataPools, RecordsStartFreshAndClearCmdHandsTheSameMemoryOutAgain) {
    ReplayData list;
    unsigned char* firstTouch = list.getOneTouchNewCmd();
    EXPECT_EQ(std::vector<unsigned char>(firstTouch, firstTouch + 12),
              std::vector<unsigned char>(12, 0));
    unsigned char* status = list.getOneCurrentStatusNewCmd();
    // A status record does not start as plain zeros: byte 0 already holds its command, 57, and
    // byte 25 starts at 1. Reused memory has to be given these values again, not just cleared.
    for (int i = 0; i < 28; ++i) {
        EXPECT_EQ(status[i], i == 0 ? 57 : i == 25 ? 1 : 0) << "byte " << i;
    }
    unsigned char* pause = list.getOnePauseDrawingCmd();
    EXPECT_EQ(pause[0], ReplayCmdPauseDrawing);
    // In order within a block.
    unsigned char* secondTouch = list.getOneTouchNewCmd();
    // The three pools advance independently, by 12, 28 and 1 bytes. The status and pause records
    // taken in between do not move the next touch.
    EXPECT_EQ(secondTouch, firstTouch + 12);
    EXPECT_EQ(list.getOneCurrentStatusNewCmd(), status + 28);
    EXPECT_EQ(list.getOnePauseDrawingCmd(), pause + 1);

    firstTouch[0] = ReplayCmdTouchBeganNew;
    list.addNewCmd(firstTouch);
    // clearCmd rewinds every pool, including the status and pause records that were handed out but
    // never added. A pointer kept from before this call will share its bytes with a later record.
    list.clearCmd();
    EXPECT_EQ(commands(list), (std::vector<int>{0}));
    EXPECT_EQ(list.getOneTouchNewCmd(), firstTouch);
    EXPECT_EQ(list.getOneCurrentStatusNewCmd(), status);
    EXPECT_EQ(list.getOnePauseDrawingCmd(), pause);
}

TEST(ReplayDataPools, ABlockUsedUpMovesToTheNextAndRewindingReusesEveryBlock) {
    ReplayData list;
    std::vector<unsigned char*> handed;
    // Two full blocks and one record more, so three blocks are in use. If a block held 4 records,
    // this would take 9 of them as 4 + 4 + 1.
    for (int i = 0; i < ReplayData::kStatusRecordsPerBlock * 2 + 1; ++i) {
        handed.push_back(list.getOneCurrentStatusNewCmd());
    }
    // A second block is fresh too.
    EXPECT_EQ(handed[ReplayData::kStatusRecordsPerBlock][25], 1);
    list.clearCmd();
    // The addresses must come back in the same order, so rewinding has to return to the first
    // block and keep the later ones instead of allocating again.
    for (int i = 0; i < ReplayData::kStatusRecordsPerBlock * 2 + 1; ++i) {
        ASSERT_EQ(list.getOneCurrentStatusNewCmd(), handed[i]) << "record " << i;
    }
}

TEST(ReplayDataSearch, IndexesOfCommandsWithinRanges) {
    ReplayData list;
    fill(list, {1, 9, 10, 9, 1, 10, 61});
    // Indexes: 0 head, 1 Clear, 2 undo, 3 redo, 4 undo, 5 Clear, 6 redo, 7 touch.
    struct Case {
        // The search covers from up to but not including to, and a to of -1 means the end of the
        // list. b is a second command that also matches, with 0 meaning there is none; first and
        // last are the expected indexes, -1 when nothing matches.
        int a, from, to, b, first, last;
    };
    // In the sixth case the range [4, 6) holds the undo at 4 and the Clear at 5. The redo at 6 is
    // outside it, so the match is the alternative 9 at index 4. The seventh case shows that 0 as
    // the first command does find the head.
    const Case cases[] = {
        {9, 0, -1, 0, 2, 4},   {9, 3, -1, 0, 4, 4},  {9, 0, 4, 0, 2, 2},
        {9, 5, -1, 0, -1, -1}, {9, 0, -1, 10, 2, 6}, {10, 4, 6, 9, 4, 4},
        {0, 0, -1, 0, 0, 0},   {61, 0, -1, 0, 7, 7}, {1, 2, 2, 0, -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(list.getCmdIndex(c.a, c.from, c.to, c.b), c.first)
            << c.a << " in [" << c.from << ", " << c.to << ") or " << c.b;
        EXPECT_EQ(list.getLastCmdIndex(c.a, c.from, c.to, c.b), c.last)
            << c.a << " in [" << c.from << ", " << c.to << ") or " << c.b;
    }
    EXPECT_EQ(list.getLastClearCmdIndex(), 5);
}

TEST(ReplayDataSearch, FindingNodesForwardAndBackStopsBeforeUntil) {
    ReplayData list;
    fill(list, {9, 54, 10, 54, 9});
    ReplayOne* head = list.first();
    EXPECT_EQ(list.findNextCmd(head, 54, nullptr, 0), list.getCmdByIndex(2));
    // The starting node is itself tested, so a caller looking for the following match has to start
    // from the node after the current one.
    EXPECT_EQ(list.findNextCmd(list.getCmdByIndex(2), 54, nullptr, 0), list.getCmdByIndex(2));
    // Whichever of the two commands comes first wins: 54 at index 2 is met before the 10 at index
    // 3.
    EXPECT_EQ(list.findNextCmd(head, 10, nullptr, 54), list.getCmdByIndex(2));
    EXPECT_EQ(list.findNextCmd(head, 10, list.getCmdByIndex(3), 0), nullptr);
    EXPECT_EQ(list.findNextCmd(nullptr, 9, nullptr, 0), nullptr);
    EXPECT_EQ(list.findPrevCmd(list.last(), 54, nullptr, 0), list.getCmdByIndex(4));
    EXPECT_EQ(list.findPrevCmd(list.last(), 54, list.getCmdByIndex(4), 0), nullptr);
    EXPECT_EQ(list.findPrevCmd(list.last(), 0, nullptr, 0), head);
    // Of the two 54 records, at 2 and 4, the later one is returned, and as the record's bytes
    // instead of its node.
    EXPECT_EQ(list.findCanvasSize(), list.getCmdByIndex(4)->cmd);

    ReplayData none;
    EXPECT_EQ(none.findCanvasSize(), nullptr);
}

TEST(ReplayDataUnlink, RangesOfNodesAndOfIndexes) {
    struct Case {
        const char* what;
        int from, to;
        int removed;
        std::vector<int> left;
    };
    // The list: 0 head, 1 Clear, 9, 10, 61, 23.
    const Case cases[] = {
        {"middle", 2, 4, 2, {0, 1, 61, 23}},
        {"to the end", 3, 100, 3, {0, 1, 9}},
        {"from the head", 0, 2, 2, {9, 10, 61, 23}},
        {"empty range", 3, 3, 0, {0, 1, 9, 10, 61, 23}},
        {"reversed", 4, 2, 0, {0, 1, 9, 10, 61, 23}},
        {"everything", -3, 6, 6, {}},
    };
    for (const Case& c : cases) {
        ReplayData list;
        fill(list, {1, 9, 10, 61, 23});
        EXPECT_EQ(list.deleteCmdRange(c.from, c.to), c.removed) << c.what;
        EXPECT_EQ(commands(list), c.left) << c.what;
        EXPECT_EQ(list.getCmdCount(), static_cast<int>(c.left.size())) << c.what;
        // After a cut at either end, first and last must have moved to the surviving nodes, and
        // their outer links must be null, or a later walk would run into removed nodes.
        if (!c.left.empty()) {
            EXPECT_EQ(ReplayData::parseCommandNo(list.first()), c.left.front()) << c.what;
            EXPECT_EQ(ReplayData::parseCommandNo(list.last()), c.left.back()) << c.what;
            EXPECT_EQ(list.first()->prev, nullptr) << c.what;
            EXPECT_EQ(list.last()->next, nullptr) << c.what;
        }
    }
}

TEST(ReplayDataUnlink, ARangeEndingAtItsStartRemovesNothing) {
    ReplayData list;
    fill(list, {1, 9});
    ReplayOne* node = list.getCmdByIndex(1);
    // The node overload treats its second argument as a node to stop before, so equal arguments
    // are an empty range. A null end means up to the tail, as the removal of 2 nodes below shows.
    EXPECT_EQ(list.deleteCmdRange(node, node), 0);
    EXPECT_EQ(list.deleteCmdRange(nullptr, nullptr), 0);
    EXPECT_EQ(commands(list), (std::vector<int>{0, 1, 9}));
    EXPECT_EQ(list.deleteCmdRange(node, nullptr), 2);
    EXPECT_EQ(commands(list), (std::vector<int>{0}));
}

TEST(ReplayDataUnlink, DeletingTheLastRecordOfACommandAndLater) {
    ReplayData list;
    fill(list, {57, 61, 61, 57, 61, 62});
    // A command that is not in the list gives -1 and changes nothing. For 57 the search takes the
    // later one, at index 4 of 7 nodes, so indexes 4, 5 and 6 go and 3 is returned.
    EXPECT_EQ(list.deleteLastCmdAndLater(41), -1);
    EXPECT_EQ(list.getCmdCount(), 7);
    EXPECT_EQ(list.deleteLastCmdAndLater(57), 3);
    EXPECT_EQ(commands(list), (std::vector<int>{0, 57, 61, 61}));
}

TEST(ReplayDataUnlink, RemovingToAnIndexKeepsTheHeadUnlessAsked) {
    struct Case {
        bool withHead;
        bool head;
        std::vector<int> left;
    };
    // Index 3 itself stays. With a head the nodes are 0, 1, 9, 10, 23, so 1 and 9 go and the flag
    // decides about the head. Without one, 1, 9 and 10 sit at indexes 0 to 2 and are removed, flag
    // or no flag.
    const Case cases[] = {
        {false, true, {0, 10, 23}},
        {true, true, {10, 23}},
        {false, false, {23}},
    };
    for (const Case& c : cases) {
        ReplayData list;
        if (!c.head) {
            list.clearAll();
        }
        fill(list, {1, 9, 10, 23});
        list.removeCmdToIndex(3, c.withHead);
        EXPECT_EQ(commands(list), c.left) << "withHead " << c.withHead << " head " << c.head;
    }
}

TEST(ReplayDataUnlink, ClearCmdKeepsTheHeadAloneOrNothing) {
    ReplayData list;
    fill(list, {1, 61, 9});
    list.getHead()[9] = 7;
    list.clearCmd();
    EXPECT_EQ(commands(list), (std::vector<int>{0}));
    // The changed byte 9 is still there, which shows that the head is kept as it was and not
    // replaced by a new one.
    EXPECT_EQ(list.getHead()[9], 7);
    fill(list, {10});
    EXPECT_EQ(commands(list), (std::vector<int>{0, 10}));

    list.clearAll();
    fill(list, {9, 61});
    // clearCmd keeps a head if there is one but does not create one, so this list ends with no
    // records.
    list.clearCmd();
    EXPECT_EQ(list.getCmdCount(), 0);
    EXPECT_TRUE(list.isEmpty());
}

// clearCmd has to recognise a head by looking at the list, not by remembering the one the
// constructor made. The pointer comparison shows that the record itself stays in place instead of
// being freed and copied.
TEST(ReplayDataUnlink, AHeadAddedLaterSurvivesClearCmd) {
    ReplayData list;
    list.clearAll();
    unsigned char* head = ReplayData::newCmd(ReplayCmdHead);
    head[1] = 'Z';
    list.addNewCmd(head);
    fill(list, {1, 61});
    list.clearCmd();
    EXPECT_EQ(commands(list), (std::vector<int>{0}));
    EXPECT_EQ(list.getHead(), head);
    fill(list, {9});
    EXPECT_EQ(commands(list), (std::vector<int>{0, 9}));
}

TEST(ReplayDataList, ServesAsAPlainMemberAndThroughAPointer) {
    struct Holder {
        ReplayData recordReplayData;
        ReplayData* replayingData = nullptr;
    };
    Holder holder;
    holder.replayingData = new ReplayData();
    fill(holder.recordReplayData, {1});
    fill(*holder.replayingData, {9, 10});
    EXPECT_EQ(holder.recordReplayData.getCmdCount(), 2);
    EXPECT_EQ(holder.replayingData->getCmdCount(), 3);
    // Deleting one list must leave the other's records and pools alone; the member list is
    // destroyed afterwards, when holder goes out of scope.
    delete holder.replayingData;
}

} // namespace
