/*
 * Runs copy_file_ex on a POSIX system and checks that it behaves like the Windows call, down to
 * the last-error codes. Each test builds its files with the standard library in a folder of its
 * own, copies by UTF-16 path, and then looks at the result or at the error that copy_error
 * returns. Failing copies are also checked for what they leave behind: no new target, and an
 * existing one unchanged.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/copy_file/copy_file.h"
#include "platform/last_error/last_error.h"

namespace {

namespace fs = std::filesystem;
namespace platform = vrn::platform;

class CopyFileTest : public ::testing::Test {
  protected:
    // The process id and test name keep parallel runs apart. The folder is still cleared first,
    // since a later process can get the same id as one that left files behind.
    void SetUp() override {
        const char* base = std::getenv("VRN_TEST_TMPDIR");
        dir_ = fs::path(base != nullptr ? base : fs::temp_directory_path().string()) /
               ("copy-file-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // Deleting the entries needs write and search permission on the folder, so the owner's
        // rights are added back first.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    // Widens byte by byte, one UTF-16 unit for each char. This is a correct conversion for ASCII
    // only, so the base folder and the names must be ASCII.
    std::u16string path(const std::string& name) const {
        const std::string p = (dir_ / name).string();
        return {p.begin(), p.end()};
    }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(dir_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The last error of a copy that must fail.
    std::uint32_t copy_error(const std::u16string& from, const std::u16string& to,
                             std::uint32_t flags = 0, int* cancel = nullptr) {
        // Cleared first, so that the code returned below was set by this copy and is not left from
        // an earlier one.
        platform::set_last_error(0);
        EXPECT_EQ(platform::copy_file_ex(from.c_str(), to.c_str(), nullptr, nullptr, cancel, flags),
                  0);
        return platform::get_last_error();
    }
    fs::path dir_;
};

TEST_F(CopyFileTest, CopiesManyBlocksAndKeepsPermissions) {
    // 3 * 1048576 + 17 = 3145745 bytes, so a copy in power-of-two blocks ends with a partial
    // block. The pattern repeats every 251 bytes, which divides no such block size, so swapped or
    // repeated blocks would show in the comparison.
    std::string big(3 * (1 << 20) + 17, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 % 251);
    write("big", big);
    fs::permissions(dir_ / "big",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
    // A cancel flag that stays 0 must not disturb the copy.
    int cancel = 0;
    ASSERT_NE(platform::copy_file_ex(path("big").c_str(), path("copy").c_str(), nullptr, nullptr,
                                     &cancel, 0),
              0);
    EXPECT_EQ(read("copy"), big);
    EXPECT_EQ(fs::status(dir_ / "copy").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
    // Over an existing, longer file: the target ends as long as the source.
    write("short", "x");
    ASSERT_NE(platform::copy_file_ex(path("short").c_str(), path("copy").c_str(), nullptr, nullptr,
                                     nullptr, 0),
              0);
    EXPECT_EQ(read("copy"), "x");
}

TEST_F(CopyFileTest, MapsFailuresToWindowsErrors) {
    write("src", "data");
    write("exists", "old");
    fs::create_directory(dir_ / "folder");
    // A missing last part is "file not found"; a missing folder before it is "path not found", for
    // source and target alike. So is a file standing where a folder is needed, as in "src/t".
    EXPECT_EQ(copy_error(path("missing"), path("t")), platform::kErrorFileNotFound);
    EXPECT_EQ(copy_error(path("nowhere/missing"), path("t")), platform::kErrorPathNotFound);
    EXPECT_EQ(copy_error(path("src"), path("nowhere/t")), platform::kErrorPathNotFound);
    EXPECT_EQ(copy_error(path("src/t"), path("t")), platform::kErrorPathNotFound);
    EXPECT_EQ(copy_error(path("folder"), path("t")), platform::kErrorAccessDenied);
    EXPECT_EQ(copy_error(path("src"), path("folder")), platform::kErrorAccessDenied);
    EXPECT_EQ(copy_error(path("src"), path("exists"), platform::kCopyFileFailIfExists),
              platform::kErrorFileExists);
    // The refused copy must not have emptied the existing target, and none of the failures above
    // may leave a "t" behind.
    EXPECT_EQ(read("exists"), "old");
    EXPECT_FALSE(fs::exists(dir_ / "t"));
    // Root passes over permission bits, so this copy would succeed for it.
    if (::geteuid() != 0) {
        fs::permissions(dir_ / "src", fs::perms::none);
        EXPECT_EQ(copy_error(path("src"), path("t")), platform::kErrorAccessDenied);
        fs::permissions(dir_ / "src", fs::perms::owner_all);
    }
    // A surrogate without its partner has no UTF-8 form, so it cannot become a file name here.
    const std::u16string lone_surrogate = path("src") + u"\xD800";
    EXPECT_EQ(copy_error(lone_surrogate, path("t")), platform::kErrorInvalidName);
    platform::set_last_error(0);
    // Called directly because copy_error takes string references and cannot pass a null path.
    EXPECT_EQ(platform::copy_file_ex(nullptr, path("t").c_str(), nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(platform::get_last_error(), platform::kErrorInvalidParameter);
    EXPECT_EQ(copy_error(path("src"), path("t"), 0x800), platform::kErrorNotSupported);
    // Any non-null address serves as the progress routine, because the call is refused.
    const int routine = 0;
    platform::set_last_error(0);
    EXPECT_EQ(platform::copy_file_ex(path("src").c_str(), path("t").c_str(), &routine, nullptr,
                                     nullptr, 0),
              0);
    EXPECT_EQ(platform::get_last_error(), platform::kErrorNotSupported);
}

TEST_F(CopyFileTest, CopyOntoItselfChangesNothing) {
    write("src", "precious");
    EXPECT_EQ(copy_error(path("src"), path("src")), platform::kErrorSharingViolation);
    // Two names for one file: comparing paths would not notice it, and truncating the target would
    // destroy the source.
    fs::create_hard_link(dir_ / "src", dir_ / "link");
    EXPECT_EQ(copy_error(path("src"), path("link")), platform::kErrorSharingViolation);
    EXPECT_EQ(read("src"), "precious");
}

TEST_F(CopyFileTest, CancelFlagStopsBeforeAnyBlock) {
    write("src", "data");
    // The flag is set before the call, so even the first block must not be copied and no target
    // may remain.
    int cancel = 1;
    EXPECT_EQ(copy_error(path("src"), path("t"), 0, &cancel), platform::kErrorRequestAborted);
    EXPECT_FALSE(fs::exists(dir_ / "t"));
}

TEST_F(CopyFileTest, FifoSourceIsRefusedWithoutWaiting) {
    // A plain open of a FIFO for reading waits for a writer. There is none here, so such an open
    // would hang the test.
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(copy_error(path("fifo"), path("t")), platform::kErrorAccessDenied);
}

}  // namespace
