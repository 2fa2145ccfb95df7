// install_file: where files land, gzip bytes, refused paths, modes, whole-or-nothing writes
// and the copies the undo journal keeps.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "install_test_support.h"

// Runs install_file on a staged source file and an entry that names the target and says whether to
// gzip it, then checks what is on disk: the returned path, the bytes, the mode, the inode, and
// that no ".vrn~" sibling is left. Error texts are compared too, so they pin the failing step and
// the quoted path. Some tests also pass an UndoJournal, whose entries must describe each path as
// it was before its first change. Process-wide settings need care: the umask is put back at the
// end of a test, and the file-size limit is lowered in a forked child.
extern char** environ;

namespace install_test {
namespace {

using install::install_file;
using install::UndoJournal;

// The standard fixes mt19937's sequence for a given seed, so a failing run can be repeated with
// the same bytes. Such bytes hardly compress, which keeps the gzip output about as large as the
// input.
std::string random_bytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen() & 0xff);
    return s;
}

// lstat looks at a link itself instead of what it names. The mask drops the file type and keeps
// the permission, setuid, setgid and sticky bits. ASSERT cannot be used in a function that returns
// a value, so a missing file is recorded as a failure and yields 0.
unsigned mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

// Two paths with one inode on the same file system are one file, so this tells a moved or
// hard-linked file from a copy. Numbers from different file systems are not comparable.
ino_t inode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_ino;
}

// Searches the whole tree below root, not just the target's folder, and matches on the file name
// alone. An empty result means no temporary file outlived its install.
std::vector<std::string> partial_siblings(const fs::path& root) {
    std::vector<std::string> out;
    for (const auto& f : files_below(root)) {
        if (fs::path(f).filename().string().starts_with(".vrn~")) out.push_back(f);
    }
    return out;
}

using InstallFile = Sandbox;

// The suffix is added for every gzip entry, even if the name already ends in it: "data/archive.gz"
// lands as "data/archive.gz.gz". Backslashes in an entry's path act as separators, so
// "win\\style\\path.txt" creates two folders.
TEST_F(InstallFile, PlainAndCompressedEntriesLandWhereTheReturnedPathSays) {
    const struct {
        std::string path;
        bool gzip;
        std::string returned;  // relative to the installation folder
    } cases[] = {
        {"bin/tool.dll", false, "bin/tool.dll"},
        {"data/table.json", true, "data/table.json.gz"},
        {"data/archive.gz", true, "data/archive.gz.gz"},
        {"top.txt", false, "top.txt"},
        {"deep/er/and/deeper/x", false, "deep/er/and/deeper/x"},
        {"win\\style\\path.txt", false, "win/style/path.txt"},
    };
    for (const auto& c : cases) {
        const std::string bytes = "content of " + c.path;
        auto written = install_file(entry(c.path, c.gzip), stage(bytes), config());
        ASSERT_TRUE(written) << c.path << ": " << written.error().full_text();
        EXPECT_EQ(*written, install_dir_ / c.returned) << c.path;
        if (c.gzip) {
            auto [plain, rc] = run("gzip -dc " + sh_quote(*written));
            EXPECT_EQ(rc, 0) << plain;
            EXPECT_EQ(plain, bytes);
        } else {
            EXPECT_EQ(read_file(*written), bytes);
        }
    }
    // Only the compressed files, and the staged file stays where it was.
    EXPECT_EQ(files_below(install_dir_),
              (std::vector<std::string>{"bin/tool.dll", "data/archive.gz.gz", "data/table.json.gz",
                                        "deep/er/and/deeper/x", "top.txt", "win/style/path.txt"}));
    // Without StagedFile::Move the source is copied, so callers still own the staged file after a
    // successful install.
    EXPECT_TRUE(fs::exists(staging_ / "staged.bin"));
}

