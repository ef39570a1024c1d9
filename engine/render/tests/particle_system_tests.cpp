/*
 * Checks eng::ParticleSystem from the outside: a test builds plist text, writes it to the
 * fixture's folder, creates a system from it and steps frames of 1/60 s, then looks at particle
 * counts, parentage, log lines or the pixels read back. emitter() supplies a valid base set of
 * entries, and a case alters just the keys it is about. In the tests that use add(), the fixture
 * keeps an extra reference, so a system can still be queried after it has left the scene. Tests
 * that loop over cases on screen detach one system before adding the next, because litPixels() and
 * pixel() look at the whole frame and can't tell two systems apart.
 */
#include "engine/core/random.h"
#include "engine/gl/texture2d.h"
#include "engine/gl/texture_cache.h"
#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/render/particle_system.h"
#include "engine/render/tests/sprite_fixture.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

// Key and the XML element of its value.
using Entries = std::vector<std::pair<std::string, std::string>>;

// Nine significant digits are enough to carry a float through text unchanged, so 84.8528 reaches
// the parser as the same float. A NaN comes out as the word nan inside the element, which the
// malformed cases use.
std::string real(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "<real>%.9g</real>", value);
    return text;
}

// The text goes in without XML escaping, so it must not contain < or &.
std::string str(const std::string& text) {
    return "<string>" + text + "</string>";
}

// An infinite emitter of white 4-point dots at 60 a second living 1 s, with `changes` applied:
// a value replaces the key's (or is added), an empty value removes the key.
Entries emitter(const Entries& changes = {}) {
    // Infinite because of the duration of -1. With a rate of 60 and a life of 1 s about 60
    // particles are alive at once, well under the pool of 100, so the pool only limits a case that
    // changes these numbers.
    Entries entries = {{"maxParticles", "<integer>100</integer>"},
                       {"duration", real(-1)},
                       {"emissionRate", real(60)},
                       {"lifespan", real(1)},
                       {"startSize", real(4)}};
    // Changes apply in order, so a later entry for the same key wins. Keys match exactly:
    // "lifeSpan" does not replace "lifespan" but is appended beside it.
    for (const auto& [key, value] : changes) {
        auto it = entries.begin();
        while (it != entries.end() && it->first != key) {
            ++it;
        }
        if (value.empty()) {
            // Removing a key that isn't there does nothing, so a case may pass an empty value for
            // an optional key without checking the base set.
            if (it != entries.end()) {
                entries.erase(it);
            }
        } else if (it != entries.end()) {
            it->second = value;
        } else {
            entries.emplace_back(key, value);
        }
    }
    return entries;
}

std::string plistText(const Entries& entries) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : entries) {
        xml += "  <key>" + key + "</key>" + value + "\n";
    }
    return xml + "</dict>\n</plist>\n";
}

class ParticleSystemTest : public spritetest::SpriteFixture {
protected:
    // Runs before the base fixture is torn down, so these references are gone by the time the
    // fixture's own state is.
    ~ParticleSystemTest() override {
        for (eng::ParticleSystem* system : m_held) {
            system->release();
        }
    }

    void writeRaw(const std::string& name, const std::string& text) {
        const std::filesystem::path path = m_dir.file(name);
        // Names may carry a folder, as in "fx/system.plist", which has to exist before the file
        // can be written.
        std::filesystem::create_directories(path.parent_path());
        hltest::writeFile(path.string(), text);
    }

    // The system of `entries` written as `name`, added to the scene at `position` and held
    // by the test, so it can be looked at after it removed itself.
    eng::ParticleSystem* add(const Entries& entries, eng::Point position = {384, 512},
                             const std::string& name = "fx.plist") {
        // The file is rewritten on each call, so cases in a loop can share one name.
        writeRaw(name, plistText(entries));
        eng::ParticleSystem* system = eng::ParticleSystem::create(name);
        // EXPECT rather than ASSERT, because gtest's fatal checks need a function returning void.
        // Null is therefore returned to the caller, which has to stop on it before using the
        // system.
        EXPECT_NE(system, nullptr) << name;
        if (system) {
            // Has to come before the system can finish: with auto-remove on, leaving the scene may
            // drop the last other reference. The destructor gives this one back.
            system->retain();
            m_held.push_back(system);
            system->setPosition(position);
            scene()->addChild(system, 10);
        }
        return system;
    }

