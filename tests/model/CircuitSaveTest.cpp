/*
 * Checks that CDoc::OnSaveDocument writes the circuit bytes on success, and that a failed save
 * leaves the folder it aimed at exactly as it was, keeps the document marked modified and keeps
 * its old path name. Each failure case builds its own scene in a fresh TempFolder through a Scene
 * callback. The save then runs under a FileSizeLimit, which can cap file writes to imitate a full
 * disk. SetUp adds two nodes, so the document starts modified, and Expected() gives the bytes a
 * successful save must produce. The success test checks that existing permission bits and symlinks
 * survive and that a new file follows the umask.
 */
#include "model/CircuitFile.h"
#include "model/Doc.h"
#include "model/TempFolder.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Caps the size of any file this process writes, so that the writer is stopped halfway as by
// a full disk.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the soft limit is lowered. A write past RLIMIT_FSIZE otherwise
    // raises that signal, and its default action ends the process; ignored, the write fails with
    // an error that the saver has to report. Only rlim_cur changes, and the hard limit is left as
    // it was, so the old limit can be set back. With RLIM_INFINITY the cap is effectively none.
    explicit FileSizeLimit(rlim_t bytes) {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit capped = m_old;
        capped.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &capped);
    }
    // The limit is restored before the handler, so SIGXFSZ never gets its old action back while
    // the cap is still in force.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // Copies are deleted because two objects would each restore the same saved limit and handler.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

// Returns the permission bits together with setuid, setgid and sticky (mask 07777). stat follows
// symlinks. A failed stat gives 0, which never equals the modes checked below.
unsigned ModeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class CircuitSaveTest : public testing::Test {
protected:
    void SetUp() override {
        // The checks below assume the fixture folder was really created.
        ASSERT_FALSE(folder.path.empty());
        doc.AddNode(MakeNode(RoadEnd, 2, 3, Right));
        doc.AddNode(MakeNode(StraightRoad, 3, 3, Right, 4));
        // The failure cases check that IsModified is still true after the save, so it has to be
        // true before.
        ASSERT_TRUE(doc.IsModified());
    }
    std::string In(const char* name) const { return (folder.path / name).string(); }
    // Computed from the document at the moment of the call, so it reflects any change made to the
    // document earlier in the test.
    std::vector<std::uint8_t> Expected() const { return WriteCircuit(doc.ToCircuitData()); }

    TempFolder folder;
    CDoc doc;
};

// Each case builds its scene in `dir` and returns the path to save to.
using Scene = std::function<fs::path(const fs::path& dir)>;
// sizeLimit defaults to RLIM_INFINITY, so only a case that gives a number caps its writes.
struct FailedSaveCase {
    const char* name;
    Scene prepare;
    rlim_t sizeLimit = RLIM_INFINITY;
};

// The content already on disk in the scenes. A failed save must leave it unchanged in the snapshot
// comparison.
const std::vector<std::uint8_t> OldBytes = {'a', 'n', 'c', 'i', 'e', 'n'};

class CircuitSaveFailureTest : public CircuitSaveTest {
protected:
    // The save is refused, says why, and leaves the scene, the document and its path as they were.
    void ExpectRefused(const FailedSaveCase& c) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so a leftover from one case cannot hide or cause a
        // difference in another.
        TempFolder scene;
        ASSERT_FALSE(scene.path.empty());
        const fs::path target = c.prepare(scene.path);
        // The snapshot is taken after the scene is built and before the save. A temporary file
        // left behind, or a partly overwritten file, then shows up as a difference.
        const auto before = scene.Contents();
        // A known path name, so the check at the end can see whether the failed save adopted the
        // target path.
        doc.SetPathName("/before.tfl");

        std::string error;
        bool saved = false;
        {
            // The cap is scoped to the save alone, so the snapshot and the test output afterwards
            // are not limited.
            FileSizeLimit limit(c.sizeLimit);
            saved = doc.OnSaveDocument(target.string(), error);
        }
        EXPECT_FALSE(saved);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(scene.Contents(), before);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(doc.GetPathName(), "/before.tfl");
    }
};

