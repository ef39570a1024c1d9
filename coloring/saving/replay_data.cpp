/*
 * Gathers replay records into a linked list, lays them end to end in a file, and turns such a file
 * back into a list. Recorded data goes from a new or pooled record through addNewCmd to a node,
 * and appendBytes later joins the records into one string for an atomic write. Loading runs the
 * other way: the file becomes one buffer, walkRecords finds the record borders, and nodes point
 * into it. Whether that buffer is set decides who owns the records, so it must outlast the nodes.
 * Node blocks and pools are recycled whole, once no node uses them.
 */
#include "coloring/saving/replay_data.h"

#include "app/base/app_config.h"
#include "engine/core/atomic_file.h"
#include "engine/core/log.h"
#include "engine/io/file_utils.h"

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// One pool serves five touch commands of the same 12 bytes, so the fresh record carries none of
// them. The taker must write the command byte before addNewCmd, since 0 there means a head.
constexpr unsigned char kFreshTouch[kReplayTouchNewSize] = {};
// A fresh tool-state record: its command, byte 25 = 1, all else 0.
struct FreshStatus {
    constexpr FreshStatus() : bytes{} {
        bytes[0] = ReplayCmdCurrentStatusNew;
        bytes[25] = 1;
    }
    unsigned char bytes[kReplayCurrentStatusNewSize];
};
// The pools keep a pointer to these fresh records and not a copy, so they need static storage.
constexpr FreshStatus kFreshStatus;
constexpr unsigned char kFreshPause[kReplayPauseDrawingSize] = {ReplayCmdPauseDrawing};

// A b of 0 means there is no second command, so the head, command 0, can be searched for only
// through a.
bool matches(const ReplayOne* node, int a, int b) {
    const int cmd = node->cmd[0];
    return cmd == a || (b != 0 && cmd == b);
}

// The size test comes first, so the three bytes are read only when a whole head is there. It also
// means walkRecords finds at least one record in data that passes.
bool looksLikeReplayData(const unsigned char* data, size_t size) {
    return size >= static_cast<size_t>(kReplayHeadSize) && data[0] == ReplayCmdHead &&
           data[1] == 'Z' && data[2] == 'M';
}

// Walks the whole records at the start of the data, calling onRecord(offset) for each, and
// returns where they end. Stops at the first record that has no size or runs past the end,
// with a log line naming the offset and the command.
template <typename OnRecord>
size_t walkRecords(const unsigned char* data, size_t size, const std::string& path,
                   OnRecord onRecord) {
    size_t at = 0;
    while (at < size) {
        const int cmd = data[at];
        // Each known command has a size of at least 1, so every pass moves forward. A size of 0
        // must end the walk: with no length stored in the file, the start of the next record
        // cannot be found.
        const int cmdSize = replayCmdSize(cmd);
        if (cmdSize == 0) {
            eng::log("replay data cut short at byte %zu of %s: command %d is not known", at,
                     path.c_str(), cmd);
            break;
        }
        // Comparing with what is left avoids adding to the offset. With 33 bytes holding a head
        // (16), a touch (12) and 5 bytes of another touch, the walk stops at 28, because 12 is
        // more than 5.
        if (static_cast<size_t>(cmdSize) > size - at) {
            eng::log("replay data cut short at byte %zu of %s: command %d needs %d bytes, %zu left",
                     at, path.c_str(), cmd, cmdSize, size - at);
            break;
        }
        onRecord(at);
        at += static_cast<size_t>(cmdSize);
    }
    return at;
}

enum class ReadResult { Ok, Missing, Failed };

