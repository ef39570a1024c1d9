#pragma once
// TZTrackBar: a row of indicator dots (tags 0 .. count - 1, z-order 0) of which the selected one
// is covered by a marker image (tag -1, z-order 1): a page indicator. Every slot is the
// marker's width wide, whatever the dot image's width, with spriteSpacing between slots. The
// bar is positioned by its centre.

#include "toolkit/nodes/tz_layer.h"

#include <optional>
#include <string>

class TZSprite;

class TZTrackBar : public TZLayer {
public:
    static constexpr int kMarkerTag = -1;

    static TZTrackBar* create();

    // The layer's init, then positioned by its centre.
    bool init() override;
    // Copies of the files (null: none), then rebuilt.
    void setSpriteFile(const char* normalFile, const char* selectedFile, float scale,
                       float spacing);
    // n > 0: n dots, rebuilt, index 0 selected; n <= 0 changes nothing.
    void setCount(int count);
    int getCount() const { return m_count; }
    int getSelectedIndex() const { return m_selectedIndex; }
    float getSpriteScale() const { return m_spriteScale; }
    float getSpriteSpacing() const { return m_spriteSpacing; }
    const std::optional<std::string>& getNormalFile() const { return m_normalFile; }
    const std::optional<std::string>& getSelectedFile() const { return m_selectedFile; }
    // Shows the previously selected dot again and covers dot index with the marker; an index
    // outside 0 .. count - 1 changes nothing. Without images only the index is stored.
    void setSelectIndex(int index);
    // Dots and marker made again from the settings; an empty bar without a count or a dot
    // image. The selected index is kept but not shown until set again.
    void recreateSprites();
    // A new bar with the same settings, files, count and selected index; the events are always
    // copied.
    TZBase* clone(bool withEvents, bool clonePlainSprites) override;

private:
    int m_selectedIndex = -1;
    int m_count = 0;
    std::optional<std::string> m_normalFile;
    std::optional<std::string> m_selectedFile;
    float m_spriteScale = 1;
    float m_spriteSpacing = 0;
    TZSprite* m_selectedSprite = nullptr;
};
