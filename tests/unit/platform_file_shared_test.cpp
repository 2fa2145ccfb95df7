// What the file layer promises on every platform; runs on Linux and, under Wine, on Windows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/file/file.h"
#include "platform/file/folder_trust.h"

namespace {

namespace fs = std::filesystem;
using namespace vrn::platform;

// Gives each test an empty private folder, built and removed with the file layer itself, so that
// the same code runs on each platform. The folder name holds the test name but no process id: two
// runs at once need different values of VRN_TEST_TMPDIR.
class SharedFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* base = std::getenv("VRN_TEST_TMPDIR");
        dir_ = fs::path(base ? base : ::testing::TempDir()) /
               ("platform-file-shared-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Succeeds when there is nothing to remove, so a first run and a run after an aborted one
        // both start empty.
        ASSERT_TRUE(remove_tree(dir_));
        ASSERT_TRUE(create_private_dir_all(dir_));
    }
    void TearDown() override { EXPECT_TRUE(remove_tree(dir_)); }

    static void write(const fs::path& p, std::string_view bytes) {
        // A failed ASSERT returns from this helper only; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(replace_file_atomically(p, bytes));
    }
    static std::string read(const fs::path& p) { return read_whole_file(p).value(); }

    fs::path dir_;
};

// Each disposition meets a file that already holds "hello". Opening without truncation and writing
// "xy" changes the first two bytes only, which gives "xyllo"; truncation leaves just "xy";
// CreateNew refuses and the content stays.
TEST_F(SharedFileTest, DispositionsDecideWhatAnOpenMakesOrKeeps) {
    const fs::path p = dir_ / "f";
    EXPECT_EQ(open_for_read(p).error().kind(), vrn::ErrorKind::NotFound);
    const struct {
        Disposition disposition;
        bool opens;
        std::string after;  // the content after the open and a write of "xy"
    } cases[] = {
        {Disposition::OpenExisting, true, "xyllo"},
        {Disposition::OpenOrCreate, true, "xyllo"},
        {Disposition::CreateNew, false, "hello"},
        {Disposition::CreateOrTruncate, true, "xy"},
    };
    for (const auto& c : cases) {
        // Restores the content that the round before changed.
        write(p, "hello");
        auto f = open_file(p, {.access = Access::Write, .disposition = c.disposition});
        ASSERT_EQ(f.has_value(), c.opens) << static_cast<int>(c.disposition);
        if (f) {
            ASSERT_TRUE(write_all(*f, "xy"));
            ASSERT_TRUE(f->close());
        } else {
            EXPECT_EQ(f.error().kind(), vrn::ErrorKind::AlreadyExists);
        }
        EXPECT_EQ(read(p), c.after) << static_cast<int>(c.disposition);
    }
}

TEST_F(SharedFileTest, PositionalCallsKeepThePositionAndAppendGoesToTheEnd) {
    const fs::path p = dir_ / "f";
    auto f = open_file(p, {.access = Access::ReadWrite, .disposition = Disposition::CreateNew});
    ASSERT_TRUE(f) << f.error().full_text();
    ASSERT_TRUE(write_all(*f, "abc"));
    // Writes beyond the end: bytes 3 to 9 become a gap of zeros and the length is 10 + 1 = 11,
    // while the position stays at 3.
    ASSERT_TRUE(write_at(*f, 10, "Z"));
    EXPECT_EQ(file_length(*f).value(), 11u);
    char buf[4] = {};
    EXPECT_EQ(read_at(*f, 1, buf, 2).value(), 2u);
    EXPECT_EQ(std::string(buf, 2), "bc");
    // The position is still after "abc".
    ASSERT_TRUE(write_all(*f, "d"));
    // Asks for four bytes, but only bytes 9 and 10 exist: the last zero of the gap and "Z". A
    // short count at the end is no error.
    EXPECT_EQ(read_at(*f, 9, buf, 4).value(), 2u);
    EXPECT_EQ(std::string(buf, 2), std::string("\0Z", 2));
    ASSERT_TRUE(set_length(*f, 2));
    // The position is 4 after "abcd", beyond the new length of 2, so without the seek the next
    // read would find nothing.
    ASSERT_TRUE(seek_to_start(*f));
    EXPECT_EQ(read_some(*f, buf, 4).value(), 2u);
    // Zero bytes read means the end of the file.
    EXPECT_EQ(read_some(*f, buf, 4).value(), 0u);
    ASSERT_TRUE(sync(*f));
    ASSERT_TRUE(f->close());

    auto a = open_file(p, {.access = Access::Write, .append = true});
    ASSERT_TRUE(a) << a.error().full_text();
    // A fresh handle starts at 0, where a plain write would give "!b"; appending gives "ab!".
    ASSERT_TRUE(write_all(*a, "!"));
    ASSERT_TRUE(a->close());
    EXPECT_EQ(read(p), "ab!");
}