// Reads a plain file whole into one new[] block, refusing a file over `cap` before allocating.
ReadResult readPlainFile(const std::string& path, uint64_t cap,
                         std::unique_ptr<unsigned char[]>& data, size_t& size) {
    size = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        // A file that does not exist is told apart from one that cannot be read: writeToFile may
        // start a new file in the first case but must not replace the old one in the second.
        if (errno == ENOENT) {
            return ReadResult::Missing;
        }
        eng::log("replay data not read, cannot open %s: %s", path.c_str(), std::strerror(errno));
        return ReadResult::Failed;
    }
    // Closes the file on every return below.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        length = std::ftell(file);
    }
    if (length < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        eng::log("replay data not read, cannot size %s", path.c_str());
        return ReadResult::Failed;
    }
    if (static_cast<uint64_t>(length) > cap) {
        eng::log("replay data refused, %s is %ld bytes, over the cap of %llu", path.c_str(), length,
                 static_cast<unsigned long long>(cap));
        return ReadResult::Failed;
    }
    const auto expected = static_cast<size_t>(length);
    // An empty file still gets a block of one byte, so Ok comes with a non-null pointer and a size
    // of 0.
    data.reset(new unsigned char[expected ? expected : 1]);
    size = std::fread(data.get(), 1, expected, file);
    // A short read counts as a failure, so a partly read file is not taken for the whole and
    // written back shorter.
    if (size != expected) {
        eng::log("replay data not read, %s ends after %zu of its %zu bytes", path.c_str(), size,
                 expected);
        data.reset();
        size = 0;
        return ReadResult::Failed;
    }
    return ReadResult::Ok;
}

bool endsWith(const std::string& text, const char* suffix) {
    const size_t length = std::strlen(suffix);
    // The length test guards the subtraction, which would wrap for a text shorter than the suffix.
    // The match is case-sensitive, so a name ending in ".ZIP" is read as a plain file.
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

bool fileExists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

// path + ".damaged", numbered when that name is taken, so no earlier keeper is overwritten.
std::string asideName(const std::string& path) {
    std::string name = path + ".damaged";
    for (int n = 1; fileExists(name); ++n) {
        name = path + ".damaged-" + std::to_string(n);
    }
    return name;
}

} // namespace

ReplayData::RecordPool::RecordPool(int recordSize, int perBlock, const unsigned char* fresh)
    : m_recordSize(recordSize), m_perBlock(perBlock), m_fresh(fresh) {}

// Hands out the next record, moving to the next block at the first call, after a rewind and when
// the current block is full. With 28-byte records, the fourth one taken from a block starts at
// byte 84.
unsigned char* ReplayData::RecordPool::take() {
    if (m_current < 0 || m_taken == m_perBlock) {
        ++m_current;
        m_taken = 0;
        // Only a block that does not exist yet is allocated and filled with fresh records. A block
        // reused after a rewind still holds the bytes last written to it, so the taker must set
        // whatever it relies on.
        if (m_current == static_cast<int>(m_blocks.size())) {
            const size_t bytes = static_cast<size_t>(m_recordSize) * m_perBlock;
            std::unique_ptr<unsigned char[]> block(new unsigned char[bytes]);
            for (int i = 0; i < m_perBlock; ++i) {
                std::memcpy(block.get() + static_cast<size_t>(i) * m_recordSize, m_fresh,
                            m_recordSize);
            }
            m_blocks.push_back(std::move(block));
        }
    }
    return m_blocks[m_current].get() + static_cast<size_t>(m_taken++) * m_recordSize;
}

// Makes the pool start again at its first block without freeing any. No linked node may still
// point at a pooled record, as the same addresses are handed out again.
void ReplayData::RecordPool::rewind() {
    m_current = -1;
    m_taken = 0;
}

// Checks that the address is the start of a record in one of the blocks, not that it has been
// taken. With 12-byte records, offset 24 passes and offset 25 does not.
bool ReplayData::RecordPool::owns(const unsigned char* record) const {
    const size_t bytes = static_cast<size_t>(m_recordSize) * m_perBlock;
    auto within = [&](const std::unique_ptr<unsigned char[]>& block) {
        return record >= block.get() && record < block.get() + bytes &&
               (record - block.get()) % m_recordSize == 0;
    };
    // The recorder hands back the record it just took, so the current block answers at once.
    if (m_current >= 0 && within(m_blocks[m_current])) {
        return true;
    }
    for (const auto& block : m_blocks) {
        if (within(block)) {
            return true;
        }
    }
    return false;
}

