/*
 * Exercises the installer workflow against a mock HTTP client: choosing files by feature, finding
 * the key that verifies a manifest, loading a manifest, and running, cancelling or rolling back an
 * installation. The base fixture holds a fresh signing key, the mock, an event log and a work
 * folder. Tests use it to build a release, which signs a manifest and registers its chunks with
 * the mock, then hand that manifest to the workflow and check the result, the events and the files
 * on disk. A manifest edited after signing is signed again before it is run. A derived fixture
 * redirects the home folder for runs that get as far as installing files.
 */
#include "installer/workflow/workflow.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine_test_support.h"
#include "tools/release_builder/release_builder.h"
#include "utilities/pc_settings/pc_settings.h"

namespace {

using namespace engine_test;
namespace workflow = vrn_installer::workflow;
using download::DownloadEvent;
namespace record = vrn_installer::record;
namespace ps = vrn_utilities::pc_settings;

// Both URLs below and the downloader are built from this one base, so a request finds the response
// that a test registered under the same string.
constexpr std::string_view kBase = "https://releases.test";
const std::string kKeyUrl = std::string(kBase) + "/releases/public-key";
const std::string kManifestUrl = std::string(kBase) + "/releases/windows-x64/latest.json";

// The selection cases fill this by position, so the field order matters: {"r", {}, false, true} is
// an unavailable file of feature r, while {"r", {}, true} is a required one.
struct Spec {
    std::string feature;
    std::vector<std::string> requires_ = {};
    bool required = false;
    bool unavailable = false;
};

// Builds an unsigned manifest whose files differ only in what selection looks at. Paths are f0, f1
// and so on by position, which lets the expected lists name files by their index.
manifest::ReleaseManifest manifest_of(const std::vector<Spec>& specs) {
    manifest::ReleaseManifest m;
    m.varnel_version = *manifest::semver::parse("1.2.3");
    int n = 0;
    for (const Spec& s : specs) {
        // The counter also advances for unavailable files, so a skipped file leaves a gap: a,
        // unavailable b, c gives f0 and f2.
        auto f = file_entry("f" + std::to_string(n++), "", 1, s.feature);
        f.requires_ = s.requires_;
        f.required = s.required;
        f.unavailable = s.unavailable;
        m.files.push_back(f);
    }
    return m;
}

std::vector<std::string> paths_of(const std::vector<manifest::FileEntry>& files) {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f.path);
    return out;
}

TEST(Selection, ClosureOverRequiredAndRequires) {
    // Results come in manifest order, not in the order features are discovered. In the second
    // case, choosing a (f2) pulls in b (f1), which pulls in c (f0), yet f0 is listed first and d
    // (f3) stays out. The last case shows that an unknown feature name selects nothing; it does
    // not fall back to the choose-everything default of an empty set.
    const struct {
        std::vector<Spec> files;
        std::set<std::string> selected;
        std::vector<std::string> expected;
    } cases[] = {
        // Nothing chosen: every available file's feature.
        {{{"a"}, {"b", {}, false, true}, {"c"}}, {}, {"f0", "f2"}},
        // A requires B requires C, listed so that one pass is not enough.
        {{{"c"}, {"b", {"c"}}, {"a", {"b"}}, {"d"}}, {"a"}, {"f0", "f1", "f2"}},
        // A required file pulls in its whole feature; unavailable files never come.
        {{{"a"}, {"r"}, {"r", {}, true}, {"r", {}, false, true}}, {"a"}, {"f0", "f1", "f2"}},
        {{{"a"}, {"u", {}, true, true}}, {"a"}, {"f0"}},
        {{{"a"}, {"u", {}, false, true}}, {"u"}, {}},
        {{{"a"}}, {"nothing"}, {}},
    };
    for (const auto& c : cases) {
        const auto m = manifest_of(c.files);
        // Selection takes two steps: the chosen names are first widened to a full feature set,
        // then files are filtered by that set. Unavailable files have to drop out even when their
        // feature was named.
        EXPECT_EQ(
            paths_of(workflow::selected_files(m, workflow::selected_feature_set(m, c.selected))),
            c.expected);
    }
}

