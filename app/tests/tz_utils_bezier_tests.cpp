/*
 * Checks how TZUtils::readBezierActionPlist turns a property list of points and curves into one
 * list of actions per curve. A Python script writes the entries of kEntries as text into the test
 * folder, the reader loads that file, and the resulting actions run on a node under the stepped
 * director. The node's position is compared with a cubic computed here from the same entries, so
 * the table feeds both the input and the expected result. Damaged files must give null and a log
 * line instead.
 */
#include "app/utils/tz_utils.h"

#include "engine/core/array.h"
#include "engine/scene/action_interval.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "tests/scene_harness/scene_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The members stand in the order in which pointsText writes them, and the reader has to take them
// back in that order.
struct Entry {
    eng::Point anchor, firstHandle, secondHandle;
};

// No two handles are equal, so a path that picks one from the wrong entry is off at the halfway
// sample. Valid indices are 0 to 3.
const Entry kEntries[] = {
    {{100, 100}, {80, 120}, {120, 80}},
    {{300, 120}, {250, 200}, {340, 60}},
    {{320, 400}, {380, 300}, {260, 460}},
    {{90, 380}, {150, 450}, {40, 300}},
};

// Writes property lists with plistlib: argv[1] is the folder, each further argument
// name=points;curves with the texts of each list separated by '/'.
constexpr const char* kWriter = R"(
import plistlib, sys
for entry in sys.argv[2:]:
    name, lists = entry.split('=', 1)
    points, curves = lists.split(';')
    with open(sys.argv[1] + '/' + name, 'wb') as f:
        plistlib.dump({'points': points.split('/'), 'curves': curves.split('/')}, f)
)";

// The first entry becomes {100.000000,100.000000}|{80.000000,120.000000}|{120.000000,80.000000}.
// The text contains no '=', ';' or '/', which the writer script splits on.
std::string pointsText(const Entry& e) {
    auto position = [](const eng::Point& p) {
        return "{" + std::to_string(p.x) + "," + std::to_string(p.y) + "}";
    };
    return position(e.anchor) + "|" + position(e.firstHandle) + "|" + position(e.secondHandle);
}

std::string allPoints() {
    std::string text;
    for (const Entry& e : kEntries) {
        text += (text.empty() ? "" : "/") + pointsText(e);
    }
    return text;
}

// At t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8. From entry 0 to entry 1 that gives x = 12.5 +
// 45 + 93.75 + 37.5 = 188.75.
eng::Point cubic(const eng::Point& p0, const eng::Point& c1, const eng::Point& c2,
                 const eng::Point& p3, float t) {
    const float u = 1 - t;
    return p0 * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + p3 * (t * t * t);
}

// A segment from entry `from`'s second handle and entry `to`'s first handle to `end`'s anchor.
struct Segment {
    // start and from differ when a curve skips entries: '0,2' starts at anchor 0 but takes its
    // handle from entry 1.
    int start, from, to, end;
};

class TZUtilsBezier : public hltest::SceneTest {
protected:
    void writeFixtures(const std::vector<std::string>& specs) {
        std::vector<std::string> args{m_dir.path()};
        args.insert(args.end(), specs.begin(), specs.end());
        const hltest::CommandResult python = hltest::runPython(kWriter, args);
        // An ASSERT returns from this helper, not from the calling test, which goes on and then
        // fails on the files it cannot read.
        ASSERT_EQ(python.exitCode, 0) << python.output;
    }

    // Runs a curve's actions as one sequence and checks the position along every segment.
    void expectPath(eng::Array* actions, int place, const std::vector<Segment>& segments) {
        // The extra action is the opening one, which puts the node on the anchor of place.
        ASSERT_EQ(actions->count(), segments.size() + 1);
        std::vector<eng::FiniteTimeAction*> list;
        for (eng::Object* action : actions->items()) {
            list.push_back(dynamic_cast<eng::FiniteTimeAction*>(action));
        }
        eng::Node* node = eng::Node::create();
        scene()->addChild(node);
        node->runAction(eng::Sequence::create(list));
        stepFrame();
        // The comparison is exact, so the first frame may place the node but not yet move it along
        // the curve.
        EXPECT_EQ(node->getPosition(), kEntries[place].anchor);
        for (const Segment& s : segments) {
            for (const float t : {0.5f, 1.0f}) {
                // Each segment has to last kDuration. The clock runs on between segments, so a
                // wrong length would also shift the samples of those that follow.
                stepSeconds(kDuration / 2);
                const eng::Point expected =
                    cubic(kEntries[s.start].anchor, kEntries[s.from].secondHandle,
                          kEntries[s.to].firstHandle, kEntries[s.end].anchor, t);
                EXPECT_NEAR(node->getPositionX(), expected.x, 0.05f) << s.end << " at " << t;
                EXPECT_NEAR(node->getPositionY(), expected.y, 0.05f) << s.end << " at " << t;
            }
        }
    }

