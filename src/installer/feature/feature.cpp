#include "installer/feature/feature.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>

namespace vrn_installer::feature {

namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    return a > max - b ? max : a + b;
}

// What the files of one feature say about it, gathered in manifest order.
struct FeatureBuilder {
    std::string id;
    std::string name;
    std::vector<std::string> requires_;
    std::uint64_t size = 0;
    bool required = false;
    bool unavailable = false;
};

// Accumulators in the manifest order of each feature's first file, and who requires whom.
struct Gathered {
    std::vector<FeatureBuilder> builders;
    std::unordered_map<std::string, std::size_t> index;
    // Feature id -> dependents (as builder indices), in the order the relations were seen.
    std::unordered_map<std::string, std::vector<std::size_t>> dependents;
    std::vector<bool> has_parent;
};

Gathered gather(const manifest::ReleaseManifest& manifest, std::string_view language) {
    Gathered g;
    for (const manifest::FileEntry& file : manifest.files) {
        // The size before the push is the position the new builder will get; for a known id the
        // stored position is kept.
        auto [it, inserted] = g.index.try_emplace(file.feature_id, g.builders.size());
        if (inserted) {
            FeatureBuilder b;
            b.id = file.feature_id;
            // Name and requirements come from the feature's first file alone; size and flags below
            // are merged over all its files. Files core (10), cli (2, requires core), core (5)
            // give core 15 and cli 2, with cli listed as a dependent of core.
            b.name = file.get_feature_name(language).value_or(file.feature_id);
            b.requires_ = file.requires_;
            g.builders.push_back(std::move(b));
        }
        FeatureBuilder& b = g.builders[it->second];
        b.size = saturating_add(b.size, file.file_size);
        b.required = b.required || file.required;
        b.unavailable = b.unavailable || file.unavailable;
    }
    g.has_parent.assign(g.builders.size(), false);
    for (std::size_t i = 0; i < g.builders.size(); ++i) {
        for (const std::string& r : g.builders[i].requires_) {
            g.dependents[r].push_back(i);
            g.has_parent[i] = true;
        }
    }
    return g;
}

Feature node_of(const FeatureBuilder& b) {
    Feature f = Feature::make(b.id, b.name, b.size);
    if (b.required) {
        f.selected = true;
        f.required = true;
    }
    // Applied after `required`, so a feature that is both ends unselected with both marks set.
    if (b.unavailable) {
        f.selected = false;
        f.unavailable = true;
    }
    return f;
}

vrn::Error too_large() { return vrn::Error("Release manifest feature tree is too large"); }

// One root and everything below it. Iterative, so a long chain of requirements cannot
// exhaust the stack; a feature already on the path from the root is not entered again.
vrn::Result<Feature> build_feature(const Gathered& g, std::size_t root, std::size_t& nodes) {
    struct Frame {
        std::size_t builder;
        Feature node;
        std::size_t next = 0;  // next dependent to visit
    };
    static const std::vector<std::size_t> kNone;
    auto dependents_of = [&](std::size_t i) -> const std::vector<std::size_t>& {
        auto it = g.dependents.find(g.builders[i].id);
        return it == g.dependents.end() ? kNone : it->second;
    };

    // Marks the current path only, not every visited feature, so one feature can stand under two
    // parents while a cycle is still cut. With a requiring r and b, and b requiring a, the walk
    // gives r, a, b and skips the second a.
    std::vector<bool> on_path(g.builders.size(), false);
    std::vector<Frame> stack;
    // The caller passes one count for all its roots. Copies under several parents can multiply
    // quickly, and this limit bounds them.
    if (++nodes > kMaxFeatureTreeNodes) return too_large();
    stack.push_back(Frame{root, node_of(g.builders[root])});
    stack.back().node.requires_ = g.builders[root].requires_;
    on_path[root] = true;
    for (;;) {
        Frame& top = stack.back();
        const std::vector<std::size_t>& deps = dependents_of(top.builder);
        if (top.next < deps.size()) {
            // Advanced before the push, which may move the frames and leave `top` dangling; when
            // the child is done the walk goes on with the next dependent.
            const std::size_t child = deps[top.next++];
            if (on_path[child]) continue;
            if (++nodes > kMaxFeatureTreeNodes) return too_large();
            Feature node = node_of(g.builders[child]);
            node.requires_ = g.builders[child].requires_;
            on_path[child] = true;
            stack.push_back(Frame{child, std::move(node)});
            continue;
        }
        on_path[top.builder] = false;
        if (stack.size() == 1) return std::move(top.node);
        Feature done = std::move(top.node);
        stack.pop_back();
        stack.back().node.children.push_back(std::move(done));
    }
}

// A node's own fields, without its children.
Feature shallow_copy(const Feature& f) {
    Feature out;
    out.id = f.id;
    out.name = f.name;
    out.requires_ = f.requires_;
    out.size = f.size;
    out.selected = f.selected;
    out.required = f.required;
    out.unavailable = f.unavailable;
    out.expanded = f.expanded;
    return out;
}

