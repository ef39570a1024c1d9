/*
 * Checks that font names and configured paths lead to the right font file, or to an empty string
 * when there is none. The expected files come from the texttest helpers, so the locator is
 * measured against a separate lookup. The tests first cover the two faces of the default chain,
 * then refused substitutes, then overrides, then a table of names. The locator is a shared
 * instance, so a test that sets an override clears it again through the same setters.
 */
#include "engine/text/tests/text_test_support.h"

#include <sys/stat.h>

namespace {

using texttest::TextTest;

TEST_F(TextTest, TheChainFacesAreTheFilesFontconfigsOwnToolPicks) {
    ASSERT_FALSE(texttest::dejaVuSans().empty());
    ASSERT_FALSE(texttest::wenQuanYi().empty());
    eng::FontLocator* locator = eng::FontLocator::getInstance();
    EXPECT_EQ(locator->getDefaultFontPath(), texttest::dejaVuSans());
    EXPECT_EQ(locator->getCjkFontPath(), texttest::wenQuanYi());
}

TEST_F(TextTest, AFamilyThatIsNotInstalledHasNoFileEvenThoughFontconfigOffersASubstitute) {
    // Fontconfig does offer a file for this name, so the empty result below shows that the locator
    // itself turned the substitute down.
    EXPECT_FALSE(texttest::fcMatch("Nonexistent Family Qz").empty());
    EXPECT_EQ(eng::FontLocator::findFamilyFile("Nonexistent Family Qz"), "");
    EXPECT_EQ(eng::FontLocator::findFamilyFile(""), "");
}

TEST_F(TextTest, ConfiguredPathsOverrideFontconfigUntilCleared) {
    eng::FontLocator* locator = eng::FontLocator::getInstance();
    locator->setDefaultFontPath(texttest::dejaVuSansMono());
    locator->setCjkFontPath(texttest::dejaVuSans());
    EXPECT_EQ(locator->getDefaultFontPath(), texttest::dejaVuSansMono());
    EXPECT_EQ(locator->getCjkFontPath(), texttest::dejaVuSans());
    // The default face is what an empty font name draws with.
    EXPECT_EQ(texttest::widthOf("iii", 20), texttest::widthOf("mmm", 20));
    // An empty path removes the override rather than naming a file, so both getters go back to the
    // fontconfig choice.
    locator->setDefaultFontPath("");
    locator->setCjkFontPath("");
    EXPECT_EQ(locator->getDefaultFontPath(), texttest::dejaVuSans());
    EXPECT_EQ(locator->getCjkFontPath(), texttest::wenQuanYi());
}

TEST_F(TextTest, FontNamesResolveToFilesOrToTheDefaultFont) {
    // Every file gets the bytes of the same font, so the cases differ only in name, folder and
    // extension, including the upper-case one.
    const std::string mono = hltest::readFile(texttest::dejaVuSansMono());
    hltest::writeFile(m_dir.file("Mono.TTF"), mono);
    ASSERT_EQ(::mkdir(m_dir.file("fonts").c_str(), 0755), 0);
    hltest::writeFile(m_dir.file("fonts/7.ttf"), mono);
    hltest::writeFile(m_dir.file("fonts/cjk.ttc"), mono);
    hltest::writeFile(m_dir.file("fonts/face.otf"), mono);
    eng::FileUtils::getInstance()->setResourceRoot(m_dir.path());
    eng::FontLocator* locator = eng::FontLocator::getInstance();

    struct Case {
        std::string name;
        std::string file;
    };
    const Case cases[] = {
        {"", ""},
        {"Marker Felt", ""},
        {"System Font", ""},
        {"DejaVu Sans Mono", texttest::dejaVuSansMono()},
        {"dejavu sans mono", texttest::dejaVuSansMono()},
        {m_dir.file("Mono.TTF"), m_dir.file("Mono.TTF")},
        {"fonts/7.ttf", m_dir.file("fonts/7.ttf")},
        {"fonts/cjk.ttc", m_dir.file("fonts/cjk.ttc")},
        {"fonts/face.otf", m_dir.file("fonts/face.otf")},
        {"Mono.TTF", m_dir.file("Mono.TTF")},
        {"fonts/missing.ttf", ""},
        {m_dir.file("fonts/missing.ttf"), ""},
        // A font file name is a file or nothing: never looked up as a family.
        {"DejaVuSansMono.ttf", ""},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps one case's log line from satisfying the next.
        hltest::LogCapture log;
        EXPECT_EQ(locator->fileForFontName(c.name), c.file) << c.name;
        const bool missingFile =
            c.name.find("missing") != std::string::npos || c.name == "DejaVuSansMono.ttf";
        EXPECT_EQ(log.containsFragment("font file not found: " + c.name), missingFile) << c.name;
    }
}

} // namespace
