// TZLayerPList and TZSpritePList read layouts written by Python's standard library (plistlib
// keeping the intended key order, zlib and struct for solid PNGs and a sheet image): indexes and
// names, attributes in every scalar form, rectangles, edits, sprite sheets, lazy trees and
// layouts that must be refused.

#include "toolkit/nodes/tz_layer_plist.h"
#include "toolkit/nodes/tz_sprite.h"
#include "toolkit/nodes/tz_sprite_plist.h"
#include "toolkit/tests/gl/toolkit_gl_fixture.h"

#include "engine/core/dictionary.h"
#include "engine/gl/texture_cache.h"
#include "engine/io/plist_value.h"
#include "engine/render/sprite_batch_node.h"
#include "engine/scene/scene.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tktest::kBlue;
using tktest::kGreen;
using tktest::kRed;

// argv: root folder, then commands "layout NAME LITERAL", "png NAME R,G,B W H",
// "sheet NAME FRAME:R,G,B[;FRAME:R,G,B...] W H" (frames side by side), "text NAME CONTENT".
const char* const kFixtureScript = R"(
import ast, plistlib, struct, sys, zlib

def png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n"
                  + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))

def rgb(text):
    return tuple(int(v) for v in text.split(",")) + (255,)

root, args = sys.argv[1], sys.argv[2:]
while args:
    kind, name = args[0], args[1]
    if kind == "layout":
        with open(f"{root}/{name}", "wb") as out:
            plistlib.dump(ast.literal_eval(args[2]), out, sort_keys=False)
        with open(f"{root}/{name}", "rb") as back:
            plistlib.load(back)
        args = args[3:]
    elif kind == "png":
        w, h = int(args[3]), int(args[4])
        png(f"{root}/{name}", [[rgb(args[2])] * w for _ in range(h)])
        args = args[5:]
    elif kind == "sheet":
        frames = [f.split(":") for f in args[2].split(";")]
        w, h = int(args[3]), int(args[4])
        png(f"{root}/{name}.png",
            [[rgb(colour) for _, colour in frames for _ in range(w)] for _ in range(h)])
        sheet = {"frames": {frame: {"frame": f"{{{{{i * w},0}},{{{w},{h}}}}}", "rotated": False}
                            for i, (frame, _) in enumerate(frames)},
                 "metadata": {"format": 1, "textureFileName": f"{name}.png",
                              "size": f"{{{w * len(frames)},{h}}}"}}
        with open(f"{root}/{name}.plist", "wb") as out:
            plistlib.dump(sheet, out, sort_keys=False)
        args = args[5:]
    elif kind == "text":
        with open(f"{root}/{name}", "w") as out:
            out.write(args[2])
        args = args[3:]
    else:
        sys.exit(f"unknown fixture kind {kind}")
)";

// Supplies files for the tests by running the Python script above, which writes them into m_dir.
// The tests then load them by bare name, such as "red.png". The three images have different sizes
// or colours, so a wrong file shows up as a wrong content size.
class NodePListTest : public tktest::ToolkitGLTest {
protected:
    NodePListTest() {
        fixtures({"png", "red.png", "255,0,0", "40", "20", "png", "blue.png", "0,0,255", "10", "10",
                  "png", "green.png", "0,255,0", "10", "10"});
    }

    // Takes the arguments by value because the root folder is put in front of them, where the
    // script reads it as sys.argv[1]. The function returns void so that the fatal assertion
    // compiles, which it would not do directly in the constructor. A failed assertion leaves this
    // function but not its caller, which carries on with the files missing.
    void fixtures(std::vector<std::string> args) {
        args.insert(args.begin(), m_dir.path());
        hltest::CommandResult result = hltest::runPython(kFixtureScript, args);
        ASSERT_EQ(result.exitCode, 0) << result.output;
    }
    // The literal is Python, parsed by ast.literal_eval, so booleans are written True and False.
    // Keys reach the file in the order given here, and an existing file of the same name is
    // overwritten.
    void layout(const std::string& name, const std::string& literal) {
        fixtures({"layout", name, literal});
    }
};

