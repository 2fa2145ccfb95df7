// The component tree both front ends show: one Feature node per feature id of the manifest's
// files, a feature that requires another placed under it as a child (so a feature with two
// parents occurs twice, as independent copies), with sizes, selection and the two flags that
// limit what the user may change. A plain value without locks; it does not decide what a run
// installs (the workflow's selection does).
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "error/error.h"
#include "installer/manifest/manifest.h"

namespace vrn_installer::feature {

struct Feature {
    std::string id;
    std::string name;
    std::vector<Feature> children;  // the features that require this one
    std::vector<std::string> requires_;
    std::uint64_t size = 0;  // this feature's own files; children not included
    bool selected = true;
    bool required = false;     // the tree operations never change `selected`
    bool unavailable = false;  // starts deselected
    bool expanded = true;      // display state of the graphical tree

    // Copying, comparing and destroying walk the tree with a heap stack of their own, so a
    // tree of any depth the loader accepts fits any thread's stack.
    Feature() = default;
    Feature(const Feature& other);
    Feature(Feature&&) noexcept = default;
    Feature& operator=(const Feature& other);
    Feature& operator=(Feature&&) noexcept = default;
    ~Feature();

    // Selected, not required, available, expanded, no children, no requirements.
    static Feature make(std::string id, std::string name, std::uint64_t size);
    // Appends `child` and returns the feature.
    Feature with_child(Feature child) &&;

    // `size` plus every child's total, saturating at the largest 64-bit value.
    std::uint64_t total_size() const;
    // `size` when selected, plus every child's selected size (whether or not this node is
    // selected), saturating.
    std::uint64_t selected_size() const;
    // Inserts the id of every selected node of the subtree, the node first.
    void collect_selected(std::set<std::string>& ids) const;
    // Sets `selected` on every node of the subtree that is not required.
    void set_selection_recursive(bool value);

    bool operator==(const Feature& other) const;
};

// What a tree walk does after entering a node.
enum class Walk {
    Children,      // go on into the node's children
    SkipChildren,  // go on with the next node after the node's subtree
    Stop,          // end the walk
};

// Walks the subtree of `root` depth-first in pre-order without recursion. `enter(node, depth,
// index)` is called for each node (depth 0 and index 0 for `root`; index: the node's place
// among its siblings) and says how to go on; `leave(node, depth)` is called once the node's
// subtree is done, for every node entered, unless the walk stopped. False when stopped.
template <typename Node, typename Enter, typename Leave>
bool walk_tree(Node& root, Enter&& enter, Leave&& leave) {
    struct Frame {
        Node* node;
        std::size_t next;
    };
    const Walk first = enter(root, std::size_t{0}, std::size_t{0});
    if (first == Walk::Stop) return false;
    if (first == Walk::SkipChildren) {
        leave(root, std::size_t{0});
        return true;
    }
    std::vector<Frame> stack{Frame{&root, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.node->children.size()) {
            leave(*top.node, stack.size() - 1);
            stack.pop_back();
            continue;
        }
        const std::size_t index = top.next++;
        Node& child = top.node->children[index];
        const std::size_t depth = stack.size();
        const Walk step = enter(child, depth, index);
        if (step == Walk::Stop) return false;
        if (step == Walk::Children) {
            stack.push_back(Frame{&child, 0});
        } else {
            leave(child, depth);
        }
    }
    return true;
}

// The same walk for callers that need no `leave`.
template <typename Node, typename Enter>
bool walk_tree(Node& root, Enter&& enter) {
    return walk_tree(root, enter, [](Node&, std::size_t) {});
}

// The most nodes a tree may have: diamonds of requirements copy whole subtrees, so a small
// manifest could otherwise describe a tree too large for memory.
inline constexpr std::size_t kMaxFeatureTreeNodes = 100'000;

// Builds the tree for a language code (names: the exact code, else "en", else the id). Roots
// are sorted by name as bytes; children, and roots of equal name, follow the manifest order of
// each feature's first file. A requirement already on the path from the root is not followed
// again. When every feature requires another, the result is every feature as a flat root.
// No files: an empty list. A tree of more than kMaxFeatureTreeNodes nodes fails with "Release
// manifest feature tree is too large".
vrn::Result<std::vector<Feature>> features_from_manifest(const manifest::ReleaseManifest& manifest,
                                                         std::string_view language);

// Numbers the nodes depth-first in pre-order from `counter` and flips `selected` of the node
// numbered `target` unless it is required. True when a node was flipped. Call it for each root
// in order with one counter starting at 1, stopping at the first true.
bool toggle_feature_by_index(Feature& feature, std::uint64_t target, std::uint64_t& counter);

// The tree shown before a manifest is loaded.
std::vector<Feature> placeholder_feature_tree();

}  // namespace vrn_installer::feature
