/*
 * Tests the installer's common texts, default folders and feature selection helpers. Texts depend
 * on a current locale that outlives a single test, so the fixture sets it back to EnUs after each
 * one, and the folder fixture builds on it. Folder lookups are steered through environment
 * variables toward a private folder tree. The feature tests first set the selected flags on a
 * small tree and then collect the names of the selected nodes into an install configuration.
 */
#include "installer/common/common.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <vector>

#include "installer/i18n/i18n.h"

namespace {

namespace common = vrn_installer::common;
namespace feature = vrn_installer::feature;
namespace record = vrn_installer::record;
namespace i18n = vrn_installer::i18n;
namespace fs = std::filesystem;

// These invisible characters open and close a Unicode direction isolate around an inserted value.
// Expected texts must contain them, or the comparison fails although both strings look alike on
// screen.
const std::string kFsi = "\u2068";
const std::string kPdi = "\u2069";

class Common : public ::testing::Test {
  protected:
    void TearDown() override { i18n::set_locale(i18n::Locale::EnUs); }
};

TEST_F(Common, SharedTextsAreTheirKeysInTheCurrentLanguage) {
    // Pairs each function with the key it must look up; the names can differ, as with
    // uninstall_data_note and "data-not-removed".
    const std::vector<std::pair<std::function<std::string()>, const char*>> rows = {
        {common::welcome_message, "welcome-message"},
        {common::uninstall_warning, "uninstall-warning"},
        {common::repair_description, "repair-description"},
        {common::storage_space_note, "storage-space-note"},
        {common::uninstall_data_note, "data-not-removed"},
        {common::start_menu_option_label, "add-to-start-menu"},
        {common::start_menu_summary_label, "start-menu-shortcut"},
    };
    for (const i18n::Locale l : {i18n::Locale::EnUs, i18n::Locale::EnGb, i18n::Locale::De}) {
        i18n::set_locale(l);
        for (const auto& [f, key] : rows) EXPECT_EQ(f(), i18n::t(key)) << key;
    }
    i18n::set_locale(i18n::Locale::EnUs);
    // The loop compares two lookups with each other and would also pass if both gave the same
    // wrong text, so a few English texts are checked literally.
    EXPECT_EQ(common::uninstall_data_note(), "Note: Your data files will NOT be removed.");
    EXPECT_EQ(common::start_menu_option_label(), "Add to Start Menu:");
    // The summary label keeps its placeholder; users cut it at the first ":".
    EXPECT_EQ(common::start_menu_summary_label(),
              "Start Menu shortcut: " + kFsi + "{$value}" + kPdi);
}

TEST_F(Common, DisplayNameTitlesAndCompletionInEnglish) {
    for (const i18n::Locale l : {i18n::Locale::EnUs, i18n::Locale::EnGb}) {
        i18n::set_locale(l);
        // The bare name has no isolates; they appear only where the name is inserted into a longer
        // text.
        EXPECT_EQ(common::app_name(), "Selvane");
        EXPECT_EQ(common::window_title_installer(), kFsi + "Selvane" + kPdi + " Installer");
        EXPECT_EQ(common::window_title_repair(), kFsi + "Selvane" + kPdi + " - Repair");
        EXPECT_EQ(common::window_title_uninstall(), kFsi + "Selvane" + kPdi + " - Uninstall");
        EXPECT_EQ(common::install_complete_message(),
                  kFsi + "Selvane" + kPdi + " has been successfully installed.");
    }
}

// A fresh home and storage folder per test, steered through the environment.
class CommonFolders : public Common {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps parallel runs apart, and the test name keeps the tests of one run
        // apart.
        root_ = fs::temp_directory_path() / ("vrn-common-test-" + std::to_string(::getpid())) /
                info->name();
        fs::remove_all(root_);
        fs::create_directories(root_ / "home");
        setenv("HOME", (root_ / "home").c_str(), 1);
        // These variables would take precedence over HOME, so a value inherited from the user's
        // session would send the test into real folders.
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        unsetenv("VRN_TEST_STORAGE_DIR");
        // A regular file used as a parent makes folder creation fail whatever the user's rights,
        // which removing permissions would not do for root.
        std::ofstream(root_ / "file") << "x";
    }
    void TearDown() override {
        // Removes the whole per-process folder, one level above root_. The base TearDown has to be
        // called by hand because this one overrides it, or the locale would not be put back.
        fs::remove_all(root_.parent_path());
        Common::TearDown();
    }
    fs::path root_;
};