    // A size x size opaque PNG of one colour.
    void writeSquare(const std::string& name, int size, eng::Color4B color) {
        std::filesystem::create_directories(std::filesystem::path(m_dir.file(name)).parent_path());
        // The script takes the folder as its first argument and then the name, the size and four
        // channels. The list below starts at the name, so the folder is left to the python helper.
        // The channels are turned into decimal text, and argv[4:8] picks them up as r, g, b, a.
        python(R"(
import sys
from PIL import Image
root, name, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
Image.new("RGBA", (size, size), tuple(int(c) for c in sys.argv[4:8])).save(root + "/" + name)
)",
               {name, std::to_string(size), std::to_string(color.r), std::to_string(color.g),
                std::to_string(color.b), std::to_string(color.a)});
    }

    // Sums and bounds of the lit pixels. The bounds are inclusive pixel indices, so a width is
    // maxX - minX + 1.
    struct LitBox {
        int count = 0;
        int outside = 0;
        double sumX = 0;
        double sumY = 0;
        // Inverted on purpose, so the first lit pixel sets all four. With no lit pixel the width
        // comes out hugely negative, and a size check fails instead of passing by chance.
        int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
        // -1 for an empty frame lies off screen, so comparing it with a real position fails
        // without dividing by zero.
        double centreX() const { return count ? sumX / count : -1; }
        double centreY() const { return count ? sumY / count : -1; }
    };

    // The lit pixels of the frame (any colour channel above 0) in frame coordinates, origin
    // bottom left, and how many of them lie outside [x0, x1] x [y0, y1].
    LitBox litPixels(float x0 = 0, float y0 = 0, float x1 = 1e9f, float y1 = 1e9f) const {
        eng::Image* frame = readFrame();
        LitBox box;
        // A missing frame is recorded as a failure and gives an empty box, so callers need no null
        // check.
        if (!frame) {
            ADD_FAILURE() << "no frame";
            return box;
        }
        const int height = frame->getHeight();
        for (int row = 0; row < height; ++row) {
            for (int x = 0; x < frame->getWidth(); ++x) {
                const eng::Color4B c = hltest::pixelOf(frame, x, row);
                // Alpha is ignored: opaque black counts as background.
                if (c.r == 0 && c.g == 0 && c.b == 0) {
                    continue;
                }
                // Image rows run from the top while scene coordinates run from the bottom; in a
                // frame 1024 high, row 0 becomes y 1023.
                const int y = height - 1 - row;
                ++box.count;
                // Pixel centres are summed, so a 4-wide dot at x 300 covering pixels 298 to 301
                // averages to exactly 300.
                box.sumX += x + 0.5;
                box.sumY += y + 0.5;
                box.minX = std::min(box.minX, x);
                box.maxX = std::max(box.maxX, x);
                box.minY = std::min(box.minY, y);
                box.maxY = std::max(box.maxY, y);
                // Pixel x spans x to x + 1 and both edges must lie inside. With x1 = 363, pixel
                // 362 still fits and 363 does not.
                if (x < x0 || x + 1 > x1 || y < y0 || y + 1 > y1) {
                    ++box.outside;
                }
            }
        }
        // The picture is kept only when something strayed, to show where. Callers using the
        // default bounds never get here.
        if (box.outside > 0) {
            saveArtefact(frame, "frame");
        }
        return box;
    }

    std::vector<eng::ParticleSystem*> m_held;
};