TEST_F(InstallFile, CompressedFileIsOneGzipMemberWithTheFixedHeader) {
    // The inputs cover no data, a single byte, a little over 3 MiB that compresses very well, and
    // 5 MiB that hardly compresses.
    const std::string sizes_and_kinds[][2] = {{"empty", ""},
                                              {"one byte", "x"},
                                              {"text", std::string(3 << 20, 'a') + "tail"},
                                              {"random", random_bytes(5 << 20, 7)}};
    for (const auto& [what, bytes] : sizes_and_kinds) {
        auto written = install_file(entry("data/f.bin", true), stage(bytes), config());
        ASSERT_TRUE(written) << what << ": " << written.error().full_text();
        const std::string gz = read_file(*written);
        // A gzip member has a 10-byte header and an 8-byte trailer, so 18 bytes is a lower bound
        // even for empty input.
        ASSERT_GE(gz.size(), 18u) << what;
        // The length 10 must be given: the fourth byte is NUL, and a string built from the bare
        // literal would stop after three bytes. With the name flag and the time both zero, the
        // output does not depend on the source's name or on when it was installed.
        EXPECT_EQ(gz.substr(0, 10), std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10))
            << what;
        auto [test_out, test_rc] = run("gzip -t " + sh_quote(*written));
        EXPECT_EQ(test_rc, 0) << what << ": " << test_out;
        auto [plain, rc] = run("gzip -dc " + sh_quote(*written));
        EXPECT_EQ(rc, 0) << what;
        // Compared inside EXPECT_TRUE so that a mismatch prints the size and not megabytes of
        // binary data.
        EXPECT_TRUE(plain == bytes) << what << ": decompressed " << plain.size() << " bytes";
        EXPECT_EQ(mode_of(*written), 0644u) << what;
    }
}

TEST_F(InstallFile, RefusesPathsThatLeaveTheFolderBeforeWritingAnything) {
    // The last entry states its length, 7, so that the NUL after "a" stays in the string. Built
    // from the bare literal it would be just "a", an ordinary name, and the ".." behind the NUL
    // would go untested.
    const std::string refused[] = {"",
                                   "../evil.txt",
                                   "a/../../evil.txt",
                                   "/etc/evil",
                                   "\\evil",
                                   "C:evil.txt",
                                   "c:/evil.txt",
                                   "./a.txt",
                                   "a/./b",
                                   "a//b",
                                   "dir/",
                                   "a/..",
                                   "..\\evil",
                                   std::string("a\0/../x", 7)};
    // One staged file serves every round, because a refused install must not consume it.
    const fs::path staged = stage("payload");
    for (const std::string& path : refused) {
        for (const bool gzip : {false, true}) {
            auto written = install_file(entry(path, gzip), staged, config());
            ASSERT_FALSE(written) << path;
            // A chain of one means that the refusal is the whole error, with no system error
            // beneath it.
            EXPECT_EQ(written.error().chain().size(), 1u) << path;
            EXPECT_TRUE(written.error().own_message().starts_with("Invalid file path: \""))
                << written.error().own_message();
        }
    }
    auto dots = install_file(entry("../evil.txt"), staged, config());
    EXPECT_EQ(dots.error().full_text(), "Invalid file path: \"../evil.txt\"");
    // The message escapes backslashes when it quotes: the entry holds one after "C:", and the text
    // shows two.
    auto drive = install_file(entry("C:\\evil.txt"), staged, config());
    EXPECT_EQ(drive.error().full_text(), "Invalid file path: \"C:\\\\evil.txt\"");
    // The installation folder does not exist even now, so the path check has to come before any
    // folder is created.
    EXPECT_FALSE(fs::exists(install_dir_));
    EXPECT_FALSE(fs::exists(root_ / "evil.txt"));
}

