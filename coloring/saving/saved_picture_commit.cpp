/*
 * Collects a save's renames and removals as steps, writes them to a record and then carries them
 * out, so that an interrupted save can be run again from the record. Writing the record is the
 * turning point: before it the staged files may be deleted, after it they hold the new data the
 * record refers to and must stay. A commit and a later completion share carryOut, which therefore
 * has to cope with steps that are already done. Steps run in the order they were added, and a
 * record read back is checked to its end before the first of them runs.
 */
#include "coloring/saving/saved_picture_commit.h"

#include "app/utils/tz_utils.h"
#include "coloring/saving/saved_picture_files.h"

#include "engine/core/atomic_file.h"
#include "engine/core/log.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// encode writes these two lines and decode demands them: the head must match as a whole line, and
// the end line tells a full record from one cut short.
constexpr const char* kRecordHead = "hueline saved picture commit 1";
constexpr const char* kRecordEnd = "end";
constexpr const char* kSaved = "saved/";
constexpr const char* kImport = "import/";

std::function<void(int)>& renameObserver() {
    static std::function<void(int)> observer;
    return observer;
}

// Step names such as "saved/017.png" are appended to this path with no separator added.
std::string writableRoot() {
    return TZUtils::getWritableFolderPath(nullptr);
}

bool exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

// Renames and removals must reach the disk in order with the record.
void syncFolder(const std::string& folder) {
    // O_DIRECTORY makes the open fail on anything but a folder. A folder that cannot be opened is
    // left unsynced, without an error to the caller.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// "saved/<name>" or "import/<name>" with a plain name of picture `number`.
bool isPictureEntry(const std::string& entry, int number) {
    std::string name;
    for (const char* folder : {kSaved, kImport}) {
        const std::string text = folder;
        if (entry.compare(0, text.size(), text) == 0) {
            name = entry.substr(text.size());
        }
    }
    // For picture 17, "saved/017-3.png" passes, "saved/018.png" fails on its number and
    // "saved/../017.png" on its slash. An entry outside both folders leaves `name` empty and fails
    // here.
    if (name.empty() || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        return false;
    }
    return SavedPictureFiles::parseFileName(name, nullptr, nullptr) == number;
}

bool readWhole(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    // An empty file gives empty text and true; decode then refuses it for want of a head line.
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
    return !in.bad();
}

} // namespace

SavedPictureCommit::SavedPictureCommit(int number) : m_number(number) {}

SavedPictureCommit::~SavedPictureCommit() {
    if (!m_committed) {
        discard();
    }
}

std::string SavedPictureCommit::stagedName(const std::string& name) {
    // "017.plist" becomes "017.saving.plist"; a name without a dot gets the mark at its end.
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name + kStagedMark
                                    : name.substr(0, dot) + kStagedMark + name.substr(dot);
}

std::string SavedPictureCommit::stage(const std::string& name) {
    const std::string staged = stagedName(name);
    // The first call for a name fixes the place of its rename in the order; a repeat adds no step.
    if (std::find(m_staged.begin(), m_staged.end(), staged) == m_staged.end()) {
        m_staged.push_back(staged);
        m_steps.push_back({'R', kSaved + staged, kSaved + name});
    }
    return SavedPictureFiles::savedFolder() + staged;
}

void SavedPictureCommit::move(const std::string& from, const std::string& to) {
    // `from` is not added to m_staged, so discard() drops the step but leaves this existing file
    // alone.
    m_steps.push_back({'R', kSaved + from, kSaved + to});
}

bool SavedPictureCommit::isMoved(const std::string& from) const {
    // Steps added by stage() match too, under their staged names.
    return std::any_of(m_steps.begin(), m_steps.end(), [&](const Step& step) {
        return step.kind == 'R' && step.from == kSaved + from;
    });
}

void SavedPictureCommit::removeSaved(const std::string& name) {
    m_steps.push_back({'D', kSaved + name, ""});
}

void SavedPictureCommit::removeImport(const std::string& name) {
    m_steps.push_back({'D', kImport + name, ""});
}

std::string SavedPictureCommit::recordName(int number) {
    return SavedPictureFiles::fileName("", number, kRecordSuffix);
}

void SavedPictureCommit::setRenameObserver(std::function<void(int)> observer) {
    renameObserver() = std::move(observer);
}

bool SavedPictureCommit::commit() {
    const std::string folder = SavedPictureFiles::savedFolder();
    const std::string record = folder + recordName(m_number);
    // Files that are not there (a removal of a missing file, a staged file the save had nothing
    // to write into) need no record line.
    std::vector<Step> steps;
    // Existence is tested for the whole list before any step runs.
    for (const Step& step : m_steps) {
        if (exists(writableRoot() + step.from)) {
            steps.push_back(step);
        }
    }
    if (!eng::writeFileAtomically(record, encode(steps))) {
        eng::log("save of %d: commit record not written, the previous save is kept", m_number);
        discard();
        return false;
    }
    // Set before the steps run: from here the record needs the staged files, so the destructor
    // must not discard them even when a rename fails.
    m_committed = true;
    // The record's folder entry has to be on disk before the first rename; otherwise a power loss
    // could keep some renames and lose the record that completes the rest.
    syncFolder(folder);
    if (!carryOut(steps)) {
        eng::log("save of %d: not completed, %s is kept for the next open", m_number,
                 record.c_str());
        return true;
    }
    // The renames have to be on disk before the record goes, or a power loss could undo them with
    // nothing left to repeat them.
    syncFolder(folder);
    if (std::remove(record.c_str()) != 0) {
        eng::log("save of %d: cannot remove %s: %s", m_number, record.c_str(),
                 std::strerror(errno));
    }
    return true;
}

