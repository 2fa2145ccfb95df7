// The JSON forms of the record list and the cache manifest, read with the strict reader
// (unknown keys skipped, any key given twice and wrong types refused) and written in the pretty
// form of manifest.json.
#include <set>

#include "utilities/https/crlite/crlite_internal.h"
#include "utilities/json/json.h"

namespace vrn_utilities::https::crlite {

namespace json = vrn_utilities::json;

namespace {

using json::Presence;

// Reads a record like Reader::read_record, but in object form any key given twice makes the
// document invalid, also one that the record does not define (such a key's value is skipped).
// The positional form has no keys and is read by read_record.
template <typename F>
vrn::Status read_object(json::Reader& r, const json::Record& record, F&& read_field) {
    // Peeking leaves the value unread, so either branch still starts at its beginning.
    VRN_TRY(const json::ValueKind kind, r.peek_kind());
    if (kind != json::ValueKind::Object) return r.read_record(record, read_field);
    // Holds unknown keys as well as defined ones, which is how a repeated unknown key is caught
    // before its value is skipped.
    std::set<std::string, std::less<>> keys;
    std::uint64_t seen = 0;  // defined fields read, by index
    VRN_TRY_VOID(r.read_map(
        [&](std::string_view key, json::Reader& r) -> vrn::Status {
            if (!keys.emplace(key).second)
                return r.custom_error(fmt::format("duplicate field `{}`", key));
            for (std::size_t i = 0; i < record.fields.size(); ++i) {
                if (record.fields[i].key != key) continue;
                // One bit per field index, so a record can define at most 64 fields. Reading field
                // 2 sets bit value 4.
                seen |= std::uint64_t{1} << i;
                return read_field(r, i);
            }
            // The unknown value still has to be consumed, or the reader would not stand at the
            // next key.
            return r.skip_value();
        },
        fmt::format("struct {}", record.name)));
    // Only an absent Required field fails. Absent Optional and Defaulted fields never reach
    // read_field, so their targets keep the value they had before the read.
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
        if (record.fields[i].presence == Presence::Required &&
            (seen & (std::uint64_t{1} << i)) == 0)
            return vrn::fail(r.error_here(fmt::format("missing field `{}`", record.fields[i].key)));
    }
    return vrn::ok();
}

// The lambda adapts the reader's member function to the callback form that read_optional takes.
vrn::Status read_optional_string(json::Reader& r, std::optional<std::string>& out) {
    return r.read_optional(out, [](json::Reader& r, std::string& v) { return r.read_string(v); });
}

vrn::Status read_optional_u64(json::Reader& r, std::optional<std::uint64_t>& out) {
    return r.read_optional(out, [](json::Reader& r, std::uint64_t& v) { return r.read_u64(v); });
}

// The position of a key here is the case number in read_source. Inserting or reordering keys means
// renumbering that switch, or values land in the wrong members. The other field tables in this
// file are tied to their readers in the same way.
constexpr json::Field kSourceFields[] = {{"kind"}, {"collection_url"}, {"attachments_base_url"}};
constexpr json::Record kSource{"CRLiteSource", kSourceFields};

vrn::Status read_source(json::Reader& r, CRLiteSource& s) {
    return read_object(r, kSource, [&](json::Reader& r, std::size_t field) -> vrn::Status {
        switch (field) {
            case 0: {
                // The result is the index into this list, so "Mozilla" gives 0 and "VrnMirror"
                // gives 1. The spellings must match kind_name, or a written manifest could not be
                // read back.
                VRN_TRY(const std::size_t kind, r.read_variant({"Mozilla", "VrnMirror"}));
                s.kind = kind == 0 ? CRLiteSourceKind::Mozilla : CRLiteSourceKind::VrnMirror;
                return vrn::ok();
            }
            case 1:
                return r.read_string(s.collection_url);
            case 2:
                return r.read_string(s.attachments_base_url);
        }
        // Reached only for an index without a case. A key added to the table but not to the switch
        // would end up here with its value unread.
        return vrn::ok();
    });
}

constexpr json::Field kArtifactFields[] = {{"relative_path"},
                                           {"sha256_hex"},
                                           {"size_bytes"},
                                           {"effective_timestamp", Presence::Optional},
                                           {"is_incremental"}};
constexpr json::Record kArtifact{"CRLiteArtifact", kArtifactFields};

// Serves both the manifest's current filter and each entry of its deltas, so a change to the
// artifact form affects both.
vrn::Status read_artifact(json::Reader& r, CRLiteArtifact& a) {
    return read_object(r, kArtifact, [&](json::Reader& r, std::size_t field) -> vrn::Status {
        switch (field) {
            case 0:
                return r.read_string(a.relative_path);
            case 1:
                return r.read_string(a.sha256_hex);
            case 2:
                return r.read_u64(a.size_bytes);
            case 3:
                return read_optional_u64(r, a.effective_timestamp);
            case 4:
                return r.read_bool(a.is_incremental);
        }
        return vrn::ok();
    });
}

// A manifest without "deltas" is accepted and leaves the list empty, while one without "source"
// depends on the presence set in its entry.
constexpr json::Field kManifestFields[] = {{"source"},
                                           {"channel"},
                                           {"last_updated_unix_seconds"},
                                           {"current_filter", Presence::Optional},
                                           {"deltas", Presence::Defaulted}};
constexpr json::Record kManifest{"CRLiteCacheManifest", kManifestFields};

vrn::Status read_manifest(json::Reader& r, CRLiteCacheManifest& m) {
    return read_object(r, kManifest, [&](json::Reader& r, std::size_t field) -> vrn::Status {
        switch (field) {
            case 0:
                return read_source(r, m.source);
            case 1:
                return r.read_string(m.channel);
            case 2:
                return r.read_u64(m.last_updated_unix_seconds);
            case 3:
                // read_artifact already has the callback's shape, reader and target, so it is
                // passed without a lambda.
                return r.read_optional(m.current_filter, read_artifact);
            case 4:
                return r.read_seq([&](json::Reader& r) -> vrn::Status {
                    // A fresh artifact for each element keeps an optional timestamp of one delta
                    // from carrying over into the next that lacks it. It is appended only once
                    // fully read, so the list holds complete entries in document order.
                    CRLiteArtifact a;
                    VRN_TRY_VOID(read_artifact(r, a));
                    m.deltas.push_back(std::move(a));
                    return vrn::ok();
                });
        }
        return vrn::ok();
    });
}

constexpr json::Field kDetailsFields[] = {{"name"}};
constexpr json::Record kDetails{"CRLiteRecordDetails", kDetailsFields};

constexpr json::Field kAttachmentFields[] = {
    {"hash"}, {"size"}, {"filename"}, {"location"}, {"mimetype", Presence::Optional}};
constexpr json::Record kAttachment{"CRLiteAttachment", kAttachmentFields};

vrn::Status read_attachment(json::Reader& r, CRLiteAttachment& a) {
    return read_object(r, kAttachment, [&](json::Reader& r, std::size_t field) -> vrn::Status {
        switch (field) {
            case 0:
                return r.read_string(a.hash);
            case 1:
                return r.read_u64(a.size);
            case 2:
                return r.read_string(a.filename);
            case 3:
                return r.read_string(a.location);
            case 4:
                return read_optional_string(r, a.mimetype);
        }
        return vrn::ok();
    });
}

// Keys are matched exactly, and this one form uses "effectiveTimestamp" where the manifest's
// artifacts use "effective_timestamp". The two tables cannot be swapped or merged.
constexpr json::Field kRecordFields[] = {{"id"},
                                         {"parent", Presence::Optional},
                                         {"channel", Presence::Optional},
                                         {"details"},
                                         {"attachment"},
                                         {"incremental", Presence::Defaulted},
                                         {"effectiveTimestamp", Presence::Optional}};
constexpr json::Record kRecord{"CRLiteCollectionRecord", kRecordFields};

// A free function for one collection record, distinct from the reader's own read_record member
// that read_object calls for the positional form.
vrn::Status read_record(json::Reader& r, CRLiteCollectionRecord& c) {
    return read_object(r, kRecord, [&](json::Reader& r, std::size_t field) -> vrn::Status {
        switch (field) {
            case 0:
                return r.read_string(c.id);
            case 1:
                return read_optional_string(r, c.parent);
            case 2:
                return read_optional_string(r, c.channel);
            case 3:
                // The index is ignored because kDetails has a single field. A second field there
                // would need a switch, or both values would be written to the name.
                return read_object(r, kDetails, [&](json::Reader& r, std::size_t) {
                    return r.read_string(c.details.name);
                });
            case 4:
                return read_attachment(r, c.attachment);
            case 5:
                return r.read_bool(c.incremental);
            case 6:
                return read_optional_u64(r, c.effective_timestamp);
        }
        return vrn::ok();
    });
}

constexpr json::Field kResponseFields[] = {{"data"}};
constexpr json::Record kResponse{"CRLiteCollectionResponse", kResponseFields};

// The switch has no default, and a value outside the enumerators falls through to the last return
// and is written as "VrnMirror".
std::string_view kind_name(CRLiteSourceKind kind) {
    switch (kind) {
        case CRLiteSourceKind::Mozilla:
            return "Mozilla";
        case CRLiteSourceKind::VrnMirror:
            return "VrnMirror";
    }
    return "VrnMirror";
}

// Writes the keys that kArtifactFields lists, so the two must change together for a saved manifest
// to load again.
void write_artifact_json(json::Writer& w, const CRLiteArtifact& a) {
    w.begin_object();
    w.key("relative_path").string(a.relative_path);
    w.key("sha256_hex").string(a.sha256_hex);
    w.key("size_bytes").u64(a.size_bytes);
    w.key("effective_timestamp");
    // An absent timestamp is written as an explicit null instead of leaving the key out, which
    // keeps it distinct from a real 0.
    if (a.effective_timestamp)
        w.u64(*a.effective_timestamp);
    else
        w.null();
    w.key("is_incremental").boolean(a.is_incremental);
    w.end_object();
}

}  // namespace

