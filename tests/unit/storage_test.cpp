/*
 * Checks which folder the storage lookups choose, which setting wins over which, and how folders
 * are created or fail to be. The tests steer the lookups through environment variables, which
 * belong to the whole process, so they must run one after another within it. Each test may leave
 * the variables changed, because the fixture sets them again before the next one. On failure the
 * exact error text is compared, so a change of wording has to be made here too.
 */
#include "utilities/storage/storage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "utilities/testing/testing.h"

namespace fs = std::filesystem;
namespace storage = vrn_utilities::storage;

namespace {

// Each test gets a fresh folder standing in for the home folder, with the environment
// steering every lookup into it.
class StorageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test programs that run at the same time apart, and the test's name
        // keeps the tests apart.
        root_ = fs::temp_directory_path() / ("vrn-storage-test-" + std::to_string(::getpid())) /
                info->name();
        // An earlier run may have had the same process id and left files behind.
        fs::remove_all(root_);
        fs::create_directories(root_ / "home");
        setenv("HOME", (root_ / "home").c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        unsetenv("VRN_TEST_STORAGE_DIR");
    }
    // Deletes the whole folder of this process, not just root_, so no empty parent stays behind.
    void TearDown() override { fs::remove_all(root_.parent_path()); }

    fs::path root_;
};

TEST_F(StorageTest, DefaultStorageDirIsUnderTheRoamingFolder) {
    auto a = storage::get_storage_dir();
    ASSERT_TRUE(a.has_value()) << a.error().full_text();
    EXPECT_EQ(*a, root_ / "home" / ".config" / "selvaneapp" / "selvaneapp" / "data");
    EXPECT_TRUE(fs::is_directory(*a));
    // The folder exists by now; a second lookup must accept that and give the same path.
    auto b = storage::get_storage_dir();
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(*a, *b);
}

TEST_F(StorageTest, XdgConfigHomeIsTheRoamingFolder) {
    setenv("XDG_CONFIG_HOME", (root_ / "cfg").c_str(), 1);
    EXPECT_EQ(*storage::get_storage_dir(), root_ / "cfg" / "selvaneapp" / "selvaneapp" / "data");
    // A relative value is ignored, so the lookup falls back to .config under HOME.
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    EXPECT_EQ(*storage::get_storage_dir(),
              root_ / "home" / ".config" / "selvaneapp" / "selvaneapp" / "data");
}

TEST_F(StorageTest, EnvironmentOverrideIsUsedAsIs) {
    const fs::path dir = root_ / "override" / "deep";
    setenv("VRN_TEST_STORAGE_DIR", dir.c_str(), 1);
    unsetenv("HOME");  // no known folder could be found
    auto r = storage::get_storage_dir();
    ASSERT_TRUE(r.has_value()) << r.error().full_text();
    EXPECT_EQ(*r, dir);
    EXPECT_TRUE(fs::is_directory(dir));
}

TEST_F(StorageTest, NonUtf8OverrideCountsAsUnset) {
    // The byte 0xff never occurs in valid UTF-8.
    setenv("VRN_TEST_STORAGE_DIR", (root_ / "bad\xff").c_str(), 1);
    EXPECT_EQ(*storage::get_storage_dir(),
              root_ / "home" / ".config" / "selvaneapp" / "selvaneapp" / "data");
}

TEST_F(StorageTest, ThreadTestFolderWinsOverTheEnvironment) {
    setenv("VRN_TEST_STORAGE_DIR", (root_ / "env").c_str(), 1);
    // The guard must stay alive during the lookup. The environment names another folder, so the
    // result shows which one wins.
    auto guard = vrn_utilities::testing::set_test_storage_dir_sync(root_ / "mine");
    EXPECT_EQ(*storage::get_storage_dir(), root_ / "mine");
}

TEST_F(StorageTest, RemovedFolderIsCreatedAgain) {
    auto a = storage::get_storage_dir();
    ASSERT_TRUE(a.has_value());
    // Removes the folder between two calls, so a lookup that remembered the folder as made would
    // return a path that does not exist.
    fs::remove_all(root_ / "home" / ".config");
    auto b = storage::get_storage_dir();
    ASSERT_TRUE(b.has_value());
    EXPECT_TRUE(fs::is_directory(*b));
}