TEST_F(InstallFile, FailuresNameTheStepAndThePath) {
    // A source that cannot be read is reported with the source's path, not the target's.
    auto missing = install_file(entry("a.txt"), staging_ / "not-staged", config());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().full_text(), "Failed to read source file " +
                                               quoted(staging_ / "not-staged") +
                                               ": No such file or directory (os error 2)");
    EXPECT_EQ(partial_siblings(install_dir_), std::vector<std::string>{});

    // A regular file stands where the folder "blocker" is needed, so creating "blocker/sub" fails.
    // The step's own message is compared and the system's cause is left out.
    write_file(install_dir_ / "blocker", "a file where a folder must go");
    auto no_dir = install_file(entry("blocker/sub/a.txt"), stage("x"), config());
    ASSERT_FALSE(no_dir);
    EXPECT_EQ(no_dir.error().own_message(),
              "Failed to create directory " + quoted(install_dir_ / "blocker/sub"));

    // The folder at the target's place has a child, so it could not be removed as an empty folder
    // either. Installing must fail and not clear the way.
    fs::create_directories(install_dir_ / "taken/inside");
    auto folder_there = install_file(entry("taken"), stage("x"), config());
    ASSERT_FALSE(folder_there);
    EXPECT_EQ(folder_there.error().full_text(), "Failed to write file to " +
                                                    quoted(install_dir_ / "taken") +
                                                    ": Is a directory (os error 21)");
    // The first install shows that "g" with gzip lands at "g.gz" and works. A folder then takes
    // exactly that name, so the second failure comes from the folder alone, and its message names
    // the compressed target.
    auto gz_folder = install_file(entry("g", true), stage("x"), config());
    ASSERT_TRUE(gz_folder);
    fs::remove(*gz_folder);
    fs::create_directories(install_dir_ / "g.gz/inside");
    gz_folder = install_file(entry("g", true), stage("x"), config());
    ASSERT_FALSE(gz_folder);
    EXPECT_EQ(gz_folder.error().full_text(), "Failed to write compressed file to " +
                                                 quoted(install_dir_ / "g.gz") +
                                                 ": Is a directory (os error 21)");
    EXPECT_EQ(partial_siblings(install_dir_), std::vector<std::string>{});
}

TEST_F(InstallFile, ScriptsAndProgramsAreInstalledExecutable) {
    // Executable content is recognised by its first bytes: "#!" or the ELF mark. A lone "#", an
    // "MZ" program and a "#!" further on do not count, and a gzipped script stays plain because
    // the stored file is gzip data. The ELF literal is split after \x7f because "E" is a hex digit
    // and would otherwise be read as part of the escape.
    const struct {
        std::string bytes;
        bool gzip;
        unsigned mode_022;
        unsigned mode_077;
    } cases[] = {
        {"#!/bin/sh\necho hi\n", false, 0755, 0700},
        {std::string("\x7f"
                     "ELF\x02\x01\x01",
                     7),
         false, 0755, 0700},
        {"#", false, 0644, 0600},
        {"", false, 0644, 0600},
        {"MZ\x90\x00", false, 0644, 0600},
        {"text #!/bin/sh", false, 0644, 0600},
        {"#!/bin/sh\n", true, 0644, 0600},
    };
    // The expected modes are 0777 or 0666 with the umask's bits removed. With 022 that gives 0755
    // and 0644, with 077 it gives 0700 and 0600. A fixed umask makes the result independent of the
    // shell that starts the tests.
    const mode_t old = ::umask(022);
    for (const auto& c : cases) {
        // The uncompressed cases all replace the same "m/a". When "#" follows the ELF case, the
        // mode must drop from 0755 to 0644, so a mode carried over from the earlier file would
        // show up here.
        auto a = install_file(entry("m/a", c.gzip), stage(c.bytes), config());
        ASSERT_TRUE(a) << a.error().full_text();
        EXPECT_EQ(mode_of(*a), c.mode_022) << c.bytes;
    }
    ::umask(077);
    for (const auto& c : cases) {
        auto a = install_file(entry("m/b", c.gzip), stage(c.bytes), config());
        ASSERT_TRUE(a) << a.error().full_text();
        EXPECT_EQ(mode_of(*a), c.mode_077) << c.bytes;
    }
    ::umask(old);
}

