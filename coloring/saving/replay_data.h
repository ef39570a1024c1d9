#pragma once
// ReplayData: the ordered list of replay records of one picture, and its file.
//
// A list is recording (new, or after clearAll) or read-only (after a successful readFromFile).
// A read-only list links its nodes straight into the file's bytes: addNewCmd ignores records
// and unlinking frees no record. A recording list owns every record handed to addNewCmd; the
// records of the pooled commands (see isPooledReplayCmd) must come from this list's pool
// getters, every other record from newCmd (or new unsigned char[]), as the list delete[]s it.
//
// Appending allocates nothing per record: nodes come from blocks, touch, tool-state and pause
// records from pools that clearCmd rewinds for reuse.
//
// Every write goes to a temporary file renamed over the target once complete, so a failed write
// leaves the previous file as it was. Main thread only.

#include "coloring/saving/replay_commands.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ReplayOne {
    unsigned char* cmd;
    ReplayOne* next;
    ReplayOne* prev;
    // Belongs to the replay clean-up passes: 1 paired undo or redo (or a snapshot needed),
    // 2 a snapshot already matched by an undo, 4 inside an area-selection session.
    unsigned char flag;
};

class ReplayData {
public:
    static constexpr int kNodesPerBlock = 5120;
    static constexpr int kTouchRecordsPerBlock = 5120;
    static constexpr int kStatusRecordsPerBlock = 1024;
    static constexpr int kPauseRecordsPerBlock = 1024;
    // The cap on a file or zip entry read when res/config.plist has no "replayMaxBytes".
    static constexpr uint64_t kDefaultMaxBytes = 256ull * 1024 * 1024;
    static constexpr const char* kZipEntryName = "publish_replay.data";

    // An empty recording list holding a fresh head: 0, "ZM", '5', zeros.
    ReplayData();
    virtual ~ReplayData();
    ReplayData(const ReplayData&) = delete;
    ReplayData& operator=(const ReplayData&) = delete;

    // A zeroed record of the command's size with its command byte set; null outside 0..83.
    static unsigned char* newCmd(int cmd);
    // "replayMaxBytes" of the configuration, else kDefaultMaxBytes.
    static uint64_t maxFileBytes();

    bool haveHead() const;
    unsigned char* getHead() const;
    // No node, or the head alone.
    bool isEmpty() const;
    bool isReadOnly() const { return m_fileBuffer != nullptr; }
    ReplayOne* first() const { return m_first; }
    ReplayOne* last() const { return m_last; }
    // 255 for a null node.
    static int parseCommandNo(const ReplayOne* node);
    // Nodes, head included.
    int getCmdCount() const { return m_count; }
    ReplayOne* getCmdByIndex(int index) const;

    // Appends the record and owns it. On a read-only list the record is dropped (freed unless
    // it is pooled); so is a null record or one whose command is outside the table.
    void addNewCmd(unsigned char* record);
    // Appends the record, then moves it in front of the last n records that were there before.
    // An n outside 1..(nodes before - 1) leaves the record at the end, with a log line.
    void addNewCmd(unsigned char* record, int n);

    unsigned char* getOneTouchNewCmd();
    unsigned char* getOneCurrentStatusNewCmd();
    unsigned char* getOnePauseDrawingCmd();

    // The first (last) index in [from, to) whose command is a, or b when b is not 0; -1 when
    // none. to = -1: no upper bound.
    int getCmdIndex(int a, int from, int to, int b) const;
    int getLastCmdIndex(int a, int from, int to, int b) const;
    int getLastClearCmdIndex() const;
    // The first node from `from` itself up to, not including, `until` (null: the end) whose
    // command is a or b (b = 0: a only). findPrevCmd walks backwards.
    ReplayOne* findNextCmd(ReplayOne* from, int a, ReplayOne* until, int b) const;
    ReplayOne* findPrevCmd(ReplayOne* from, int a, ReplayOne* until, int b) const;
    // The last canvas-size record (54), or null.
    unsigned char* findCanvasSize() const;

