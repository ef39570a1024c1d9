// Enciphers packaged image resources with the image resource key, as TZDecryptImage deciphers
// them at run time (app/codecs/tz_decrypt_image.h).
//
//     encipher_resources CONFIG_PLIST RESOURCE_DIR PLAIN_DIR FILE...
//
// The key is "imageResourceKey" of CONFIG_PLIST. Each FILE is relative to RESOURCE_DIR and is
// replaced by its enciphered bytes with the trailer appended; its plain bytes are kept under
// PLAIN_DIR, so a later run (the resource step keeps outputs that are up to date) enciphers
// from them again, under the key as it is then, instead of twice. Every output is deciphered
// back and compared with its plain bytes before it is written. Exit status 1 names each file
// that failed.

#include "app/codecs/image_cipher.h"
#include "app/codecs/tz_decrypt_image.h"

#include "engine/core/atomic_file.h"
#include "engine/core/dictionary.h"
#include "engine/core/string_object.h"
#include "engine/io/plist.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool readBytes(const std::string& path, std::vector<unsigned char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool endsWithTrailer(const std::vector<unsigned char>& bytes) {
    using image_cipher::kTrailerSize;
    return bytes.size() >= kTrailerSize && std::memcmp(bytes.data() + bytes.size() - kTrailerSize,
                                                       image_cipher::kTrailer, kTrailerSize) == 0;
}

bool validKey(const std::string& key) {
    if (key.size() != 32) {
        return false;
    }
    for (char c : key) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

// Why the file failed, or "" when it is enciphered now.
std::string encipherOne(const std::string& resource, const std::string& plainCopy) {
    std::vector<unsigned char> current;
    if (!readBytes(resource, current)) {
        return "cannot read it";
    }
    std::vector<unsigned char> plain;
    if (endsWithTrailer(current)) {
        if (!readBytes(plainCopy, plain)) {
            return "enciphered already, and its plain copy " + plainCopy + " is missing";
        }
    } else {
        plain = current;
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(plainCopy).parent_path(), error);
        if (!eng::writeFileAtomically(plainCopy, plain.data(), plain.size())) {
            return "cannot keep its plain copy " + plainCopy;
        }
    }
    if (endsWithTrailer(plain)) {
        return "the plain file itself ends in the trailer and would not load as it is";
    }
    std::vector<unsigned char> enciphered = plain;
    TZDecryptImage* decryptor = TZDecryptImage::getInstance();
    TZDecryptImage::applyKeystream(decryptor->getKeySchedule(), enciphered.data(),
                                   enciphered.size());
    enciphered.insert(enciphered.end(), image_cipher::kTrailer,
                      image_cipher::kTrailer + image_cipher::kTrailerSize);

    std::vector<unsigned char> check = enciphered;
    decryptor->decryptData(check.data(), check.size());
    check.resize(check.size() - image_cipher::kTrailerSize);
    if (check != plain) {
        return "does not decipher back to its source";
    }
    if (!eng::writeFileAtomically(resource, enciphered.data(), enciphered.size())) {
        return "cannot write it";
    }
    return std::string();
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s CONFIG_PLIST RESOURCE_DIR PLAIN_DIR FILE...\n", argv[0]);
        return 2;
    }
    auto* config = dynamic_cast<eng::Dictionary*>(eng::readPlistFile(argv[1]));
    eng::String* value = config ? config->valueForKey("imageResourceKey") : nullptr;
    const std::string key = value ? value->getCString() : "";
    if (!validKey(key)) {
        std::fprintf(stderr,
                     "encipher_resources: %s: imageResourceKey must be 32 lower-case "
                     "letters and digits\n",
                     argv[1]);
        return 1;
    }
    TZDecryptImage::getInstance()->setDecryptEnabled(true, key.c_str());

    int failures = 0;
    for (int i = 4; i < argc; ++i) {
        const std::string resource = std::string(argv[2]) + "/" + argv[i];
        const std::string why = encipherOne(resource, std::string(argv[3]) + "/" + argv[i]);
        if (!why.empty()) {
            std::fprintf(stderr, "encipher_resources: %s: %s\n", resource.c_str(), why.c_str());
            ++failures;
        }
    }
    if (failures == 0) {
        std::printf("encipher_resources: %d file(s) enciphered\n", argc - 4);
    }
    return failures ? 1 : 0;
}