ReplayData::ReplayData()
    : m_touchPool(kReplayTouchNewSize, kTouchRecordsPerBlock, kFreshTouch),
      m_statusPool(kReplayCurrentStatusNewSize, kStatusRecordsPerBlock, kFreshStatus.bytes),
      m_pausePool(kReplayPauseDrawingSize, kPauseRecordsPerBlock, kFreshPause) {
    unsigned char* head = newCmd(ReplayCmdHead);
    head[1] = 'Z';
    head[2] = 'M';
    head[3] = '5';
    // The head's node is allocated by itself, not in a block, so clearCmd can free all the blocks
    // and still keep the head.
    m_headNode = new ReplayOne{head, nullptr, nullptr, 0};
    linkAtEnd(m_headNode);
}

ReplayData::~ReplayData() {
    clearAll();
}

unsigned char* ReplayData::newCmd(int cmd) {
    const int size = replayCmdSize(cmd);
    if (size == 0) {
        return nullptr;
    }
    auto* record = new unsigned char[size]();
    record[0] = static_cast<unsigned char>(cmd);
    return record;
}

uint64_t ReplayData::maxFileBytes() {
    const std::string text = AppConfig::getString("replayMaxBytes");
    // strtoull would accept spaces, a sign or trailing letters, so any text that is not purely
    // digits falls back to the default first.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return kDefaultMaxBytes;
    }
    // strtoull sets errno on overflow but does not reset it on success, so an old error has to be
    // cleared. An overflowing value and 0 both give the default cap.
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    return errno != 0 || value == 0 ? kDefaultMaxBytes : value;
}

bool ReplayData::haveHead() const {
    return m_first && m_first->cmd[0] == ReplayCmdHead;
}

unsigned char* ReplayData::getHead() const {
    return haveHead() ? m_first->cmd : nullptr;
}

bool ReplayData::isEmpty() const {
    return m_count == 0 || (m_count == 1 && haveHead());
}

int ReplayData::parseCommandNo(const ReplayOne* node) {
    // 255 lies outside the command table, so a null node matches no command.
    return node ? node->cmd[0] : 255;
}

ReplayOne* ReplayData::getCmdByIndex(int index) const {
    if (index < 0 || index >= m_count) {
        return nullptr;
    }
    ReplayOne* node = m_first;
    for (int i = 0; i < index; ++i) {
        node = node->next;
    }
    return node;
}

void ReplayData::addNewCmd(unsigned char* record) {
    if (!record) {
        eng::log("replay data: a null record was not added");
        return;
    }
    const int cmd = record[0];
    if (replayCmdSize(cmd) == 0) {
        eng::log("replay data: a record of unknown command %d was dropped", cmd);
        delete[] record;
        return;
    }
    // Debug builds check that a pooled command's record comes from this list's pool. A record from
    // newCmd would leak here, because dropRecord does not free pooled commands.
    assert(!isPooledReplayCmd(cmd) || poolFor(cmd).owns(record));
    // Ownership passes to the list even when the record is refused, so the caller must not use the
    // pointer after this call.
    if (isReadOnly()) {
        dropRecord(record);
        return;
    }
    ReplayOne* node = newNode();
    node->cmd = record;
    linkAtEnd(node);
}

void ReplayData::addNewCmd(unsigned char* record, int n) {
    const int before = m_count;
    addNewCmd(record);
    // The count did not grow, so the record was refused and may already be freed; there is no node
    // to move.
    if (m_count != before + 1) {
        return;
    }
    // n must be less than the old count so that at least one node, normally the head, stays in
    // front of the moved record.
    if (n < 1 || n >= before) {
        eng::log(
            "replay data: cannot move a record before the last %d of %d records; it stays last", n,
            before);
        return;
    }
    ReplayOne* moved = m_last;
    ReplayOne* after = moved;
    // Takes n + 1 steps back from the new node. With 5 records before and n = 2, it goes from
    // index 5 to index 2, and the record lands between the old 2 and 3.
    for (int i = 0; i <= n; ++i) {
        after = after->prev;
    }
    // The node is taken off the end before it is put back in. As n is at least 1, it has a
    // predecessor that becomes the last node.
    m_last = moved->prev;
    m_last->next = nullptr;
    moved->prev = after;
    moved->next = after->next;
    // The old neighbour is reached through after->next, so that link must be changed last.
    after->next->prev = moved;
    after->next = moved;
}