TEST_F(NodePListTest, IndexesComeFromIndexOrTheFilePosition) {
    // The second case has no indexes, so c, a, b become 0, 1, 2 as they stand in the file; sorted
    // keys would give a, b, c. In the third, x takes 2 and z takes 0 from strings, and y lands on
    // 1, its own file position. The fourth mixes a real 1.0 with an integer 0.
    const struct {
        const char* literal;
        std::vector<std::string> keysByIndex;
    } cases[] = {
        {R"({"subSprite": {"ok": {"index": 1, "filename": "red.png"},
                           "cancel": {"index": 0, "filename": "blue.png"}}})",
         {"cancel", "ok"}},
        {R"({"subSprite": {"c": {}, "a": {}, "b": {}}})", {"c", "a", "b"}},
        {R"({"subSprite": {"x": {"index": "2"}, "y": {"index": ""}, "z": {"index": "0"}}})",
         {"z", "y", "x"}},
        {R"({"subSprite": {"p": {"index": 1.0}, "q": {"index": 0}}})", {"q", "p"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.literal);
        // The cases share one file name, so create must read the file again on each pass. A layout
        // cached by name would fail from the second case on.
        layout("order.plist", c.literal);
        TZLayerPList* layer = TZLayerPList::create("order.plist");
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(layer->getSubNodeCount(), static_cast<int>(c.keysByIndex.size()));
        // Index, tag, z-order and saved z-order must be the same number for a sub node, so that a
        // key can be found from the index, the node or the tag. For the first case "cancel" is 0
        // in each of them, though "ok" comes first in the file.
        for (int i = 0; i < layer->getSubNodeCount(); ++i) {
            EXPECT_EQ(layer->getSubKeyByIndex(i), c.keysByIndex[i]);
            eng::Node* node = layer->getSubNodeByKey(c.keysByIndex[i]);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->getTag(), i);
            EXPECT_EQ(node->getZOrder(), i);
            EXPECT_EQ(TZBase::convertToTZBase(node)->getSavedZOrder(), i);
            EXPECT_EQ(layer->getSubKeyByNode(node), c.keysByIndex[i]);
            EXPECT_EQ(layer->getSubKeyByTag(i), c.keysByIndex[i]);
        }
        // The largest case has three entries, so 99 is past the end of each, and -1 is below the
        // start. Failed lookups return an empty key, a null node or index -1 instead of asserting.
        for (int bad : {-1, 99}) {
            EXPECT_EQ(layer->getSubKeyByIndex(bad), "");
            EXPECT_EQ(layer->getSubNodeByIndex(bad), nullptr);
            EXPECT_EQ(layer->getSubSpriteByIndex(bad), nullptr);
        }
        EXPECT_EQ(layer->getSubNodeByKey("absent"), nullptr);
        EXPECT_EQ(layer->getSubSpriteByKey("absent"), nullptr);
        EXPECT_EQ(layer->getSubNodeIndexByKey("absent"), -1);
    }
}