TEST_F(ParticleSystemTest, FiniteEmitterRemovesItselfOnceItsLastParticleDies) {
    eng::ParticleSystem* system = add(emitter({{"duration", real(0.5)}, {"lifespan", real(0.5)}}));
    ASSERT_NE(system, nullptr);
    system->setAutoRemoveOnFinish(true);
    int frames = 0;
    int lastActiveFrame = 0;
    // The frame limit ends the loop if the system never removes itself; the count check after it
    // then fails.
    while (system->getParent() && frames < 200) {
        stepFrame();
        ++frames;
        if (system->isActive()) {
            lastActiveFrame = frames;
        }
        // A system still attached must have live particles, which means it has to leave in the
        // same frame its last particle dies.
        if (system->getParent()) {
            EXPECT_GT(system->getParticleCount(), 0u) << "frame " << frames;
        }
    }
    // 1.0 s: emission for 0.5 s, and the last particles born then live 0.5 s more.
    EXPECT_NEAR(frames, 60, 1);
    // 0.5 s is 30 frames, and the frame in which the emission time runs out already reports
    // inactive, so frame 29 is the last active one.
    EXPECT_NEAR(lastActiveFrame, 29, 1);
    EXPECT_FALSE(system->isRunning());
}

TEST_F(ParticleSystemTest, WithoutAutoRemoveTheSystemStaysAndCanBeRestarted) {
    eng::ParticleSystem* system = add(emitter({{"duration", real(0.5)}, {"lifespan", real(0.5)}}));
    ASSERT_NE(system, nullptr);
    // Emission and the last life end after 1 s together, so 2 s leaves the system empty but still
    // attached.
    stepSeconds(2);
    EXPECT_EQ(system->getParent(), scene());
    EXPECT_FALSE(system->isActive());
    EXPECT_EQ(system->getParticleCount(), 0u);

    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    // 0.25 s at 60 a second gives 15 births, and with a life of 0.5 s none of them has died yet.
    stepSeconds(0.25);
    EXPECT_NEAR(system->getParticleCount(), 15, 1);

    system->stopSystem();
    EXPECT_FALSE(system->isActive());
    const unsigned alive = system->getParticleCount();
    stepFrame();
    EXPECT_EQ(system->getParticleCount(), alive) << "stopped, no new particles, none yet dead";
    // Set only after the stop, to show that the flag is read when the last particle dies and not
    // when emission ends. The youngest particle has just under 0.5 s left, so the step below
    // outlasts it.
    system->setAutoRemoveOnFinish(true);
    stepSeconds(0.5);
    EXPECT_EQ(system->getParent(), nullptr);
}

// Expected is rate times life, cut to maxParticles: 20 x 2.5 gives 50, while 100 x 1 gives 100 and
// is held to 40.
struct SteadyCase {
    float rate;
    float life;
    unsigned maxParticles;
    unsigned expected;
};

TEST_F(ParticleSystemTest, InfiniteEmitterKeepsRateTimesLifeAlive) {
    const SteadyCase cases[] = {
        {30, 1.0f, 200, 30},
        {100, 0.5f, 200, 50},
        {20, 2.5f, 200, 50},
        {100, 1.0f, 40, 40}, // the pool caps it
    };
    for (const SteadyCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rate << "/s x " << c.life << " s, max " << c.maxParticles);
        eng::ParticleSystem* system = add(emitter(
            {{"emissionRate", real(c.rate)},
             {"lifespan", real(c.life)},
             {"maxParticles", "<integer>" + std::to_string(c.maxParticles) + "</integer>"}}));
        ASSERT_NE(system, nullptr);
        // Steps past the first lifetime, after which births and deaths balance. For a life of 2.5
        // s that is 6 s.
        stepSeconds(2 * c.life + 1);
        // Thirty frames in a row are checked, so a count that swings around the expected value is
        // caught too. A full pool must not turn the emitter inactive either.
        for (int i = 0; i < 30; ++i) {
            stepFrame();
            EXPECT_NEAR(system->getParticleCount(), c.expected, 1.0);
            EXPECT_TRUE(system->isActive());
        }
        system->removeFromParent();
    }
}

