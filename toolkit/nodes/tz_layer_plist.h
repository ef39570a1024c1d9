#pragma once
// TZLayerPList: a toolkit layer whose named children are sprites read from a layout
// description (tz_node_plist.h). The layer is not run through the engine layer's init, so its
// content size is 0 x 0 unless the layout gives one; "opacity" does not apply to it. Made by
// its plain constructor and init it is an empty tree that addSubNode fills.

#include "toolkit/nodes/tz_layer.h"
#include "toolkit/nodes/tz_node_plist.h"

#include <string>

class TZLayerPList : public TZLayer, public TZNodePList {
public:
    // Autoreleased, or null (with a log line) when the layout cannot be loaded. `sheet` names a
    // sprite-sheet property list whose frames the sub-sprites are, or is null.
    static TZLayerPList* create(const std::string& file, bool lazy = false,
                                const char* sheet = nullptr);
    // An empty tree.
    static TZLayerPList* create();

    eng::Node* getNodeInstance() override { return this; }
    // Replaces the whole tree; on failure the layer is left without children.
    virtual bool initFromPListFile(const std::string& file, bool lazy, const char* sheet);
};