// The lock belongs to the open handle, not to the process, so two handles in one process exclude
// each other just as two processes would.
TEST_F(SharedFileTest, LocksOfTwoHandlesExcludeEachOtherUntilReleased) {
    const fs::path p = dir_ / "lock";
    auto first = open_for_write_no_truncate(p);
    auto second = open_for_write_no_truncate(p);
    ASSERT_TRUE(first && second);
    ASSERT_TRUE(lock_file_exclusive(*first));
    // A lock held elsewhere is a successful answer of false, not an error.
    EXPECT_FALSE(try_lock_file_exclusive(*second).value());
    // A lock does not keep other handles from the data.
    ASSERT_TRUE(write_at(*second, 0, "data"));
    ASSERT_TRUE(unlock_file(*first));
    EXPECT_TRUE(try_lock_file_exclusive(*second).value());
    EXPECT_FALSE(try_lock_file_exclusive(*first).value());
    // Closing the handle gives up its lock without a call to unlock_file.
    ASSERT_TRUE(second->close());
    EXPECT_TRUE(try_lock_file_exclusive(*first).value());
    ASSERT_TRUE(unlock_file(*first));
    // Unlocking what is not locked succeeds.
    auto again = unlock_file(*first);
    EXPECT_TRUE(again) << again.error().full_text();
}

TEST_F(SharedFileTest, ReplacementRenamingAndRemoval) {
    const fs::path p = dir_ / "target";
    write(p, "old");
    write(p, "new");
    EXPECT_EQ(read(p), "new");
    // A finished replacement leaves no temporary file beside the target.
    EXPECT_EQ(open_for_read(temporary_sibling(p)).error().kind(), vrn::ErrorKind::NotFound);
    write(dir_ / "other", "other");
    ASSERT_TRUE(rename_replacing(dir_ / "other", p));
    EXPECT_EQ(read(p), "other");
    ASSERT_TRUE(vrn::platform::create_hard_link(p, dir_ / "second"));
    EXPECT_EQ(read(dir_ / "second"), "other");
    ASSERT_TRUE(copy_entry(p, dir_ / "copy"));
    EXPECT_EQ(read(dir_ / "copy"), "other");
    // copy_entry does not replace an existing target, unlike rename_replacing above.
    EXPECT_FALSE(copy_entry(p, dir_ / "copy"));
    EXPECT_EQ(copy_entry(dir_, dir_ / "folder-copy").error().kind(), vrn::ErrorKind::InvalidInput);
    ASSERT_TRUE(remove_file(p));
    // Removing what is already gone succeeds, so a removal can be repeated.
    ASSERT_TRUE(remove_file(p));
    // The hard link is a name of its own for the same content, which lives on after the first name
    // is removed.
    EXPECT_EQ(read(dir_ / "second"), "other");

    ASSERT_TRUE(create_private_dir_all(dir_ / "a" / "b" / "c"));
    write(dir_ / "a" / "b" / "c" / "f", "x");
    EXPECT_EQ(create_private_dir_new(dir_ / "a").error().kind(), vrn::ErrorKind::AlreadyExists);
    ASSERT_TRUE(remove_tree(dir_ / "a"));
    EXPECT_EQ(open_folder(dir_ / "a").error().kind(), vrn::ErrorKind::NotFound);
    ASSERT_TRUE(remove_tree(dir_ / "a"));
}