TEST_F(ParticleSystemTest, PixelsStayInsideTheEmissionAreaAndMoveWithTheSystem) {
    // Dots of 6 points within +-60 x +-40 of the system, no motion: every lit pixel lies
    // within the area grown by half a dot.
    eng::ParticleSystem* system = add(emitter({{"maxParticles", "<integer>400</integer>"},
                                               {"emissionRate", real(200)},
                                               {"startSize", real(6)},
                                               {"posVar", str("{60, 40}")}}),
                                      {300, 600});
    ASSERT_NE(system, nullptr);
    stepSeconds(1.5);
    EXPECT_EQ(director()->getDrawCalls(), 1u) << "every particle in one draw";
    EXPECT_TRUE(noGLError());

    // The first position is where the system already stands, the second moves it. Only one frame
    // passes after the move, so nearly all of the 200 or so live dots were born at the old place
    // and must have been carried along.
    for (eng::Point at : {eng::Point(300, 600), eng::Point(500, 250)}) {
        SCOPED_TRACE(testing::Message() << "at " << at.x << ", " << at.y);
        system->setPosition(at);
        stepFrame();
        // 60 + 3 and 40 + 3: the position variance plus half of a 6-point dot.
        const LitBox box = litPixels(at.x - 63, at.y - 43, at.x + 63, at.y + 43);
        EXPECT_EQ(box.outside, 0);
        // The area is covered, not a clump: lit pixels reach near each of its edges.
        EXPECT_GT(box.count, 2000);
        EXPECT_LT(box.minX, at.x - 50);
        EXPECT_GT(box.maxX, at.x + 50);
        EXPECT_LT(box.minY, at.y - 30);
        EXPECT_GT(box.maxY, at.y + 30);
        EXPECT_NEAR(box.centreX(), at.x, 6);
        EXPECT_NEAR(box.centreY(), at.y, 6);
    }
}

TEST_F(ParticleSystemTest, SameSeedGivesTheSameFrame) {
    const Entries varied = emitter({{"maxParticles", "<integer>300</integer>"},
                                    {"emissionRate", real(150)},
                                    {"lifespan", real(1)},
                                    {"lifespanVar", real(0.5)},
                                    {"angleVar", real(180)},
                                    {"speed", real(80)},
                                    {"speedVar", real(40)},
                                    {"gravity", str("{0,-50}")},
                                    {"posVar", str("{30,30}")},
                                    {"startSize", real(10)},
                                    {"startSizeVar", real(4)},
                                    {"endSize", real(2)},
                                    {"startColor", str("0.8,0.5,0.2,1")},
                                    {"startColorVar", str("0.2,0.5,0.2,0")},
                                    {"endColor", str("0.2,0.2,1,0.3")},
                                    {"rotationStart", real(0)},
                                    {"rotationEnd", real(270)}});
    // The shared generator is seeded before the system is created, so everything random in a run
    // draws from the same starting state. The variances above give the seed many ways to show in
    // the picture.
    auto run = [&](uint32_t seed) {
        eng::Random::instance().seed(seed);
        eng::ParticleSystem* system = add(varied);
        stepSeconds(0.75);
        eng::Image* frame = readFrame();
        // The frame has to outlive the later runs, which read frames of their own. The loop at the
        // end of the test releases it.
        frame->retain();
        system->removeFromParent();
        return frame;
    };
    eng::Image* first = run(7);
    eng::Image* again = run(7);
    eng::Image* other = run(8);
    ASSERT_EQ(first->getDataLen(), again->getDataLen());
    EXPECT_EQ(std::memcmp(first->getData(), again->getData(), first->getDataLen()), 0);
    EXPECT_NE(std::memcmp(first->getData(), other->getData(), first->getDataLen()), 0)
        << "the seed decides the frame";
    for (eng::Image* image : {first, again, other}) {
        image->release();
    }
}

// The offset is where the particle should be relative to the system, in points.
struct MotionCase {
    const char* name;
    Entries changes;
    eng::Point offset; // after 0.5 s
};

