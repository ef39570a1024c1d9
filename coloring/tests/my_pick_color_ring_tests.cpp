// The eyedropper ring's contrast tint for every brightness a byte colour can have, against the
// HSV value of Python's colorsys: black exactly where the value is above 0.7.

#include "coloring/pads/my_pick_color.h"

#include "paint/tz_graphics.h"
#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

class MyPickColorRing : public hltest::EngineTest {};

TEST_F(MyPickColorRing, BlackExactlyWhereColorsysValueIsAboveSevenTenths) {
    std::ostringstream ours;
    for (int top = 0; top <= 255; ++top) {
        // The brightest channel moves between the three; the others stay below it.
        const eng::Color3B colors[] = {
            {static_cast<uint8_t>(top), static_cast<uint8_t>(top / 3), 0},
            {0, static_cast<uint8_t>(top), static_cast<uint8_t>(top / 2)},
            {static_cast<uint8_t>(top / 4), 0, static_cast<uint8_t>(top)},
        };
        for (const eng::Color3B& color : colors) {
            COLOR_HSB hsb;
            TZGraphics::rgb2hsb(color, hsb);
            const eng::Color3B ring = MyPickColor::ringColorForBrightness(hsb.brightness);
            ours << int(color.r) << ' ' << int(color.g) << ' ' << int(color.b) << ' '
                 << (ring.r == 0 ? 1 : 0) << '\n';
        }
    }
    hltest::writeFile(m_dir.file("rings.txt"), ours.str());
    const hltest::CommandResult python =
        hltest::runPython("import colorsys, sys\n"
                          "bad = []\n"
                          "for line in open(sys.argv[1] + '/rings.txt'):\n"
                          "    r, g, b, black = (int(v) for v in line.split())\n"
                          "    value = colorsys.rgb_to_hsv(r / 255, g / 255, b / 255)[2]\n"
                          "    if (value > 0.7) != bool(black):\n"
                          "        bad.append((r, g, b, black, value))\n"
                          "print(bad[:10])\n"
                          "sys.exit(1 if bad else 0)\n",
                          {m_dir.path()});
    EXPECT_EQ(python.exitCode, 0) << python.output;
}

} // namespace
