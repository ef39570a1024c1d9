/*
 * Assembles one large class from textual member lists and supplies the template that puts such a
 * layer into an engine scene. The headers above the class bring in complete types, and the forward
 * declarations cover those that need only a name. Since the lists are pasted into a single class
 * scope, they share one set of member names and one construction order. A source file that
 * includes this header depends on all of them, so a change to any list recompiles every user of
 * the class.
 */
#pragma once
// ColoringScene: the colouring and painting screen, scene number 3 of the switcher. One engine
// layer placed alone in an engine scene, and one class: each concern declares its members in a
// header of its own under core/, panels/ or saving/, which this header includes inside the class
// body, and defines them in the source file of the same name. A concern's header holds member
// declarations only; the types its members name are included or declared here, above the
// class, so every concern sees every other one as members of the same class.

#include "coloring/core/ui_render_layer.h"
#include "coloring/saving/replay_data.h"
#include "coloring/saving/saved_picture_commit.h"
#include "coloring/tools/fill_history_item.h"
#include "engine/core/array.h"
#include "engine/core/color.h"
#include "engine/core/dictionary.h"
#include "engine/core/geometry.h"
#include "engine/core/ref.h"
#include "engine/gl/gl.h"
#include "engine/gl/texture2d.h"
#include "engine/image/image.h"
#include "engine/render/layer.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite.h"
#include "engine/scene/scene.h"
#include "layers/canvas_layer_info.h"
#include "paint/canvas/tz_canvas_cc_touch.h"
#include "paint/gpu/tz_visit_texture.h"
#include "paint/raster/tz_point.h"
#include "paint/raster/tz_stack.h"
#include "toolkit/dialogs/rq_modal_dialog.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace eng {
// A bare name is enough for pointers and references in member declarations. A source file that
// calls into one of these types, or converts its pointer to a base class, must include the type's
// own header. A member held by value needs the complete type above the class instead.
class FiniteTimeAction;
class LabelTTF;
class LayerColor;
class Node;
class Object;
class RenderTexture;
class Touch;
class UserDefault;
} // namespace eng

// New type names belong here and not in a concern's header: a line such as "class TZCanvas;"
// inside the class body would declare a nested ColoringScene::TZCanvas, a different type from the
// global one, and definitions using the global type would no longer match.
class ColoringCanvasDrawing;
class ColoringCanvasLayerDialogDragMoving;
class ColoringCanvasLayerEditing;
class ColoringMagnifier;
class ColoringRefPhoto;
class ColoringRefPhotoDialog;
class ColoringCanvasLayersRenderSprite;
class ColoringFilter;
class ImagePublishNode;
class MyColorPad;
class MyFPSLabel;
class MyPickColor;
class MySlider;
class PenEx;
class RQModalDialog;
class RQToolbar;
class TZButton;
class TZCanvas;
class TZCanvasBuffer;
class TZHScrollLayer;
class TZLayer;
class TZLayerPList;
class TZLayerTile;
class TZMoveEvent;
class TZNodePList;
class TZScrollItem;
class TZScrollLayer;
class TZPen;
class TZSprite;
class TZSpriteShader;
class TZVScrollLayer;

