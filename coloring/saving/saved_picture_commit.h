#pragma once
// A save of a picture's files that either happens whole or not at all.
//
// Every new file is first written under a staged name of its own beside its target (kStagedMark
// put before the target's extension, "017-3.saving.png", which no sweep or restore reads; the
// extension stays, as the image writer picks the format by it). Once all are written, commit()
// writes a small commit record (number + ".commit" in the saved folder) atomically, naming the
// renames and removals of this save; then it renames each staged file over its target (never
// deleting the target first), in the order given, so the caller gives the property list last; then
// it removes what was named for removal and last the record. A failure before the record leaves the
// previous save exactly as it was; a crash after it is completed by completePending, which
// everything that opens a picture's set (restore, delete, the library) calls first.
//
// Names in the record are relative to the writable folder ("saved/017.png", "import/..."); a
// record naming anything else, or another picture's file, is refused whole. Main thread only.

#include <functional>
#include <string>
#include <vector>

class SavedPictureCommit {
public:
    static constexpr const char* kStagedMark = ".saving";
    static constexpr const char* kRecordSuffix = ".commit";

    explicit SavedPictureCommit(int number);
    // Removes the staged files of a save that was not committed.
    ~SavedPictureCommit();
    SavedPictureCommit(const SavedPictureCommit&) = delete;
    SavedPictureCommit& operator=(const SavedPictureCommit&) = delete;

    int number() const { return m_number; }

    // The path to write the new `name` of the saved folder to; commit renames it over `name`,
    // or leaves `name` as it is when nothing was written there. Staging the same name twice
    // gives the same path and one rename.
    std::string stage(const std::string& name);
    // commit renames the existing `from` of the saved folder over `to` (a promotion).
    void move(const std::string& from, const std::string& to);
    // commit removes these files after its renames; missing files are skipped.
    void removeSaved(const std::string& name);
    void removeImport(const std::string& name);
    // Names given to move that are already in this save.
    bool isMoved(const std::string& from) const;

    // Writes the record, carries it out and removes it. False when the record cannot be written:
    // the staged files are then removed and nothing else changed. True once the record is
    // written; a rename that fails then is logged and the record stays for completePending.
    bool commit();
    // Removes the staged files; the save is abandoned.
    void discard();

    // Completes the commit record a save of `number` left behind, then removes staged files of
    // `number` that no record names. False when a record is left because an operation of it
    // failed, or was refused as damaged (it is then kept aside as record + ".damaged").
    static bool completePending(int number);

    // `name` with kStagedMark before its extension.
    static std::string stagedName(const std::string& name);
    // The record's name in the saved folder.
    static std::string recordName(int number);

    // Test hook: called after each rename a commit or a completion makes, with the count of
    // renames so far in that commit (1-based). An empty function removes it.
    static void setRenameObserver(std::function<void(int)> observer);

private:
    struct Step {
        // 'R' rename from over to; 'D' remove from.
        char kind;
        std::string from;
        std::string to;
    };

    static std::string encode(const std::vector<Step>& steps);
    static bool decode(const std::string& text, int number, std::vector<Step>& steps);
    // Carries out the steps; false when a rename or a removal failed.
    static bool carryOut(const std::vector<Step>& steps);
    static void removeUnnamedStaged(int number);

    int m_number;
    std::vector<Step> m_steps;
    std::vector<std::string> m_staged;
    bool m_committed = false;
};
