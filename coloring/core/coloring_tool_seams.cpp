/*
 * Defines the hooks that the tool and pen switches call for the fill. The interims do nothing,
 * apart from the one that builds a history entry from the scene's current fill type, colours, star
 * light number and hue.
 */
#include "coloring/core/coloring_tool_seams.h"

#include "coloring/coloring_scene.h"

using Scene = ColoringToolSeams::Scene;

namespace {

void nothing(Scene) {}

} // namespace

AppHook<void(Scene)> ColoringToolSeams::createFillStarLightImage("createFillStarLightImage",
                                                                 nothing);
AppHook<void(Scene, int, float)>
    ColoringToolSeams::createFillTextureImage("createFillTextureImage", [](Scene, int, float) {});
AppHook<void(Scene)> ColoringToolSeams::refreshFillSelectedStatus("refreshFillSelectedStatus",
                                                                  nothing);
AppHook<void(Scene)> ColoringToolSeams::refreshFillHistoryColor("refreshFillHistoryColor", nothing);
AppHook<FillHistoryItem(Scene)> ColoringToolSeams::createCurrentFillHistoryItem(
    "createCurrentFillHistoryItem", [](Scene scene) {
        // Fill types are numbered from the count of history colours. With a count of 10, type 11
        // is a colour, 12 a gradient, 13 a star light and 16 upwards a texture; other types return
        // the item as it was constructed.
        const int base = scene.historyColorCount;
        FillHistoryItem item;
        if (scene.fillType == base + 1) {
            item.kind = FillHistoryItem::kColour;
            item.first = scene.selectedColor;
        } else if (scene.fillType == base + 2) {
            // The order matters to whoever reads the entry: a gradient keeps secondColor first and
            // the selected colour second.
            item.kind = FillHistoryItem::kGradient;
            item.first = scene.secondColor;
            item.second = scene.selectedColor;
        } else if (scene.fillType == base + 3) {
            item.kind = FillHistoryItem::kStarLight;
            item.first = scene.selectedColor;
            item.number = scene.starLightNo;
        } else if (scene.fillType > base + 5) {
            // The number is the whole fill type, not its distance from the count.
            item.kind = FillHistoryItem::kTexture;
            item.number = scene.fillType;
            item.hue = static_cast<float>(scene.fillTextureHue);
        }
        return item;
    });
AppHook<void(Scene)> ColoringToolSeams::showFillOpacitySliderBar("showFillOpacitySliderBar",
                                                                 nothing);

// Each hook of the struct has its line here, so that no double outlives its test.
void ColoringToolSeams::resetForTests() {
    createFillStarLightImage.install(nullptr);
    createFillTextureImage.install(nullptr);
    refreshFillSelectedStatus.install(nullptr);
    refreshFillHistoryColor.install(nullptr);
    createCurrentFillHistoryItem.install(nullptr);
    showFillOpacitySliderBar.install(nullptr);
}
