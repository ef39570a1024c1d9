// TZLayerTile: a grid of one image in a batch node.
#include "toolkit/nodes/tz_layer_tile.h"

#include "engine/core/log.h"
#include "engine/render/sprite.h"
#include "engine/render/sprite_batch_node.h"

// Fills a layer with a grid of sprites that share one batch node and texture. create goes through
// initSpriteFile to setSpriteFile, which can be called again later to rebuild the grid in the same
// batch node. A missing image does not fail creation: the layer is returned with an empty grid and
// a log line.
TZLayerTile* TZLayerTile::create(const std::string& file, float scaleX, float scaleY, int cols,
                                 int rows) {
    auto* layer = new TZLayerTile();
    if (!layer->initSpriteFile(file, scaleX, scaleY, cols, rows)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool TZLayerTile::initSpriteFile(const std::string& file, float scaleX, float scaleY, int cols,
                                 int rows) {
    if (!TZLayer::init()) {
        return false;
    }
    setSpriteFile(file, scaleX, scaleY, cols, rows);
    return true;
}

int TZLayerTile::setSpriteFile(const std::string& file, float scaleX, float scaleY, int cols,
                               int rows) {
    m_tileFile = file;
    m_tileScaleX = scaleX;
    m_tileScaleY = scaleY;
    m_tileCols = cols;
    m_tileRows = rows;
    // Zeroed before loading, so a missing image leaves the tile and grid sizes at 0 and not at
    // those of the previous image.
    m_oneTileWidth = 0;
    m_oneTileHeight = 0;

    if (m_tileBatchNode) {
        // The old tiles use the old texture, so they go before the batch node takes a new one.
        m_tileBatchNode->removeAllChildrenWithCleanup(true);
        if (!m_tileBatchNode->initWithFile(file, eng::SpriteBatchNode::kDefaultCapacity)) {
            eng::log("TZLayerTile: no image %s, the grid stays empty", file.c_str());
            return rows;
        }
    } else {
        m_tileBatchNode =
            eng::SpriteBatchNode::create(file, eng::SpriteBatchNode::kDefaultCapacity);
        if (!m_tileBatchNode) {
            eng::log("TZLayerTile: no image %s, the grid stays empty", file.c_str());
            return rows;
        }
        addChild(m_tileBatchNode);
    }

    auto makeTile = [this](float x, float y) {
        eng::Sprite* tile = eng::Sprite::createWithTexture(m_tileBatchNode->getTexture());
        // Anchored at its top-left corner, so a tile's position is that corner.
        tile->setAnchorPoint(eng::Point(0, 1));
        tile->setScaleX(m_tileScaleX);
        tile->setScaleY(m_tileScaleY);
        tile->setPosition(x, y);
        return tile;
    };
    // Measured after scaling: a 64 x 32 image at scale 2 gives tiles of 128 x 64, and tile (2, 1)
    // goes to (256, -64).
    eng::Sprite* first = makeTile(0, 0);
    const eng::Size size = first->boundingBox().size;
    m_oneTileWidth = size.width;
    m_oneTileHeight = size.height;
    // The first tile has served as the measure and is not added to an empty grid.
    if (cols <= 0 || rows <= 0) {
        return rows;
    }
    m_tileBatchNode->addChild(first);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            // This cell already holds the measured tile.
            if (r == 0 && c == 0) {
                continue;
            }
            m_tileBatchNode->addChild(makeTile(c * m_oneTileWidth, -r * m_oneTileHeight));
        }
    }
    return rows;
}
