/*
 * Checks the feature tree built from a release manifest, and the operations that select, number,
 * measure and walk it. Most tests describe files as short specs, turn them into a manifest, load
 * the tree and compare either single nodes or the whole tree written as one string. A feature with
 * several requirements is copied under each of them, and many expectations here follow from that,
 * since each copy carries its own selection. The long-chain test repeats the main operations on a
 * thread with a small stack, to hold them to working without recursion.
 */
#include "installer/feature/feature.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/thread/thread_stack.h"

namespace {

namespace feature = vrn_installer::feature;
namespace manifest = vrn_installer::manifest;
using feature::Feature;

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// The defaults let a case give just the fields it is about. With the size left at 1, the total
// size of a tree equals its number of nodes, which the long-chain test uses.
struct FileSpec {
    std::string feature;
    std::vector<std::string> requires_ = {};
    std::uint64_t size = 1;
    bool required = false;
    bool unavailable = false;
    std::map<std::string, std::string> names = {};
};

manifest::ReleaseManifest manifest_of(const std::vector<FileSpec>& specs) {
    manifest::ReleaseManifest m;
    int n = 0;
    for (const FileSpec& s : specs) {
        manifest::FileEntry f;
        // Paths are numbered by position, f0, f1 and so on, so files remain distinct when several
        // belong to one feature.
        f.path = "f" + std::to_string(n++);
        f.feature_id = s.feature;
        f.requires_ = s.requires_;
        f.file_size = s.size;
        f.required = s.required;
        f.unavailable = s.unavailable;
        f.feature_name = s.names;
        m.files.push_back(f);
    }
    return m;
}

std::vector<Feature> tree(const std::vector<FileSpec>& specs, std::string_view lang = "en") {
    auto r = feature::features_from_manifest(manifest_of(specs), lang);
    // A failed load is recorded with its error text, and the test goes on with an empty tree.
    EXPECT_TRUE(r) << r.error().full_text();
    return r ? *r : std::vector<Feature>{};
}

// "a(b(c),c)": ids with their children in order.
std::string shape(const std::vector<Feature>& nodes) {
    std::string out;
    for (const Feature& f : nodes) {
        if (!out.empty()) out += ",";
        out += f.id;
        // This recursion goes as deep as the tree, so shape() suits small trees; the long-chain
        // test follows the children in a loop instead.
        if (!f.children.empty()) out += "(" + shape(f.children) + ")";
    }
    return out;
}

// A feature whose first file requires nothing is a root, and the others hang below what they
// require. In the all-cyclic case there is no such root, so both features are kept as roots; they
// come out as "a,b" although b is listed first, because roots sort by name and the name falls back
// to the id.
TEST(FeatureTree, RequirementsBecomeChildrenInManifestOrder) {
    const struct {
        std::vector<FileSpec> files;
        std::string expected;
    } cases[] = {
        // c requires a and b: it occurs under both.
        {{{"a"}, {"b", {"a"}}, {"c", {"a", "b"}}}, "a(b(c),c)"},
        // Requirements come from a feature's first file only.
        {{{"x"}, {"a"}, {"a", {"x"}}}, "a,x"},
        // A cycle below a root is cut where it comes back to a feature on the path.
        {{{"a"}, {"b", {"a", "c"}}, {"c", {"b"}}}, "a(b(c))"},
        // Every feature requires another: all of them, flat.
        {{{"b", {"a"}}, {"a", {"b"}}}, "a,b"},
        // A requirement listed twice gives two copies.
        {{{"a"}, {"b", {"a", "a"}}}, "a(b,b)"},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(shape(tree(c.files)), c.expected);
}

TEST(FeatureTree, FlagsNamesAndSizes) {
    // The two files of feature a merge into one node: the sizes add up to 3 + 4 = 7, and a single
    // required file makes the whole feature required.
    auto t = tree({{.feature = "a", .size = 3},
                   {.feature = "a", .size = 4, .required = true},
                   {.feature = "u", .required = true, .unavailable = true}});
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].id, "a");
    EXPECT_TRUE(t[0].required && t[0].selected);
    EXPECT_EQ(t[0].size, 7u);
    EXPECT_TRUE(t[1].required && t[1].unavailable);
    // Unavailable wins over required: the feature starts unselected, and selecting it explicitly
    // leaves it so.
    EXPECT_FALSE(t[1].selected);
    t[1].set_selection_recursive(true);
    EXPECT_FALSE(t[1].selected);