TEST_F(NodePListTest, AttributesInEveryScalarForm) {
    // The same attributes are given as integers, reals, booleans and strings, since a property
    // list may store a number or a flag in either way. The root also carries an opacity, which a
    // layer does not take over.
    layout("attrs.plist", R"({
        "position": "{10,20}", "opacity": 128, "contentSize": "{300,200}",
        "subSprite": {
            "int": {"filename": "red.png", "scale": 2, "rotation": 90, "visible": False},
            "real": {"filename": "red.png", "scale": 1.5, "visible": True, "opacity": 128},
            "text": {"filename": "red.png", "scale": "0.5", "rotation": "45",
                     "visible": "false", "opacity": "64"},
            "anchor": {"filename": "red.png", "position": "{100,100}",
                       "newAnchorPoint": "{0,0}"},
            "plain": {"filename": "red.png", "anchorPoint": "{1,0}", "position": "{5,6}",
                      "contentSize": "{8,9}"}}})");
    TZLayerPList* layer = TZLayerPList::create("attrs.plist");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getPosition(), eng::Point(10, 20));
    EXPECT_EQ(layer->getSavedPosition(), eng::Point(10, 20));
    EXPECT_EQ(layer->getContentSize(), eng::Size(300, 200));
    EXPECT_EQ(layer->getOpacity(), 255) << "no opacity for a layer root";

    TZSprite* integer = layer->getSubSpriteByKey("int");
    TZSprite* real = layer->getSubSpriteByKey("real");
    TZSprite* text = layer->getSubSpriteByKey("text");
    // Stops the test here if a key is missing, because the pointers are dereferenced from the next
    // line on.
    ASSERT_TRUE(integer && real && text);
    EXPECT_FLOAT_EQ(integer->getScale(), 2);
    EXPECT_FLOAT_EQ(integer->getSavedScale(), 2);
    EXPECT_FLOAT_EQ(integer->getRotation(), 90);
    EXPECT_FLOAT_EQ(integer->getSavedRotate(), 90);
    EXPECT_FALSE(integer->isVisible());
    EXPECT_FLOAT_EQ(real->getScale(), 1.5f);
    EXPECT_TRUE(real->isVisible());
    EXPECT_EQ(real->getOpacity(), 128);
    EXPECT_FLOAT_EQ(text->getScale(), 0.5f);
    EXPECT_FLOAT_EQ(text->getRotation(), 45);
    EXPECT_FALSE(text->isVisible());
    EXPECT_EQ(text->getOpacity(), 64);

    TZSprite* anchored = layer->getSubSpriteByKey("anchor");
    EXPECT_EQ(anchored->getAnchorPoint(), eng::Point(0, 0));
    // "newAnchorPoint" changes the anchor and leaves the picture where it was. The 40 by 20 image
    // centred on (100,100) has its lower left corner at (100 - 20, 100 - 10) = (80,90), and that
    // becomes the position for anchor (0,0).
    EXPECT_EQ(anchored->getPosition(), eng::Point(80, 90));
    TZSprite* plain = layer->getSubSpriteByKey("plain");
    // Plain "anchorPoint" sets the anchor and keeps the position as written, so the picture itself
    // shifts. The content size from the layout also replaces the image's own 40 by 20.
    EXPECT_EQ(plain->getAnchorPoint(), eng::Point(1, 0));
    EXPECT_EQ(plain->getPosition(), eng::Point(5, 6));
    EXPECT_EQ(plain->getContentSize(), eng::Size(8, 9));
    EXPECT_EQ(plain->getSpriteFileName(), "red.png");

    // "visible" true leaves a hidden node hidden.
    eng::Dictionary* visible = eng::Dictionary::create();
    visible->setObject(eng::PlistValue::createBool(true), "visible");
    // The layout already hid this node; hiding it again keeps the check below independent of the
    // layout.
    integer->setVisible(false);
    layer->setAttributesFromDict(integer, visible);
    EXPECT_FALSE(integer->isVisible());
}

TEST_F(NodePListTest, ASpriteRootHasItsImageAndOpacity) {
    layout("root.plist", R"({"filename": "red.png", "opacity": 100, "position": "{200,300}",
                            "subSprite": {"dot": {"filename": "blue.png",
                                                  "position": "{20,10}"}}})");
    TZSpritePList* sprite = TZSpritePList::create("root.plist");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getSpriteFileName(), "red.png");
    EXPECT_EQ(sprite->getContentSize(), eng::Size(40, 20));
    // Here the root is itself a sprite, so its opacity is applied, unlike the layer root of the
    // previous test, which stays at 255.
    EXPECT_EQ(sprite->getOpacity(), 100);
    // Without a sheet the sub nodes hang directly on the root. With a sheet their parent is the
    // batch node, so code that adds nodes should ask for this parent.
    EXPECT_EQ(sprite->getSubNodeParentNode(), sprite);
    TZSprite* dot = sprite->getSubSpriteByKey("dot");
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->getParent(), sprite);
    EXPECT_EQ(dot->getSpriteFileName(), "blue.png");
}