    // Unlinks the nodes from `node` up to, not including, `endNode` (null: to the end) and
    // returns how many. Their records are freed, except pooled ones and all of a read-only list.
    int deleteCmdRange(ReplayOne* node, ReplayOne* endNode);
    // The same for the indexes [from, to); nothing when to <= from.
    int deleteCmdRange(int from, int to);
    // Removes the last record of command c and all after it: how many, -1 when there is none.
    int deleteLastCmdAndLater(int c);
    // Removes the records before `index`; the head stays unless withHead or there is none.
    void removeCmdToIndex(int index, bool withHead);

    // Drops every record but the head, frees the node blocks and rewinds the pools.
    void clearCmd();
    // Drops everything, head and file buffer included: an empty recording list.
    void clearAll();

    // Writes the list to the file, replacing it, or after the whole records of an existing
    // replay file (the list's head then skipped). An empty list writes nothing: it leaves the
    // file as it is when appending and removes it when not. An existing file that is not a
    // replay file is kept aside under path + ".damaged" (numbered when taken) before a fresh
    // file is written. False when the file could not be written; it is then as it was.
    bool writeToFile(const std::string& path, bool append) const;
    // Loads a file (a path ending in ".zip": its entry "publish_replay.data") and makes the
    // list read-only. False, an empty list and a log line when the file is missing, over the
    // cap, or not replay data; damaged data is cut short at the first record that does not
    // fit, keeping the records before it, with a log line.
    bool readFromFile(const std::string& path);
    // Writes the list's records from its first up to, not including, `until` (null: all) over
    // the file. False when it could not be written.
    static bool savePartOfDataToFile(const ReplayData* list, const ReplayOne* until,
                                     const std::string& path);
    // Merges the session file newPath (A) into the history oldPath (B) and writes outPath in one
    // step: a session without a Clear is appended after the history; a session with one replaces
    // the history from its last Clear on, keeping the history's head with the session's undo
    // depth (byte 9), and sets `cleared`. False, with outPath as it was, when neither holds a
    // Clear, when there is nothing to write or when the write fails.
    static bool mergeDataFile(const std::string& newPath, const std::string& oldPath,
                              const std::string& outPath, bool& cleared);

private:
    // One pool of fixed-size records, handed out in order from blocks kept for reuse.
    class RecordPool {
    public:
        RecordPool(int recordSize, int perBlock, const unsigned char* fresh);
        unsigned char* take();
        void rewind();
        bool owns(const unsigned char* record) const;

    private:
        int m_recordSize;
        int m_perBlock;
        const unsigned char* m_fresh;
        std::vector<std::unique_ptr<unsigned char[]>> m_blocks;
        int m_current = -1;
        int m_taken = 0;
    };

    const RecordPool& poolFor(int cmd) const;
    ReplayOne* newNode();
    void linkAtEnd(ReplayOne* node);
    void unlink(ReplayOne* node);
    void dropRecord(unsigned char* record) const;
    // The node's record: freed unless pooled or read-only; the node itself freed when it is
    // the head's own node.
    void releaseNode(ReplayOne* node);
    void freeNodeBlocks();
    // The records as the file holds them, from the first up to `until`; skipHead drops a
    // leading head.
    void appendBytes(std::string& out, const ReplayOne* until, bool skipHead) const;
    bool linkRecords(size_t size);

    ReplayOne* m_first = nullptr;
    ReplayOne* m_last = nullptr;
    int m_count = 0;
    // The head's node and record when allocated on their own (not in a block or the buffer).
    ReplayOne* m_headNode = nullptr;
    std::unique_ptr<unsigned char[]> m_fileBuffer;
    std::vector<std::unique_ptr<ReplayOne[]>> m_nodeBlocks;
    int m_nodesLeft = 0;
    RecordPool m_touchPool;
    RecordPool m_statusPool;
    RecordPool m_pausePool;
};