TEST_F(CircuitSaveFailureTest, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
    const FailedSaveCase cases[] = {
        {"folder does not exist", [](const fs::path& dir) { return dir / "missing" / "c.tfl"; }},
        {"path is a folder",
         [](const fs::path& dir) {
             // A folder sits where the file should be, with a file inside it. A save that replaced
             // or emptied the folder would change the snapshot.
             fs::create_directory(dir / "c.tfl");
             WriteBytes(dir / "c.tfl" / "inside", OldBytes);
             return dir / "c.tfl";
         }},
        {"path is a pipe",
         [](const fs::path& dir) {
             ::mkfifo((dir / "c.tfl").c_str(), 0644);
             // The target is a named pipe rather than a regular file.
             return dir / "c.tfl";
         }},
        {"disk full halfway",
         [](const fs::path& dir) {
             // The old file exists, and the 64-byte cap given below stops the new content partway
             // through.
             WriteBytes(dir / "c.tfl", OldBytes);
             return dir / "c.tfl";
         },
         64},
    };
    // Makes sure the circuit is longer than the 64-byte cap, so the "disk full halfway" case
    // really hits the limit.
    ASSERT_GT(Expected().size(), 64u);
    for (const FailedSaveCase& c : cases)
        ExpectRefused(c);
}

// Root writes through permission bits: as root these cases cannot fail where they claim to
// check, so they are skipped, and ./test runs them again as an unprivileged user. There
// TRAFILANE_REQUIRE_PERMISSIONS=1 turns the skip into a failure.
TEST_F(CircuitSaveFailureTest, ReadOnlyFoldersAndFilesAreRefused) {
    if (::geteuid() == 0) {
        const char* required = std::getenv("TRAFILANE_REQUIRE_PERMISSIONS");
        if (required != nullptr && std::string(required) == "1")
            FAIL() << "running as root, where permission bits do not apply";
        GTEST_SKIP() << "running as root, where permission bits do not apply; ./test runs this "
                        "case as an unprivileged user";
    }
    const FailedSaveCase cases[] = {
        {"read-only folder",
         [](const fs::path& dir) {
             fs::create_directory(dir / "ro");
             WriteBytes(dir / "ro" / "c.tfl", OldBytes);
             // The folder is made read-only only after the file is written into it. The file
             // itself stays writable, but no entry can be added to or removed from the folder.
             fs::permissions(dir / "ro", fs::perms(0555));
             return dir / "ro" / "c.tfl";
         }},
        {"read-only file",
         [](const fs::path& dir) {
             WriteBytes(dir / "c.tfl", OldBytes);
             // Here the folder stays writable, so only the file's own mode stands in the way. The
             // save is still expected to be refused.
             fs::permissions(dir / "c.tfl", fs::perms(0444));
             return dir / "c.tfl";
         }},
    };
    for (const FailedSaveCase& c : cases)
        ExpectRefused(c);
}

TEST_F(CircuitSaveTest, SavingKeepsPermissionsAndLinks) {
    WriteBytes(In("mode.tfl"), {'x'});
    // 0604 differs from the 0644 a new file would get, so a save that recreated the file with
    // default permissions would fail the check below.
    fs::permissions(In("mode.tfl"), fs::perms(0604));
    WriteBytes(In("real.tfl"), {'y'});
    // The relative target resolves inside the folder. A save through link.tfl has to write
    // real.tfl and keep the link itself.
    fs::create_symlink("real.tfl", In("link.tfl"));
    // Fixes the umask for the new file. With the usual 0666 creation mode, 022 leaves 0644, the
    // value checked for new.tfl.
    const mode_t mask = ::umask(022);

    std::string error;
    // One error string is shared by all three saves. It is printed only with the failing save.
    for (const char* name : {"mode.tfl", "link.tfl", "new.tfl"})
        EXPECT_TRUE(doc.OnSaveDocument(In(name), error)) << name << ": " << error;
    ::umask(mask);

    const std::vector<std::uint8_t> written = Expected();
    const std::string bytes(written.begin(), written.end());
    // The link is listed by its target text rather than by the bytes it points to. The written
    // bytes appear under real.tfl.
    const std::map<std::string, std::string> expected = {
        {"mode.tfl", bytes}, {"real.tfl", bytes}, {"link.tfl", "-> real.tfl"}, {"new.tfl", bytes}};
    EXPECT_EQ(folder.Contents(), expected); // nothing else left behind
    EXPECT_EQ(ModeOf(In("mode.tfl")), 0604u);
    EXPECT_EQ(ModeOf(In("new.tfl")), 0644u);
    EXPECT_FALSE(doc.IsModified());
}

} // namespace
