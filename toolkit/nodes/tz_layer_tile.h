#pragma once
// TZLayerTile: a toolkit layer holding cols x rows copies of one image, plain engine sprites in
// one batch node. The layer's origin is the grid's top-left corner: tile (c, r) has its top-left
// corner at (c * tile width, -r * tile height). The layer's own content size is the engine
// layer's (the window's).

#include "toolkit/nodes/tz_layer.h"

#include <string>

namespace eng {
class SpriteBatchNode;
} // namespace eng

class TZLayerTile : public TZLayer {
public:
    // Null when the layer's init fails.
    static TZLayerTile* create(const std::string& file, float scaleX, float scaleY, int cols,
                               int rows);

    // The engine layer's init, then setSpriteFile; answers the init's result.
    virtual bool initSpriteFile(const std::string& file, float scaleX, float scaleY, int cols,
                                int rows);
    // Rebuilds the grid in the same batch node; cols or rows <= 0 leave it empty (the tile size
    // is still measured). Returns the number of rows.
    int setSpriteFile(const std::string& file, float scaleX, float scaleY, int cols, int rows);

    float getOneTileWidth() const { return m_oneTileWidth; }
    float getOneTileHeight() const { return m_oneTileHeight; }
    // The whole grid; 0 x 0 when it is empty.
    float getTileWidth() const { return hasTiles() ? m_tileCols * m_oneTileWidth : 0; }
    float getTileHeight() const { return hasTiles() ? m_tileRows * m_oneTileHeight : 0; }
    eng::SpriteBatchNode* getTileSpriteBatchNode() const { return m_tileBatchNode; }
    const std::string& getTileFile() const { return m_tileFile; }

private:
    bool hasTiles() const { return m_tileCols > 0 && m_tileRows > 0; }

    float m_oneTileWidth = 0;
    float m_oneTileHeight = 0;
    std::string m_tileFile;
    float m_tileScaleX = 1;
    float m_tileScaleY = 1;
    int m_tileCols = 0;
    int m_tileRows = 0;
    eng::SpriteBatchNode* m_tileBatchNode = nullptr;
};
