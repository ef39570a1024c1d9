// The packaged texture brushes: Python's plistlib reads the texture list (22 entries "001" to
// "022", every set-up key in use) and Pillow every tip it names (white on transparent ground),
// and the engine's property-list reader reads the same values.

#include "coloring/coloring_scene.h"

#include "engine/core/dictionary.h"
#include "engine/core/string_object.h"
#include "engine/io/file_utils.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// Points the engine's file lookup at the packaged resources for the length of one test. FileUtils
// is a process-wide singleton, so it is reset before the root is set and again in the destructor;
// otherwise a later test would inherit this root.
class TextureBrushResources : public hltest::EngineTest {
protected:
    TextureBrushResources() {
        eng::FileUtils::resetForTests();
        eng::FileUtils::getInstance()->setResourceRoot(m_root);
    }
    ~TextureBrushResources() override { eng::FileUtils::resetForTests(); }

    // Declared after the constructor but already set when its body runs, because member
    // initialisers come first. The same path is handed to Python, so both readers open the same
    // file.
    const std::string m_root = std::string(HUELINE_BUILD_DIR) + "/res";
};

TEST_F(TextureBrushResources, TheListAndItsTipsAsPythonReadsThem) {
    // The script stops at the first failed assert. used == keys fails for an unknown key and also
    // for a listed key that no brush uses. Tip pixels with alpha 0 are skipped, and the others
    // need each channel at 250 or more. An entry with penExNo has no tip to check, and a missing
    // count means a single tip. Each value is printed as one line: brush, key, number.
    const hltest::CommandResult python = hltest::runPython(
        R"(import os, plistlib, sys
from PIL import Image
root, name = sys.argv[1], sys.argv[2]
with open(os.path.join(root, name), 'rb') as f:
    brushes = plistlib.load(f)
assert sorted(brushes) == ['%03d' % n for n in range(1, 23)], sorted(brushes)
keys = {'penExNo', 'count', 'randomTexture', 'penSize', 'randomPenSizeStart',
        'randomPenSizeEnd', 'drawSpace', 'drawStep', 'randomDrawStepStart', 'randomDrawStepEnd',
        'autoRotate', 'randomRotate', 'randomPosRadius'}
used = set().union(*(entry.keys() for entry in brushes.values()))
assert used == keys, used ^ keys
big = os.path.join(root, 'imgs/coloring/texture/big')
def check_tip(path):
    image = Image.open(path).convert('RGBA')
    opaque = [p for p in image.getdata() if p[3] > 0]
    assert opaque, path + ' is empty'
    assert all(min(p[:3]) >= 250 for p in opaque), path + ' is not white'
kinds = {'preset': 0, 'folder': 0, 'single': 0}
for key, entry in sorted(brushes.items()):
    if 'penExNo' in entry:
        assert 1 <= entry['penExNo'] <= 20, key
        kinds['preset'] += 1
    elif entry.get('count', 1) > 1:
        for n in range(1, entry['count'] + 1):
            check_tip(os.path.join(big, key, '%03d.png' % n))
        kinds['folder'] += 1
    else:
        check_tip(os.path.join(big, key + '.png'))
        kinds['single'] += 1
    for sub, value in sorted(entry.items()):
        print(key, sub, float(value))
assert kinds['preset'] >= 2 and kinds['folder'] >= 2, kinds
)",
        {m_root, ColoringScene::kTexturePlistFile});
    ASSERT_EQ(python.exitCode, 0) << python.output;

    // The name is relative and is found through the root set by the fixture.
    eng::Dictionary* list =
        eng::Dictionary::createWithContentsOfFile(ColoringScene::kTexturePlistFile);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 22u);
    std::istringstream lines(python.output);
    std::string key;
    std::string sub;
    float value = 0;
    int compared = 0;
    // Extraction ends quietly at the first line that does not parse, so the count after the loop
    // is what shows that real comparisons took place.
    while (lines >> key >> sub >> value) {
        const auto* entry = dynamic_cast<const eng::Dictionary*>(list->objectForKey(key));
        ASSERT_NE(entry, nullptr) << key;
        // The engine's reader holds numbers and booleans as strings too. A missing key and a value
        // of another type both give null here.
        const auto* ours = dynamic_cast<const eng::String*>(entry->objectForKey(sub));
        ASSERT_NE(ours, nullptr) << key << ' ' << sub;
        // Python prints a true flag as 1.0, so the three boolean keys are read with boolValue and
        // mapped to 1 or 0 before they are compared.
        const float read = sub == "autoRotate" || sub == "randomRotate" || sub == "randomTexture"
                               ? (ours->boolValue() ? 1.0f : 0.0f)
                               : ours->floatValue();
        EXPECT_FLOAT_EQ(read, value) << key << ' ' << sub;
        ++compared;
    }
    EXPECT_GT(compared, 50);
}

} // namespace
