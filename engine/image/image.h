#pragma once
// A decoded picture in CPU memory: 8 bits per channel, RGBA (4 bytes a pixel) or RGB (3), rows
// from the top. PNG and JPEG come in through initWithImageFile/initWithImageData, which detect
// the format by content; saveToFile writes PNG or JPEG by the path's extension.
//
// Decoding and the decryption hook may run on any thread: a decode reads the global settings
// below once at its start and touches no other shared state. The setters belong to the main
// thread.

#include "engine/core/geometry.h"
#include "engine/core/object.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace eng {

using SEL_DecryptHook = void (Object::*)(unsigned char*, unsigned long);
using DecryptHook = std::function<void(unsigned char*, unsigned long)>;

class Image : public Object {
public:
    // Widths and heights are 16-bit quantities.
    static constexpr int kMaxSide = 65535;
    static constexpr uint64_t kDefaultMaxPixelCount = 100000000;

    // What a decode does with the colour of PNGs with alpha: what setPremultiplyOnLoad says, or
    // a choice for this decode alone, which leaves the process-wide setting (and decodes on
    // other threads) untouched.
    enum class AlphaOnLoad { AsSet, Premultiply, Straight };

    Image() = default;
    ~Image() override = default;

    // The file is found through FileUtils, read whole, handed to the decryption hook and decoded.
    bool initWithImageFile(const std::string& path, AlphaOnLoad alpha = AlphaOnLoad::AsSet);
    // The bytes are copied before the decryption hook sees them; the caller's stay as they are.
    bool initWithImageData(const unsigned char* data, size_t length,
                           AlphaOnLoad alpha = AlphaOnLoad::AsSet);
    // Copies width * height RGBA pixels. Only 8 bits per component exist.
    bool initWithRawData(const unsigned char* data, int width, int height, int bitsPerComponent = 8,
                         bool premultiplied = false);
    // A fully transparent RGBA image (every byte 0).
    bool initWithSize(int width, int height, bool premultiplied = true);

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    bool hasAlpha() const { return m_hasAlpha; }
    // True only for images with alpha whose colour channels were multiplied by it.
    bool isPremultipliedAlpha() const { return m_premultiplied; }
    unsigned char* getData() { return m_data.get(); }
    const unsigned char* getData() const { return m_data.get(); }
    size_t getDataLen() const { return m_dataLen; }

    // ".png" (any case) writes RGBA, or RGB when toRGB is set or the image has no alpha; ".jpg"
    // and ".jpeg" write JPEG at quality 90 without alpha. Pixels go out as stored. The file is
    // replaced atomically: on any failure it is left as it was and the result is false.
    bool saveToFile(const std::string& path, bool toRGB = false) const;

    // Crops to the bounding box of the pixels whose alpha is not 0 and returns that box in
    // pixels, y counted from the top row. A box over 80 % of the area leaves the image whole
    // (box = the whole image); an image with no such pixel keeps its 2 x 2 pixels at the origin
    // (box (0, 0, 2, 2)) unless it is smaller than that. An image without alpha stays whole.
    void cropToAlphaBounds(Rect& box);

    // PNGs with alpha are premultiplied on load (c * a / 255, truncated) while this is on; the
    // default. JPEGs and PNGs without alpha are never changed.
    static void setPremultiplyOnLoad(bool premultiply);
    static bool getPremultiplyOnLoad();

    // Called on the raw bytes of every file or buffer before its format is detected; it changes
    // them in place and keeps their count. The target is not retained. A null target, or an
    // empty function, removes the hook.
    static void setDecryptHook(Object* target, SEL_DecryptHook selector);
    static void setDecryptHook(DecryptHook hook);

    // Images with more pixels than this are refused before any pixel memory is allocated.
    static void setMaxPixelCount(uint64_t count);
    static uint64_t getMaxPixelCount();

private:
    bool decode(const unsigned char* bytes, size_t length, const char* origin, AlphaOnLoad alpha);
    void reset();

    std::unique_ptr<unsigned char[]> m_data;
    size_t m_dataLen = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_hasAlpha = false;
    bool m_premultiplied = false;
};

} // namespace eng
