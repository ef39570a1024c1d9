#pragma once
// The director's statistics texture (Director::getStatsTexture): the glyphs '.', '/' and
// '0'..'9' of the default font, one to a 12 x 32 cell, in one row of a 144 x 32 texture, for
// a character-atlas label with start character '.'.
//
// Like label textures it holds premultiplied white coverage (rgb = a = coverage), so a node
// colour tints it. The glyphs share one pixel size, the largest (up to the cell height) at
// which every glyph's bitmap fits the cell width and the font's line fits the cell height;
// each glyph is centred across its cell on a baseline that centres the line in the cell.
//
// The text layer makes it each time the GL renderer starts, hands it to the director and
// releases it when the renderer stops; without a usable font the director has none (logged).

namespace eng {

class Image;

inline constexpr int kStatsCellWidth = 12;
inline constexpr int kStatsCellHeight = 32;
inline constexpr const char kStatsGlyphs[] = "./0123456789";
inline constexpr int kStatsGlyphCount = sizeof(kStatsGlyphs) - 1;

// The texture's pixels, rows top first, and the pixel size the glyphs were rendered at.
// False (logged) when no face of the default chain can render all the glyphs.
bool renderStatsGlyphs(Image& out, int* pixelSize = nullptr);

} // namespace eng
