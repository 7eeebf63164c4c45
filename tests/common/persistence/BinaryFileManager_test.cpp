/*
 * Saves and loads a small two-field record through BinaryFileManager and checks what is left on
 * disk after normal, interrupted and failing writes. NoteRecord describes the record to the
 * writer, and the RecordFormat specialization joins it to the manager's Save and Load. Save only
 * requests a write, which runs on the fixture's worker pool, so the tests call Flush before they
 * look at the file. AtomicFile is also used directly, to stage a temporary file that is not yet
 * renamed.
 */
#include "common/persistence/BinaryFileManager.h"

#include "engine/core/AtomicFile.h"
#include "common/persistence/NrbfDocument.h"
#include "common/persistence/NrbfWriter.h"
#include "common/persistence/RecordDecodingError.h"
#include "common/persistence/RecordView.h"
#include "support/EngineHarness.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <utility>

using namespace Assets::Common::Scripts::Serialization;
using Assets::Common::Scripts::Managers::BinaryFileManager;
using Engine::AtomicFile;

namespace {

// A small stored record of the test's own.
struct Note {
    std::int64_t Value = 0;
    std::string Text;
};

// The schema in `members` and the calls in WriteMembers must agree in order and type: the Int64
// first, then the string. The name is only viewed, so its text has to outlive the record.
class NoteRecord final : public RecordClass {
public:
    explicit NoteRecord(std::string_view name) : name(name) {}
    ClassName Name(const void*) const override { return {name, "Tests"}; }
    std::span<const MemberSchema> Members(const void*) const override { return members; }
    void WriteMembers(const void* object, NrbfWriter& writer) const override {
        writer.Int64(static_cast<const Note*>(object)->Value);
        writer.String(static_cast<const Note*>(object)->Text);
    }

private:
    std::string_view name;
    std::array<MemberSchema, 2> members{
        {{"Value", MemberType::Primitive(PrimitiveType::Int64)}, {"Text", MemberType::String()}}};
};

// The class name can be changed to produce a well-formed file that holds a record of some other
// class.
std::vector<std::uint8_t> Bytes(const Note& note, std::string_view className = "Note") {
    std::vector<std::uint8_t> out;
    NrbfWriter::Serialize(&note, NoteRecord(className), out);
    return out;
}

} // namespace

// Stands outside the unnamed namespace, because a specialization must be declared in a namespace
// enclosing its template. It also has to come before the first use of BinaryFileManager<Note>.
template <>
struct Assets::Common::Scripts::Serialization::RecordFormat<Note> {
    static void Write(const Note& note, std::vector<std::uint8_t>& out) { out = Bytes(note); }
    static std::shared_ptr<Note> Read(std::span<const std::uint8_t> bytes) {
        const NrbfDocument document(bytes);
        const RecordView root = document.Root();
        // A readable stream of another class gives null, while bytes that can't be decoded throw
        // from the document. Load passes on both outcomes.
        if (root.Class().name != "Note") return nullptr;
        auto note = std::make_shared<Note>();
        note->Value = root.Member("Value").Int64();
        // A stored null string becomes an empty text.
        note->Text = std::string(root.Member("Text").OptionalString().value_or(""));
        return note;
    }
};

namespace {

class BinaryFileManagerTest : public ::testing::Test {
protected:
    // Waits for queued writes while the folder still exists. `temp` is declared before the pool
    // and is therefore removed after it.
    ~BinaryFileManagerTest() override { pool.WaitIdle(); }
    void WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    TestSupport::TempFolder temp;
    const std::filesystem::path folder = temp.Path();
    Engine::WorkerPool pool{4};
};

} // namespace

TEST_F(BinaryFileManagerTest, LoadsNothingWithoutAFileAndRefusesAnEmptyOne) {
    BinaryFileManager<Note> store(folder, "note.data", pool);
    // A missing file is the normal first start and gives null. A file of zero bytes is damage and
    // throws.
    EXPECT_EQ(store.Load(), nullptr);
    WriteFile("note.data", {});
    EXPECT_THROW(store.Load(), RecordDecodingError);
}

TEST_F(BinaryFileManagerTest, AFileOfAnotherClassLoadsEmpty) {
    WriteFile("note.data", Bytes({7, "x"}, "Other"));
    EXPECT_EQ(BinaryFileManager<Note>(folder, "note.data", pool).Load(), nullptr);
}

TEST_F(BinaryFileManagerTest, SavesASnapshotTakenAtTheCall) {
    BinaryFileManager<Note> store(folder, "note.data", pool);
    Note note{41, "long text that makes the first record longer than the second"};
    // The note is changed straight after this call, while the write may still be queued, so Save
    // must have taken its bytes before returning.
    store.Save(note);
    note.Value = 42; // changed by the game right after the save request
    note.Text = "short";
    store.Flush();
    EXPECT_EQ(store.Load()->Value, 41);
    store.Save(note);
    store.Flush();
    const auto back = store.Load();
    EXPECT_EQ(back->Value, 42);
    EXPECT_EQ(back->Text, "short");
    // The second record is shorter than the first. Writing over the old file without cutting it
    // would leave the first one's last bytes behind and a larger size.
    EXPECT_EQ(std::filesystem::file_size(folder / "note.data"), Bytes(note).size()) << "no stale tail";
}