    // kMax + 5 would wrap round to 4; the sum is held at the maximum instead.
    EXPECT_EQ(tree({{.feature = "a", .size = kMax}, {.feature = "a", .size = 5}})[0].size, kMax);

    const std::map<std::string, std::string> names = {
        {"de", "Kern"}, {"en", "Core"}, {"pt-BR", "Núcleo"}};
    EXPECT_EQ(tree({{.feature = "core", .names = names}}, "de")[0].name, "Kern");
    // Language keys match exactly, so "pt-br" misses "pt-BR" and the English name is used. With
    // neither the language nor English present, as in the next case, the id serves as the name.
    EXPECT_EQ(tree({{.feature = "core", .names = names}}, "pt-br")[0].name, "Core");
    EXPECT_EQ(tree({{.feature = "core", .names = {{"fr", "Noyau"}}}}, "de")[0].name, "core");
}

TEST(FeatureTree, RootsSortByNameBytesThenManifestOrder) {
    auto t = tree({{.feature = "1", .names = {{"en", "beta"}}},
                   {.feature = "2", .names = {{"en", "alpha"}}},
                   {.feature = "3", .names = {{"en", "Alpha"}}},
                   {.feature = "4", .names = {{"en", "alpha"}}}});
    // Comparison is by byte, so "Alpha" comes before "alpha". Features 2 and 4 share a name and
    // keep their manifest order, and "beta" ends the list.
    EXPECT_EQ(shape(t), "3,2,4,1");
}

TEST(FeatureTree, DiamondsThatCopyTooManyNodesFail) {
    // Each layer of two features requires both of the layer above: 2^k copies per layer.
    std::vector<FileSpec> files = {{"l0a"}, {"l0b", {"l0a"}}};
    // Copies double because each feature hangs below both copies' worth of the layer above. Twenty
    // layers of two features make forty files, but 2 * (2^20 - 1) = 2097150 nodes, so the size of
    // the tree has to be limited, not the number of files.
    for (int layer = 1; layer < 20; ++layer) {
        const std::string up = "l" + std::to_string(layer - 1);
        const std::string here = "l" + std::to_string(layer);
        files.push_back({here + "a", {up + "a", up + "b"}});
        files.push_back({here + "b", {up + "a", up + "b"}});
    }
    auto r = feature::features_from_manifest(manifest_of(files), "en");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().full_text(), "Release manifest feature tree is too large");
}

TEST(FeatureTree, SelectedAndTotalSizes) {
    Feature parent = Feature::make("p", "P", 10);
    parent.selected = false;
    // Adding a child leaves the parent's own selection alone. The unselected parent contributes
    // nothing to the selected size, yet its child still does: 5 selected of 10 + 5 = 15.
    parent = std::move(parent).with_child(Feature::make("c", "C", 5));
    EXPECT_EQ(parent.selected_size(), 5u);
    EXPECT_EQ(parent.total_size(), 15u);
    Feature big = Feature::make("b", "B", kMax).with_child(Feature::make("c", "C", 1));
    EXPECT_EQ(big.total_size(), kMax);
    EXPECT_EQ(big.selected_size(), kMax);
}