// Speed alone gives 120 x 0.5 = 60. A gravity of 240 gives 240 / 2 x 0.25 = 30, and the extra
// frame makes it 31. In "thrown", 84.8528 at 45 degrees is 60 along each axis, so 30 after half a
// second, and the sideways pull takes 31 off x.
TEST_F(ParticleSystemTest, ParticlesMoveBySpeedAngleAndGravity) {
    writeSquare("white.png", 4, {255, 255, 255, 255});
    // One particle born in the first frame; then 30 frames of 1/60 s. Gravity is integrated
    // per frame (velocity first), which takes g/2 * t^2 one frame further: 31/30 of it.
    const MotionCase cases[] = {
        {"right", {{"speed", real(120)}}, {60, 0}},
        {"up", {{"angle", real(90)}, {"speed", real(60)}}, {0, 30}},
        {"left", {{"angle", real(180)}, {"speed", real(60)}}, {-30, 0}},
        {"falling", {{"gravity", str("{0,-240}")}}, {0, -31}},
        {"thrown",
         {{"angle", real(45)}, {"speed", real(84.8528)}, {"gravity", str("{-240,0}")}},
         {30 - 31, 30}},
    };
    for (const MotionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Entries changes = c.changes;
        // A rate of 60 for 1/60 s into a pool of one gives exactly one particle, and a life of 2 s
        // keeps it alive through all 31 frames. The plain white square replaces the built-in dot
        // so that the whole 4 x 4 area is lit and can be counted.
        changes.insert(changes.end(), {{"maxParticles", "<integer>1</integer>"},
                                       {"duration", real(1.0 / 60)},
                                       {"emissionRate", real(60)},
                                       {"lifespan", real(2)},
                                       {"textureFileName", str("white.png")}});
        eng::ParticleSystem* system = add(emitter(changes), {300, 500});
        ASSERT_NE(system, nullptr);
        // Births happen in this frame, so the 30 that follow are the half second of motion.
        stepFrame();
        ASSERT_EQ(system->getParticleCount(), 1u);
        stepFrames(30);
        const LitBox box = litPixels();
        EXPECT_EQ(box.count, 16) << "one 4 x 4 particle";
        EXPECT_NEAR(box.centreX(), 300 + c.offset.x, 1.0);
        EXPECT_NEAR(box.centreY(), 500 + c.offset.y, 1.0);
        system->removeFromParent();
    }
}

// The ten are born together (600 a second for 1/60 s), so they share one age and look like a
// single square. After 30 of 60 frames both values are halfway: 8 to 24 gives 16, and red to blue
// gives about 128 of each.
TEST_F(ParticleSystemTest, ColourAndSizeGoFromStartToEndOverTheLife) {
    writeSquare("white.png", 4, {255, 255, 255, 255});
    // Ten particles at one point, born in the first frame, living 1 s.
    eng::ParticleSystem* system = add(emitter({{"maxParticles", "<integer>10</integer>"},
                                               {"duration", real(1.0 / 60)},
                                               {"emissionRate", real(600)},
                                               {"startSize", real(8)},
                                               {"endSize", real(24)},
                                               {"startColor", str("1,0,0,1")},
                                               {"endColor", str("0,0,1,1")},
                                               {"textureFileName", str("white.png")}}),
                                      {200, 300});
    ASSERT_NE(system, nullptr);
    stepFrame();
    EXPECT_EQ(system->getParticleCount(), 10u);
    // An exact match, because a particle drawn in its first frame must still have its start
    // colour.
    EXPECT_EQ(pixel(200, 300), (eng::Color4B{255, 0, 0, 255}));
    LitBox box = litPixels();
    EXPECT_EQ(box.maxX - box.minX + 1, 8);

    stepFrames(30);
    const eng::Color4B middle = pixel(200, 300);
    EXPECT_NEAR(middle.r, 128, 2);
    EXPECT_EQ(middle.g, 0);
    EXPECT_NEAR(middle.b, 128, 2);
    box = litPixels();
    EXPECT_EQ(box.maxX - box.minX + 1, 16);
    EXPECT_EQ(box.maxY - box.minY + 1, 16);
}

// 480 a second for 1/60 s gives the eight. Added up they reach 8 x 0.25 = 2, clamped to 255; drawn
// over each other with alpha 1 only the top one shows, 0.25 x 255 or 64.
TEST_F(ParticleSystemTest, AdditiveBlendingAddsTheParticlesUp) {
    writeSquare("white.png", 4, {255, 255, 255, 255});
    // Eight stacked particles of a quarter grey: drawn over each other they stay a quarter
    // grey; added they saturate.
    for (bool additive : {false, true}) {
        SCOPED_TRACE(additive ? "additive" : "over");
        eng::ParticleSystem* system =
            add(emitter({{"maxParticles", "<integer>8</integer>"},
                         {"duration", real(1.0 / 60)},
                         {"emissionRate", real(480)},
                         {"startSize", real(8)},
                         {"startColor", str("0.25,0.25,0.25,1")},
                         {"blendAdditive", additive ? "<true/>" : "<false/>"},
                         {"textureFileName", str("white.png")}}),
                {200, 300});
        ASSERT_NE(system, nullptr);
        stepFrame();
        EXPECT_EQ(system->getParticleCount(), 8u);
        EXPECT_EQ(pixel(200, 300).r, additive ? 255 : 64);
        system->removeFromParent();
    }
}