void SavedPictureCommit::discard() {
    const std::string folder = SavedPictureFiles::savedFolder();
    for (const std::string& staged : m_staged) {
        std::remove((folder + staged).c_str());
    }
    // Emptied so that the destructor, which calls this again after a failed commit, finds nothing
    // to do.
    m_staged.clear();
    m_steps.clear();
}

// A staged layer gives the line "R saved/017.saving.png saved/017.png", a removal "D
// saved/017_bg.jpg". Names are written unescaped and decode splits on whitespace, so they must
// contain none.
std::string SavedPictureCommit::encode(const std::vector<Step>& steps) {
    std::string text = std::string(kRecordHead) + "\n";
    for (const Step& step : steps) {
        text += step.kind;
        text += ' ' + step.from;
        if (step.kind == 'R') {
            text += ' ' + step.to;
        }
        text += '\n';
    }
    return text + kRecordEnd + "\n";
}

bool SavedPictureCommit::decode(const std::string& text, int number, std::vector<Step>& steps) {
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kRecordHead) {
        return false;
    }
    while (std::getline(lines, line)) {
        if (line == kRecordEnd) {
            return true;
        }
        std::istringstream fields(line);
        Step step{};
        std::string kind;
        fields >> kind >> step.from;
        if (kind == "R") {
            fields >> step.to;
        }
        // Any field beyond the two of a 'D' line or the three of an 'R' line refuses the record.
        std::string extra;
        if ((kind != "R" && kind != "D") || !isPictureEntry(step.from, number) ||
            (kind == "R" && !isPictureEntry(step.to, number)) || (fields >> extra)) {
            return false;
        }
        step.kind = kind[0];
        steps.push_back(step);
    }
    // The lines ran out before the end line. `steps` may already hold entries here, so callers
    // must not use it after false.
    return false;
}

bool SavedPictureCommit::carryOut(const std::vector<Step>& steps) {
    const std::string root = writableRoot();
    bool ok = true;
    int renames = 0;
    for (const Step& step : steps) {
        const std::string from = root + step.from;
        if (step.kind == 'D') {
            // A file that is already gone counts as removed, which lets a repeated run pass over
            // finished removals.
            if (std::remove(from.c_str()) != 0 && errno != ENOENT) {
                eng::log("save: cannot remove %s: %s", from.c_str(), std::strerror(errno));
                ok = false;
            }
            continue;
        }
        // A missing source was renamed before a crash: renames only follow the record.
        if (!exists(from)) {
            continue;
        }
        const std::string to = root + step.to;
        if (std::rename(from.c_str(), to.c_str()) != 0) {
            eng::log("save: cannot rename %s to %s: %s", from.c_str(), to.c_str(),
                     std::strerror(errno));
            ok = false;
            // Later steps still run after a failure; the false result makes the callers keep the
            // record for another attempt.
            continue;
        }
        // Counts just the renames made in this run: if a crash followed the first of two, the
        // completing run skips that one and reports the second as 1.
        ++renames;
        if (renameObserver()) {
            renameObserver()(renames);
        }
    }
    return ok;
}

void SavedPictureCommit::removeUnnamedStaged(int number) {
    std::string folder = SavedPictureFiles::savedFolder();
    // Drops the trailing '/' that savedFolder() adds.
    folder.pop_back();
    std::vector<std::string> files;
    TZUtils::getFolderFiles(folder, files, "", 0);
    const std::string recordTemp = recordName(number) + ".tmp-";
    for (const std::string& path : files) {
        const std::string name = TZUtils::getFileName(path);
        const bool staged = name.find(kStagedMark) != std::string::npos ||
                            name.compare(0, recordTemp.size(), recordTemp) == 0;
        // The folder holds the files of other pictures too, so the mark alone is not enough:
        // "018.saving.png" must survive a cleanup of 17.
        if (staged && SavedPictureFiles::parseFileName(name, nullptr, nullptr) == number) {
            eng::log("saved picture %d: removing %s of a save that was not committed", number,
                     name.c_str());
            std::remove(path.c_str());
        }
    }
}

bool SavedPictureCommit::completePending(int number) {
    const std::string record = SavedPictureFiles::savedFolder() + recordName(number);
    bool ok = true;
    if (exists(record)) {
        std::string text;
        std::vector<Step> steps;
        if (!readWhole(record, text) || !decode(text, number, steps)) {
            const std::string aside = record + ".damaged";
            eng::log("saved picture %d: commit record %s is damaged, kept as %s", number,
                     record.c_str(), aside.c_str());
            std::rename(record.c_str(), aside.c_str());
            ok = false;
        } else if (carryOut(steps)) {
            eng::log("saved picture %d: completed the save a crash interrupted", number);
            syncFolder(SavedPictureFiles::savedFolder());
            std::remove(record.c_str());
        } else {
            // Returns before the cleanup below, which would delete the staged files that the kept
            // record still has to rename.
            return false;
        }
    }
    removeUnnamedStaged(number);
    return ok;
}