const ReplayData::RecordPool& ReplayData::poolFor(int cmd) const {
    if (cmd == ReplayCmdPauseDrawing) {
        return m_pausePool;
    }
    return cmd == ReplayCmdCurrentStatusNew ? m_statusPool : m_touchPool;
}

unsigned char* ReplayData::getOneTouchNewCmd() {
    return m_touchPool.take();
}

unsigned char* ReplayData::getOneCurrentStatusNewCmd() {
    return m_statusPool.take();
}

unsigned char* ReplayData::getOnePauseDrawingCmd() {
    return m_pausePool.take();
}

int ReplayData::getCmdIndex(int a, int from, int to, int b) const {
    int index = 0;
    for (const ReplayOne* node = m_first; node && (to == -1 || index < to);
         node = node->next, ++index) {
        if (index >= from && matches(node, a, b)) {
            return index;
        }
    }
    return -1;
}

int ReplayData::getLastCmdIndex(int a, int from, int to, int b) const {
    int index = m_count - 1;
    for (const ReplayOne* node = m_last; node && index >= from; node = node->prev, --index) {
        // Indexes at or past the upper bound are stepped over, not treated as the end: with 10
        // nodes and to = 8, indexes 9 and 8 are skipped and the search begins at 7.
        if ((to == -1 || index < to) && matches(node, a, b)) {
            return index;
        }
    }
    return -1;
}

int ReplayData::getLastClearCmdIndex() const {
    return getLastCmdIndex(ReplayCmdClear, 0, -1, 0);
}

ReplayOne* ReplayData::findNextCmd(ReplayOne* from, int a, ReplayOne* until, int b) const {
    for (ReplayOne* node = from; node && node != until; node = node->next) {
        if (matches(node, a, b)) {
            return node;
        }
    }
    return nullptr;
}

ReplayOne* ReplayData::findPrevCmd(ReplayOne* from, int a, ReplayOne* until, int b) const {
    for (ReplayOne* node = from; node && node != until; node = node->prev) {
        if (matches(node, a, b)) {
            return node;
        }
    }
    return nullptr;
}

unsigned char* ReplayData::findCanvasSize() const {
    ReplayOne* node = findPrevCmd(m_last, ReplayCmdCanvasSize, nullptr, 0);
    return node ? node->cmd : nullptr;
}

int ReplayData::deleteCmdRange(ReplayOne* node, ReplayOne* endNode) {
    int removed = 0;
    while (node && node != endNode) {
        // The next node is saved first, because unlink clears the links and releaseNode may delete
        // the node.
        ReplayOne* next = node->next;
        unlink(node);
        releaseNode(node);
        ++removed;
        node = next;
    }
    return removed;
}

int ReplayData::deleteCmdRange(int from, int to) {
    if (from < 0) {
        from = 0;
    }
    if (to <= from) {
        return 0;
    }
    // An end index past the last node gives null, which means up to the end; a start past the last
    // node gives null too, and nothing is removed.
    return deleteCmdRange(getCmdByIndex(from), getCmdByIndex(to));
}

int ReplayData::deleteLastCmdAndLater(int c) {
    ReplayOne* node = findPrevCmd(m_last, c, nullptr, 0);
    return node ? deleteCmdRange(node, nullptr) : -1;
}

void ReplayData::removeCmdToIndex(int index, bool withHead) {
    // With a kept head the range starts at 1, so an index of 0 or 1 removes nothing.
    deleteCmdRange(haveHead() && !withHead ? 1 : 0, index);
}

void ReplayData::clearCmd() {
    ReplayOne* head = haveHead() ? m_first : nullptr;
    deleteCmdRange(head ? head->next : m_first, nullptr);
    // This is the case for a loaded file, or a head appended after clearAll. The record stays
    // where it is; only its node is replaced.
    if (head && head != m_headNode) {
        // The head's node lies in a block that is about to go; it moves to a node of its own.
        m_headNode = new ReplayOne{head->cmd, nullptr, nullptr, head->flag};
        m_first = m_last = m_headNode;
    }
    // By now no node in a block and no pooled record is linked, which is what makes freeing the
    // one and reusing the other possible. A loaded list keeps its file buffer and stays read-only.
    freeNodeBlocks();
    m_touchPool.rewind();
    m_statusPool.rewind();
    m_pausePool.rewind();
}