bool same_own_fields(const Feature& a, const Feature& b) {
    return a.id == b.id && a.name == b.name && a.requires_ == b.requires_ && a.size == b.size &&
           a.selected == b.selected && a.required == b.required && a.unavailable == b.unavailable &&
           a.expanded == b.expanded && a.children.size() == b.children.size();
}

}  // namespace

Feature::Feature(const Feature& other) : Feature(shallow_copy(other)) {
    // Pairs of (source, copy) whose children are still to be copied; the copies' child lists
    // are reserved before they are filled, so the pointers stay valid.
    std::vector<std::pair<const Feature*, Feature*>> pending{{&other, this}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        to->children.reserve(from->children.size());
        for (const Feature& c : from->children) to->children.push_back(shallow_copy(c));
        for (std::size_t i = 0; i < from->children.size(); ++i)
            pending.emplace_back(&from->children[i], &to->children[i]);
    }
}

Feature& Feature::operator=(const Feature& other) {
    if (this != &other) *this = Feature(other);
    return *this;
}

Feature::~Feature() {
    // The descendants are taken out level by level into one list, so every node is destroyed
    // with no children left and no destructor runs inside another's.
    std::vector<Feature> pending = std::move(children);
    children.clear();
    while (!pending.empty()) {
        Feature last = std::move(pending.back());
        pending.pop_back();
        for (Feature& c : last.children) pending.push_back(std::move(c));
        last.children.clear();
    }
}

bool Feature::operator==(const Feature& other) const {
    std::vector<std::pair<const Feature*, const Feature*>> pending{{this, &other}};
    while (!pending.empty()) {
        const auto [a, b] = pending.back();
        pending.pop_back();
        if (!same_own_fields(*a, *b)) return false;
        for (std::size_t i = 0; i < a->children.size(); ++i)
            pending.emplace_back(&a->children[i], &b->children[i]);
    }
    return true;
}

Feature Feature::make(std::string id, std::string name, std::uint64_t size) {
    Feature f;
    f.id = std::move(id);
    f.name = std::move(name);
    f.size = size;
    return f;
}

Feature Feature::with_child(Feature child) && {
    children.push_back(std::move(child));
    return std::move(*this);
}

std::uint64_t Feature::total_size() const {
    std::uint64_t total = 0;
    walk_tree(*this, [&](const Feature& f, std::size_t, std::size_t) {
        total = saturating_add(total, f.size);
        return Walk::Children;
    });
    return total;
}

std::uint64_t Feature::selected_size() const {
    std::uint64_t total = 0;
    walk_tree(*this, [&](const Feature& f, std::size_t, std::size_t) {
        if (f.selected) total = saturating_add(total, f.size);
        return Walk::Children;
    });
    return total;
}

void Feature::collect_selected(std::set<std::string>& ids) const {
    walk_tree(*this, [&](const Feature& f, std::size_t, std::size_t) {
        if (f.selected) ids.insert(f.id);
        return Walk::Children;
    });
}

void Feature::set_selection_recursive(bool value) {
    walk_tree(*this, [&](Feature& f, std::size_t, std::size_t) {
        if (!f.required) f.selected = value;
        return Walk::Children;
    });
}

vrn::Result<std::vector<Feature>> features_from_manifest(const manifest::ReleaseManifest& manifest,
                                                         std::string_view language) {
    const Gathered g = gather(manifest, language);
    std::vector<Feature> roots;
    std::size_t nodes = 0;
    for (std::size_t i = 0; i < g.builders.size(); ++i) {
        if (g.has_parent[i]) continue;
        VRN_TRY(Feature root, build_feature(g, i, nodes));
        roots.push_back(std::move(root));
    }
    if (roots.empty()) {
        // Every feature requires another: show them all, flat.
        for (const FeatureBuilder& b : g.builders) roots.push_back(node_of(b));
    }
    // Sorts the roots only; children keep the order of the manifest, and so do roots of equal
    // name.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const Feature& a, const Feature& b) { return a.name < b.name; });
    return roots;
}

bool toggle_feature_by_index(Feature& feature, std::uint64_t target, std::uint64_t& counter) {
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    bool toggled = false;
    walk_tree(feature, [&](Feature& f, std::size_t, std::size_t) {
        if (counter != target) {
            if (counter != max) ++counter;
            return Walk::Children;
        }
        if (f.required) {
            // The required node keeps its number, so no later node can match the target.
            if (counter != max) ++counter;
        } else {
            f.selected = !f.selected;
            toggled = true;
        }
        return Walk::Stop;
    });
    return toggled;
}

std::vector<Feature> placeholder_feature_tree() {
    // Both nodes are marked required, so toggle_feature_by_index refuses them and
    // set_selection_recursive leaves their state alone.
    Feature core = Feature::make("core", "Core Application (placeholder - manifest not loaded)",
                                 15 * 1024 * 1024);
    core.required = true;
    Feature cli = Feature::make("cli", "Command Line Interface", 2 * 1024 * 1024);
    cli.required = true;
    return {std::move(core).with_child(std::move(cli))};
}

}  // namespace vrn_installer::feature
