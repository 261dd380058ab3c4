/*
 * A scratch folder with a unique name, made under the system temporary directory and deleted with
 * its contents when the object dies. If creation fails, `path` stays empty. `Contents` gives a
 * snapshot that maps each relative entry to its bytes or a marker.
 */
#pragma once

#include "model/CircuitBytes.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

// A scratch folder, removed with everything in it (read-only parts included).
class TempFolder {
public:
    TempFolder() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "trafilane-XXXXXX").string();
        // mkdtemp replaces the X characters in place inside the string's buffer, so on success
        // `tmpl` already holds the created name.
        if (::mkdtemp(tmpl.data()) != nullptr)
            path = tmpl;
    }
    ~TempFolder() {
        namespace fs = std::filesystem;
        std::error_code ec;
        // Owner rights are added first because entries inside a folder without write permission
        // could not be removed. The error_code overloads keep the destructor from throwing.
        for (const auto& e : fs::recursive_directory_iterator(path, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path, ec);
    }
    // Copies are forbidden so that two objects never delete the same folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Every entry below the folder with its bytes ("<dossier>" for folders, "-> target" for
    // links, "<spécial>" for pipes and devices).
    std::map<std::string, std::string> Contents() const {
        namespace fs = std::filesystem;
        std::map<std::string, std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(path)) {
            // Keys are relative to the folder, for example "sub/a.tfl".
            std::string& what = all[e.path().lexically_relative(path).string()];
            // Links are tested before folders because the folder test follows links, so a link to
            // a folder would otherwise be reported as a folder.
            if (e.is_symlink()) {
                what = "-> " + fs::read_symlink(e.path()).string();
            } else if (e.is_directory()) {
                what = "<dossier>";
            } else if (!e.is_regular_file()) {
                what = "<spécial>";
            } else {
                const std::vector<std::uint8_t> b = FileBytes(e.path());
                what.assign(b.begin(), b.end());
            }
        }
        return all;
    }

    std::filesystem::path path;
};
