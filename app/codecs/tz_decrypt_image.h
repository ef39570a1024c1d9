#pragma once
// TZDecryptImage: deciphers enciphered image files as the engine's image loader reads them.
// An enciphered file is the image bytes XORed with a position keystream (app/codecs/image_cipher.h)
// and followed by the trailer BB 2D 2D; files without the trailer load as they are. This hides
// the packaged pictures from casual copying only; it protects no secret.
//
// The schedule is written when decryption is switched on at start-up and only read afterwards,
// so the hook may run on any decoding thread without a lock.

#include "app/codecs/image_cipher.h"
#include "engine/core/object.h"

#include <cstddef>

class TZDecryptImage : public eng::Object {
public:
    // The one instance, made zero-filled on the first call and never released.
    static TZDecryptImage* getInstance();

    // On: builds the schedule from `key` and installs decryptData as the image loader's hook.
    // Off: removes the hook; `key` is not used.
    void setDecryptEnabled(bool on, const char* key);

    // The loader's hook: deciphers `bytes` in place when they end in the trailer, which stays.
    void decryptData(unsigned char* bytes, unsigned long count);

    // Fills the 256 schedule bytes from the key text (all zero for an empty or null key).
    static void makeKeys(const char* key, unsigned char* schedule);
    // XORs `count` bytes with the keystream of `schedule`: enciphers and deciphers alike.
    static void applyKeystream(const unsigned char* schedule, unsigned char* bytes, size_t count);

    const unsigned char* getKeySchedule() const { return keySchedule; }

private:
    TZDecryptImage() = default;
    ~TZDecryptImage() override;

    unsigned char keySchedule[image_cipher::kScheduleSize] = {};
};