TEST_F(NodePListTest, RectanglesAndEdits) {
    // The rectangles are listed in the opposite order to their indexes: "zone" comes first but has
    // index 1, so lookups by index must follow "index" and not the file order.
    layout("rects.plist", R"({
        "subSprite": {"a": {"filename": "red.png"}, "b": {"filename": "blue.png"}},
        "rects": {"zone": {"index": 1, "position": "{1,2}", "size": "{3,4}"},
                  "area": {"index": 0, "position": "{10,20}", "size": "{30,40}"}}})");
    TZLayerPList* layer = TZLayerPList::create("rects.plist");
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->getRectsCount(), 2);
    ASSERT_NE(layer->getRectByKey("area"), nullptr);
    EXPECT_EQ(*layer->getRectByKey("area"), eng::Rect(10, 20, 30, 40));
    EXPECT_EQ(*layer->getRectByIndex(1), eng::Rect(1, 2, 3, 4));
    EXPECT_EQ(layer->getRectByKey("absent"), nullptr);
    EXPECT_EQ(layer->getRectByIndex(-1), nullptr);
    EXPECT_EQ(layer->getRectByIndex(2), nullptr);
    EXPECT_EQ(layer->getRectKeyByIndex(1), "zone");
    EXPECT_EQ(layer->getRectKeyByIndex(2), "");
    // The returned pointer refers to the stored rectangle, not to a copy, so a change made through
    // the key is seen through the index.
    layer->getRectByKey("zone")->origin.x = 7;
    EXPECT_FLOAT_EQ(layer->getRectByIndex(1)->origin.x, 7);

    // Renaming does not refuse a name already in use. Both rectangles are now called "area", at
    // indexes 0 and 1, and a lookup by that name finds 0.
    layer->setRectNewName("zone", "area");
    EXPECT_EQ(layer->getRectIndexByKey("area"), 0) << "the lowest index wins";
    // Renaming an unknown key does nothing, and in particular adds no entry under the new name.
    layer->setRectNewName("absent", "x");
    EXPECT_EQ(layer->getRectIndexByKey("x"), -1);

    TZSprite* added = TZSprite::create("green.png");
    // An unknown key appends. With "a" at 0 and "b" at 1 the new node gets index 2, which also
    // becomes its tag and z-order.
    EXPECT_TRUE(layer->setSubNode("c", added));
    EXPECT_EQ(layer->getSubNodeCount(), 3);
    EXPECT_EQ(added->getTag(), 2);
    EXPECT_EQ(added->getZOrder(), 2);
    EXPECT_EQ(layer->getSubNodeByKey("c"), added);

    TZSprite* replacement = TZSprite::create("green.png");
    // A known key replaces the node in its slot, so index 0 now gives the new sprite and the later
    // indexes do not move.
    EXPECT_TRUE(layer->setSubNode("a", replacement));
    EXPECT_EQ(layer->getSubNodeByIndex(0), replacement);
    // Passing null takes the node out but leaves its slot and key. "c" therefore stays at index 2
    // and its tag remains valid.
    EXPECT_TRUE(layer->setSubNode(1, nullptr));
    EXPECT_EQ(layer->getSubNodeByIndex(1), nullptr);
    EXPECT_EQ(layer->getSubNodeCount(), 3) << "removing keeps the name";
    EXPECT_EQ(layer->getSubKeyByIndex(1), "b");

    int clicks = 0;
    // The handler counts through a pointer because a local struct cannot use the local variable
    // clicks directly. The target lives on the stack, so the tap has to happen before the test
    // returns.
    struct Target : eng::Object {
        int* clicks = nullptr;
        void onClick(eng::Node*, void*) { ++*clicks; }
    } target;
    target.clicks = &clicks;
    layer->setSubSpriteOnClick("c", &target, tzhandler_selector(Target::onClick), -150, "_", "on");
    EXPECT_TRUE(added->clickAble);
    EXPECT_TRUE(added->swallowTouches);
    EXPECT_EQ(added->touchPriority, -150);
    EXPECT_EQ(added->selectedFileName, "on");
    // A key that does not exist must be ignored, even with null strings. There is nothing to
    // compare afterwards; the test passes this point by not crashing.
    layer->setSubSpriteOnClick("absent", &target, tzhandler_selector(Target::onClick), 0, nullptr,
                               nullptr);
    // With the layer at (0,0), the sprite's position is also its place on the screen. The image is
    // 10 by 10, so the tap has to hit its middle, and the layer must be in the scene before it can
    // receive the touch.
    added->setPosition(384, 512);
    scene()->addChild(layer);
    layer->setPosition(0, 0);
    tap(384, 512);
    EXPECT_EQ(clicks, 1);
}