TEST_F(SharedFileTest, CallsInOpenFolders) {
    auto root = open_folder(dir_);
    ASSERT_TRUE(root) << root.error().full_text();
    std::vector<fs::path> asked;
    // Asked with the full path of each folder that has to be made, outermost first; returning ok
    // lets it be made. The list records the order.
    const auto allow = [&](const fs::path& p) -> vrn::Status {
        asked.push_back(p);
        return vrn::ok();
    };
    auto made = open_folder_beneath(*root, dir_, fs::path("x") / "y", allow);
    ASSERT_TRUE(made) << made.error().error.full_text();
    EXPECT_EQ(asked, (std::vector<fs::path>{dir_ / "x", dir_ / "x" / "y"}));
    // Without the callback the call opens what exists and makes nothing, which is why "none" below
    // is NotFound. The error also carries the path at which the walk stopped.
    auto again = open_folder_beneath(*root, dir_, fs::path("x") / "y");
    ASSERT_TRUE(again);
    auto missing = open_folder_beneath(*root, dir_, fs::path("x") / "none");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().at, dir_ / "x" / "none");
    EXPECT_EQ(missing.error().error.kind(), vrn::ErrorKind::NotFound);
    // Refused although it would lead back to the root itself: the relative path may not climb.
    EXPECT_FALSE(open_folder_beneath(*root, dir_, fs::path("x") / ".."));

    {
        auto f = open_file_in(*made, "f",
                              {.access = Access::Write, .disposition = Disposition::CreateNew});
        ASSERT_TRUE(f) << f.error().full_text();
        ASSERT_TRUE(write_all(*f, "in y"));
    }
    auto file_on_the_way = open_folder_beneath(*root, dir_, fs::path("x") / "y" / "f");
    ASSERT_FALSE(file_on_the_way);
    // The error tells an ordinary file in the way from a link in the way.
    EXPECT_FALSE(file_on_the_way.error().is_link);

    EXPECT_EQ(entry_kind_in(*made, "f").value(), EntryKind::File);
    EXPECT_EQ(entry_kind_in(*root, "x").value(), EntryKind::Folder);
    EXPECT_EQ(entry_kind_in(*root, "none").value(), EntryKind::None);
    ASSERT_TRUE(create_hard_link_in(*made, "f", *root, "linked"));
    ASSERT_TRUE(copy_entry_in(*made, "f", *root, "copied"));
    ASSERT_TRUE(rename_in(*root, "copied", *made, "g"));
    EXPECT_EQ(read(dir_ / "linked"), "in y");
    EXPECT_EQ(read(dir_ / "x" / "y" / "g"), "in y");
    // A folder that still holds something gives false and stays; that is not an error.
    EXPECT_FALSE(remove_empty_folder_in(*root, "x").value());
    ASSERT_TRUE(remove_in(*made, "f"));
    ASSERT_TRUE(remove_in(*made, "g"));
    ASSERT_TRUE(remove_in(*made, "g"));
    // Drops both handles on "y" before it is removed. On Windows a deleted folder can keep its
    // name until the last handle on it is closed.
    made = vrn::platform::File();
    again = vrn::platform::File();
    auto x = open_folder(dir_ / "x");
    ASSERT_TRUE(x);
    EXPECT_TRUE(remove_empty_folder_in(*x, "y").value());
    // A folder that is already gone gives false as well, so true means that this call removed it.
    EXPECT_FALSE(remove_empty_folder_in(*x, "y").value());
}

TEST_F(SharedFileTest, AFolderOfOurOwnIsTrustedAndAFileIsNot) {
    EXPECT_TRUE(is_folder_trusted(dir_));
    write(dir_ / "f", "x");
    // A file and a missing path both give a plain false, so callers need no separate check that
    // the folder exists.
    EXPECT_FALSE(is_folder_trusted(dir_ / "f"));
    EXPECT_FALSE(is_folder_trusted(dir_ / "none"));
}

}  // namespace