TEST(FeatureTree, CollectSelectedCountsAnySelectedCopy) {
    auto t = tree({{"a"}, {"b"}, {"c", {"a", "b"}}});
    ASSERT_EQ(shape(t), "a(c),b(c)");
    // Only the copy of c under a is switched off. The copy under b is still selected, which is
    // enough for c to be collected.
    t[0].children[0].selected = false;
    std::set<std::string> ids;
    for (const Feature& f : t) f.collect_selected(ids);
    EXPECT_EQ(ids, (std::set<std::string>{"a", "b", "c"}));
}

TEST(FeatureTree, ToggleByNumber) {
    // Nodes are numbered from 1 in the order they are drawn: A is 1, A1 is 2, B is 3. Target 1 is
    // found but required, so it stays on and counts as not toggled; 0 and 4 match no node.
    const struct {
        std::uint64_t target;
        bool a, a1, b;  // selection afterwards
        bool toggled;
    } cases[] = {
        {2, true, false, true, true}, {3, true, true, false, true}, {1, true, true, true, false},
        {0, true, true, true, false}, {4, true, true, true, false},
    };
    for (const auto& c : cases) {
        Feature a = Feature::make("A", "A", 1).with_child(Feature::make("A1", "A1", 1));
        a.required = true;
        std::vector<Feature> roots = {a, Feature::make("B", "B", 1)};
        // One counter is passed by reference through all the roots, which is how B gets number 3
        // after the two nodes of the first tree. Restarting it for each root would give B number
        // 1.
        std::uint64_t counter = 1;
        bool toggled = false;
        for (Feature& r : roots)
            if ((toggled = feature::toggle_feature_by_index(r, c.target, counter))) break;
        EXPECT_EQ(toggled, c.toggled) << c.target;
        EXPECT_EQ(roots[0].selected, c.a) << c.target;
        EXPECT_EQ(roots[0].children[0].selected, c.a1) << c.target;
        EXPECT_EQ(roots[1].selected, c.b) << c.target;
    }
}

TEST(FeatureTree, WalkOrderSkipsAndStops) {
    // a(b(c),d(e)),  entered and left as the walk goes.
    const Feature root =
        Feature::make("a", "a", 1)
            .with_child(Feature::make("b", "b", 1).with_child(Feature::make("c", "c", 1)))
            .with_child(Feature::make("d", "d", 1).with_child(Feature::make("e", "e", 1)));
    const struct {
        std::string skip, stop;
        std::string trace;
        bool completed;
    } cases[] = {
        {"", "", "+a0.0 +b1.0 +c2.0 -c2 -b1 +d1.1 +e2.0 -e2 -d1 -a0", true},
        {"b", "", "+a0.0 +b1.0 -b1 +d1.1 +e2.0 -e2 -d1 -a0", true},
        {"a", "", "+a0.0 -a0", true},
        {"", "d", "+a0.0 +b1.0 +c2.0 -c2 -b1 +d1.1", false},
        {"", "a", "+a0.0", false},
    };
    for (const auto& c : cases) {
        std::string trace;
        const bool completed = feature::walk_tree(
            root,
            [&](const Feature& f, std::size_t depth, std::size_t index) {
                // An entry reads as id, depth, a dot and the position among the siblings, so
                // "+d1.1" is the second child one level down.
                trace += (trace.empty() ? "+" : " +") + f.id + std::to_string(depth) + "." +
                         std::to_string(index);
                if (f.id == c.stop) return feature::Walk::Stop;
                // A skipped node still gets its leaving call, as "+b1.0 -b1" shows. After a stop
                // there are no leaving calls at all, not even for the ancestors already entered.
                return f.id == c.skip ? feature::Walk::SkipChildren : feature::Walk::Children;
            },
            [&](const Feature& f, std::size_t depth) {
                trace += " -" + f.id + std::to_string(depth);
            });
        EXPECT_EQ(trace, c.trace) << c.skip << c.stop;
        EXPECT_EQ(completed, c.completed) << c.skip << c.stop;
    }
}

