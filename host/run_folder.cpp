/*
 * Builds the folder tree a run works in and links the resources into it. prepareRunFolder checks
 * the resource folder first, so a wrong path creates nothing, then makes the subfolders and leaves
 * the link to linkResources. It can be repeated on an existing tree.
 */
#include "host/run_folder.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace host {

const std::vector<std::string>& runFolderSubfolders() {
    static const std::vector<std::string> names = {"data",  "tmp",    "caches",
                                                   "album", "shared", "host"};
    return names;
}

namespace {

bool linkResources(const fs::path& link, const fs::path& target, std::string& error) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as a
    // link and gets replaced.
    fs::file_status status = fs::symlink_status(link, ec);
    if (fs::is_symlink(status)) {
        if (fs::read_symlink(link, ec) == target) {
            return true;
        }
        // This removes the link, not the folder behind it. If it fails, creating the new link
        // below fails too and reports the error.
        fs::remove(link, ec);
    } else if (fs::is_directory(status)) {
        return true;
    } else if (fs::exists(status)) {
        error = link.string() + " is in the way of the resource folder";
        return false;
    }
    fs::create_directory_symlink(target, link, ec);
    if (ec) {
        error = "cannot link " + link.string() + " to " + target.string() + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace

bool prepareRunFolder(const std::string& root, const std::string& resources, std::string& error) {
    std::error_code ec;
    fs::path target = fs::absolute(resources, ec);
    if (ec || !fs::is_directory(target, ec)) {
        error = "no resource folder at " + resources;
        return false;
    }
    fs::path base(root);
    for (const std::string& name : runFolderSubfolders()) {
        fs::path folder = base / name;
        fs::create_directories(folder, ec);
        if (ec || !fs::is_directory(folder)) {
            error = "cannot create " + folder.string() + (ec ? ": " + ec.message() : "");
            return false;
        }
    }
    // The target is absolute because a relative one would be resolved from the link's own folder.
    return linkResources(base / "res", target.lexically_normal(), error);
}

} // namespace host
