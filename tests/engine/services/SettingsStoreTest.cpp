/*
 * Tests the settings store through its public calls and through the files it leaves on disk. The
 * usual path is to set values, flush, then load the same file into a second store, so that the
 * compared values came from disk and not from memory. Other tests first plant damaged content,
 * leftover temp files or obstacles, then check the results of Load and Flush, the warnings and the
 * files beside the target. Stores in one test share the fixture's log, so the capture has to be
 * cleared before a later step's warnings can be judged alone.
 */
#include "engine/services/SettingsStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <climits>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include "support/ScratchDir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Binary mode and raw stream iterators keep whitespace, NULs and line ends as they are. A file
// that cannot be opened reads as "", so a test that cares must check that it exists first.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes by length, so embedded NULs reach the file, and the stream closes on return, before a
// store loads it. Parent folders are not created; the caller must do that.
void WriteText(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Appending, not "f" + to_string(i): GCC 12 misreports that as an overlapping copy at -O3.
std::string Numbered(std::string_view prefix, size_t i) {
    std::string s(prefix);
    s += std::to_string(i);
    return s;
}

// Appends to the file name itself, where operator/ would add a path level: settings.json with
// ".corrupt-1" becomes settings.json.corrupt-1 in the same folder.
fs::path Sibling(const fs::path& file, const std::string& suffix) {
    fs::path p = file;
    p += suffix;
    return p;
}

class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.Valid()); }

    // A store on `file` as a fresh process would see it.
    SettingsStore Reopened() {
        // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The load
        // must succeed, so this helper does not suit a file that is still damaged.
        SettingsStore s(file, log);
        EXPECT_TRUE(s.Load());
        return s;
    }

    testing::ScratchDir dir;
    // Neither parent folder exists at the start, so a first Flush has to create both levels. Tests
    // that plant a file here create them first.
    fs::path file = dir / "profile" / "slot1" / "settings.json";
    Log log;
    LogCapture capture{log};
};

TEST_F(SettingsStoreTest, MissingFileIsAnEmptyStoreWithoutWarnings) {
    SettingsStore store(file, log);
    EXPECT_TRUE(store.Load());
    EXPECT_TRUE(store.Keys().empty());
    EXPECT_EQ(store.GetInt("absent", 17), 17);
    EXPECT_EQ(store.GetFloat("absent", 2.5f), 2.5f);
    EXPECT_EQ(store.GetString("absent", "fallback"), "fallback");
    EXPECT_FALSE(store.HasKey("absent"));
    EXPECT_EQ(capture.Count(LogLevel::Warning), 0);
    EXPECT_FALSE(fs::exists(file.parent_path())) << "loading must not create anything";
}

TEST_F(SettingsStoreTest, FlushCreatesTheFolderAndValuesSurviveReopening) {
    SettingsStore store(file, log);
    store.SetInt("volume", 7);
    store.SetFloat("sensitivity", 1.75f);
    store.SetString("name", "Plindrow");
    ASSERT_TRUE(store.Flush());

    SettingsStore again = Reopened();
    // The keys come back in sorted order, not in the order they were set.
    EXPECT_EQ(again.Keys(), (std::vector<std::string>{"name", "sensitivity", "volume"}));
    EXPECT_EQ(again.GetInt("volume", 0), 7);
    EXPECT_EQ(again.GetFloat("sensitivity", 0), 1.75f);
    EXPECT_EQ(again.GetString("name"), "Plindrow");
    EXPECT_EQ(capture.Count(LogLevel::Warning), 0);
    // Nothing but the file itself is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST_F(SettingsStoreTest, WrongTypeReturnsDefaultAndSetReplacesType) {
    SettingsStore store(file, log);
    store.SetInt("k", 5);
    // A type mismatch reads like an absent key: the caller's default comes back and the stored int
    // 5 stays as it was.
    EXPECT_EQ(store.GetFloat("k", 2.5f), 2.5f);
    EXPECT_EQ(store.GetString("k", "d"), "d");
    EXPECT_EQ(store.GetInt("k", 0), 5);

    store.SetString("k", "text");
    EXPECT_EQ(store.GetInt("k", -1), -1);
    EXPECT_EQ(store.GetString("k"), "text");

    // The type must survive the file too: a float 1.0 is not an int 1, a string "3" not an int 3.
    store.SetFloat("f", 1.0f);
    store.SetString("s", "3");
    store.SetInt("i", 2);
    ASSERT_TRUE(store.Flush());
    SettingsStore again = Reopened();
    EXPECT_EQ(again.GetInt("f", -7), -7);
    EXPECT_EQ(again.GetFloat("f", -7), 1.0f);
    EXPECT_EQ(again.GetInt("s", -7), -7);
    // There is no conversion in either direction, not even for 2, which a float could hold
    // exactly.
    EXPECT_EQ(again.GetFloat("i", -7), -7);
    EXPECT_EQ(again.GetInt("i", -7), 2);
}

