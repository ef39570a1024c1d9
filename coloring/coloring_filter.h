#pragma once
// What the colouring scene asks of an image filter. The filters live above this folder, so the
// scene makes them through a factory that the host registers at start-up (host/app_wiring.cpp);
// until one is registered no filter number makes a filter.
//
// A filter works on one layer canvas. It is reference counted; the scene keeps it from
// createFilterByNo until one of the two "...AndRelease" calls, after which it forgets it.

#include "engine/core/object.h"

#include <cstdint>
#include <functional>

namespace eng {
class Dictionary;
class Node;
} // namespace eng

class RQModalDialog;
class TZCanvas;

class ColoringFilter : public eng::Object {
public:
    using Callback = std::function<void(ColoringFilter* filter)>;
    // Makes the filter of that number on the canvas, or null for a number without a filter.
    using Factory = std::function<ColoringFilter*(uint8_t filterNo, TZCanvas* canvas)>;

    // 1..24, and 200 the text on a layer; null for other numbers and while no factory is set.
    static ColoringFilter* createFilterByNo(uint8_t filterNo, TZCanvas* canvas);
    // An empty factory makes no filter again.
    static void setFactory(Factory factory);

    // Takes the layer's pixels the filter starts from.
    virtual void beginFilter() = 0;
    // Renders the filter into its layer for good and releases the filter.
    virtual void applyFilterAndRelease() = 0;
    // Puts the layer's pixels back, closes the dialog and releases the filter.
    virtual void cancelFilterAndCloseDialogAndRelease() = 0;
    // True when the filter's resources are present; false while they are fetched, `ready`
    // later reporting whether they came.
    virtual bool checkFilterResource(const std::function<void(bool ready)>& ready) = 0;
    // The filter's parameter dialog on `parent`; null for a filter without one.
    virtual RQModalDialog* showFilterDialog(eng::Node* parent, float rotation) = 0;
    // Called when the filter ends, applied or cancelled.
    virtual void setOnFilterEnded(Callback callback) = 0;
    // Called when the user applies the filter.
    virtual void setOnFilterSaved(Callback callback) = 0;
    // The parameters of a filter record (positions and sizes times `scale`); the text filter
    // takes its text from the picture's dictionary.
    virtual void readParamsFromReplayData(const uint8_t* record, eng::Dictionary* picture,
                                          float scale) = 0;
    // Writes the filter number (byte 24) and its parameters (bytes 4 to 23) into a filter
    // record of picture `pictureNo`.
    virtual void saveParamsToReplayData(uint8_t* record, int pictureNo) = 0;
};