void ReplayData::clearAll() {
    // Every node goes, so none is unlinked one by one.
    for (ReplayOne* node = m_first; node;) {
        ReplayOne* next = node->next;
        releaseNode(node);
        node = next;
    }
    m_first = m_last = nullptr;
    m_count = 0;
    freeNodeBlocks();
    // The buffer goes after the loop: releaseNode asks isReadOnly, and without the buffer it would
    // try to delete records that lie inside it.
    m_fileBuffer.reset();
    m_touchPool.rewind();
    m_statusPool.rewind();
    m_pausePool.rewind();
}

ReplayOne* ReplayData::newNode() {
    if (m_nodesLeft == 0) {
        m_nodeBlocks.emplace_back(new ReplayOne[kNodesPerBlock]());
        m_nodesLeft = kNodesPerBlock;
    }
    // Nodes are used in order: with 5120 left this gives index 0, with 5119 left index 1. An
    // unlinked node is not reused until its whole block is freed.
    return &m_nodeBlocks.back()[kNodesPerBlock - m_nodesLeft--];
}

void ReplayData::linkAtEnd(ReplayOne* node) {
    node->next = nullptr;
    node->prev = m_last;
    if (m_last) {
        m_last->next = node;
    } else {
        m_first = node;
    }
    m_last = node;
    ++m_count;
}

void ReplayData::unlink(ReplayOne* node) {
    if (node->prev) {
        node->prev->next = node->next;
    } else {
        m_first = node->next;
    }
    if (node->next) {
        node->next->prev = node->prev;
    } else {
        m_last = node->prev;
    }
    node->next = node->prev = nullptr;
    --m_count;
}

void ReplayData::dropRecord(unsigned char* record) const {
    // The command byte alone tells who owns the memory, so a linked record must not be changed
    // from a pooled command to another kind or back.
    if (!isPooledReplayCmd(record[0])) {
        delete[] record;
    }
}

void ReplayData::releaseNode(ReplayOne* node) {
    if (!isReadOnly()) {
        dropRecord(node->cmd);
    }
    if (node == m_headNode) {
        delete m_headNode;
        m_headNode = nullptr;
    }
}

// Call this only when no linked node lies in a block. Setting the count to 0 makes the next
// newNode allocate a block.
void ReplayData::freeNodeBlocks() {
    m_nodeBlocks.clear();
    m_nodesLeft = 0;
}

void ReplayData::appendBytes(std::string& out, const ReplayOne* until, bool skipHead) const {
    const ReplayOne* node = m_first;
    if (skipHead && haveHead()) {
        node = node->next;
    }
    for (; node && node != until; node = node->next) {
        // The table can be indexed without a check, because addNewCmd and walkRecords let only
        // known commands into the list.
        out.append(reinterpret_cast<const char*>(node->cmd), ReplayCmdSize[node->cmd[0]]);
    }
}

bool ReplayData::writeToFile(const std::string& path, bool append) const {
    if (isEmpty()) {
        if (!append && std::remove(path.c_str()) != 0 && errno != ENOENT) {
            eng::log("replay data: cannot remove %s: %s", path.c_str(), std::strerror(errno));
            return false;
        }
        return true;
    }
    std::unique_ptr<unsigned char[]> existing;
    size_t existingSize = 0;
    if (append) {
        // A file that is there but cannot be read, or is over the cap, stops the write, as going
        // on would replace its records with this session alone. A missing file just leaves the
        // size at 0.
        if (readPlainFile(path, maxFileBytes(), existing, existingSize) == ReadResult::Failed) {
            return false;
        }
    }
    std::string out;
    if (existingSize > 0 && !looksLikeReplayData(existing.get(), existingSize)) {
        // Neither the unknown bytes nor the session may be lost: the file goes aside and the
        // list starts a fresh one, which comes back if the new file cannot be written.
        const std::string aside = asideName(path);
        if (std::rename(path.c_str(), aside.c_str()) != 0) {
            eng::log("replay data: cannot keep %s aside as %s: %s", path.c_str(), aside.c_str(),
                     std::strerror(errno));
            return false;
        }
        eng::log("replay data: %s is not replay data, kept as %s", path.c_str(), aside.c_str());
        appendBytes(out, nullptr, false);
        if (!eng::writeFileAtomically(path, out)) {
            std::rename(aside.c_str(), path.c_str());
            return false;
        }
        return true;
    }
    if (existingSize > 0) {
        // Only whole records are kept. New records placed after a broken tail would be read as
        // part of it, and every border behind it would be wrong.
        const size_t whole = walkRecords(existing.get(), existingSize, path, [](size_t) {});
        out.assign(reinterpret_cast<const char*>(existing.get()), whole);
        existing.reset();
    }
    // The existing file already starts with a head, so the list's own is left out.
    appendBytes(out, nullptr, existingSize > 0);
    return eng::writeFileAtomically(path, out);
}