class Workflow : public ::testing::Test {
  protected:
    // The key pair is new for each test, so expected key ids are computed from pub_ and cannot be
    // written as literals.
    void SetUp() override {
        key_ = *signing::generate_signing_key();
        pub_ = signing::public_key_of(key_);
    }
    // Built on demand from the current http_, so a test that replaces the mock gets a downloader
    // using the new one on its next call.
    download::ChunkDownloader downloader() {
        return download::ChunkDownloader::with_client(kBase, http_, log_.callback());
    }
    // Saves settings that start from the defaults, so passing no value also clears a key saved by
    // an earlier case. The assertion returns from this helper alone, but still marks the test as
    // failed.
    void configure_key(std::optional<std::string> b64) {
        auto s = ps::PcSettings::defaults();
        if (b64) s.release_public_key = decltype(s.release_public_key)::of(*b64);
        ASSERT_TRUE(s.save());
    }
    void serve_key(std::string key_id = "") {
        // Without an argument the id is computed from pub_ and matches the served key. Tests pass
        // another string to provoke a mismatch.
        if (key_id.empty()) key_id = signing::KeyId::from_public_key(pub_).to_hex();
        http_->set(kKeyUrl, {200, R"({"public_key":")" + vrn_base64::encode(pub_.bytes()) +
                                      R"(","key_id":")" + key_id + R"("})"});
    }
    // A signed release of one file per (path, content) in feature "core", served by the mock.
    manifest::ReleaseManifest release(const std::vector<std::pair<std::string, std::string>>& files,
                                      std::size_t chunk_size = 64) {
        manifest::ReleaseManifest m;
        m.format_version = 1;
        m.varnel_version = *manifest::semver::parse("1.2.3");
        for (const auto& [path, content] : files) {
            m.files.push_back(file_entry(path, content, chunk_size));
            serve_chunks(*http_, std::string(kBase), m.files.back(), content);
        }
        // Signing comes last because the signature has to cover the finished file list. A test
        // that changes a path, checksum or flag afterwards must sign again, or the run would be
        // judged on a stale signature.
        signing::sign_manifest(m, key_);
        return m;
    }
    record::InstallConfig config() {
        auto c = record::InstallConfig::make(work_.path() / "install", work_.path() / "data");
        // Switched off so that tests using the plain fixture do not touch the real user's PATH
        // setup, menu or desktop.
        c.add_to_path = c.add_to_start_menu = c.add_desktop_shortcut = false;
        return c;
    }
    // This process's run folders only: other test processes run at the same time and make
    // their own, named by their process id.
    std::vector<fs::path> run_folders() const {
        // The dashes on both sides keep one process id from matching inside a longer one: "-12-"
        // is not found in "-123-".
        const std::string ours = fmt::format("-{}-", ::getpid());
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(fs::temp_directory_path())) {
            const std::string name = e.path().filename().string();
            if (name.starts_with("varnel-installer-") && name.find(ours) != std::string::npos)
                out.push_back(e.path());
        }
        return out;
    }

    // Relative names such as manifest.json and rel/install resolve inside this folder, so tests
    // can use them without touching the directory the test binary was started from.
    WorkFolder work_;
    std::shared_ptr<MockHttpClient> http_ = std::make_shared<MockHttpClient>();
    EventLog log_;
    signing::SigningKey key_;
    // Holds the key of a default SigningKey until SetUp replaces it, so it pairs with key_ only
    // from then on.
    signing::PublicKey pub_ = signing::public_key_of(signing::SigningKey{});
};

