#include "app/codecs/image_size.h"

#include "engine/image/image.h"
#include "engine/io/file_utils.h"

#include <cstdio>

namespace zvt {

namespace {

// The text after the last '.' of the file name, as written.
std::string extensionOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return std::string();
    }
    return path.substr(dot + 1);
}

} // namespace

bool ImageSize::loadImage(const std::string& path) {
    width = 0;
    height = 0;
    eng::FileUtils* files = eng::FileUtils::getInstance();
    if (!files->isFileExist(path)) {
        return false;
    }
    const std::string extension = extensionOf(path);
    if (extension == "png" || extension == "jpg" || extension == "jpeg") {
        eng::Image* image = new eng::Image();
        // A file that does not decode gives false, so no caller divides by a zero size.
        const bool decoded = image->initWithImageFile(path);
        if (decoded) {
            width = static_cast<uint32_t>(image->getWidth());
            height = static_cast<uint32_t>(image->getHeight());
        }
        image->release();
        return decoded;
    }
    if (extension == "gif") {
        std::FILE* file = std::fopen(files->fullPathForFilename(path).c_str(), "rb");
        if (!file) {
            return false;
        }
        // Bytes past the end of a short file read as 0.
        unsigned char header[10] = {};
        const size_t got = std::fread(header, 1, sizeof header, file);
        std::fclose(file);
        static_cast<void>(got);
        width = header[6] | (uint32_t{header[7]} << 8);
        height = header[8] | (uint32_t{header[9]} << 8);
        return true;
    }
    return false;
}

bool ImageSize::getImageSize(const std::string& path, uint32_t* outWidth, uint32_t* outHeight) {
    const bool measured = loadImage(path);
    if (measured) {
        if (outWidth) {
            *outWidth = width;
        }
        if (outHeight) {
            *outHeight = height;
        }
    }
    return measured;
}

} // namespace zvt
