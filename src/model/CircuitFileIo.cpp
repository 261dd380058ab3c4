#include "model/CircuitFile.h"
#include "model/SystemErrorText.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Makes the rename itself durable; a failure here loses nothing, so it is not reported.
void SyncFolder(const std::filesystem::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

} // namespace

bool ReadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error,
                   Language language) {
    const auto say = [language](const char* french, const char* english) {
        return std::string(InLanguage(language, french, english));
    };
    // Without O_NONBLOCK, opening a named pipe would wait for a writer forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = SystemErrorText(errno, language);
        return false;
    }
    const auto fail = [&](std::string what) {
        ::close(fd);
        error = std::move(what);
        return false;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return fail(say("ce n'est pas un fichier ordinaire", "not a regular file"));
    if (static_cast<std::uint64_t>(st.st_size) > MaxCircuitFileBytes)
        return fail(say("fichier trop volumineux pour un circuit", "file too large for a circuit"));
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(say("erreur de lecture : ", "read error: ") +
                        SystemErrorText(errno, language));
        if (n == 0)
            break; // the file shrank meanwhile: what was read is what there is
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return true;
}

CircuitReadResult ReadCircuitFile(const std::string& path, Language language) {
    CircuitReadResult result;
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(path, bytes, result.error, language))
        return result;
    return ReadCircuit(bytes, language);
}

bool WriteFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         std::string& error, Language language) {
    const auto say = [language](const char* french, const char* english) {
        return std::string(InLanguage(language, french, english));
    };
    namespace fs = std::filesystem;
    std::error_code ec;
    // Write beside the real file when the path is a link, so the link stays a link.
    fs::path target = fs::path(path);
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    fs::path dir = target.parent_path();
    if (dir.empty())
        dir = ".";

    // The rename would replace whatever is there: refuse what the user could not overwrite
    // in place (a folder, a device, a read-only file).
    mode_t mode = 0;
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists) {
        if (S_ISDIR(st.st_mode)) {
            error = say("c'est un dossier", "it is a folder");
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            error = say("ce n'est pas un fichier ordinaire", "not a regular file");
            return false;
        }
        if (::access(target.c_str(), W_OK) != 0) {
            error = say("fichier protégé en écriture : ", "write-protected file: ") +
                    SystemErrorText(errno, language);
            return false;
        }
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }

    // Hidden, beside the target. (Built by appending: GCC 12 at -O3 warns wrongly on "." + s.)
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".XXXXXX";
    std::string tmpl = (dir / hidden).string();
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        error = say("impossible de créer un fichier dans le dossier : ",
                    "cannot create a file in the folder: ") +
                SystemErrorText(errno, language);
        return false;
    }
    const auto fail = [&](std::string what, int err) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        error = what + SystemErrorText(err, language);
        return false;
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(say("erreur d'écriture : ", "write error: "), errno);
        }
        written += static_cast<std::size_t>(n);
    }
    // Keeping mode and owner is best effort: some file systems (FAT) cannot store them, and
    // saving must not fail for that.
    if (exists) {
        [[maybe_unused]] const int owned = ::fchown(fd, st.st_uid, st.st_gid);
    }
    (void)::fchmod(fd, mode);
    if (::fsync(fd) != 0)
        return fail(say("erreur d'écriture : ", "write error: "), errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmpl.c_str());
        error = say("erreur d'écriture : ", "write error: ") + SystemErrorText(err, language);
        return false;
    }
    if (::rename(tmpl.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmpl.c_str());
        error = say("impossible de remplacer le fichier : ", "cannot replace the file: ") +
                SystemErrorText(err, language);
        return false;
    }
    SyncFolder(dir);
    return true;
}