TEST_F(Workflow, KeySources) {
    const auto signed_m = release({{"a", "x"}});
    auto unsigned_m = signed_m;
    unsigned_m.signature.reset();
    auto other_signed = signed_m;
    // Valid base64 of 64 bytes, so the case fails in the verification itself and not because a
    // signature is absent or cannot be decoded.
    other_signed.signature = vrn_base64::encode(std::string(64, '\0'));
    const std::string id = signing::KeyId::from_public_key(pub_).to_hex();
    std::string upper = id;
    // The cast to unsigned char is needed because toupper is undefined for negative char values
    // other than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string warning =
        "Offline installation: could not fetch public key to verify manifest (Server returned 404 "
        "for public key: " +
        kKeyUrl + ")";

    // The cases fix the order in which keys are sought. A configured key wins without a request,
    // and a malformed one is an error even though the server has a good key. Otherwise the server
    // is asked once. If that fails, a manifest equal to the offline one is accepted with a
    // warning, even unsigned; a manifest that differs from it, if only by its signature, gets the
    // download error.
    const struct {
        std::string name;
        std::optional<std::string> configured;
        std::string server_key_id;  // empty: no key served (404)
        std::optional<manifest::ReleaseManifest> offline;
        const manifest::ReleaseManifest* checked;
        std::string error;  // empty: accepted
        std::size_t requests;
        std::vector<std::string> warnings;
    } cases[] = {
        {"configured key", vrn_base64::encode(pub_.bytes()), "", {}, &signed_m, "", 0, {}},
        {"configured key not base64",
         "!!",
         id,
         {},
         &signed_m,
         "Failed to decode configured release public key: Failed to decode public key from base64: "
         "Invalid symbol 33, offset 0.",
         0,
         {}},
        {"server key", {}, id, {}, &signed_m, "", 1, {}},
        {"upper-case key id",
         {},
         upper,
         {},
         &signed_m,
         "Failed to download release verification public key: Public key key_id mismatch: server "
         "returned " +
             upper + ", computed " + id,
         1,
         {}},
        {"no key, no offline package",
         {},
         "",
         {},
         &signed_m,
         "Failed to download release verification public key: Server returned 404 for public "
         "key: " +
             kKeyUrl,
         1,
         {}},
        {"no key, the offline manifest itself", {}, "", unsigned_m, &unsigned_m, "", 1, {warning}},
        {"mismatched key id, offline manifest",
         {},
         upper,
         unsigned_m,
         &unsigned_m,
         "",
         1,
         {"Offline installation: could not fetch public key to verify manifest (Public key key_id "
          "mismatch: server returned " +
          upper + ", computed " + id + ")"}},
        {"no key, another manifest than the offline one",
         {},
         "",
         signed_m,
         &unsigned_m,
         "Failed to download release verification public key: Server returned 404 for public "
         "key: " +
             kKeyUrl,
         1,
         {}},
        {"no signature",
         {},
         id,
         {},
         &unsigned_m,
         "Failed to verify release manifest signature: Manifest has no signature",
         1,
         {}},
        {"wrong signature",
         {},
         id,
         {},
         &other_signed,
         "Release manifest signature verification failed",
         1,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new mock drops the key served by the previous case and restarts the request count. A
        // key URL with no registered response answers 404, which the cases with an empty
        // server_key_id rely on.
        http_ = std::make_shared<MockHttpClient>();
        log_.events.clear();
        configure_key(c.configured);
        if (!c.server_key_id.empty()) serve_key(c.server_key_id);
        // Removes the offline manifest an earlier case may have left, which would otherwise enable
        // the fallback here. Removing a file that does not exist is not an error.
        fs::remove("manifest.json");
        if (c.offline)
            write_file("manifest.json",
                       vrn_tools::release_builder::write_manifest_document(*c.offline));
        auto r = workflow::verify_downloaded_manifest(downloader(), *c.checked);
        EXPECT_EQ(r ? "" : r.error().full_text(), c.error);
        EXPECT_EQ(http_->requests().size(), c.requests);
        std::vector<std::string> warnings;
        for (const auto& w : log_.of<DownloadEvent::Warning>()) warnings.push_back(w.message);
        EXPECT_EQ(warnings, c.warnings);
    }
}

TEST_F(Workflow, Loading) {
    // With a key configured, verification needs no request, so the responses set below concern the
    // manifest alone.
    configure_key(vrn_base64::encode(pub_.bytes()));
    // An offline manifest that is not JSON: no request at all.
    write_file("manifest.json", "{");
    auto r = workflow::load_manifest_and_features_with_downloader("en", downloader());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().own_message(), "Failed to parse offline manifest at manifest.json");
    // A broken offline manifest ends the load. It is not skipped in favour of the server's copy.
    EXPECT_TRUE(http_->requests().empty());
    fs::remove("manifest.json");

    http_->set(kManifestUrl, {404, "no"});
    r = workflow::load_manifest_and_features_with_downloader("en", downloader());
    ASSERT_FALSE(r);
    // The chain runs from the outermost message to the cause, so the server's status comes last.
    EXPECT_EQ(r.error().chain(),
              (std::vector<std::string>{
                  "Failed to download release manifest from https://selvane.example",
                  "Server returned 404 for manifest: " + kManifestUrl}));

    auto m = release({{"a", "x"}});
    // 299 shows that any status in the 2xx range counts as success, not just 200.
    http_->set(kManifestUrl, {299, vrn_tools::release_builder::write_manifest_document(m)});
    r = workflow::load_manifest_and_features_with_downloader("de", downloader());
    ASSERT_TRUE(r) << r.error().full_text();
    EXPECT_EQ(r->manifest, m);
    ASSERT_EQ(r->features.size(), 1u);
    EXPECT_EQ(r->features[0].name, "core");

    // Correctly signed but without files, so it passes verification and fails on the later check
    // for features.
    auto empty = release({});
    http_->set(kManifestUrl, {200, vrn_tools::release_builder::write_manifest_document(empty)});
    r = workflow::load_manifest_and_features_with_downloader("en", downloader());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().full_text(), "Release manifest does not contain any installer features");
}