TEST_F(InstallFile, ReplacesWholeFilesThatCannotBeWrittenInPlace) {
    const mode_t old = ::umask(022);
    // Over an existing file; over a read-only one; over a link (replaced, not written through).
    write_file(install_dir_ / "plain.txt", "old content that is longer than the new");
    write_file(install_dir_ / "readonly.txt", "old");
    // An ordinary user cannot open a 0444 file for writing, yet the install must succeed. The
    // result is expected to be 0644, so the old file's mode is not inherited.
    fs::permissions(install_dir_ / "readonly.txt", fs::perms(0444));
    write_file(root_ / "outside.txt", "outside stays");
    fs::create_symlink(root_ / "outside.txt", install_dir_ / "link.txt");

    for (const char* name : {"plain.txt", "readonly.txt", "link.txt"}) {
        auto written = install_file(entry(name), stage(std::string("new ") + name), config());
        ASSERT_TRUE(written) << name << ": " << written.error().full_text();
        EXPECT_EQ(read_file(*written), std::string("new ") + name);
        // symlink_status does not follow links. With status, a "link.txt" that was still a link to
        // a regular file would pass.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(*written))) << name;
        EXPECT_EQ(mode_of(*written), 0644u) << name;
    }
    EXPECT_EQ(read_file(root_ / "outside.txt"), "outside stays");
    EXPECT_EQ(partial_siblings(install_dir_), std::vector<std::string>{});
    ::umask(old);
}

// A program that is running cannot be opened for writing (ETXTBSY); it is replaced instead.
// Below the installation folder a link where a folder must be is refused, wherever it sits on
// the way, and nothing is written outside; the installation folder itself may be a link.
TEST_F(InstallFile, NeverWritesThroughALinkBelowTheInstallationFolder) {
    const fs::path outside = root_ / "outside";
    // "deeper" already exists behind the link, so writing through it would need no new folder and
    // would leave x.txt in "outside". The empty listing below is therefore a real check.
    fs::create_directories(outside / "deeper");
    // The link is the first step below the installation folder in one round and the second step in
    // the other, so checking just the first or just the last folder would not be enough.
    for (const char* at : {"sub", "a/sub"}) {
        SCOPED_TRACE(at);
        // remove_all deletes a link without following it, so "outside" survives from one round to
        // the next.
        fs::remove_all(install_dir_);
        fs::create_directories((install_dir_ / at).parent_path());
        fs::create_directory_symlink(outside, install_dir_ / at);
        const std::string path = std::string(at) + "/deeper/x.txt";
        auto written = install_file(entry(path), stage("new"), config());
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().full_text(),
                  quoted(install_dir_ / at) + " is a link; refusing to write through it");
        EXPECT_EQ(files_below(outside), std::vector<std::string>{});
    }
    // Here the link is the installation folder itself, which the user chose, and the file must
    // arrive in the folder it names.
    fs::remove_all(install_dir_);
    fs::create_directories(root_ / "real");
    fs::create_directory_symlink(root_ / "real", install_dir_);
    auto written = install_file(entry("bin/x.txt"), stage("new"), config());
    ASSERT_TRUE(written) << written.error().full_text();
    EXPECT_EQ(read_file(root_ / "real/bin/x.txt"), "new");
}

// Names up to the file system's limit install (the sibling's name does not grow with the
// target's), and a release may hold a file named like another's old sibling.
TEST_F(InstallFile, LongNamesAndNamesLikeOldSiblingsInstall) {
    // Common Linux file systems limit a name to 255 bytes. A sibling named after the target plus
    // ".vrn-partial" (12 bytes) would already be too long at 244, since 244 + 12 = 256.
    for (const std::size_t length : {244u, 250u, 255u}) {
        const std::string name(length, 'n');
        auto written = install_file(entry("long/" + name), stage(name), config());
        ASSERT_TRUE(written) << length << ": " << written.error().full_text();
        EXPECT_EQ(read_file(install_dir_ / "long" / name), name);
    }
    // The order matters: "x" is installed again after "x.vrn-partial" exists. If installing "x"
    // used that name for its temporary file, the released file would be overwritten or renamed
    // away.
    for (const char* name : {"x", "x.vrn-partial", "x"}) {
        ASSERT_TRUE(install_file(entry(name), stage(name), config()));
    }
    EXPECT_EQ(read_file(install_dir_ / "x"), "x");
    EXPECT_EQ(read_file(install_dir_ / "x.vrn-partial"), "x.vrn-partial");
    EXPECT_EQ(partial_siblings(install_dir_), std::vector<std::string>{});
}