TEST_F(BinaryFileManagerTest, AWriteInterruptedBeforeTheRenameLeavesTheOldFileLoadable) {
    BinaryFileManager<Note> store(folder, "note.data", pool);
    store.Save({1, "old"});
    store.Flush();
    // The process dies after the new bytes reached the temporary file, before the rename.
    AtomicFile::WriteTemporary(folder / "note.data", Bytes({2, "new"}));
    // A new store stands for the next start of the program; it must read the old file and ignore
    // the temporary one.
    EXPECT_EQ(BinaryFileManager<Note>(folder, "note.data", pool).Load()->Text, "old");
    // The next start writes over the leftover temporary file.
    store.Save({3, "next"});
    store.Flush();
    EXPECT_EQ(store.Load()->Text, "next");
    EXPECT_FALSE(std::filesystem::exists(AtomicFile::TemporaryPath(folder / "note.data")));
}

TEST_F(BinaryFileManagerTest, TheCommitObserverSeesEachSaveOnceItIsInPlace) {
    // What the observer finds at the path when told: the browser copies the folder back then.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seen;
    AtomicFile::SetCommitObserver([&seen](const std::filesystem::path& path) {
        // The file is read inside the callback, so `seen` keeps what was at the path at that
        // moment, not what a later save put there.
        std::ifstream in(path, std::ios::binary);
        seen.emplace_back(path.filename().string(), std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
    });
    // Taken out however the test ends, once no write is left to report into `seen`.
    struct ObserverRemoval {
        // Declared after `seen`, so this guard is destroyed first and the callback can't write
        // into a dead vector. Waiting comes before removal for the same reason.
        Engine::WorkerPool& pool;
        ~ObserverRemoval() {
            pool.WaitIdle();
            AtomicFile::SetCommitObserver(nullptr);
        }
    } removal{pool};
    BinaryFileManager<Note> store(folder, "note.data", pool);
    store.Save({1, "first"});
    store.Flush();
    // Writing only the temporary file must not call the observer, so this record is absent from
    // the two entries expected below.
    AtomicFile::WriteTemporary(folder / "note.data", Bytes({2, "not in place"}));
    store.Save({3, "second"});
    store.Flush();
    // A save that cannot be put in place tells nothing.
    std::filesystem::remove_all(folder);
    EXPECT_THROW(AtomicFile::Write(folder / "note.data", Bytes({4, "lost"})), std::runtime_error);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(std::string("note.data"), Bytes({1, "first"})));
    EXPECT_EQ(seen[1], std::make_pair(std::string("note.data"), Bytes({3, "second"})));
}

TEST_F(BinaryFileManagerTest, TheLastOfManyCloseSavesWins) {
    // Two stores of one type on one file, saving alternately as fast as they can.
    BinaryFileManager<Note> first(folder, "note.data", pool);
    BinaryFileManager<Note> second(folder, "note.data", pool);
    // Odd values go through `first` and even ones through `second`, so 300 comes from `second`.
    // The order of the Save calls must decide, not which worker finishes last.
    for (int value = 1; value <= 300; ++value) (value % 2 ? first : second).Save({value, std::to_string(value)});
    // Both stores are flushed, since either may still have a write pending.
    first.Flush();
    second.Flush();
    EXPECT_EQ(first.Load()->Value, 300);
}

TEST_F(BinaryFileManagerTest, AFailedWriteIsLoggedAtTheNextSaveAndLosesTheOldFileNot) {
    TestSupport::LogCapture log;
    // A directory of the temporary file's name blocks its creation, and so each write fails before
    // it touches the real file.
    std::filesystem::create_directories(folder / "note.data.tmp"); // the temporary file can't be created
    WriteFile("note.data", Bytes({5, "kept"}));
    BinaryFileManager<Note> store(folder, "note.data", pool);
    store.Save({6, "lost"});
    store.Flush();
    EXPECT_EQ(store.Load()->Text, "kept");
    // This save reports the failure of the one before it. Its own failure has no later save to
    // report it, which is why one warning is expected and not two.
    store.Save({7, "again"});
    store.Flush();
    const auto warnings = log.Texts(Engine::LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Could not write"), std::string::npos) << warnings[0];
}

TEST_F(BinaryFileManagerTest, KeepsAnUnreadableFileAsideUnderAFreeName) {
    BinaryFileManager<Note> store(folder, "note.data", pool);
    WriteFile("note.data", {1, 2, 3});
    EXPECT_EQ(store.KeepUnreadableFileAside(), folder / "note.data.bad");
    WriteFile("note.data", {4});
    // The first kept file still holds the plain .bad name, so the second gets a number. Neither
    // may overwrite the other.
    EXPECT_EQ(store.KeepUnreadableFileAside(), folder / "note.data.bad2");
    EXPECT_FALSE(std::filesystem::exists(folder / "note.data"));
    EXPECT_EQ(std::filesystem::file_size(folder / "note.data.bad"), 3u);
}

TEST_F(BinaryFileManagerTest, RemovesItsFile) {
    BinaryFileManager<Note> store(folder, "note.data", pool);
    // Removing when there is no file yet must pass without an error.
    store.RemoveSaveFile();
    store.Save({1, "x"});
    store.Flush();
    store.RemoveSaveFile();
    EXPECT_EQ(store.Load(), nullptr);
}