TEST_F(NodePListTest, AnEmptyTreeIsFilledByAddSubNode) {
    TZLayerPList* empty = TZLayerPList::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getSubNodeCount(), 0);
    EXPECT_EQ(empty->getSubKeyByIndex(0), "");
    // The indexes follow the order of the calls: "first" gets 0 and "second" gets 1, with the tag
    // set to match.
    empty->addSubNode("first", TZSprite::create("red.png"));
    empty->addSubNode("second", TZSprite::create("blue.png"));
    EXPECT_EQ(empty->getSubSpriteByKey("second")->getTag(), 1);
    EXPECT_EQ(empty->getSubKeyByIndex(0), "first");

    // A layout with neither "subSprite" nor "rects" is valid and gives an empty layer. This
    // differs from a "subSprite" of the wrong type, which is refused.
    layout("nosub.plist", R"({"position": "{1,1}"})");
    TZLayerPList* noSub = TZLayerPList::create("nosub.plist");
    ASSERT_NE(noSub, nullptr);
    EXPECT_EQ(noSub->getSubNodeCount(), 0);
    EXPECT_EQ(noSub->getRectsCount(), 0);
    EXPECT_EQ(noSub->getChildrenCount(), 0u);
}

TEST_F(NodePListTest, SheetFramesShareOneBatchNode) {
    // Writes tools.png, 60 by 20 with the three colours side by side, and tools.plist, whose
    // frames start at x 0, 20 and 40.
    fixtures(
        {"sheet", "tools", "red_f.png:255,0,0;green_f.png:0,255,0;blue_f.png:0,0,255", "20", "20"});
    layout("sheet.plist", R"({"subSprite": {
        "r": {"filename": "red_f.png", "position": "{100,100}"},
        "g": {"filename": "green_f.png", "position": "{200,100}"},
        "b": {"filename": "blue_f.png", "position": "{300,100}"}}})");
    for (bool lazy : {false, true}) {
        SCOPED_TRACE(lazy ? "lazy" : "at once");
        TZLayerPList* layer = TZLayerPList::create("sheet.plist", lazy, "tools.plist");
        ASSERT_NE(layer, nullptr);
        eng::SpriteBatchNode* batch = layer->getSheetBatchNode();
        ASSERT_NE(batch, nullptr);
        // The sub nodes are children of the batch node, which is a child of the layer. Counting
        // the layer's own children would therefore not count the sprites.
        EXPECT_EQ(layer->getSubNodeParentNode(), batch);
        EXPECT_EQ(batch->getParent(), layer);
        // Asking the cache for the sheet image again must give the same texture object, which
        // shows that the batch did not load a second copy.
        EXPECT_EQ(batch->getTexture(), eng::TextureCache::getInstance()->addImage("tools.png"));
        ASSERT_EQ(batch->getChildrenCount(), 3u);
        for (const char* key : {"r", "g", "b"}) {
            TZSprite* sprite = layer->getSubSpriteByKey(key);
            ASSERT_NE(sprite, nullptr);
            EXPECT_TRUE(sprite->isSpriteLoaded()) << "frames load at once";
            EXPECT_TRUE(sprite->isFromSpriteFrame());
        }
        scene()->addChild(layer);
        stepFrame();
        EXPECT_EQ(pixel(100, 100), kRed);
        EXPECT_EQ(pixel(200, 100), kGreen);
        EXPECT_EQ(pixel(300, 100), kBlue);
        // Takes this pass's layer off the scene; otherwise the second pass could read pixels drawn
        // by the first.
        layer->removeFromParent();
    }
}

