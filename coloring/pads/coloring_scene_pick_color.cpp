/*
 * Switches the visibility of the node each notification hands over; an object that is not a node
 * is left alone.
 */
#include "coloring/coloring_scene.h"

void ColoringScene::onColorPadNotifiPickColorStart(eng::Object* object) {
    if (auto* node = dynamic_cast<eng::Node*>(object)) {
        node->setVisible(false);
    }
}

void ColoringScene::onColorPadNotifiPickColorEnd(eng::Object* object) {
    if (auto* node = dynamic_cast<eng::Node*>(object)) {
        node->setVisible(true);
    }
}