TEST_F(InstallFile, ReplacesARunningProgram) {
    const fs::path program = install_dir_ / "bin" / "varnel";
    fs::create_directories(program.parent_path());
    fs::copy_file("/bin/sleep", program);
    // posix_spawn takes pointers to non-const characters, so the arguments live in strings and not
    // in literals. Thirty seconds of sleep leave ample time for the install to happen while the
    // program runs.
    std::string arg0 = program.string(), arg1 = "30";
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ), 0);

    const std::string next = "#!/bin/sh\necho next version\n";
    // The new content needs an inode of its own. The process goes on executing the old one, which
    // the kernel keeps until the process ends, although its name now leads to the new file.
    auto written = install_file(entry("bin/varnel"), stage(next), config());
    EXPECT_TRUE(written) << written.error().full_text();
    EXPECT_EQ(read_file(program), next);
    EXPECT_EQ(::kill(pid, 0), 0) << "the running copy keeps running";
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// A write that fails midway (the file-size limit, with SIGXFSZ ignored so the write returns
// EFBIG) leaves the earlier file whole and no sibling behind.
TEST_F(InstallFile, AFailedWriteLeavesTheEarlierFileWhole) {
    // The target is spelled out in each case because the earlier file must lie exactly where the
    // install will land, and for the gzip entry that is "big.bin.gz".
    const struct {
        bool gzip;
        std::string target;
        std::string message;
    } cases[] = {
        {false, "big.bin", "Failed to write file to "},
        {true, "big.bin.gz", "Failed to write compressed file to "},
    };
    for (const auto& c : cases) {
        const fs::path target = install_dir_ / c.target;
        write_file(target, "earlier version");
        // 4 MiB of random bytes stay well above the 1 MiB limit even after gzip, so both cases
        // fail midway. The file is staged before the fork, while no limit applies.
        const fs::path staged = stage(random_bytes(4 << 20, 3));
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        // The limit is set in a child because an ordinary process cannot raise a hard limit again,
        // and every later test would be bound by it.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child reports through the pipe because test failures recorded in it would be lost to
        // the parent. It leaves with _exit, which skips destructors and exit handlers, so the
        // sandbox that the parent still uses is not torn down.
        if (child == 0) {
            ::close(pipe_fds[0]);
            ::signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit = {1 << 20, 1 << 20};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            auto written = install_file(entry("big.bin", c.gzip), staged, config());
            const std::string text = written ? "succeeded" : written.error().full_text();
            (void)!::write(pipe_fds[1], text.data(), text.size());
            ::_exit(0);
        }
        ::close(pipe_fds[1]);
        // The parent closes its own write end before reading. Otherwise the pipe would never reach
        // its end and the loop below would wait forever.
        std::string text;
        char buf[512];
        ssize_t n;
        while ((n = ::read(pipe_fds[0], buf, sizeof buf)) > 0) text.append(buf, n);
        ::close(pipe_fds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(text, c.message + quoted(target) + ": File too large (os error 27)");
        EXPECT_EQ(read_file(target), "earlier version");
        EXPECT_EQ(partial_siblings(install_dir_), std::vector<std::string>{});
    }
}

TEST_F(InstallFile, JournalKeepsWhatEachTargetHeldBefore) {
    // The mode 0640 differs from the 0644 a fresh install gets under the usual umask, so finding
    // it on the kept copy shows that the old file's own mode was preserved.
    write_file(install_dir_ / "old.txt", "version A");
    fs::permissions(install_dir_ / "old.txt", fs::perms(0640));
    const ino_t old_inode = inode_of(install_dir_ / "old.txt");
    fs::create_symlink("old.txt", install_dir_ / "alias");

    UndoJournal journal(staging_);
    EXPECT_TRUE(journal.empty());
    // Five installs follow but three entries are expected. "old.txt" goes from A to B to C and
    // keeps A, while "new.txt" did not exist at first and so has no copy even after its second
    // install.
    ASSERT_TRUE(install_file(entry("old.txt"), stage("version B"), config(), &journal));
    ASSERT_TRUE(install_file(entry("new.txt"), stage("new"), config(), &journal));
    ASSERT_TRUE(install_file(entry("alias"), stage("no longer a link"), config(), &journal));
    // A second change of one path keeps the state from before the first.
    ASSERT_TRUE(install_file(entry("old.txt"), stage("version C"), config(), &journal));
    ASSERT_TRUE(install_file(entry("new.txt"), stage("newer"), config(), &journal));

    const auto& entries = journal.entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].kind, UndoJournal::Kind::InstalledFile);
    EXPECT_EQ(entries[0].path, install_dir_ / "old.txt");
    ASSERT_TRUE(entries[0].copy);
    EXPECT_EQ(read_file(*entries[0].copy), "version A");
    // Sharing the inode works because version B arrives as a new file. Writing B into the old file
    // would change the kept copy as well.
    EXPECT_EQ(inode_of(*entries[0].copy), old_inode) << "a hard link on one file system";
    EXPECT_EQ(mode_of(*entries[0].copy), 0640u);
    EXPECT_EQ(entries[0].copy->parent_path().parent_path(), staging_);
    EXPECT_TRUE(entries[0].copy->parent_path().filename().string().starts_with(".vrn-undo-"));
    EXPECT_EQ(entries[1].path, install_dir_ / "new.txt");
    // An entry without a copy says that nothing was at this path before, so undoing it means
    // removing the file.
    EXPECT_FALSE(entries[1].copy);
    EXPECT_EQ(entries[2].path, install_dir_ / "alias");
    ASSERT_TRUE(entries[2].copy);
    // The link itself is kept, with its relative target, and not the content of the file it named.
    EXPECT_TRUE(fs::is_symlink(*entries[2].copy));
    EXPECT_EQ(fs::read_symlink(*entries[2].copy), "old.txt");
    // File installs leave the journal's PATH part unset; adding a folder to PATH fills it.
    EXPECT_FALSE(journal.path_state());
}

