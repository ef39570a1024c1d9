// MD5: the RFC 1321 suite, Python's hashlib at the padding boundaries, whole and in pieces.

#include "app/codecs/md5.h"

#include "tests/harness/harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

// The 62-byte text leaves no room in its first 64-byte block for the padding, and the 80-digit
// text fills more than one block by itself.
TEST(CodecMD5, RfcSuite) {
    const struct {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        MD5 md5{std::string(c.text)};
        EXPECT_EQ(md5.toStr(), c.digest) << "'" << c.text << "'";
    }
}

TEST(CodecMD5, MatchesHashlibAtPaddingBoundariesWholeAndInPieces) {
    std::string lengths;
    // Padding adds one byte and an eight-byte length, so 55 bytes just fill a block (55 + 1 + 8 =
    // 64) and 56 bytes need a second one. The sizes from 119 to 129 cross the same edges one block
    // later: 119 is 64 + 55.
    std::vector<size_t> sizes = {0, 55, 56, 63, 64, 65};
    for (size_t n = 119; n <= 129; ++n) {
        sizes.push_back(n);
    }
    for (size_t n : sizes) {
        lengths += std::to_string(n) + " ";
    }
    const hltest::CommandResult python =
        hltest::runPython("import hashlib, sys\n"
                          "for n in sys.argv[1].split():\n"
                          "    data = bytes((i * 7 + 3) & 255 for i in range(int(n)))\n"
                          "    print(hashlib.md5(data).hexdigest())\n",
                          {lengths});
    ASSERT_EQ(python.exitCode, 0) << python.output;
    std::istringstream expected(python.output);
    for (size_t n : sizes) {
        std::string data(n, '\0');
        for (size_t i = 0; i < n; ++i) {
            // This must stay the same formula as in the script: byte 0 is 3, byte 36 is 255 and
            // byte 37 wraps to 6.
            data[i] = static_cast<char>((i * 7 + 3) & 255);
        }
        std::string line;
        std::getline(expected, line);
        EXPECT_EQ(MD5(data).toStr(), line) << n << " bytes whole";

        for (size_t piece : {size_t{1}, size_t{13}, size_t{64}}) {
            // For n = 0 the loop never runs, so an object that was fed nothing must give the
            // digest of the empty message.
            MD5 md5;
            for (size_t at = 0; at < n; at += piece) {
                // Repeated init calls append to the message and do not restart it. Pieces of 13
                // straddle the block edges, while pieces of 64 land on them.
                md5.init(reinterpret_cast<const unsigned char*>(data.data()) + at,
                         std::min(piece, n - at));
            }
            EXPECT_EQ(md5.toStr(), line) << n << " bytes in pieces of " << piece;
        }
    }
}

TEST(CodecMD5, DigestIsFinalisedOnceAndKeepsZeroBytes) {
    // The explicit length keeps the zero byte and the b; without it the string would end after the
    // a.
    MD5 md5{std::string("a\0b", 3)};
    unsigned char first[16];
    // The first digest is copied out, because comparing two pointers to the same storage would
    // prove nothing.
    std::memcpy(first, md5.getDigest(), 16);
    EXPECT_EQ(std::memcmp(first, md5.getDigest(), 16), 0);
    const std::string hex = md5.toStr();
    EXPECT_EQ(hex.size(), 32u);
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(hex, MD5(std::string("a")).toStr());
    EXPECT_EQ(hex, "70350f6027bce3713f6b76473084309b");
}

} // namespace
