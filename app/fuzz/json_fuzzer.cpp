// The JSON reader on arbitrary bytes: parsing, every getter on every node, and disposal must
// neither crash, read past the text nor leak.

#include "app/codecs/json.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void visit(rq::Json* node, int budget) {
    for (; node && budget > 0; node = node->nextItem, --budget) {
        const char* name = node->itemName;
        rq::Json_getString(node, name, "");
        rq::Json_getFloat(node, name, 0);
        rq::Json_getInt(node, name, 0);
        rq::Json_getBool(node, name, false);
        rq::Json_getItemAt(node, rq::Json_getSize(node) - 1);
        rq::Json_getItemAt(node, -1);
        visit(node->firstChild, budget - 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    rq::Json* root = rq::Json_create(text.c_str());
    const char* error = rq::Json_getError();
    if ((root && error) || (error && (error < text.c_str() || error > text.c_str() + size))) {
        __builtin_trap();
    }
    visit(root, 4096);
    rq::Json_dispose(root);
    return 0;
}
