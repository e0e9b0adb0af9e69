// Content, scenes and scripts are read only from regular files and never past a cap: a pipe, a
// device or a folder at the path is refused at once, with the reason in the message.

#include "engine/core/AssetSource.h"
#include "engine/core/FileRead.h"
#include "engine/scene/SceneFile.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Builds a scratch folder with one entry of each awkward kind and reads them at two levels.
// ReadRegularFile is called directly to pin its exact error texts, and then ReadSceneFile goes
// through a FolderAssetSource to show that the same reasons reach whoever loads a scene. Both
// tests rely on SetUp having made the files, and each gets a folder of its own.
class FileReadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.Valid());
        // Makes the scenes folder as well, which the writes below need. The inner folder is named
        // like a scene so that only its kind can give it away.
        fs::create_directories(dir / "scenes" / "Folder.json");
        // The stream is a temporary, so the file is flushed and closed by the end of the
        // statement.
        std::ofstream(dir / "scenes" / "Small.json") << R"({"objects": []})";
        std::ofstream(dir / "Big.txt") << std::string(5000, 'x');
        // Nothing ever opens the writing end, so a plain blocking open for reading would hang the
        // test here.
        ASSERT_EQ(::mkfifo((dir / "scenes" / "Pipe.json").c_str(), 0600), 0);
    }
    testing::ScratchDir dir;
};

TEST_F(FileReadTest, OnlyRegularFilesWithinTheCapAreRead) {
    struct Case {
        fs::path path;
        size_t cap;
        const char* error; // empty when the read succeeds
    };
    // The cap is inclusive: 5000 bytes pass a cap of 5000 and fail one of 4096, which the message
    // gives as 4 KB.
    const Case cases[] = {
        {dir / "scenes" / "Small.json", 1000, ""},
        {dir / "Big.txt", 5000, ""},
        {dir / "Big.txt", 4096, "it is larger than 4 KB"},
        {dir / "scenes" / "Folder.json", 1000, "it is a folder"},
        {dir / "scenes" / "Pipe.json", 1000, "it is a pipe, not a regular file"},
        {"/dev/zero", 1000, "it is a device, not a regular file"},
        {dir / "absent.json", 1000, "it does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        std::string error;
        std::optional<std::string> bytes = ReadRegularFile(c.path, c.cap, error);
        EXPECT_EQ(bytes.has_value(), *c.error == '\0');
        // Compared even on success, so a good read must leave the error empty.
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(FileReadTest, ASceneThatIsAPipeOrAFolderFailsItsLoadNamingWhy) {
    FolderAssetSource content(dir.Path());
    struct Case {
        const char* path;
        const char* error;
    };
    const Case cases[] = {
        {"scenes/Pipe.json", "the file cannot be read: it is a pipe, not a regular file"},
        {"scenes/Folder.json", "the file cannot be read: it is a folder"},
        {"scenes/Absent.json", "the file cannot be read: it does not exist"},
        {"../outside.json", "the path is absolute or leaves the content folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SceneReadResult result = ReadSceneFile(content, c.path);
        EXPECT_FALSE(result.ok());
        // A search rather than an exact match, which leaves room for other text around the reason.
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
        // A failed read must stop the load there, not go on to the parser as empty text and be
        // reported as bad JSON.
        EXPECT_EQ(result.error.find("malformed JSON"), std::string::npos) << result.error;
    }
    EXPECT_TRUE(ReadSceneFile(content, "scenes/Small.json").ok());
    EXPECT_FALSE(content.ReadText("scenes/Pipe.json")) << "plain reads refuse it too, without blocking";
}

} // namespace
} // namespace engine
