/*
 * Test helpers for the run control. FakeSimHost records each host call as a string, with its
 * integer argument where it has one, so a test can compare the whole sequence. It also keeps log
 * error messages and status texts in their own lists. WorkerHost adds a counted wake-up that a
 * test thread blocks on until a tick is signalled. ScratchFolder makes a unique temporary folder
 * and deletes it with its contents when destroyed, and the free functions read, write and split
 * whole files.
 */
#pragma once

#include "sim/SimController.h"

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// The window side of the run control, reduced to a list of what was asked of it.
class FakeSimHost : public ISimHost {
public:
    void SetTimer(int intervalMs) override { calls.push_back("SetTimer " + std::to_string(intervalMs)); }
    void KillTimer() override { calls.push_back("KillTimer"); }
    void ShowMessage(int stringId) override { calls.push_back("ShowMessage " + std::to_string(stringId)); }
    void RedrawNow() override { calls.push_back("RedrawNow"); }
    void RefreshStatusPanes() override { calls.push_back("RefreshStatusPanes"); }
    void RenderSimBackground() override { calls.push_back("RenderSimBackground"); }
    void ReportLogError(const std::string& message) override {
        calls.push_back("ReportLogError");
        logErrors.push_back(message);
    }

    // Statuses go only to their own list, never to calls, so the sequences Take returns never
    // include them.
    void ShowStatus(const std::string& message) override { statuses.push_back(message); }

    // The calls since the last time, and forgets them.
    std::vector<std::string> Take() { return std::exchange(calls, {}); }

    // Each entry is the call name followed by its argument where it has one, e.g. "SetTimer 40"
    // after SetTimer(40).
    std::vector<std::string> calls;
    std::vector<std::string> logErrors;
    std::vector<std::string> statuses;
};

// A host whose ticks are collected by the test's thread, as a window's are by its event loop.
class WorkerHost : public FakeSimHost {
public:
    void WakeForTick() override {
        {
            const std::lock_guard lock(m_mutex);
            // Wakes are counted rather than flagged, so two ticks signalled before the test waits
            // are consumed by two separate WaitWake calls.
            ++m_wakes;
        }
        m_woken.notify_all();
    }
    void WaitWake() {
        std::unique_lock lock(m_mutex);
        // The predicate guards against spurious wake-ups; each call then consumes exactly one
        // wake.
        m_woken.wait(lock, [this] { return m_wakes > 0; });
        --m_wakes;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_woken;
    int m_wakes = 0;
};

// A scratch folder removed with its contents.
class ScratchFolder {
public:
    ScratchFolder() {
        // mkdtemp replaces the trailing XXXXXX in place, hence the mutable string; if it fails,
        // path stays empty.
        std::string tmpl = (std::filesystem::temp_directory_path() / "trafilane-run-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) != nullptr)
            path = tmpl;
    }
    ~ScratchFolder() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path, ec);
    }
    // Copies are deleted so that two objects never remove the same folder.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string File(const std::string& name) const { return (path / name).string(); }

    std::filesystem::path path;
};

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads every byte unchanged; a file that cannot be opened yields an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteText(const std::string& path, const std::string& text) {
    // An existing file is truncated before the text is written.
    std::ofstream(path, std::ios::binary) << text;
}

inline std::vector<std::string> SplitLines(const std::string& text, const std::string& eol = "\r\n") {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Example: "a\r\nb" gives "a" and "b"; "a\r\n" gives only "a", since a trailing eol adds no
    // empty last line, and empty text gives no lines.
    for (std::size_t end; (end = text.find(eol, start)) != std::string::npos; start = end + eol.size())
        lines.push_back(text.substr(start, end - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

inline std::vector<std::string> SplitFields(const std::string& line, char sep = ';') {
    std::vector<std::string> fields;
    std::stringstream in(line);
    // getline drops a trailing empty field: "1;2;" gives two fields, and an empty line gives none.
    for (std::string f; std::getline(in, f, sep);)
        fields.push_back(f);
    return fields;
}