// A name in the plist is looked up beside the plist. The logged flag tells a named but missing
// file, which leaves a log line, from no name at all, which falls back silently.
struct TextureCase {
    const char* name;
    const char* textureFileName; // "" for none
    bool logged;
    eng::Color4B centre;
};

TEST_F(ParticleSystemTest, TextureComesFromThePlistFolderOrIsTheEnginesWhiteDot) {
    writeSquare("fx/red.png", 8, {255, 0, 0, 255});
    const TextureCase cases[] = {
        {"beside the plist", "red.png", false, {255, 0, 0, 255}},
        {"missing", "gone.png", true, {255, 255, 255, 255}},
        {"none named", "", false, {255, 255, 255, 255}},
    };
    for (const TextureCase& c : cases) {
        SCOPED_TRACE(c.name);
        hltest::LogCapture logs;
        // The texture entry has to stay last, because the line below fills it in through back().
        // Left empty, it makes emitter() drop the key.
        Entries changes = {{"startSize", real(16)}, {"textureFileName", ""}};
        if (*c.textureFileName) {
            changes.back().second = str(c.textureFileName);
        }
        eng::ParticleSystem* system = add(emitter(changes), {200, 300}, "fx/system.plist");
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(logs.containsFragment("no texture fx/gone.png"), c.logged);
        // Compared by pointer, so the fallback must be the cached texture itself and not a
        // lookalike.
        eng::Texture2D* dot = eng::TextureCache::getInstance()->textureForKey(
            eng::ParticleSystem::kDefaultTextureKey);
        if (*c.textureFileName && !c.logged) {
            // 8 is the width of the red square written above, which shows that the file was loaded
            // and not the fallback.
            EXPECT_EQ(system->getTexture()->getPixelsWide(), 8);
        } else {
            EXPECT_EQ(system->getTexture(), dot);
        }
        stepFrames(3);
        EXPECT_EQ(pixel(200, 300), c.centre);
        system->removeFromParent();
    }
}

// Either a change to the valid emitter or, when raw is not null, the complete text of the file;
// raw wins over changes.
struct MalformedCase {
    const char* name;
    Entries changes;
    const char* raw; // the whole file instead, when set
};

