#include "model/CircuitFile.h"
#include "model/Doc.h"
#include "model/TempFolder.h"
#include "support/ModelFixtures.h"

#include <gtest/gtest.h>

#include <csignal>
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
    explicit FileSizeLimit(rlim_t bytes) {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit capped = m_old;
        capped.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

unsigned ModeOf(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class CircuitSaveTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        doc.AddNode(MakeNode(RoadEnd, 2, 3, Right));
        doc.AddNode(MakeNode(StraightRoad, 3, 3, Right, 4));
        ASSERT_TRUE(doc.IsModified());
    }
    std::string In(const char* name) const { return (folder.path / name).string(); }
    std::vector<std::uint8_t> Expected() const { return WriteCircuit(doc.ToCircuitData()); }

    TempFolder folder;
    CDoc doc;
};

TEST_F(CircuitSaveTest, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
    const std::vector<std::uint8_t> old = {'a', 'n', 'c', 'i', 'e', 'n'};
    // Root writes through permission bits, so those cases only mean something for other users.
    const bool permissionsApply = ::geteuid() != 0;
    // Each case builds its scene in `dir` and returns the path to save to.
    using Scene = std::function<fs::path(const fs::path& dir)>;
    struct Case {
        const char* name;
        bool needsPermissions;
        Scene prepare;
        rlim_t sizeLimit = RLIM_INFINITY;
    };
    const Case cases[] = {
        {"folder does not exist", false, [](const fs::path& dir) { return dir / "missing" / "c.tfl"; }},
        {"path is a folder", false,
         [&](const fs::path& dir) {
             fs::create_directory(dir / "c.tfl");
             WriteBytes(dir / "c.tfl" / "inside", old);
             return dir / "c.tfl";
         }},
        {"path is a pipe", false,
         [](const fs::path& dir) {
             ::mkfifo((dir / "c.tfl").c_str(), 0644);
             return dir / "c.tfl";
         }},
        {"disk full halfway", false,
         [&](const fs::path& dir) {
             WriteBytes(dir / "c.tfl", old);
             return dir / "c.tfl";
         },
         64},
        {"read-only folder", true,
         [&](const fs::path& dir) {
             fs::create_directory(dir / "ro");
             WriteBytes(dir / "ro" / "c.tfl", old);
             fs::permissions(dir / "ro", fs::perms(0555));
             return dir / "ro" / "c.tfl";
         }},
        {"read-only file", true,
         [&](const fs::path& dir) {
             WriteBytes(dir / "c.tfl", old);
             fs::permissions(dir / "c.tfl", fs::perms(0444));
             return dir / "c.tfl";
         }},
    };
    ASSERT_GT(Expected().size(), 64u);
    for (const Case& c : cases) {
        if (c.needsPermissions && !permissionsApply)
            continue;
        SCOPED_TRACE(c.name);
        TempFolder scene;
        const fs::path target = c.prepare(scene.path);
        const auto before = scene.Contents();
        doc.SetPathName("/before.tfl");

        std::string error;
        bool saved = false;
        {
            FileSizeLimit limit(c.sizeLimit);
            saved = doc.OnSaveDocument(target.string(), error);
        }
        EXPECT_FALSE(saved);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(scene.Contents(), before);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(doc.GetPathName(), "/before.tfl");
    }
}

TEST_F(CircuitSaveTest, SavingKeepsPermissionsAndLinks) {
    WriteBytes(In("mode.tfl"), {'x'});
    fs::permissions(In("mode.tfl"), fs::perms(0604));
    WriteBytes(In("real.tfl"), {'y'});
    fs::create_symlink("real.tfl", In("link.tfl"));
    const mode_t mask = ::umask(022);

    std::string error;
    for (const char* name : {"mode.tfl", "link.tfl", "new.tfl"})
        EXPECT_TRUE(doc.OnSaveDocument(In(name), error)) << name << ": " << error;
    ::umask(mask);

    const std::vector<std::uint8_t> written = Expected();
    const std::string bytes(written.begin(), written.end());
    const std::map<std::string, std::string> expected = {
        {"mode.tfl", bytes}, {"real.tfl", bytes}, {"link.tfl", "-> real.tfl"}, {"new.tfl", bytes}};
    EXPECT_EQ(folder.Contents(), expected); // nothing else left behind
    EXPECT_EQ(ModeOf(In("mode.tfl")), 0604u);
    EXPECT_EQ(ModeOf(In("new.tfl")), 0644u);
    EXPECT_FALSE(doc.IsModified());
}

} // namespace
