#pragma once
// zvt::ImageSize: the width and height of an image file. PNG and JPEG files are decoded whole
// by the engine's loader (the decryption hook applies, and the content decides the format);
// GIF files are measured from their header.

#include <cstdint>
#include <string>

namespace zvt {

class ImageSize {
public:
    // True when the file exists, its extension (case-sensitive) is "png", "jpg", "jpeg" or
    // "gif", and it could be measured: a PNG or JPEG that does not decode gives false. Width
    // and height are 0 unless it gives true.
    bool loadImage(const std::string& path);
    // loadImage, then the size copied out when it gives true.
    bool getImageSize(const std::string& path, uint32_t* outWidth, uint32_t* outHeight);

    uint32_t width = 0;
    uint32_t height = 0;
};

} // namespace zvt