TEST_F(NodePListTest, LazyTreesLoadTheirVisibleSprites) {
    layout("lazy.plist", R"({"filename": "blue.png", "subSprite": {
        "shown": {"filename": "red.png"},
        "hidden": {"filename": "red.png", "visible": False}}})");
    TZLayerPList* layer = TZLayerPList::create("lazy.plist", true);
    ASSERT_NE(layer, nullptr);
    TZSprite* shown = layer->getSubSpriteByKey("shown");
    TZSprite* hidden = layer->getSubSpriteByKey("hidden");
    EXPECT_FALSE(shown->isSpriteLoaded());
    EXPECT_EQ(shown->getSpriteFileName(), "red.png");
    // A layer loads its visible sprites and skips the hidden one. The file name is known
    // beforehand, while the check on the 40 by 20 size comes after the load.
    layer->loadVisibleSpriteTexture(false);
    EXPECT_TRUE(shown->isSpriteLoaded());
    EXPECT_EQ(shown->getContentSize(), eng::Size(40, 20));
    EXPECT_FALSE(hidden->isSpriteLoaded());

    // The same file with a sprite as root behaves differently: loading the root also loads the
    // child marked invisible, which the layer left alone.
    TZSpritePList* sprite = TZSpritePList::create("lazy.plist", true);
    ASSERT_NE(sprite, nullptr);
    EXPECT_FALSE(sprite->isSpriteLoaded());
    sprite->loadVisibleSpriteTexture(false);
    EXPECT_TRUE(sprite->isSpriteLoaded());
    EXPECT_EQ(sprite->getSpriteFileName(), "blue.png");
    EXPECT_TRUE(sprite->getSubSpriteByKey("shown")->isSpriteLoaded());
    EXPECT_TRUE(sprite->getSubSpriteByKey("hidden")->isSpriteLoaded())
        << "the root's load reaches its children";
}

TEST_F(NodePListTest, BadLayoutsAreRefusedWithALogLine) {
    fixtures({"text", "notes.plist", "hello, not a property list"});
    // A null literal means that no layout is written: missing.plist does not exist and notes.plist
    // is the text file above. In range.plist three entries allow indexes 0 to 2, so 5 is refused.
    // In twice.plist both ask for 1 and the later key, "b", is reported. The last column is text
    // the log must contain, mostly the offending key in quotes.
    const struct {
        const char* file;
        const char* literal;
        const char* logged;
    } cases[] = {
        {"missing.plist", nullptr, "missing.plist"},
        {"notes.plist", nullptr, "notes.plist"},
        {"array.plist", R"(["a", "b"])", "array.plist"},
        {"range.plist", R"({"subSprite": {"a": {}, "b": {"index": 5}, "c": {}}})", "\"b\""},
        {"twice.plist", R"({"subSprite": {"a": {"index": 1}, "b": {"index": 1}}})", "\"b\""},
        {"negative.plist", R"({"subSprite": {"a": {"index": -1}}})", "\"a\""},
        {"rects.plist", R"({"rects": {"a": {"index": 3}}})", "\"a\""},
        {"scalar.plist", R"({"subSprite": {"a": "red.png"}})", "\"a\""},
        {"kind.plist", R"({"subSprite": ["a"]})", "subSprite"},
        {"nosheet.plist", R"({"subSprite": {"a": {}}})", "absent_sheet.plist"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.literal) {
            layout(c.file, c.literal);
        }
        // The layout in nosheet.plist is valid by itself; the refusal comes from the sheet that
        // cannot be found. The other cases pass null, meaning no sheet, so their failure comes
        // from the layout.
        const char* sheet = std::string(c.file) == "nosheet.plist" ? "absent_sheet.plist" : nullptr;
        hltest::LogCapture log;
        EXPECT_EQ(TZLayerPList::create(c.file, false, sheet), nullptr);
        EXPECT_TRUE(log.containsFragment(c.file));
        EXPECT_TRUE(log.containsFragment(c.logged));
        // Empties the capture so that the sprite version has to log its own line and cannot pass
        // on the one left by the layer.
        log.clear();
        EXPECT_EQ(TZSpritePList::create(c.file, false, sheet), nullptr);
        EXPECT_TRUE(log.containsFragment(c.file));
    }
}

} // namespace