// StagedFile::Move: on one file system the staged file itself becomes the target, with the
// mode its content calls for; over a file (kept for the journal) or a link (replaced, not
// followed) too. A gzip entry, and a staged file on another file system, are streamed and the
// staged file stays.
TEST_F(InstallFile, MovesTheStagedFileWhereItLiesOnTheTargetsFileSystem) {
    struct stat shm {
    }, here{};
    // Files can be renamed only within one file system, which differing device numbers rule out.
    // Where /dev/shm is missing or on the same device, the "elsewhere" case is skipped and the
    // others still run.
    const bool second_fs = ::stat("/dev/shm", &shm) == 0 && ::stat(root_.c_str(), &here) == 0 &&
                           shm.st_dev != here.st_dev;
    // The process id keeps test runs that happen at the same time out of each other's folder.
    const fs::path other = fs::path("/dev/shm") / ("install-test-" + std::to_string(::getpid()));
    write_file(install_dir_ / "old.txt", "earlier");
    write_file(root_ / "outside.txt", "outside stays");
    fs::create_symlink(root_ / "outside.txt", install_dir_ / "link.txt");
    const struct {
        std::string path;
        std::string bytes;
        bool gzip;
        bool elsewhere;  // staged on the second file system
        bool moved;
        unsigned mode;
    } cases[] = {
        {"bin/run.sh", "#!/bin/sh\n", false, false, true, 0755},
        {"data/plain.txt", "plain", false, false, true, 0644},
        {"old.txt", "replaced", false, false, true, 0644},
        {"link.txt", "no longer a link", false, false, true, 0644},
        {"data/table.json", "{}", true, false, false, 0644},
        {"far/run.sh", "#!/bin/sh\nexit 0\n", false, true, false, 0755},
    };
    const mode_t old_umask = ::umask(022);
    UndoJournal journal(staging_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.elsewhere && !second_fs) continue;
        fs::path staged = stage(c.bytes);
        if (c.elsewhere) {
            fs::create_directories(other);
            staged = other / "staged.bin";
            write_file(staged, c.bytes);
        }
        // None of the expected modes is 0600, so a moved file that merely kept its staged mode
        // would fail the check below.
        fs::permissions(staged, fs::perms(0600));
        const ino_t staged_inode = inode_of(staged);
        auto written = install_file(entry(c.path, c.gzip), staged, config(), &journal,
                                    install::StagedFile::Move);
        ASSERT_TRUE(written) << written.error().full_text();
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(*written)));
        EXPECT_EQ(mode_of(*written), c.mode);
        EXPECT_EQ(fs::exists(staged), !c.moved);
        // An equal inode shows that the staged file itself became the target. Its absence from the
        // staging folder alone would also fit a copy followed by a delete.
        EXPECT_EQ(inode_of(*written) == staged_inode, c.moved);
        const std::string content =
            c.gzip ? run("gzip -dc " + sh_quote(*written)).first : read_file(*written);
        EXPECT_EQ(content, c.bytes);
    }
    ::umask(old_umask);
    fs::remove_all(other);
    EXPECT_EQ(read_file(root_ / "outside.txt"), "outside stays");
    EXPECT_EQ(partial_siblings(install_dir_), std::vector<std::string>{});
    // The replaced file was kept before the move.
    bool kept = false;
    // "kept" starts as false, so a journal with no entry for "old.txt" fails as well. The copy is
    // tested before it is read, because an entry may have none.
    for (const auto& e : journal.entries()) {
        if (e.path == install_dir_ / "old.txt") kept = e.copy && read_file(*e.copy) == "earlier";
    }
    EXPECT_TRUE(kept);
}