// Cases built from emitter() change a single key, so the rejection can only come from that key.
// The near misses matter: a duration of -1 means infinite but -2 is an error, and "lifeSpan" sits
// beside a valid "lifespan", so only the unknown key is at fault.
TEST_F(ParticleSystemTest, MissingOrMalformedFileGivesNullAndALogLine) {
    const MalformedCase cases[] = {
        {"not a plist", {}, "particles, please"},
        {"an array at the root",
         {},
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"},
        {"unknown key", {{"lifeSpan", real(1)}}, nullptr},
        {"missing lifespan", {{"lifespan", ""}}, nullptr},
        {"missing startSize", {{"startSize", ""}}, nullptr},
        {"word for a number", {{"duration", str("soon")}}, nullptr},
        {"number with junk", {{"emissionRate", str("12 a second")}}, nullptr},
        {"not a number", {{"lifespan", real(NAN)}}, nullptr},
        {"zero duration", {{"duration", real(0)}}, nullptr},
        {"negative duration", {{"duration", real(-2)}}, nullptr},
        {"no particles", {{"maxParticles", "<integer>0</integer>"}}, nullptr},
        {"fractional pool", {{"maxParticles", real(2.5)}}, nullptr},
        {"pool too large", {{"maxParticles", "<integer>100000</integer>"}}, nullptr},
        {"negative rate", {{"emissionRate", real(-1)}}, nullptr},
        {"zero lifespan", {{"lifespan", real(0)}}, nullptr},
        {"negative size", {{"startSize", real(-4)}}, nullptr},
        {"negative end size", {{"endSize", real(-1)}}, nullptr},
        {"gravity without braces", {{"gravity", str("0,-10")}}, nullptr},
        {"gravity of one number", {{"gravity", str("{1}")}}, nullptr},
        {"negative posVar", {{"posVar", str("{-1,0}")}}, nullptr},
        {"colour of three channels", {{"startColor", str("1,1,1")}}, nullptr},
        {"colour of five channels", {{"endColor", str("1,1,1,1,1")}}, nullptr},
        {"colour out of range", {{"startColor", str("1,2,1,1")}}, nullptr},
        {"word for a bool", {{"blendAdditive", str("maybe")}}, nullptr},
        {"dictionary for a number", {{"speed", "<dict/>"}}, nullptr},
        {"empty texture name", {{"textureFileName", str(" ")}}, nullptr},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeRaw("bad.plist", c.raw ? std::string(c.raw) : plistText(emitter(c.changes)));
        // A new capture per case, so a line logged for an earlier file can't satisfy this check.
        hltest::LogCapture logs;
        EXPECT_EQ(eng::ParticleSystem::create("bad.plist"), nullptr);
        EXPECT_TRUE(logs.containsFragment("ParticleSystem: bad.plist: "));
    }
    hltest::LogCapture logs;
    EXPECT_EQ(eng::ParticleSystem::create("absent.plist"), nullptr);
    EXPECT_TRUE(logs.containsFragment("ParticleSystem: absent.plist: "));
}

// Tells whether the file's duration is expected to be the infinite marker, which decides how the
// system should end.
struct PackagedCase {
    const char* file;
    bool infinite;
};

TEST_F(ParticleSystemTest, PackagedFilesLoadWithTheirOwnTextures) {
    eng::FileUtils::getInstance()->setResourceRoot(std::string(HUELINE_BUILD_DIR) + "/res");
    const PackagedCase cases[] = {
        {"imgs/particle/click.plist", false},
        {"imgs/particle/background.plist", true},
        {"minigames/match.plist", false},
        {"minigames/complete.plist", false},
    };
    for (const PackagedCase& c : cases) {
        SCOPED_TRACE(c.file);
        hltest::LogCapture logs;
        eng::ParticleSystem* system = eng::ParticleSystem::create(c.file);
        ASSERT_NE(system, nullptr);
        // No log line at all is accepted here, so a problem that still yields a system fails the
        // test as well.
        EXPECT_EQ(logs.lines(), std::vector<std::string>{});
        EXPECT_NE(system->getTexture(), eng::TextureCache::getInstance()->textureForKey(
                                            eng::ParticleSystem::kDefaultTextureKey));
        const eng::ParticleConfig& config = system->getConfig();
        EXPECT_EQ(config.duration == eng::ParticleSystem::kDurationInfinity, c.infinite);

        system->setAutoRemoveOnFinish(true);
        system->setPosition(384, 512);
        scene()->addChild(system, 10);
        // A finite system removes itself during the steps below. This reference keeps it, and the
        // config reference taken from it, usable until the release at the end of the loop.
        system->retain();
        // Long enough for the slow background to have begun, short of any burst's end.
        stepSeconds(c.infinite ? 1 : 0.2);
        EXPECT_GT(system->getParticleCount(), 0u);
        EXPECT_GT(litPixels().count, 0);
        if (c.infinite) {
            // Auto-remove is on here too, and an infinite emitter must ignore it.
            stepSeconds(5);
            EXPECT_EQ(system->getParent(), scene());
            EXPECT_GT(system->getParticleCount(), 0u);
            system->removeFromParent();
        } else {
            // The longest any particle can last: born at the very end of emission with the full
            // life variance. The 0.1 s covers frame rounding.
            stepSeconds(config.duration + config.lifespan + config.lifespanVar + 0.1);
            EXPECT_EQ(system->getParent(), nullptr) << "finite and self-removing";
        }
        system->release();
    }
}

} // namespace
