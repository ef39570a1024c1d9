// Reading a large property list through the engine's reader (parse and build the ordered
// Dictionary tree) against pugixml's bare parse of the same file, its lower bound.

#include "engine/core/autorelease_pool.h"
#include "engine/core/dictionary.h"
#include "engine/core/string_object.h"
#include "engine/io/plist.h"
#include "engine/io/plist_value.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

// 20,000 entries: strings, integers, reals and small nested dictionaries, as layout and sheet
// files have them. The file is removed when the program ends.
struct LargePlist {
    LargePlist() : path("/tmp/hueline_plist_bench_" + std::to_string(::getpid()) + ".plist") {
        eng::PoolManager::getInstance()->push();
        eng::Dictionary* root = eng::Dictionary::create();
        for (int i = 0; i < 20000; ++i) {
            std::string key = "entry_" + std::to_string(i);
            switch (i % 4) {
            case 0:
                root->setObject(eng::String::create("value text " + std::to_string(i)), key);
                break;
            case 1:
                root->setObject(eng::PlistValue::createInteger(i), key);
                break;
            case 2:
                root->setObject(eng::PlistValue::createDouble(i * 0.25), key);
                break;
            default: {
                eng::Dictionary* frame = eng::Dictionary::create();
                frame->setObject(eng::String::create("{{0,0},{64,64}}"), "frame");
                frame->setObject(eng::PlistValue::createBool(i % 8 == 3), "rotated");
                root->setObject(frame, key);
            }
            }
        }
        if (!eng::writePlistToFile(root, path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
        }
        eng::PoolManager::getInstance()->pop();
    }
    ~LargePlist() { std::remove(path.c_str()); }
    std::string path;
};

const std::string& largePlist() {
    static const LargePlist file;
    return file.path;
}

void BM_EngineReader(benchmark::State& state) {
    const std::string& path = largePlist();
    for (auto _ : state) {
        eng::PoolManager::getInstance()->push();
        eng::Dictionary* dict = eng::Dictionary::createWithContentsOfFile(path);
        benchmark::DoNotOptimize(dict);
        eng::PoolManager::getInstance()->pop();
    }
}
BENCHMARK(BM_EngineReader)->Unit(benchmark::kMillisecond);

void BM_PugixmlBareParse(benchmark::State& state) {
    const std::string& path = largePlist();
    for (auto _ : state) {
        pugi::xml_document document;
        pugi::xml_parse_result result = document.load_file(path.c_str());
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_PugixmlBareParse)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