TEST_F(SettingsStoreTest, FloatsAndIntsRoundTripExactly) {
    // Values that a short decimal form would lose. The float after 1 is about 1.00000012 and needs
    // nine significant digits, and 16777217 is 2^24 + 1, which as a float is already 16777216
    // before it is stored.
    const float floats[] = {0.1f,
                            -0.0f,
                            0.0f,
                            1.0f / 3.0f,
                            3.14159265f,
                            std::nextafter(1.0f, 2.0f),
                            16777217.0f,
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::lowest(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    const int ints[] = {0, -1, 1, INT_MAX, INT_MIN, 123456789};
    SettingsStore store(file, log);
    for (size_t i = 0; i < std::size(floats); ++i) store.SetFloat(Numbered("f", i), floats[i]);
    for (size_t i = 0; i < std::size(ints); ++i) store.SetInt(Numbered("i", i), ints[i]);
    // Kept out of the table because the loop below demands identical bits, while for a NaN only
    // being a NaN is required.
    store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    ASSERT_TRUE(store.Flush());

    SettingsStore again = Reopened();
    for (size_t i = 0; i < std::size(floats); ++i) {
        float got = again.GetFloat(Numbered("f", i), 42.0f);
        // Compares bits because -0.0f == 0.0f would hide a lost sign. The default 42 is not in the
        // table, so a missing entry fails too.
        EXPECT_EQ(std::bit_cast<uint32_t>(got), std::bit_cast<uint32_t>(floats[i])) << "float " << floats[i];
    }
    for (size_t i = 0; i < std::size(ints); ++i) EXPECT_EQ(again.GetInt(Numbered("i", i), 42), ints[i]);
    EXPECT_TRUE(std::isnan(again.GetFloat("nan", 0)));
}

TEST_F(SettingsStoreTest, KeysAndStringsWithOddCharactersRoundTrip) {
    // Each string serves both as a key and as a value. "format" and "entries" are also member
    // names of the file itself, so user keys must not collide with them.
    const std::string odd[] = {"",
                               " ",
                               "with spaces  ",
                               "quote\"d",
                               "back\\slash",
                               "new\nline\r\ttab",
                               std::string("nul\0inside", 10),
                               "\x01\x1f\x7f",
                               "ünïcødé",
                               "日本語のキー",
                               "emoji \xF0\x9F\x91\xBB",
                               "{\"looks\": [\"like\", \"json\"]}",
                               "../../etc/passwd",
                               "format",
                               "entries"};
    SettingsStore store(file, log);
    for (size_t i = 0; i < std::size(odd); ++i) {
        // The value is the next string in the list, wrapping at the end, so key 14 holds string 0.
        // The shift makes a mix-up of key and value visible.
        store.SetString(odd[i], odd[(i + 1) % std::size(odd)]);
        // A second key per string, which gives 30 keys for the 15 strings.
        store.SetInt("int:" + odd[i], static_cast<int>(i));
    }
    ASSERT_TRUE(store.Flush());
    SettingsStore again = Reopened();
    EXPECT_EQ(again.Keys().size(), 2 * std::size(odd));
    for (size_t i = 0; i < std::size(odd); ++i) {
        EXPECT_EQ(again.GetString(odd[i], "missing"), odd[(i + 1) % std::size(odd)]) << "key #" << i;
        EXPECT_EQ(again.GetInt("int:" + odd[i], -1), static_cast<int>(i)) << "key #" << i;
    }
}

TEST_F(SettingsStoreTest, InvalidUtf8IsRefusedWithAWarning) {
    // The last one is a three-byte sequence cut off after its second byte.
    const std::string bad[] = {"\xff", "\xc0\xaf" /* overlong '/' */, "\xed\xa0\x80" /* surrogate */, "cut\xe6\x97"};
    SettingsStore store(file, log);
    for (const std::string& b : bad) {
        capture.Clear();
        // Each bad string is tried once as a key and once as a value, hence two warnings. Neither
        // call may store anything, so even the valid key "good" stays absent.
        store.SetInt(b, 1);
        store.SetString("good", b);
        EXPECT_EQ(capture.Count(LogLevel::Warning), 2);
    }
    EXPECT_TRUE(store.Keys().empty());
    EXPECT_TRUE(store.Flush()) << "refused input must never make the store unsavable";
}

TEST_F(SettingsStoreTest, DeletionsPersistAndLoadDiscardsUnsavedChanges) {
    SettingsStore store(file, log);
    store.SetInt("a", 1);
    store.SetInt("b", 2);
    store.SetInt("c", 3);
    ASSERT_TRUE(store.Flush());
    store.DeleteKey("b");
    // Deleting an absent key does nothing and does not make the next Flush fail.
    store.DeleteKey("never-there");
    EXPECT_FALSE(store.HasKey("b"));
    ASSERT_TRUE(store.Flush());
    EXPECT_EQ(Reopened().Keys(), (std::vector<std::string>{"a", "c"}));

    store.SetInt("unsaved", 9);
    // Load replaces what is in memory with the content of the file, so a change that was not
    // flushed is gone.
    ASSERT_TRUE(store.Load());
    EXPECT_FALSE(store.HasKey("unsaved"));
    EXPECT_EQ(store.GetInt("c", 0), 3);

    store.DeleteAll();
    EXPECT_TRUE(store.Keys().empty());
    ASSERT_TRUE(store.Flush());
    EXPECT_TRUE(Reopened().Keys().empty());
}

// The content is a std::string because the garbage case starts with a NUL and is built with an
// explicit length of 11.
struct CorruptCase {
    const char* name;
    std::string content;
};

// None of these files holds a sound entry, so the store must end up empty whether the whole file
// or just one entry is bad. Load returns false and keeps the bytes under .corrupt-1, and the store
// stays usable for the next Flush.
TEST_F(SettingsStoreTest, DamagedFileIsKeptAsideAndTheNextFlushWritesAGoodOne) {
    const std::string good =
        R"({"format":"zorvik-settings","version":1,"entries":{"volume":{"type":"int","value":7}}})";
    // Wraps one entry in an otherwise valid file, so a failure can come from that entry alone.
    auto withEntry = [](const std::string& entry) {
        return R"({"format":"zorvik-settings","version":1,"entries":{"k":)" + entry + "}}";
    };
    // 4294967296 is 2^32, which would turn into 0 if it were cut to 32 bits, and 1e300 is far
    // beyond the largest float, about 3.4e38. Both must be rejected and not wrapped or rounded.
    const CorruptCase cases[] = {
        {"binary garbage", std::string("\x00\xff\x13garbage\x9c", 11)},
        {"empty file", ""},
        {"truncated", good.substr(0, good.size() / 2)},
        {"not an object", "[1, 2, 3]"},
        {"wrong format name", R"({"format":"other-game","version":1,"entries":{}})"},
        {"unsupported version", R"({"format":"zorvik-settings","version":99,"entries":{}})"},
        {"entries not an object", R"({"format":"zorvik-settings","version":1,"entries":[]})"},
        {"entry not an object", withEntry("5")},
        {"int holding a string", withEntry(R"({"type":"int","value":"seven"})")},
        {"int holding a fraction", withEntry(R"({"type":"int","value":1.5})")},
        {"int out of 32-bit range", withEntry(R"({"type":"int","value":4294967296})")},
        {"float holding text", withEntry(R"({"type":"float","value":"abc"})")},
        {"float out of range", withEntry(R"({"type":"float","value":1e300})")},
        {"string holding a number", withEntry(R"({"type":"string","value":12})")},
        {"unknown type", withEntry(R"({"type":"bool","value":true})")},
        {"missing value", withEntry(R"({"type":"int"})")},
        {"invalid UTF-8 inside", withEntry("{\"type\":\"string\",\"value\":\"\xff\"}")},
    };
    fs::create_directories(file.parent_path());
    const fs::path kept = Sibling(file, ".corrupt-1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Frees the first number for each case. With the earlier copy still there, the next one
        // would be kept under a higher number.
        fs::remove(kept);
        WriteText(file, c.content);
        capture.Clear();

        SettingsStore store(file, log);
        EXPECT_FALSE(store.Load());
        EXPECT_TRUE(store.Keys().empty());
        EXPECT_TRUE(capture.Contains(LogLevel::Warning, file.string())) << "the warning must name the file";
        ASSERT_TRUE(fs::exists(kept)) << "the damaged file must be kept";
        EXPECT_EQ(ReadText(kept), c.content) << "the kept copy must be the damaged bytes";
        EXPECT_TRUE(capture.Contains(LogLevel::Warning, kept.string())) << "the warning must say where it went";

        store.SetInt("volume", 3);
        ASSERT_TRUE(store.Flush());
        EXPECT_EQ(ReadText(kept), c.content) << "the flush must not touch the kept copy";
        // Drops the warnings of the damaged load, so the check below sees only those of the clean
        // reopening.
        capture.Clear();
        EXPECT_EQ(Reopened().GetInt("volume", 0), 3);
        EXPECT_EQ(capture.Count(LogLevel::Warning), 0);
    }
}

TEST_F(SettingsStoreTest, ADamagedEntryCostsThatEntryAlone) {
    // Each bad entry sits between good ones; one case a time, so each is known to cost itself alone.
    const std::pair<const char*, const char*> badEntries[] = {
        {"float holding text", R"({"type":"float","value":"loud"})"},
        {"int holding a fraction", R"({"type":"int","value":3.5})"},
        {"int holding a string", R"({"type":"int","value":"7"})"},
        {"int holding a boolean", R"({"type":"int","value":true})"},
        {"int out of 32-bit range", R"({"type":"int","value":4294967296})"},
        {"entry not an object", "12"},
        {"unknown type", R"({"type":"bool","value":true})"},
    };
    fs::create_directories(file.parent_path());
    const fs::path kept = Sibling(file, ".corrupt-1");
    for (const auto& [name, bad] : badEntries) {
        SCOPED_TRACE(name);
        fs::remove(kept);
        // The bad entry stands second of four, so entries both before and after it must survive.
        const std::string content =
            std::string(R"({"format":"zorvik-settings","version":1,"entries":{)") +
            R"("alpha":{"type":"int","value":7},"bad key":)" + bad +
            R"(,"name":{"type":"string","value":"Plindrow"},"volume":{"type":"float","value":0.5}}})";
        WriteText(file, content);
        capture.Clear();

        SettingsStore store(file, log);
        // False means that damage was found, not that nothing was loaded: three entries are usable
        // here.
        EXPECT_FALSE(store.Load()) << "the file was damaged";
        EXPECT_EQ(store.GetInt("alpha", 0), 7);
        EXPECT_EQ(store.GetString("name"), "Plindrow");
        EXPECT_EQ(store.GetFloat("volume", 0), 0.5f);
        EXPECT_FALSE(store.HasKey("bad key"));
        EXPECT_EQ(capture.Count(LogLevel::Warning), 1) << "one warning for the file";
        EXPECT_TRUE(capture.Contains(LogLevel::Warning, file.string()));
        EXPECT_TRUE(capture.Contains(LogLevel::Warning, "'bad key'")) << "the warning names the entry";
        ASSERT_TRUE(fs::exists(kept));
        EXPECT_EQ(ReadText(kept), content) << "the file as it was is kept aside";

        // The kept entries are on disk again without another flush.
        capture.Clear();
        SettingsStore reopened = Reopened();
        // The rewritten file no longer holds 'bad key', so this load succeeds and the damage is
        // not reported a second time.
        EXPECT_EQ(reopened.Keys(), (std::vector<std::string>{"alpha", "name", "volume"}));
        EXPECT_EQ(reopened.GetFloat("volume", 0), 0.5f);
        EXPECT_EQ(capture.Count(LogLevel::Warning), 0);
    }
}

TEST_F(SettingsStoreTest, AFlushThatChangesNothingWritesNothing) {
    // A flush replaces the file by renaming a new one over it, so an unchanged inode means no write.
    auto inode = [&] {
        // Gives -1 for a missing file, so a file that vanished also differs from the inode noted
        // earlier.
        struct stat st {};
        return ::stat(file.c_str(), &st) == 0 ? static_cast<long long>(st.st_ino) : -1LL;
    };
    SettingsStore store(file, log);
    store.SetInt("level", 3);
    ASSERT_TRUE(store.Flush());
    const long long written = inode();

    // The same values again, stored afresh or reloaded: nothing is replaced.
    store.SetInt("level", 3);
    EXPECT_TRUE(store.Flush());
    EXPECT_EQ(inode(), written);
    // A store that has only loaded the file must also know that its values match the disk, without
    // a flush of its own before.
    SettingsStore reopened = Reopened();
    reopened.SetInt("level", 3);
    EXPECT_TRUE(reopened.Flush());
    EXPECT_EQ(inode(), written);

    // A real change is written at once.
    reopened.SetInt("level", 4);
    EXPECT_TRUE(reopened.Flush());
    // The old file still exists while the new one is written beside it, so the two cannot share an
    // inode number.
    EXPECT_NE(inode(), written);
    EXPECT_EQ(Reopened().GetInt("level", 0), 4);

    // A file removed or replaced behind the store's back is written again, unchanged values or not.
    fs::remove(file);
    EXPECT_TRUE(reopened.Flush());
    EXPECT_EQ(Reopened().GetInt("level", 0), 4);
    // This file is valid but empty, so its mere presence is not enough: Flush must notice that it
    // is not the one last written, or the level 4 would be lost.
    WriteText(file, R"({"format":"zorvik-settings","version":1,"entries":{}})");
    EXPECT_TRUE(reopened.Flush());
    EXPECT_EQ(Reopened().GetInt("level", 0), 4);
    EXPECT_EQ(capture.Count(LogLevel::Warning), 0);
}

TEST_F(SettingsStoreTest, EarlierKeptCopiesAreNeverOverwritten) {
    fs::create_directories(file.parent_path());
    const char* damages[] = {"first {", "second [", "third \""};
    for (const char* damage : damages) {
        // Each round damages the file anew and each failed load keeps a copy under the next free
        // number, so copy 1 must still hold "first {" after the third round.
        WriteText(file, damage);
        SettingsStore store(file, log);
        EXPECT_FALSE(store.Load());
    }
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(ReadText(Sibling(file, ".corrupt-" + std::to_string(n))), damages[n - 1]) << "copy " << n;
    }
}

TEST_F(SettingsStoreTest, LoadRemovesTempFilesOfDeadFlushesOnly) {
    SettingsStore store(file, log);
    store.SetInt("x", 1);
    ASSERT_TRUE(store.Flush());

    // Produces a process id that no longer belongs to a running process. The child leaves through
    // _exit, which skips the exit handlers and buffered output it inherited from the test.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    // Reaping matters: until it is waited for, an exited child remains as a zombie and its id
    // still counts as existing.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);

    const fs::path deadFlush = Sibling(file, ".tmp-" + std::to_string(child));
    // The temp suffix carries the id of the flushing process. One with the caller's own id must go
    // too, since this process is in Load and not in a flush.
    const fs::path ownFlush = Sibling(file, ".tmp-" + std::to_string(::getpid()));
    const fs::path liveFlush = Sibling(file, ".tmp-1"); // init never dies
    // Has the temp suffix but another base name, so it belongs to a different file and must stay.
    const fs::path unrelated = file.parent_path() / "other.json.tmp-5";
    for (const fs::path& p : {deadFlush, ownFlush, liveFlush, unrelated}) WriteText(p, "{ half writ");

    SettingsStore again(file, log);
    EXPECT_TRUE(again.Load());
    // The half-written temp files must not affect the values: x still comes from the completed
    // flush.
    EXPECT_EQ(again.GetInt("x", 0), 1);
    EXPECT_FALSE(fs::exists(deadFlush));
    EXPECT_FALSE(fs::exists(ownFlush));
    EXPECT_TRUE(fs::exists(liveFlush)) << "another process may be mid-flush";
    EXPECT_TRUE(fs::exists(unrelated));
    EXPECT_EQ(capture.Count(LogLevel::Warning), 0);
}

TEST_F(SettingsStoreTest, FlushFailuresAreReportedAndLoseNothing) {
    // The folder cannot be created because a file sits where it should be.
    fs::create_directories(dir.Path());
    WriteText(dir / "blocker", "mine");
    SettingsStore blocked(dir / "blocker" / "settings.json", log);
    blocked.SetInt("x", 1);
    EXPECT_FALSE(blocked.Flush());
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, (dir / "blocker" / "settings.json").string()));
    EXPECT_EQ(ReadText(dir / "blocker"), "mine");

    // A folder sits at the file's path: it is reported, not moved away or replaced.
    capture.Clear();
    const fs::path folderPath = dir / "is-a-folder";
    // The inner folder gives the target some content, whose survival at the end shows that it was
    // neither emptied nor replaced.
    fs::create_directories(folderPath / "inside");
    SettingsStore onFolder(folderPath, log);
    EXPECT_FALSE(onFolder.Load());
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, folderPath.string()));
    // The failed Load leaves the store usable in memory; the obstacle shows again only at Flush.
    onFolder.SetInt("x", 1);
    EXPECT_FALSE(onFolder.Flush());
    EXPECT_TRUE(fs::is_directory(folderPath / "inside"));
    EXPECT_FALSE(fs::exists(Sibling(folderPath, ".corrupt-1")));
}

} // namespace
} // namespace engine
