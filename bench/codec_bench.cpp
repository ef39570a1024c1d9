// The image decryption hook against memcpy of the same 12 MB, and the zip facade's write and
// save of PNG layers against zlib's compress2 at level 9 on the same bytes. The run ends with
// the ratio deciphering / memcpy.

#include "app/codecs/tz_decrypt_image.h"
#include "app/codecs/zip_file.h"
#include "bench/peer_run.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Each benchmark prepares its data before the timed loop, so only the work itself is measured. The
// inputs come from pseudoImage, which makes the two sides of a comparison handle the same bytes:
// one buffer in memory for deciphering and copying, and a set of layers for the zip facade and
// zlib. The layers lie on disk for the zip facade but in memory for zlib, so the former's time
// includes file access. Only the first pair ends in a printed ratio.
constexpr size_t kImageBytes = 12 * 1024 * 1024;

// The fixed start value makes every call with the same size return identical bytes, so runs can be
// compared.
std::vector<unsigned char> pseudoImage(size_t size) {
    std::vector<unsigned char> bytes(size);
    uint32_t state = 12345;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1103515245 + 12345;
        // Runs of equal bytes, as flat picture areas give.
        bytes[i] = (i / 64) % 3 ? static_cast<unsigned char>(i / 4096) : state >> 24;
    }
    return bytes;
}

void BM_DecryptData(benchmark::State& state) {
    TZDecryptImage* decryptor = TZDecryptImage::getInstance();
    decryptor->setDecryptEnabled(true, "0123456789abcdefghijklmnopqrstuv");
    std::vector<unsigned char> bytes = pseudoImage(kImageBytes);
    // These three bytes come on top of the image and are not part of the reported byte count.
    bytes.insert(bytes.end(), {0xBB, 0x2D, 0x2D});
    for (auto _ : state) {
        decryptor->decryptData(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageBytes);
    // The decryptor is reached through getInstance and outlives this function, so the setting is
    // switched off again.
    decryptor->setDecryptEnabled(false, nullptr);
}
BENCHMARK(BM_DecryptData);

void BM_MemcpySameBuffer(benchmark::State& state) {
    const std::vector<unsigned char> source = pseudoImage(kImageBytes);
    std::vector<unsigned char> target(kImageBytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), kImageBytes);
        benchmark::DoNotOptimize(target.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageBytes);
}
BENCHMARK(BM_MemcpySameBuffer);

constexpr int kLayers = 4;
constexpr size_t kLayerBytes = 1024 * 1024;

struct LayerFiles {
    LayerFiles() {
        // A writable array, because mkdtemp replaces the X characters in place with the unique
        // folder name.
        char pattern[] = "/tmp/codec-bench-XXXXXX";
        folder = mkdtemp(pattern);
        for (int i = 0; i < kLayers; ++i) {
            const std::string path = folder + "/layer" + std::to_string(i) + ".png";
            const std::vector<unsigned char> bytes = pseudoImage(kLayerBytes);
            std::FILE* file = std::fopen(path.c_str(), "wb");
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
            paths.push_back(path);
        }
    }
    ~LayerFiles() {
        for (const std::string& path : paths) {
            std::remove(path.c_str());
        }
        // rmdir removes only an empty folder, so the archive left by the zip benchmark has to go
        // as well as the layers.
        std::remove((folder + "/out.zip").c_str());
        rmdir(folder.c_str());
    }
    std::string folder;
    std::vector<std::string> paths;
};

void BM_ZipFileWriteAndSave(benchmark::State& state) {
    LayerFiles layers;
    for (auto _ : state) {
        // A new object each round, so no entries carry over from the round before.
        miniz_cpp::ZipFile zip;
        for (int i = 0; i < kLayers; ++i) {
            zip.write(layers.paths[i], "layer" + std::to_string(i) + ".png");
        }
        if (!zip.save(layers.folder + "/out.zip")) {
            state.SkipWithError("save failed");
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLayers * kLayerBytes);
}
BENCHMARK(BM_ZipFileWriteAndSave)->Unit(benchmark::kMillisecond);

void BM_Compress2Level9(benchmark::State& state) {
    const std::vector<unsigned char> layer = pseudoImage(kLayerBytes);
    // compressBound gives the largest size compress2 can need for this input, so the output always
    // fits.
    std::vector<unsigned char> out(compressBound(kLayerBytes));
    for (auto _ : state) {
        for (int i = 0; i < kLayers; ++i) {
            // compress2 reads length as the room available and overwrites it with the compressed
            // size, so it must be set again before each call.
            uLongf length = out.size();
            compress2(out.data(), &length, layer.data(), layer.size(), 9);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLayers * kLayerBytes);
}
BENCHMARK(BM_Compress2Level9)->Unit(benchmark::kMillisecond);

void printRatios(benchpeer::BenchTimes& times) {
    const double decrypt = times["BM_DecryptData"];
    const double copy = times["BM_MemcpySameBuffer"];
    // Both times must be above zero, which also rules out a division by zero. A printed 2.00 means
    // deciphering took twice as long as copying.
    if (decrypt > 0 && copy > 0) {
        std::printf("decryptData / memcpy = %.2f\n", decrypt / copy);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchpeer::RatioReporter reporter(printRatios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