TEST_F(Workflow, NothingSelectedSendsNothingAndMakesNoFolder) {
    auto m = release({{"a", "x"}});
    auto c = config();
    // The release has just the feature "core", so this name matches nothing and the selection is
    // empty.
    c.selected_features = {"none"};
    const auto before = run_folders();
    auto r =
        workflow::run_installation_with_downloader(c, m, log_.callback(), nullptr, downloader());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().full_text(), "No files were selected for installation");
    // Not even Started is sent: the empty selection is refused before any progress is reported.
    EXPECT_TRUE(log_.events.empty());
    EXPECT_EQ(run_folders(), before);
}

TEST_F(Workflow, CancellationAtEachPoint) {
    configure_key(vrn_base64::encode(pub_.bytes()));
    // 384 bytes at the default chunk size of 64 give six chunks per file, so work remains when the
    // flag is set after the first chunk event.
    const std::string content(64 * 6, 'q');
    auto m = release({{"one.bin", content}, {"two.bin", content}});
    const struct {
        std::string name;
        std::string trigger;            // the event on which the flag is set; empty: before the run
        std::vector<std::string> head;  // events before the chunk events
    } cases[] = {
        {"before the first file", "", {"Started", "Cancelled"}},
        {"when chunk tasks start", "FileStarted", {"Started", "FileStarted", "Cancelled"}},
        {"after a chunk task", "ChunkProgress", {"Started", "FileStarted"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty trigger starts the flag as true, which cancels before the first file. Otherwise
        // the callback sets it during the run.
        auto cancel = std::make_shared<std::atomic<bool>>(c.trigger.empty());
        EventLog log;
        const auto before = run_folders();
        auto inner = log.callback();
        download::ProgressCallback cb([&](download::DownloadEvent e) {
            // Indexed by the variant's active alternative, so the names must stay in the order of
            // DownloadEvent's alternatives. A new alternative in the middle would shift the
            // triggers.
            static const char* kNames[] = {
                "Started",     "ChunkProgress", "ChunkCached", "FileCompleted", "Retry",
                "FileStarted", "Completed",     "Cancelled",   "Error",         "Warning"};
            // The flag is set before the event is passed on, so cancellation is already requested
            // when the callback returns to the workflow.
            if (kNames[e.value.index()] == c.trigger) *cancel = true;
            inner(std::move(e));
        });
        // The downloader and the run share one callback, so chunk events and file events land in
        // the same log and either kind can trigger the cancel.
        auto d = download::ChunkDownloader::with_client(kBase, http_, cb);
        auto r = workflow::run_installation_with_downloader(config(), m, cb, cancel, d);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().full_text(), "Installation cancelled");
        auto names = log.names();
        // The bound keeps a log shorter than the expected head from being read past its end; the
        // comparison then fails normally. For the ChunkProgress case only the first two events are
        // fixed, leaving the number of chunk events open.
        std::vector<std::string> head(names.begin(),
                                      names.begin() + std::min(names.size(), c.head.size()));
        EXPECT_EQ(head, c.head);
        EXPECT_EQ(names.back(), "Cancelled");
        for (const auto& n : names) EXPECT_TRUE(n != "FileCompleted" && n != "Completed") << n;
        // The count is of finished files, so it is zero at all three points, while Started reports
        // the two files planned.
        EXPECT_EQ(log.of<DownloadEvent::Cancelled>(), std::vector<DownloadEvent::Cancelled>{{0}});
        EXPECT_EQ(log.of<DownloadEvent::Started>(), std::vector<DownloadEvent::Started>{{2}});
        EXPECT_FALSE(log.foreign_thread);
        EXPECT_EQ(run_folders(), before);
        EXPECT_FALSE(fs::exists(work_.path() / "install" / "one.bin"));
    }
}

// Runs with HOME and the XDG folders inside the test's folder, so shortcuts and the PATH file
// land there.
class Run : public Workflow {
  protected:
    void SetUp() override {
        // Must run first: the key configured at the end of this method is made there.
        Workflow::SetUp();
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
            const char* v = std::getenv(name);
            // Copied into a string because setenv may invalidate the pointer from getenv. An unset
            // variable is kept apart from an empty one so that TearDown can restore either state.
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        }
        setenv("HOME", (work_.path() / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (work_.path() / "home/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (work_.path() / "home/.local/share").c_str(), 1);
        fs::create_directories(work_.path() / "home");
        configure_key(vrn_base64::encode(pub_.bytes()));
    }
    void TearDown() override {
        // The environment belongs to the whole process, so without this later tests would inherit
        // paths into a work folder that is no longer theirs.
        for (const auto& [name, v] : saved_) {
            if (v)
                setenv(name.c_str(), v->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    // Sends the run's events and the downloader's events to log_. The default null flag means the
    // run cannot be cancelled.
    vrn::Result<record::InstallationRecord> run(const record::InstallConfig& c,
                                                const manifest::ReleaseManifest& m,
                                                const download::CancelFlag& cancel = nullptr) {
        return workflow::run_installation_with_downloader(c, m, log_.callback(), cancel,
                                                          downloader());
    }
    fs::path install_dir() const { return work_.path() / "install"; }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(Run, InstallsEveryFileByteForByteAndRecordsIt) {
    // At 64 bytes per chunk these make 5, 1 and 16 chunks. The 300 bytes, for example, are four
    // full chunks and one of 44, so both full and partial last chunks are assembled.
    const std::string a(300, 'a'), tool = "#!/bin/sh\necho tool\n", doc(1000, 'd');
    auto m = release({{"a.txt", a}, {"bin/tool", tool}, {"doc.txt", doc}});
    m.files[2].gzip_after_install = true;
    // The gzip flag was changed after release() had signed the manifest, so the signature is
    // renewed.
    signing::sign_manifest(m, key_);
    auto c = config();
    c.add_to_path = c.add_to_start_menu = c.add_desktop_shortcut = true;
    const auto before = run_folders();
    auto r = run(c, m);
    ASSERT_TRUE(r) << r.error().full_text();
    EXPECT_EQ(r->format_version, 1);
    EXPECT_EQ(r->varnel_version, m.varnel_version);
    EXPECT_EQ(r->config, c);
    // The record lists names as they are on disk after installing, hence doc.txt.gz for the file
    // compressed afterwards.
    EXPECT_EQ(r->installed_files, (std::vector<std::string>{"a.txt", "bin/tool", "doc.txt.gz"}));
    EXPECT_EQ(read_file(install_dir() / "a.txt"), a);
    EXPECT_EQ(read_file(install_dir() / "bin/tool"), tool);
    EXPECT_TRUE(fs::exists(install_dir() / "doc.txt.gz"));
    // Compares the record saved on disk with the one returned, so the two cannot drift apart.
    EXPECT_EQ(*record::InstallationRecord::load(), *r);
    EXPECT_EQ(log_.of<DownloadEvent::Started>(), std::vector<DownloadEvent::Started>{{3}});
    EXPECT_EQ(log_.of<DownloadEvent::Completed>(), std::vector<DownloadEvent::Completed>{{3}});
    EXPECT_EQ(log_.names().back(), "Completed");
    // File indexes count from zero: the second file carries index 1.
    EXPECT_EQ(log_.of<DownloadEvent::FileStarted>()[1],
              (DownloadEvent::FileStarted{"bin/tool", 1}));
    EXPECT_EQ(run_folders(), before);
    EXPECT_FALSE(log_.foreign_thread);
}

TEST_F(Run, ARelativeInstallationFolderIsRecordedAbsolute) {
    auto m = release({{"a.txt", "x"}});
    auto c = config();
    c.install_dir = "rel/install";
    auto r = run(c, m);
    ASSERT_TRUE(r) << r.error().full_text();
    // An absolute path in the record still points to the installation when it is read later from
    // another working directory.
    EXPECT_EQ(r->config.install_dir, work_.path() / "rel/install");
    EXPECT_EQ(r->installed_files, std::vector<std::string>{"a.txt"});
}

TEST_F(Run, FailuresRollBackWhatTheRunInstalled) {
    const std::string good(200, 'g');
    auto bad_checksum = release({{"first.txt", good}, {"second.txt", good + "!"}});
    // The chunks still match the content being served, so the fault shows only when the assembled
    // file is checked. By then first.txt has been installed and has to be rolled back.
    bad_checksum.files[1].checksum = sha("other");
    signing::sign_manifest(bad_checksum, key_);
    auto traversal = release({{"first.txt", good}, {"second.txt", "s"}});
    // From the install folder this leads to escape.txt directly in the work folder, which is where
    // the loop below looks for it.
    traversal.files[1].path = "../escape.txt";
    signing::sign_manifest(traversal, key_);

    // file_started tells where each run stops. The bad checksum is found after the second file has
    // started, giving 2; the outside path is refused before its FileStarted event, giving 1.
    const struct {
        std::string name;
        const manifest::ReleaseManifest* m;
        std::string error;
        std::size_t file_started;
    } cases[] = {
        {"checksum", &bad_checksum,
         "Failed to download installation file second.txt: Assembled file checksum mismatch for "
         "second.txt. Expected: " +
             sha("other"),
         2},
        {"path outside", &traversal, "Refusing to install ../escape.txt: not a plain relative path",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one fixture, so events from the first would otherwise be counted in the
        // second.
        log_.events.clear();
        const auto before = run_folders();
        auto r = run(config(), *c.m);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().full_text(), c.error);
        EXPECT_EQ(log_.of<DownloadEvent::FileStarted>().size(), c.file_started);
        EXPECT_TRUE(log_.of<DownloadEvent::Completed>().empty());
        EXPECT_FALSE(fs::exists(install_dir() / "first.txt"));
        EXPECT_FALSE(fs::exists(work_.path() / "escape.txt"));
        // A failed run must not leave a record, since it would describe files that were rolled
        // back.
        EXPECT_FALSE(fs::exists(work_.path() / "storage" / "installation.json"));
        EXPECT_EQ(run_folders(), before);
    }
}

TEST_F(Run, CancellingAfterAFileRestoresTheEarlierInstallation) {
    const std::string old_a = "old a", new_a(200, 'n');
    // Stands in for an earlier installation: the run replaces this file before it is cancelled, so
    // rollback has to put the old content back and not merely delete the new file.
    write_file(install_dir() / "a.txt", old_a);
    auto m = release({{"a.txt", new_a}, {"b.txt", "b"}});
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    EventLog log;
    auto inner = log.callback();
    download::ProgressCallback cb([&](download::DownloadEvent e) {
        // The start of b.txt is the first moment at which a.txt is known to be finished. The null
        // check on s comes first because other event types pass through here too.
        if (auto* s = std::get_if<DownloadEvent::FileStarted>(&e.value); s && s->path == "b.txt")
            *cancel = true;
        inner(std::move(e));
    });
    auto d = download::ChunkDownloader::with_client(kBase, http_, cb);
    auto r = workflow::run_installation_with_downloader(config(), m, cb, cancel, d);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().full_text(), "Installation cancelled");
    // One file was complete when the run stopped, unlike the zero reported when cancelling during
    // the first file.
    EXPECT_EQ(log.of<DownloadEvent::Cancelled>(), std::vector<DownloadEvent::Cancelled>{{1}});
    EXPECT_EQ(log.names().back(), "Cancelled");
    EXPECT_EQ(read_file(install_dir() / "a.txt"), old_a);
    EXPECT_FALSE(fs::exists(install_dir() / "b.txt"));
}

TEST_F(Workflow, TempWorkDirsAreNewPrivateFolders) {
    // The same label is used twice to show that uniqueness comes from the rest of the name.
    auto a = workflow::temp_work_dir("cache");
    auto b = workflow::temp_work_dir("cache");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_TRUE(a->filename().string().starts_with("varnel-installer-cache-"));
    // Masking with perms::all leaves out bits that do not matter here; what remains must be 0700,
    // with no access for group or others.
    EXPECT_EQ(fs::status(*a).permissions() & fs::perms::all, fs::perms::owner_all);
    fs::remove(*a);
    fs::remove(*b);
}

}  // namespace