// The order of these includes has effects. An access label stays in force across them: the layer
// transform list ends under "private:", so the list after it starts private unless it opens with
// its own label. Data members are initialised in this order and destroyed in reverse, so one whose
// initialiser reads another must come later. A nested type or constant used in a member's
// declaration must also come from an earlier list, while function bodies and default member
// initialisers see the whole class.
class ColoringScene : public eng::Layer {
#include "coloring/canvas_layers/coloring_scene_backgrounds.h"
#include "coloring/canvas_layers/coloring_scene_layer_operations.h"
#include "coloring/canvas_layers/coloring_scene_layer_properties.h"
#include "coloring/canvas_layers/coloring_scene_layer_replay.h"
#include "coloring/canvas_layers/coloring_scene_layer_selection.h"
#include "coloring/canvas_layers/coloring_scene_layer_transform.h"
#include "coloring/core/coloring_scene_canvas_images.h"
#include "coloring/core/coloring_scene_canvas_setup.h"
#include "coloring/core/coloring_scene_class.h"
#include "coloring/core/coloring_scene_frame.h"
#include "coloring/core/coloring_scene_layers_setup.h"
#include "coloring/core/coloring_scene_magnifier.h"
#include "coloring/core/coloring_scene_readback.h"
#include "coloring/core/coloring_scene_startup.h"
#include "coloring/core/coloring_scene_tips.h"
#include "coloring/core/coloring_scene_touch.h"
#include "coloring/core/coloring_scene_ui_cache.h"
#include "coloring/core/coloring_scene_zoom.h"
#include "coloring/layer_panels/coloring_scene_filter_menus.h"
#include "coloring/layer_panels/coloring_scene_layer_dialog.h"
#include "coloring/layer_panels/coloring_scene_layer_dialog_drag.h"
#include "coloring/layer_panels/coloring_scene_layer_dialog_rows.h"
#include "coloring/pads/coloring_scene_color_pad_big.h"
#include "coloring/pads/coloring_scene_fill_history.h"
#include "coloring/pads/coloring_scene_fill_textures.h"
#include "coloring/pads/coloring_scene_gradient_pad.h"
#include "coloring/pads/coloring_scene_pad_dialogs.h"
#include "coloring/pads/coloring_scene_palettes.h"
#include "coloring/pads/coloring_scene_pick_color.h"
#include "coloring/pads/coloring_scene_star_light_pad.h"
#include "coloring/panels/coloring_scene_action_dispatcher.h"
#include "coloring/panels/coloring_scene_bottom_effects.h"
#include "coloring/panels/coloring_scene_bottom_toolbar.h"
#include "coloring/panels/coloring_scene_canvas_resize.h"
#include "coloring/panels/coloring_scene_main_menu.h"
#include "coloring/panels/coloring_scene_ref_photo.h"
#include "coloring/panels/coloring_scene_sub_toolbars.h"
#include "coloring/pen_panels/coloring_scene_curve_toolbar.h"
#include "coloring/pen_panels/coloring_scene_pen_side_controls.h"
#include "coloring/pen_panels/coloring_scene_pen_size_opacity.h"
#include "coloring/pen_panels/coloring_scene_pen_sliders.h"
#include "coloring/pen_panels/coloring_scene_plist_buttons.h"
#include "coloring/saving/coloring_scene_publishing.h"
#include "coloring/saving/coloring_scene_recording.h"
#include "coloring/saving/coloring_scene_replay_player.h"
#include "coloring/saving/coloring_scene_replay_rows.h"
#include "coloring/saving/coloring_scene_replay_toolbar.h"
#include "coloring/saving/coloring_scene_restoring.h"
#include "coloring/saving/coloring_scene_saving.h"
#include "coloring/saving/coloring_scene_sharing.h"
#include "coloring/tools/coloring_scene_auto_fill.h"
#include "coloring/tools/coloring_scene_color_history.h"
#include "coloring/tools/coloring_scene_drawing_modes.h"
#include "coloring/tools/coloring_scene_fill.h"
#include "coloring/tools/coloring_scene_layer_bucket.h"
#include "coloring/tools/coloring_scene_pen_history.h"
#include "coloring/tools/coloring_scene_stickers.h"
#include "coloring/tools/coloring_scene_stroke.h"
#include "coloring/tools/coloring_scene_stroke_compositing.h"
#include "coloring/tools/coloring_scene_tool_modes.h"
#include "coloring/tools/coloring_scene_undo.h"
};

// Defined in the header so that any source file can instantiate it with its own layer type.
// SceneLayer must be a type that eng::create can make and whose pointer addChild accepts, for
// example a class derived from ColoringScene.
template <class SceneLayer> eng::Scene* ColoringScene::sceneWith() {
    eng::Scene* scene = eng::Scene::create();
    // A null layer skips the addChild, and the caller then receives a scene to which nothing was
    // added here, not null. A non-null result is therefore no proof that the layer was created.
    if (SceneLayer* layer = eng::create<SceneLayer>()) {
        scene->addChild(layer);
    }
    return scene;
}