TEST(FeatureTree, TheLongestChainOnASmallThreadStack) {
    // The loader's largest tree as one chain: every walk, copy, comparison and destruction
    // runs on a thread with a 1 MiB stack (the window's run workers get the system default,
    // 1 MiB on Windows), where recursion over the chain would overflow it many times over.
    constexpr std::size_t kChain = feature::kMaxFeatureTreeNodes - 1;
    std::vector<FileSpec> files;
    files.reserve(kChain);
    files.push_back({"f0"});
    // Each feature requires the one before it, so f0 is the single root and every later feature is
    // the only child of its predecessor.
    for (std::size_t i = 1; i < kChain; ++i)
        files.push_back({"f" + std::to_string(i), {"f" + std::to_string(i - 1)}});
    const manifest::ReleaseManifest m = manifest_of(files);
    const std::string last = "f" + std::to_string(kChain - 1);

    // A failed ASSERT inside the lambda ends just the lambda, and gtest records it; the returned
    // status is checked separately after the call.
    const vrn::Status ran = vrn::platform::run_on_thread_with_stack(1 << 20, [&] {
        auto built = feature::features_from_manifest(m, "en");
        ASSERT_TRUE(built) << built.error().full_text();
        std::vector<Feature> roots = std::move(*built);
        ASSERT_EQ(roots.size(), 1u);
        Feature& root = roots[0];
        EXPECT_EQ(root.total_size(), kChain);
        EXPECT_EQ(root.selected_size(), kChain);

        root.set_selection_recursive(false);
        EXPECT_EQ(root.selected_size(), 0u);
        std::uint64_t counter = 1;
        // Numbering starts at 1, so number kChain is the deepest node. Everything was switched off
        // beforehand, which leaves that node's id as the only one collected.
        EXPECT_TRUE(feature::toggle_feature_by_index(root, kChain, counter));
        std::set<std::string> ids;
        root.collect_selected(ids);
        EXPECT_EQ(ids, (std::set<std::string>{last}));

        std::size_t depth = 0;
        const Feature* deepest = &root;
        while (!deepest->children.empty()) {
            deepest = &deepest->children[0];
            ++depth;
        }
        // A chain of kChain nodes has kChain - 1 steps from root to tip.
        EXPECT_EQ(depth, kChain - 1);
        EXPECT_EQ(deepest->id, last);
        EXPECT_TRUE(deepest->selected);

        Feature copy = root;
        EXPECT_TRUE(copy == root);
        Feature* tip = &copy;
        while (!tip->children.empty()) tip = &tip->children[0];
        // The trees differ in their deepest node alone, so the comparison has to get to the end of
        // the chain to tell them apart.
        tip->selected = false;
        EXPECT_FALSE(copy == root);
        // Assigning over a full tree also has to dispose of the old chain, which is as deep as the
        // new one.
        copy = root;
        EXPECT_TRUE(copy == root);
        // Both trees, and the moved-from list, are destroyed on this thread.
    });
    ASSERT_TRUE(ran) << ran.error().full_text();
}

TEST(FeatureTree, Placeholder) {
    auto t = feature::placeholder_feature_tree();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].id, "core");
    EXPECT_EQ(t[0].name, "Core Application (placeholder - manifest not loaded)");
    // 15 * 1024 * 1024 bytes, or 15 MiB; the child's size below is 2 * 1024 * 1024.
    EXPECT_EQ(t[0].size, 15728640u);
    EXPECT_TRUE(t[0].selected && t[0].required && t[0].expanded);
    ASSERT_EQ(t[0].children.size(), 1u);
    EXPECT_EQ(t[0].children[0].id, "cli");
    EXPECT_EQ(t[0].children[0].name, "Command Line Interface");
    EXPECT_EQ(t[0].children[0].size, 2097152u);
    EXPECT_TRUE(t[0].children[0].selected && t[0].children[0].required);
}

}  // namespace