    static constexpr float kDuration = 0.5f;
};

TEST_F(TZUtilsBezier, OpenCurvesUseThePreviousEntryOfThePointsArray) {
    writeFixtures({"path.plist=" + allPoints() + ";0,1,2,3/0,2"});
    // With closed set to false the last index stays the end point. In '0,2' the halfway point is
    // (322.5, 197.5); entry 0's handle would give x = 240.
    eng::Array* curves =
        TZUtils::readBezierActionPlist(m_dir.file("path.plist").c_str(), kDuration, false);
    ASSERT_NE(curves, nullptr);
    // Autoreleased: keep it across the frames the paths run in.
    curves->retain();
    ASSERT_EQ(curves->count(), 2u);
    expectPath(dynamic_cast<eng::Array*>(curves->objectAtIndex(0)), 0,
               {{0, 0, 1, 1}, {1, 1, 2, 2}, {2, 2, 3, 3}});
    // '0,2' leaves from entry 1's second handle, not from entry 0's.
    expectPath(dynamic_cast<eng::Array*>(curves->objectAtIndex(1)), 0, {{0, 1, 2, 2}});
    curves->release();
}

TEST_F(TZUtilsBezier, ClosedCurvesEndAtTheFirstEntry) {
    writeFixtures({"path.plist=" + allPoints() + ";0,1,2,3/0,2"});
    eng::Array* curves =
        TZUtils::readBezierActionPlist(m_dir.file("path.plist").c_str(), kDuration, true);
    ASSERT_NE(curves, nullptr);
    curves->retain();
    // The closing segment replaces 3: it leaves from entry 2's second handle, where the path
    // arrived, towards entry 0's first handle and anchor.
    expectPath(dynamic_cast<eng::Array*>(curves->objectAtIndex(0)), 0,
               {{0, 0, 1, 1}, {1, 1, 2, 2}, {2, 2, 0, 0}});
    // With its last index replaced, '0,2' becomes a loop from anchor 0 back to itself, passing
    // (182.5, 92.5) halfway.
    expectPath(dynamic_cast<eng::Array*>(curves->objectAtIndex(1)), 0, {{0, 1, 0, 0}});
    curves->release();
}

TEST_F(TZUtilsBezier, MalformedFilesGiveNullAndALogLine) {
    const std::string points = allPoints();
    // With four entries, 9 and 4 are out of range, 4 in the starting place. An index 0 after the
    // start has no previous entry to supply a handle. The last two hold an entry with two and with
    // four positions instead of three.
    writeFixtures({
        "range.plist=" + points + ";0,1,9",
        "negative.plist=" + points + ";0,-1",
        "zero.plist=" + points + ";1,0",
        "first.plist=" + points + ";4,1",
        "pipe.plist={1,2}|{3,4}/" + points + ";0,1",
        "pipes.plist={1,2}|{3,4}|{5,6}|{7,8};0",
    });
    hltest::writeFile(m_dir.file("broken.plist"), "<plist><dict><key>points</key>");
    const char* const names[] = {"range.plist", "negative.plist", "zero.plist",   "first.plist",
                                 "pipe.plist",  "pipes.plist",    "broken.plist", "missing.plist"};
    for (const char* name : names) {
        // A new capture for each file keeps a line logged for an earlier name from satisfying the
        // check.
        hltest::LogCapture log;
        EXPECT_EQ(TZUtils::readBezierActionPlist(m_dir.file(name).c_str(), kDuration, true),
                  nullptr)
            << name;
        EXPECT_TRUE(log.containsFragment("TZUtils::readBezierActionPlist")) << name;
    }
}

} // namespace
