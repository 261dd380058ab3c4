/*
 * Cuts an activity log back so that it keeps only the lines whose leading time is before a given
 * time. LogCutOffset scans the text line by line, and each line must start with an integer
 * followed by ';'. CutLogFile flushes the open stream and makes sure the path still names that
 * same file. It then reads the file, finds the offset and truncates it, and moves the stream to
 * the new end.
 */
#include "sim/LogCut.h"

#include "model/CircuitFile.h"
#include "model/SystemErrorText.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

std::optional<std::size_t> LogCutOffset(std::string_view log, std::int64_t time) {
    std::size_t at = 0;
    while (at < log.size()) {
        const std::size_t end = log.find('\n', at);
        const std::string_view line =
            log.substr(at, end == std::string_view::npos ? end : end - at);
        std::int64_t start = 0;
        const auto res = std::from_chars(line.data(), line.data() + line.size(), start);
        // A line such as "12;..." gives 12, while a line with no leading number or no ';' after it
        // means the file is not a log.
        if (res.ec != std::errc{} || res.ptr == line.data() + line.size() || *res.ptr != ';')
            return std::nullopt;
        // For time 10 and lines starting "8;", "9;" and "10;", the cut falls at the start of the
        // "10;" line.
        if (start >= time)
            return at;
        if (end == std::string_view::npos)
            return std::nullopt; // a last line without its end was never written by a tick
        at = end + 1;
    }
    // When every line is earlier than the time, the offset is the full size and nothing is
    // removed.
    return log.size();
}

bool CutLogFile(std::FILE* file, const std::string& path, std::int64_t time, std::string& error,
                Language language) {
    const auto say = [language](const char* french, const char* english) {
        return std::string(InLanguage(language, french, english));
    };
    if (file == nullptr) {
        error = say("aucun journal n'est ouvert", "no activity log is open");
        return false;
    }
    // Lines still in the stream buffer must reach the file before it is read, or the cut would
    // miss them.
    if (std::fflush(file) != 0) {
        error = SystemErrorText(errno, language);
        return false;
    }
    const int fd = ::fileno(file);
    struct stat open {};
    struct stat named {};
    // Device and inode are compared so that a path now naming a different file is never truncated
    // in place of the open log.
    if (::fstat(fd, &open) != 0 || !S_ISREG(open.st_mode) || ::stat(path.c_str(), &named) != 0 ||
        named.st_dev != open.st_dev || named.st_ino != open.st_ino) {
        error = language == Language::English
                    ? "the open activity log is no longer the file \"" + path + "\""
                    : "le journal ouvert n'est plus le fichier « " + path + " »";
        return false;
    }
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(path, bytes, error, language)) {
        error = say("lecture du journal : ", "reading the activity log: ") + error;
        return false;
    }
    const std::optional<std::size_t> cut = LogCutOffset(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), time);
    if (!cut) {
        error = say("ce fichier ne ressemble pas à un journal d'activité : il n'est pas coupé",
                    "this file does not look like an activity log: it is not cut");
        return false;
    }
    if (::ftruncate(fd, static_cast<off_t>(*cut)) != 0) {
        error = say("impossible de couper le journal : ", "cannot cut the activity log: ") +
                SystemErrorText(errno, language);
        return false;
    }
    // Without the seek, later writes would go to the old end and leave a gap after the cut.
    if (std::fseek(file, static_cast<long>(*cut), SEEK_SET) != 0) {
        error = SystemErrorText(errno, language);
        return false;
    }
    return true;
}