bool ReplayData::readFromFile(const std::string& path) {
    // The list is emptied before anything can fail, so after a failed load it has no head either.
    clearAll();
    const uint64_t cap = maxFileBytes();
    std::unique_ptr<unsigned char[]> data;
    size_t size = 0;
    if (endsWith(path, ".zip")) {
        if (!fileExists(path)) {
            return false;
        }
        unsigned long length = 0;
        data.reset(eng::FileUtils::getInstance()->getFileDataFromZipCapped(
            path.c_str(), kZipEntryName, &length, cap));
        size = length;
        if (!data) {
            eng::log("replay data not read from %s", path.c_str());
            return false;
        }
    } else if (readPlainFile(path, cap, data, size) != ReadResult::Ok) {
        return false;
    }
    if (!looksLikeReplayData(data.get(), size)) {
        eng::log("replay data format error.");
        return false;
    }
    // Moving the pointer does not move the bytes. From here on the list is read-only, so the nodes
    // are linked directly; addNewCmd would drop the records.
    m_fileBuffer = std::move(data);
    const unsigned char* bytes = m_fileBuffer.get();
    walkRecords(bytes, size, path, [&](size_t at) {
        ReplayOne* node = newNode();
        node->cmd = m_fileBuffer.get() + at;
        linkAtEnd(node);
    });
    return true;
}

bool ReplayData::savePartOfDataToFile(const ReplayData* list, const ReplayOne* until,
                                      const std::string& path) {
    std::string out;
    // A null list still writes the file, with no bytes in it.
    if (list) {
        list->appendBytes(out, until, false);
    }
    return eng::writeFileAtomically(path, out);
}

bool ReplayData::mergeDataFile(const std::string& newPath, const std::string& oldPath,
                               const std::string& outPath, bool& cleared) {
    cleared = false;
    ReplayData session;
    ReplayData history;
    // The results are not checked: a file that cannot be loaded counts as an empty list, with no
    // Clear and no records.
    session.readFromFile(newPath);
    history.readFromFile(oldPath);
    const int sessionClear = session.getLastClearCmdIndex();
    if (sessionClear < 0 && history.getLastClearCmdIndex() < 0) {
        return false;
    }
    if (sessionClear >= 0) {
        cleared = true;
        // The Clear itself stays. With the head at 0 and the last Clear at 7, records 1 to 6 go
        // and the Clear becomes record 1.
        session.removeCmdToIndex(sessionClear, false);
        if (session.haveHead() && history.haveHead()) {
            unsigned char* head = session.getHead();
            // The session's undo depth is saved first, because the copy overwrites all 16 bytes of
            // its head. The copy changes the loaded buffer, not the session file.
            const unsigned char undoDepth = head[9];
            std::memcpy(head, history.getHead(), kReplayHeadSize);
            head[9] = undoDepth;
        }
        // The history is emptied only after its head has been copied, and then adds nothing to the
        // output.
        history.clearAll();
    }
    if (session.isEmpty() && history.isEmpty()) {
        return false;
    }
    std::string out;
    const bool historyWritten = !history.isEmpty();
    if (historyWritten) {
        history.appendBytes(out, nullptr, false);
    }
    if (!session.isEmpty()) {
        // The output gets a single head: the history's when its records come first, otherwise the
        // session's own.
        session.appendBytes(out, nullptr, historyWritten);
    }
    return eng::writeFileAtomically(outPath, out);
}