TEST_F(CommonFolders, DefaultFoldersAreCreated) {
    // Neither level exists yet, so the lookup has to create the parents too.
    setenv("VRN_TEST_STORAGE_DIR", (root_ / "storage" / "deep").c_str(), 1);
    auto storage = common::default_storage_dir();
    ASSERT_TRUE(storage.has_value()) << storage.error().full_text();
    EXPECT_EQ(*storage, root_ / "storage" / "deep");
    EXPECT_TRUE(fs::is_directory(*storage));

    auto install = common::default_user_install_dir();
    ASSERT_TRUE(install.has_value()) << install.error().full_text();
    // With XDG_DATA_HOME unset, the path falls back to .local/share below HOME.
    EXPECT_EQ(*install, root_ / "home" / ".local" / "share" / "Programs" / "Selvane");
    EXPECT_TRUE(fs::is_directory(*install));
}

TEST_F(CommonFolders, FailuresCarryTheirContext) {
    setenv("VRN_TEST_STORAGE_DIR", (root_ / "file" / "storage").c_str(), 1);
    auto storage = common::default_storage_dir();
    ASSERT_FALSE(storage.has_value());
    EXPECT_EQ(storage.error().own_message(), "Could not get storage directory.");
    // Two causes lie below the outer message. The first names the folder; the second is counted
    // but its text is not fixed here.
    ASSERT_EQ(storage.error().causes().size(), 2u);
    EXPECT_EQ(storage.error().causes()[0],
              "Failed to create cache dir \"" + (root_ / "file" / "storage").string() + "\"");

    setenv("XDG_DATA_HOME", (root_ / "file" / "data").c_str(), 1);
    auto install = common::default_user_install_dir();
    ASSERT_FALSE(install.has_value());
    EXPECT_EQ(install.error().own_message(), "Could not get user application directory.");
    ASSERT_FALSE(install.error().causes().empty());
    EXPECT_TRUE(install.error().causes()[0].starts_with("Failed to create user application dir "))
        << install.error().full_text();
}

// A required root "core" with an optional child "cli", an optional root "docs" with a child
// "docs-de" that is both required and unavailable (so deselected).
std::vector<feature::Feature> sample_tree() {
    feature::Feature core = feature::Feature::make("core", "Core", 10);
    core.required = true;
    feature::Feature docs_de = feature::Feature::make("docs-de", "German docs", 1);
    docs_de.required = true;
    docs_de.unavailable = true;
    docs_de.selected = false;
    std::vector<feature::Feature> roots;
    // The flags of core must be set before this line, because it is moved into the list and must
    // not be used afterwards.
    roots.push_back(std::move(core).with_child(feature::Feature::make("cli", "CLI", 2)));
    roots.push_back(feature::Feature::make("docs", "Docs", 3).with_child(std::move(docs_de)));
    return roots;
}

std::vector<bool> selections(const std::vector<feature::Feature>& roots) {
    std::vector<bool> out;
    // A std::function gives the lambda a name through which it can call itself. Each parent is
    // recorded before its children, which gives the order core, cli, docs, docs-de.
    const std::function<void(const feature::Feature&)> walk = [&](const feature::Feature& f) {
        out.push_back(f.selected);
        for (const auto& c : f.children) walk(c);
    };
    for (const auto& r : roots) walk(r);
    return out;
}

TEST(CommonFeatures, PresetsLeaveRequiredNodesAlone) {
    auto roots = sample_tree();  // core, cli, docs, docs-de
    common::select_all_features(roots, false);
    // Clearing leaves core selected because it is required, and selecting leaves docs-de off for
    // the same reason: a required node keeps the state it had.
    EXPECT_EQ(selections(roots), (std::vector<bool>{true, false, false, false}));
    common::select_all_features(roots, true);
    EXPECT_EQ(selections(roots), (std::vector<bool>{true, true, true, false}));
    std::vector<feature::Feature> none;
    common::select_all_features(none, true);  // nothing to do, nothing fails
}

TEST(CommonFeatures, CollectReplacesTheConfiguredSelection) {
    auto roots = sample_tree();
    auto config = record::InstallConfig::make("/opt/selvane", "/data");
    // "old" is not in the tree and "cli" gets deselected, so both must vanish; merging into the
    // old set would keep them.
    config.selected_features = {"old", "cli"};
    common::select_all_features(roots, false);
    common::collect_selected_features(roots, config);
    EXPECT_EQ(config.selected_features, (std::set<std::string>{"core"}));

    common::select_all_features(roots, true);
    common::collect_selected_features(roots, config);
    // The set sorts its names, so the order of the tree does not matter. docs-de is missing
    // because it was not selected, although it is required.
    EXPECT_EQ(config.selected_features, (std::set<std::string>{"cli", "core", "docs"}));

    // An empty tree clears the selection instead of leaving the previous one.
    common::collect_selected_features({}, config);
    EXPECT_TRUE(config.selected_features.empty());
}

}  // namespace