// Where the staging folder lies on another file system, the copy is streamed with its mode
// and times.
TEST_F(InstallFile, JournalCopiesAcrossFileSystems) {
    struct stat shm {
    }, here{};
    if (::stat("/dev/shm", &shm) != 0 || ::stat(root_.c_str(), &here) != 0 ||
        shm.st_dev == here.st_dev) {
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    const fs::path other = fs::path("/dev/shm") / ("install-test-" + std::to_string(::getpid()));
    fs::create_directories(other);
    const std::string old_bytes = random_bytes(3 << 20, 11);
    write_file(install_dir_ / "bin/tool", old_bytes);
    // 0751 and a modification time set by hand are values that a newly written file would not get
    // by chance, so both must have been carried over. Hard links cannot cross file systems, which
    // is why a real copy is needed.
    fs::permissions(install_dir_ / "bin/tool", fs::perms(0751));
    fs::last_write_time(install_dir_ / "bin/tool",
                        fs::file_time_type(std::chrono::seconds(1'600'000'000)));
    fs::create_symlink("tool", install_dir_ / "bin/link");
    {
        // The inner block ends the journal's life before the folder that holds its copies is
        // deleted.
        UndoJournal journal(other);
        ASSERT_TRUE(install_file(entry("bin/tool"), stage("new"), config(), &journal));
        ASSERT_TRUE(install_file(entry("bin/link"), stage("new"), config(), &journal));
        ASSERT_EQ(journal.entries().size(), 2u);
        const fs::path copy = *journal.entries()[0].copy;
        EXPECT_TRUE(read_file(copy) == old_bytes);
        EXPECT_EQ(mode_of(copy), 0751u);
        EXPECT_EQ(fs::last_write_time(copy),
                  fs::file_time_type(std::chrono::seconds(1'600'000'000)));
        EXPECT_EQ(fs::read_symlink(*journal.entries()[1].copy), "tool");
    }
    fs::remove_all(other);
}

}  // namespace
}  // namespace install_test
