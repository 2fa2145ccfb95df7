// The Windows twins of the platform modules over the real system (run under Wine by
// `make windows-test`): what each gives back for this process, this thread and this user.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/dir_listing/dir_listing.h"
#include "platform/folders/known_folders.h"
#include "platform/folders/process.h"
#include "platform/folders/random.h"
#include "platform/last_error/last_error.h"
#include "platform/local_heap/local_heap.h"
#include "platform/spawn/spawn.h"
#include "platform/system_modules/system_modules.h"
#include "platform/thread_block/thread_block.h"
#include "platform/virtual_memory/virtual_memory.h"

namespace {

namespace fs = std::filesystem;
namespace platform = vrn::platform;

TEST(WindowsKnownFolders, AreAbsolutePathsOfThisUser) {
    using platform::KnownFolder;
    // The profile folder is required to exist as an answer, unlike the program-files folder
    // further down, which may be absent.
    const auto profile = platform::get_known_folder(KnownFolder::Profile);
    ASSERT_TRUE(profile);
    EXPECT_TRUE(profile->is_absolute()) << profile->string();
    for (const KnownFolder f :
         {KnownFolder::RoamingAppData, KnownFolder::LocalAppData, KnownFolder::Desktop}) {
        const auto folder = platform::get_known_folder(f);
        ASSERT_TRUE(folder) << static_cast<int>(f);
        EXPECT_TRUE(folder->is_absolute()) << folder->string();
    }
    // Where the system has no user program-files folder, there is none (callers fall back).
    if (const auto programs = platform::get_known_folder(KnownFolder::UserProgramFiles)) {
        EXPECT_TRUE(programs->is_absolute()) << programs->string();
    }
    const auto fallback = platform::get_local_data_dir_fallback();
    ASSERT_TRUE(fallback);
    // The fallback must lead to the same folder as the regular lookup, so data does not move when
    // a caller ends up on the fallback.
    EXPECT_EQ(*fallback, *platform::get_known_folder(KnownFolder::LocalAppData));
}

TEST(WindowsProcess, IdExecutableAndRandomBytes) {
    EXPECT_NE(platform::current_process_id(), 0u);
    const auto exe = platform::current_exe_path();
    ASSERT_TRUE(exe) << exe.error().full_text();
    // The name is that of this test program, so renaming the build target means changing it here
    // too.
    EXPECT_EQ(exe->filename(), fs::path(L"platform_win_test.exe"));
    EXPECT_TRUE(fs::exists(*exe));
    // Both buffers start as zeros. A fill that reports success but writes nothing would leave them
    // equal and fail the last check, while two real 64-byte fills have a chance of 1 in 2^512 of
    // matching.
    std::array<std::byte, 64> a{}, b{};
    ASSERT_TRUE(platform::fill_random(a));
    ASSERT_TRUE(platform::fill_random(b));
    EXPECT_NE(a, b);
}

TEST(WindowsThreadRecords, StackAndRegionHoldALocal) {
    int local = 0;
    const auto record = platform::current_thread_stack_record();
    const auto* here = reinterpret_cast<const char*>(&local);
    // The stack grows downwards: stack_base is the high end and lies just past the last usable
    // byte, hence strictly less, while stack_limit is the low end and belongs to the range.
    EXPECT_LT(here, static_cast<const char*>(record.stack_base));
    EXPECT_GE(here, static_cast<const char*>(record.stack_limit));
    platform::MemoryBasicInformation info{};
    // The return value is the number of bytes written to info, so a full answer equals the size of
    // the structure.
    ASSERT_EQ(platform::virtual_query(&local, &info, sizeof info), sizeof info);
    EXPECT_LE(static_cast<const char*>(info.base_address), here);
    // The region is half open: base_address + region_size is the first byte after it.
    EXPECT_GT(static_cast<const char*>(info.base_address) + info.region_size, here);
    EXPECT_EQ(info.state, platform::kMemCommit);
    // A buffer one byte too small gets no partial answer but 0, with the reason in the last-error
    // value. That value has to be read before another system call can replace it.
    EXPECT_EQ(platform::virtual_query(&local, &info, sizeof info - 1), 0u);
    EXPECT_EQ(platform::get_last_error(), platform::kErrorBadLength);
}

TEST(WindowsLocalHeap, AllocatesResizesAndFrees) {
    void* block = platform::local_alloc(platform::kLmemFixed, 16);
    ASSERT_NE(block, nullptr);
    // The last of the 16 bytes is marked, so that the check after growing proves the whole old
    // content was carried over.
    static_cast<char*>(block)[15] = 'x';
    // Growing from 16 bytes to 1 MiB will hardly fit in place; the moveable flag permits a new
    // address. From here on the block belongs to grown, and the old pointer must not be used or
    // freed.
    void* grown = platform::local_realloc(block, 1 << 20, platform::kLmemMoveable);
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(static_cast<char*>(grown)[15], 'x');
    // Null means success here; a failed free hands the pointer back.
    EXPECT_EQ(platform::local_free(grown), nullptr);
}

TEST(WindowsSystemModules, LoadsFromTheSystemFolderOnly) {
    // kernel32.dll is present in every Windows process, so looking it up among the loaded modules
    // needs no load first.
    const auto kernel32 = platform::find_loaded_module(u"kernel32.dll");
    ASSERT_NE(kernel32, nullptr);
    EXPECT_NE(platform::find_module_function(kernel32, "GetProcAddress"), nullptr);
    EXPECT_EQ(platform::find_module_function(kernel32, "NoSuchFunctionAnywhere"), nullptr);
    EXPECT_EQ(platform::get_last_error(), platform::kErrorProcNotFound);
    EXPECT_NE(platform::load_module(u"ole32.dll"), nullptr);
    // A DLL beside the program is not a system module.
    const fs::path planted = platform::current_exe_path()->parent_path() / L"vrn_planted.dll";
    std::ofstream(planted) << "not a module";
    EXPECT_EQ(platform::load_module(u"vrn_planted.dll"), nullptr);
    fs::remove(planted);
}

TEST(WindowsDirListing, ListsNamesAsUtf8WithTheirKinds) {
    const fs::path dir = fs::temp_directory_path() / L"vrn-dir-listing-\u00e9";
    // Clears what an interrupted earlier run may have left, since the first create_directory has
    // to find the name free.
    fs::remove_all(dir);
    ASSERT_TRUE(platform::create_directory(dir));
    const auto again = platform::create_directory(dir);
    ASSERT_FALSE(again);
    // Creating a folder that exists is an error of its own kind, not a silent success, so callers
    // can tell the two apart.
    EXPECT_EQ(again.error().kind(), vrn::ErrorKind::AlreadyExists);
    ASSERT_TRUE(platform::create_directory(dir / L"sub"));
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before the folder is listed.
    std::ofstream(dir / L"Jos\u00e9.txt") << "x";
    const auto items = platform::list_directory(dir);
    ASSERT_TRUE(items) << items.error().full_text();
    std::set<std::string> seen;
    for (const auto& item : *items) {
        ASSERT_TRUE(item.metadata) << item.name;
        // The slash puts name and kind into one string: "sub/" can only come from an item reported
        // as a directory. Collecting into a set makes the order of the listing irrelevant.
        seen.insert(item.name + (item.metadata->is_directory ? "/" : ""));
    }
    // The name was created from wide characters and must come back as UTF-8, with U+00E9 as the
    // two bytes C3 A9. An exact match also rules out entries for "." and "..".
    EXPECT_EQ(seen, (std::set<std::string>{"sub/", "Jos\xc3\xa9.txt"}));
    const auto missing = platform::list_directory(dir / L"missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), vrn::ErrorKind::NotFound);
    fs::remove_all(dir);
}

TEST(WindowsSpawn, AMissingProgramIsTheSystemsError) {
    const auto started = platform::spawn_detached(fs::temp_directory_path() / L"vrn-no-such.exe",
                                                  fs::temp_directory_path());
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error().kind(), vrn::ErrorKind::NotFound);
    // Windows has two codes for this, 2 for a missing file and 3 for a missing path; either is
    // accepted, and both must map to NotFound.
    EXPECT_TRUE(started.error().root_message().ends_with("(os error 2)") ||
                started.error().root_message().ends_with("(os error 3)"))
        << started.error().full_text();
}

}  // namespace
