#pragma once
// Shared by the text tests: a fixture that puts the font settings back after every test, the
// installed faces as fontconfig's own tool names them, and ink measurements of rendered text.

#include "engine/image/image.h"
#include "engine/io/file_utils.h"
#include "engine/text/font_cache.h"
#include "engine/text/font_locator.h"
#include "engine/text/text_layout.h"
#include "engine/text/text_renderer.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <string>

namespace texttest {

// The file fontconfig's fc-match picks for a family, "" when the command fails.
inline std::string fcMatch(const std::string& family) {
    hltest::CommandResult result =
        hltest::runCommand("fc-match -f '%{file}' " + hltest::shellQuote(family));
    return result.exitCode == 0 ? result.output : "";
}

inline const std::string& dejaVuSans() {
    static const std::string path = fcMatch("DejaVu Sans");
    return path;
}

inline const std::string& dejaVuSansMono() {
    static const std::string path = fcMatch("DejaVu Sans Mono");
    return path;
}

inline const std::string& wenQuanYi() {
    static const std::string path = fcMatch("WenQuanYi Micro Hei");
    return path;
}

inline eng::TextStyle style(int fontSize, const std::string& fontName = "") {
    eng::TextStyle s;
    s.fontName = fontName;
    s.fontSize = fontSize;
    return s;
}

inline int widthOf(const std::string& text, int fontSize, const std::string& fontName = "") {
    return eng::layoutText(text, style(fontSize, fontName)).width;
}

// The bounding box of the pixels of rows [top, bottom) whose `channel` is not 0 (alpha: the
// coverage of rendered text; red: white text read back over black), right and bottom
// exclusive; empty when there is none.
struct InkBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool empty() const { return right <= left; }
};

inline InkBox inkBox(const eng::Image& image, int top = 0, int bottom = -1, int channel = 3) {
    if (bottom < 0) {
        bottom = image.getHeight();
    }
    InkBox box{image.getWidth(), image.getHeight(), 0, 0};
    for (int y = top; y < bottom; ++y) {
        for (int x = 0; x < image.getWidth(); ++x) {
            if (image.getData()[(size_t(y) * size_t(image.getWidth()) + size_t(x)) * 4 +
                                size_t(channel)]) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
        }
    }
    return box.right == 0 ? InkBox{} : box;
}

inline bool render(const std::string& text, const eng::TextStyle& s, eng::Image& out) {
    return eng::renderText(eng::layoutText(text, s), out);
}

inline std::string pixelsOf(const eng::Image& image) {
    return std::string(reinterpret_cast<const char*>(image.getData()), image.getDataLen());
}

class TextTest : public hltest::EngineTest {
protected:
    ~TextTest() override {
        eng::FontLocator::getInstance()->setDefaultFontPath("");
        eng::FontLocator::getInstance()->setCjkFontPath("");
        eng::FontCache::getInstance()->purge();
        eng::FileUtils::resetForTests();
    }
};

} // namespace texttest