vrn::Result<CRLiteCollectionResponse> CRLiteCollectionResponse::from_json(std::string_view text) {
    CRLiteCollectionResponse out;
    VRN_TRY_VOID(json::read_document(text, json::Utf8::Trusted, [&](json::Reader& r) {
        // As with the details, "data" is the only defined field, so its index needs no check.
        // Other top-level keys are skipped by read_object.
        return read_object(r, kResponse, [&](json::Reader& r, std::size_t) {
            return r.read_seq([&](json::Reader& r) -> vrn::Status {
                CRLiteCollectionRecord rec;
                // One malformed record fails the whole response; records read before it are
                // discarded along with the local result.
                VRN_TRY_VOID(read_record(r, rec));
                out.data.push_back(std::move(rec));
                return vrn::ok();
            });
        });
    }));
    return out;
}

vrn::Result<CRLiteCacheManifest> CRLiteCacheManifest::from_json(std::string_view text) {
    CRLiteCacheManifest out;
    // The manifest is filled in place through the reference. On an error the function returns
    // before handing it out, so a caller never sees a half-read manifest.
    VRN_TRY_VOID(json::read_document(text, json::Utf8::Trusted,
                                     [&](json::Reader& r) { return read_manifest(r, out); }));
    return out;
}

// The counterpart of read_manifest: each key written here must be one that kManifestFields
// defines, since an unknown key would be skipped on reading and its value lost. The source object
// is written inline, with the keys of kSourceFields.
std::string CRLiteCacheManifest::to_json() const {
    json::Writer w(json::Writer::Style::Pretty);
    w.begin_object();
    w.key("source").begin_object();
    w.key("kind").string(kind_name(source.kind));
    w.key("collection_url").string(source.collection_url);
    w.key("attachments_base_url").string(source.attachments_base_url);
    w.end_object();
    w.key("channel").string(channel);
    w.key("last_updated_unix_seconds").u64(last_updated_unix_seconds);
    w.key("current_filter");
    // Without a current filter the key still appears, with null as its value, and is read back
    // through read_optional.
    if (current_filter)
        write_artifact_json(w, *current_filter);
    else
        w.null();
    w.key("deltas").begin_array();
    // Order is kept, and with no deltas an empty array is written.
    for (const auto& d : deltas) write_artifact_json(w, d);
    w.end_array();
    w.end_object();
    return w.take();
}

}  // namespace vrn_utilities::https::crlite