TEST_F(StorageTest, MissingHomeFailsTheLookup) {
    unsetenv("HOME");
    auto r = storage::get_storage_dir();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().full_text(), "Failed to get storage dir");
}

TEST_F(StorageTest, CreationFailureNamesTheQuotedPath) {
    // A plain file in the place of a parent folder makes creation fail whatever rights the user
    // has; removed permissions would not stop root.
    std::ofstream(root_ / "file") << "x";
    const fs::path dir = root_ / "file" / "sub";
    setenv("VRN_TEST_STORAGE_DIR", dir.c_str(), 1);
    auto r = storage::get_storage_dir();
    ASSERT_FALSE(r.has_value());
    // Two links: the message with the path, and below it the system's reason.
    ASSERT_EQ(r.error().chain().size(), 2u);
    EXPECT_EQ(r.error().own_message(), "Failed to create cache dir \"" + dir.string() + "\"");
    EXPECT_EQ(r.error().root_message(), "Not a directory (os error 20)");

    // Quotes, backslashes and control characters in the path are escaped.
    setenv("VRN_TEST_STORAGE_DIR", (root_ / "file" / "a\"b\\c\td").c_str(), 1);
    auto odd = storage::get_storage_dir();
    ASSERT_FALSE(odd.has_value());
    EXPECT_EQ(odd.error().own_message(),
              "Failed to create cache dir \"" + (root_ / "file").string() + "/a\\\"b\\\\c\\td\"");
}

// Returned as a plain number so that it compares with octal literals.
unsigned mode_of(const fs::path& p) { return static_cast<unsigned>(fs::status(p).permissions()); }

TEST_F(StorageTest, CreatedFoldersAreTheOwnersAloneAndExistingOnesKeepTheirMode) {
    // This umask alone would give new folders mode 0755, so finding 0700 shows that creation asks
    // for the tighter mode itself.
    const mode_t old_umask = ::umask(022);
    auto made = storage::get_storage_dir();
    ASSERT_TRUE(made.has_value()) << made.error().full_text();
    // Climbs from data through both selvaneapp folders to .config and stops before home, which the
    // fixture made with ordinary rights.
    for (fs::path p = *made; p != root_ / "home"; p = p.parent_path())
        EXPECT_EQ(mode_of(p), 0700u) << p;

    const fs::path existing = root_ / "existing";
    fs::create_directories(existing);
    // Sets the mode outright, so the later check does not depend on the umask.
    fs::permissions(existing, static_cast<fs::perms>(0755));
    setenv("VRN_TEST_STORAGE_DIR", existing.c_str(), 1);
    auto kept = storage::get_storage_dir();
    ::umask(old_umask);
    ASSERT_TRUE(kept.has_value()) << kept.error().full_text();
    EXPECT_EQ(mode_of(existing), 0755u);
}

TEST_F(StorageTest, UserApplicationDir) {
    auto r = storage::get_user_application_dir();
    ASSERT_TRUE(r.has_value()) << r.error().full_text();
    // This lookup starts from the data folder, not from the configuration folder used above.
    EXPECT_EQ(*r, root_ / "home" / ".local" / "share" / "Programs" / "Selvane");
    EXPECT_TRUE(fs::is_directory(*r));

    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    EXPECT_EQ(*storage::get_user_application_dir(), root_ / "data" / "Programs" / "Selvane");
}

TEST_F(StorageTest, UserApplicationDirCreationFailure) {
    std::ofstream(root_ / "file") << "x";
    // The base folder is a plain file, so the folders below it cannot be made.
    setenv("XDG_DATA_HOME", (root_ / "file").c_str(), 1);
    auto r = storage::get_user_application_dir();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().own_message(), "Failed to create user application dir \"" +
                                           (root_ / "file" / "Programs" / "Selvane").string() +
                                           "\"");
}

}  // namespace
