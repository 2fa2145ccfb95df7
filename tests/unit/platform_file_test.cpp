/*
 * Checks the file layer where it meets POSIX: links, mode bits, close-on-exec and replacement by
 * several processes or threads. Results are mostly read back with the standard library or stat, so
 * that an error in the layer cannot hide itself. The replacement tests share one idea: new content
 * goes to a temporary sibling whose name holds the process id, and a rename then puts it in place,
 * so the target holds the old content or the new, never a mixture.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/file/file.h"

namespace {

namespace fs = std::filesystem;
using namespace vrn::platform;

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Each test works in a folder named after it, cleared before and after. There is no process id in
// the name, so runs at the same time need different base folders.
class FileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* base = std::getenv("VRN_TEST_TMPDIR");
        dir_ = fs::path(base ? base : ::testing::TempDir()) /
               ("platform-file-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(FileTest, DispositionsAndLinks) {
    const fs::path p = dir_ / "f";
    EXPECT_EQ(open_for_read(p).error().kind(), vrn::ErrorKind::NotFound);
    {
        auto f = open_file(p, {.access = Access::Write, .disposition = Disposition::CreateNew});
        ASSERT_TRUE(f) << f.error().full_text();
        ASSERT_TRUE(write_all(*f, "hello"));
        ASSERT_TRUE(f->close());
    }
    EXPECT_EQ(open_file(p, {.access = Access::Write, .disposition = Disposition::CreateNew})
                  .error()
                  .kind(),
              vrn::ErrorKind::AlreadyExists);
    // A link at the path is never followed by CreateNew, nor by a no-follow open.
    fs::create_symlink(p, dir_ / "link");
    EXPECT_FALSE(
        open_file(dir_ / "link", {.access = Access::Write, .disposition = Disposition::CreateNew}));
    // The link leads to an existing file, so these failures come from the link itself; the plain
    // open below follows it.
    EXPECT_FALSE(open_file(dir_ / "link", {.access = Access::Read, .follow_links = false}));
    EXPECT_TRUE(open_file(dir_ / "link", {.access = Access::Read}));
    EXPECT_EQ(slurp(p), "hello");
    {
        auto f = open_file(p, {.access = Access::Write, .disposition = Disposition::OpenOrCreate});
        ASSERT_TRUE(f);
        // The open keeps the content, so one byte over "hello" gives "Jello".
        ASSERT_TRUE(write_all(*f, "J"));
    }
    EXPECT_EQ(slurp(p), "Jello");
    {
        // The open alone empties the file; nothing is written.
        auto f =
            open_file(p, {.access = Access::Write, .disposition = Disposition::CreateOrTruncate});
        ASSERT_TRUE(f);
    }
    EXPECT_EQ(slurp(p), "");
    // Appending handles write at the end, after what another handle wrote meanwhile.
    {
        const OpenOptions append{
            .access = Access::Write, .disposition = Disposition::OpenOrCreate, .append = true};
        auto a = open_file(p, append);
        auto b = open_file(p, append);
        // Both handles are open before anything is written. With positions of their own, "two "
        // would land on top of "one " at offset 0.
        ASSERT_TRUE(a && b);
        ASSERT_TRUE(write_all(*a, "one "));
        ASSERT_TRUE(write_all(*b, "two "));
        ASSERT_TRUE(write_all(*a, "three"));
    }
    EXPECT_EQ(slurp(p), "one two three");
}

TEST_F(FileTest, DescriptorsAreCloseOnExec) {
    auto f = open_for_write_no_truncate(dir_ / "f");
    ASSERT_TRUE(f);
    // Without this flag, a program started by exec would inherit the descriptor and keep the file
    // open, along with any lock tied to it.
    EXPECT_NE(::fcntl(f->native_handle(), F_GETFD) & FD_CLOEXEC, 0);
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "f").c_str(), &st), 0);
    // A new file is for its owner only. The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FileTest, PositionalWritesLengthAndReads) {
    auto f =
        open_file(dir_ / "f", {.access = Access::ReadWrite, .disposition = Disposition::CreateNew});
    ASSERT_TRUE(f);
    // Lengthening fills with zeros. The two writes cover bytes 0 to 1 and 6 to 9, so bytes 2 to 5
    // stay zero.
    ASSERT_TRUE(set_length(*f, 10));
    EXPECT_EQ(*file_length(*f), 10u);
    ASSERT_TRUE(write_at(*f, 6, "wxyz"));
    ASSERT_TRUE(write_at(*f, 0, "ab"));
    // The length is given because a plain literal would end at its first zero byte.
    EXPECT_EQ(*read_whole_file(*f), std::string("ab\0\0\0\0wxyz", 10));
    char buf[8] = {};
    EXPECT_EQ(*read_at(*f, 8, buf, sizeof buf), 2u);
    EXPECT_EQ(std::string_view(buf, 2), "yz");
    ASSERT_TRUE(set_length(*f, 3));
    // Gives the content from the start again, although the read before had gone through to the
    // end.
    EXPECT_EQ(*read_whole_file(*f), std::string("ab\0", 3));
    ASSERT_TRUE(sync(*f));
}

TEST_F(FileTest, ReadWholeFileByPathHonoursTheLimit) {
    std::ofstream(dir_ / "f", std::ios::binary) << "0123456789";
    EXPECT_EQ(*read_whole_file(dir_ / "f"), "0123456789");
    // The limit is inclusive: ten bytes pass a limit of 10. With 9 the read fails and does not
    // return a shortened text.
    EXPECT_EQ(*read_whole_file(dir_ / "f", 10), "0123456789");
    auto r = read_whole_file(dir_ / "f", 9);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().full_text(), "file is larger than 9 bytes");
    EXPECT_EQ(read_whole_file(dir_ / "missing").error().kind(), vrn::ErrorKind::NotFound);
}

TEST_F(FileTest, ReplaceAtomicallyWritesWholeFileAndLeavesNoSibling) {
    const fs::path target = dir_ / "record.json";
    std::ofstream(target, std::ios::binary) << "old";
    // A sibling left behind by a crashed process with our id is replaced, not appended to.
    std::ofstream(temporary_sibling(target), std::ios::binary) << "stale stale stale";
    ASSERT_TRUE(replace_file_atomically(target, "new", 0600));
    EXPECT_EQ(slurp(target), "new");
    EXPECT_FALSE(fs::exists(temporary_sibling(target)));
    struct stat st {};
    // The mode is that of the new file, as asked for in the call, not that of the file it
    // replaced.
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(temporary_sibling(target).filename().string(),
              "record.json." + std::to_string(::getpid()) + ".tmp");
}

TEST_F(FileTest, FailedReplacementKeepsTheTarget) {
    const fs::path target = dir_ / "t";
    std::ofstream(target, std::ios::binary) << "old";
    auto r = replace_file_atomically_with(target, [](File& f) -> vrn::Status {
        // The partial text goes to the sibling. The writer's error then stops the replacement
        // before the rename, so the target still reads "old".
        VRN_TRY_VOID(write_all(f, "partial"));
        return vrn::fail("writer gave up");
    });
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().full_text(), "writer gave up");
    EXPECT_EQ(slurp(target), "old");
    EXPECT_FALSE(fs::exists(temporary_sibling(target)));
    // A target folder that does not exist fails without creating anything.
    EXPECT_FALSE(replace_file_atomically(dir_ / "no" / "t", "x"));
    EXPECT_FALSE(fs::exists(dir_ / "no"));
}

TEST_F(FileTest, ReplacementReportsTheFailedStep) {
    const fs::path target = dir_ / "t";
    // A folder at the sibling's name is not a leftover of ours: the write fails and it stays.
    fs::create_directories(temporary_sibling(target));
    auto blocked =
        replace_file_atomically_by_step(target, [](File& f) { return write_all(f, "x"); });
    ASSERT_FALSE(blocked);
    // Making the sibling counts as part of the Write step, so a name already taken is reported
    // there.
    EXPECT_EQ(blocked.error().step, ReplaceStep::Write);
    EXPECT_EQ(blocked.error().error.kind(), vrn::ErrorKind::AlreadyExists);
    EXPECT_TRUE(fs::is_directory(temporary_sibling(target)));
    // Must go, or the next replacement would stop at the same place and never reach its rename.
    fs::remove(temporary_sibling(target));

    // A folder at the target makes the rename fail; the sibling is removed again.
    fs::create_directories(target / "inner");
    auto renamed =
        replace_file_atomically_by_step(target, [](File& f) { return write_all(f, "x"); });
    ASSERT_FALSE(renamed);
    // The sibling was written in full this time; only putting it over a folder fails.
    EXPECT_EQ(renamed.error().step, ReplaceStep::Rename);
    EXPECT_FALSE(fs::exists(temporary_sibling(target)));
    EXPECT_TRUE(fs::is_directory(target / "inner"));
}

// Another process replacing the same target uses its own sibling: while a forked child is in
// the middle of writing, this process replaces the target whole, and the child's replacement
// then lands whole too.
TEST_F(FileTest, ProcessesReplacingOneTargetUseTheirOwnSiblings) {
    const fs::path target = dir_ / "t";
    int to_child[2];
    int to_parent[2];
    ASSERT_EQ(::pipe(to_child), 0);
    ASSERT_EQ(::pipe(to_parent), 0);
    // Made before the fork, so the child writes and the parent later compares the same bytes.
    const std::string child_content(100000, 'c');
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto r = replace_file_atomically_with(target, [&](File& f) -> vrn::Status {
            // The child writes half, reports with "w" and then waits for "g", which holds it in
            // mid-replacement while the parent does its own. The pipes fix this order, so the test
            // does not rest on timing.
            VRN_TRY_VOID(write_all(f, std::string_view(child_content).substr(0, 50000)));
            char c = 0;
            if (::write(to_parent[1], "w", 1) != 1 || ::read(to_child[0], &c, 1) != 1)
                return vrn::fail("pipe failed");
            return write_all(f, std::string_view(child_content).substr(50000));
        });
        ::_exit(r ? 0 : 1);
    }
    char c = 0;
    // Waits until the child's sibling exists and is half written.
    ASSERT_EQ(::read(to_parent[0], &c, 1), 1);
    EXPECT_NE(temporary_sibling(target),
              fs::path(target.string() + "." + std::to_string(child) + ".tmp"));
    EXPECT_TRUE(fs::exists(target.string() + "." + std::to_string(child) + ".tmp"));
    ASSERT_TRUE(replace_file_atomically(target, "parent"));
    EXPECT_EQ(slurp(target), "parent");
    // Lets the child finish. Its rename now comes after the parent's, so its content is the one
    // that stays.
    ASSERT_EQ(::write(to_child[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status to compare.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(slurp(target), child_content);
    for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) ::close(fd);
    // Only the target is left in the folder: both siblings are gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

// Threads of one process share its id and so the sibling's name. Without taking turns, they would
// write into or rename each other's temporary file.
TEST_F(FileTest, ConcurrentReplacementsOfOneTargetTakeTurns) {
    const fs::path target = dir_ / "t";
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            const std::string content(4096, static_cast<char>('a' + i));
            for (int k = 0; k < 20; ++k) EXPECT_TRUE(replace_file_atomically(target, content));
        });
    }
    for (auto& t : threads) t.join();
    const std::string final = slurp(target);
    // Stops on a wrong size, so that final[0] below is not read from an empty string.
    ASSERT_EQ(final.size(), 4096u);
    // Any thread may come last, so the letter is taken from the file; all 4096 bytes must be that
    // one letter.
    EXPECT_EQ(final, std::string(4096, final[0]));
}

TEST_F(FileTest, RemoveTreeNeverFollowsLinks) {
    fs::create_directories(dir_ / "outside");
    std::ofstream(dir_ / "outside" / "keep") << "k";
    fs::create_directories(dir_ / "tree" / "a" / "b");
    std::ofstream(dir_ / "tree" / "a" / "b" / "f") << "f";
    // A link inside the tree to a folder outside it. Removal must delete the link itself and leave
    // "keep" behind it alone.
    fs::create_directory_symlink(dir_ / "outside", dir_ / "tree" / "a" / "link");
    ASSERT_TRUE(remove_tree(dir_ / "tree"));
    EXPECT_FALSE(fs::exists(dir_ / "tree"));
    EXPECT_TRUE(fs::exists(dir_ / "outside" / "keep"));
    EXPECT_TRUE(remove_tree(dir_ / "tree"));  // nothing there is success
    EXPECT_TRUE(remove_file(dir_ / "missing"));
    fs::create_directory(dir_ / "empty");
    // remove_file also takes an empty folder, not only files.
    EXPECT_TRUE(remove_file(dir_ / "empty"));
    EXPECT_FALSE(fs::exists(dir_ / "empty"));
}

TEST_F(FileTest, PrivateFolders) {
    ASSERT_TRUE(create_private_dir_all(dir_ / "a" / "b"));
    // An existing folder is success here, while create_private_dir_new below reports it as
    // AlreadyExists. Callers that must know the folder is newly made need the second one.
    ASSERT_TRUE(create_private_dir_all(dir_ / "a" / "b"));
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "a" / "b").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_TRUE(create_private_dir_new(dir_ / "n"));
    EXPECT_EQ(create_private_dir_new(dir_ / "n").error().kind(), vrn::ErrorKind::AlreadyExists);
}

}  // namespace
