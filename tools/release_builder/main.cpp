// release_builder: makes signed test and demo releases, throwaway keys, and checks manifests
// the way the installer does.
//
//   release_builder keygen --out DIR
//   release_builder build --input DIR --features FILE --version V [--key FILE | --key-out DIR]
//                         [--offline OUT] [--server OUT] [--platform P] [--date RFC3339]
//                         [--chunk-size BYTES] [--quality 0-11] [--revoked-key-id ID]...
//   release_builder verify --manifest FILE (--public-key BASE64 | --public-key-file FILE)
#include <CLI/CLI.hpp>
#include <cctype>
#include <cstdio>
#include <iostream>

#include "platform/file/file.h"
#include "release_builder.h"

namespace {

namespace fs = std::filesystem;
using namespace vrn_tools;
using namespace vrn_tools::release_builder;

// Takes the whole file at once. A failure gains the path as context, so callers can pass the error
// straight to `report` and the user still sees which file it was.
vrn::Result<std::string> read_text(const fs::path& p) {
    return vrn::platform::read_whole_file(p).context("Failed to read {}", p.string());
}

// Strips whitespace from both ends, so key files may end in a newline, as the ones
// `write_key_pair` makes do. For " ab\n" the loop first pops the newline, then `start` moves to 1
// and "ab" is left. The casts matter: `std::isspace` is undefined for a negative `char`, which a
// byte above 127 can be.
std::string trimmed(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    std::size_t start = 0;
    while (start < s.size() && std::isspace(static_cast<unsigned char>(s[start]))) ++start;
    // For blank input the first loop has already emptied the string, so this is `substr(0)` of an
    // empty string and gives an empty result.
    return s.substr(start);
}

// Creates `p` (never through a link, never over an existing file) with `permissions`.
vrn::Status write_new_file(const fs::path& p, std::string_view text, unsigned permissions) {
    // The steps run in a lambda called on the spot, so that a failure to open, write or close
    // comes out in one place and gets the same context with the path.
    auto written = [&]() -> vrn::Status {
        VRN_TRY(vrn::platform::File file,
                vrn::platform::open_file(p, {.access = vrn::platform::Access::Write,
                                             .disposition = vrn::platform::Disposition::CreateNew,
                                             .follow_links = false,
                                             .permissions = permissions}));
        VRN_TRY_VOID(vrn::platform::write_all(file, text));
        // The result of closing counts as part of the write, because some write errors are only
        // reported then.
        return file.close();
    }();
    if (!written)
        return vrn::fail(std::move(written.error()).context("Failed to write {}", p.string()));
    return vrn::ok();
}

// The private key is written inside a new owner-only folder and then renamed into place, so
// no other user can open the key file at any moment (a rename also replaces a link instead of
// writing through it).
vrn::Status write_key_pair(const signing::SigningKey& key, const fs::path& dir) {
    const fs::path private_file = dir / "release.key";
    // The staging folder sits inside `dir` rather than in a temporary folder, so the rename below
    // moves the key within one folder tree and need not cross to another volume.
    const fs::path staging = dir / ".release.key.new";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return vrn::failf("Failed to create {}: {}", dir.string(), ec.message());
    VRN_TRY_VOID(vrn::platform::create_private_dir_new(staging).context("Failed to create {}",
                                                                        staging.string()));
    // The result is kept instead of returned at once, so the staging folder is removed after a
    // failure as well as after a success. Only then is the failure passed on.
    const auto written = [&]() -> vrn::Status {
        const fs::path staged = staging / "release.key";
        VRN_TRY_VOID(write_new_file(staged, vrn_base64::encode(key.seed) + "\n", 0600));
        return vrn::platform::rename_replacing(staged, private_file)
            .context("Failed to write {}", private_file.string());
    }();
    (void)vrn::platform::remove_tree(staging);
    // Stops before the public key is touched: if the private key did not get into place,
    // `release.pub` is not rewritten for a key that was never stored.
    VRN_TRY_VOID(written);
    // The public key is no secret, so it needs no owner-only staging folder.
    return vrn::platform::replace_file_atomically(
               dir / "release.pub", vrn_base64::encode(signing::public_key_of(key).bytes()) + "\n")
        .context("Failed to write {}", (dir / "release.pub").string());
}

void print_key(const signing::PublicKey& key) {
    std::cout << "public-key " << vrn_base64::encode(key.bytes()) << "\n"
              << "key-id " << signing::KeyId::from_public_key(key).to_hex() << "\n";
}

// The text argument wins, and the file is read only when the text is empty. The caller must make
// sure that at least one of the two is given.
vrn::Result<signing::PublicKey> load_public_key(const std::string& text_arg,
                                                const std::string& file_arg) {
    if (!text_arg.empty()) return signing::public_key_from_base64(text_arg);
    VRN_TRY(auto text, read_text(file_arg));
    text = trimmed(text);
    // The brace tells the two file forms apart, since it is not in the base64 alphabet. Trimming
    // has to come first, or a leading blank would hide it.
    if (!text.starts_with('{')) return signing::public_key_from_base64(text);
    // The release server's answer: the key and its stated id, which must match.
    return signing::public_key_from_response_text(text);
}

// Turns a status into the process's exit code: 0 for success, 1 for a failure. The error goes to
// stderr, so stdout carries only results that a script can read.
int report(const vrn::Status& s) {
    if (s) return 0;
    std::fputs(vrn::format_error_report(s.error()).c_str(), stderr);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Builds signed releases of the suite for tests and the demo"};
    // Exactly one subcommand must be given, which is why the code after the `keygen` and `verify`
    // branches can take it that `build` was meant.
    app.require_subcommand(1);

    std::string keygen_out;
    auto* keygen =
        app.add_subcommand("keygen", "Write a throwaway key pair (release.key, release.pub)");
    keygen->add_option("--out", keygen_out, "Folder for the key files")->required();

    std::string input, features_file, version_text, key_file, key_out, offline_out, server_out;
    std::string platform_text = "windows-x64", date_text;
    // 1 << 20 is 1,048,576 bytes, the 1 MiB that the help text names.
    std::uint64_t chunk_size = 1 << 20;
    int quality = 6;
    std::vector<std::string> revoked;
    auto* build = app.add_subcommand("build", "Build a signed release");
    build->add_option("--input", input, "Folder with the release's files")->required();
    build->add_option("--features", features_file, "Feature description file")->required();
    build->add_option("--version", version_text, "Semantic version of the release")->required();
    build->add_option("--key", key_file, "Private key file (base64 of the 32-byte seed)");
    build->add_option("--key-out", key_out,
                      "Folder for a new throwaway key pair when --key is not given");
    build->add_option("--offline", offline_out,
                      "Write an offline package (manifest.json + chunks/) here");
    build->add_option("--server", server_out, "Write a release server tree (releases/...) here");
    build->add_option("--platform", platform_text, "Target platform");
    build->add_option("--date", date_text, "Release date, RFC 3339 (default: now)");
    build->add_option("--chunk-size", chunk_size, "Chunk size in bytes (default 1 MiB)");
    build->add_option("--quality", quality, "Brotli quality 0-11 (default 6)")
        ->check(CLI::Range(0, 11));
    build->add_option("--revoked-key-id", revoked, "Key id to list as revoked");
    // 0 stands for "not given" and is handed on as it is to the build options.
    unsigned threads = 0;
    build->add_option("--threads", threads,
                      "Threads that compress chunks (default: one per core; at most 15 chunks "
                      "are compressed at once; the output is the same for every number)");

    std::string manifest_path, public_key_text, public_key_file;
    auto* verify =
        app.add_subcommand("verify", "Check a manifest as the installer does; prints OK");
    verify->add_option("--manifest", manifest_path, "Manifest file")->required();
    auto* pk = verify->add_option("--public-key", public_key_text, "Release public key, base64");
    auto* pkf = verify->add_option("--public-key-file", public_key_file,
                                   "File with the base64 key or the server's public-key answer");
    // Giving both is refused while parsing. Giving neither passes the parser and is caught in the
    // `verify` branch.
    pk->excludes(pkf);

    // Fills the variables bound above, so none of them may be read earlier. On a parse error or a
    // help request the macro returns from `main` itself.
    CLI11_PARSE(app, argc, argv);

    if (keygen->parsed()) {
        auto key = signing::generate_signing_key();
        if (!key) return report(vrn::fail(key.error()));
        if (auto s = write_key_pair(*key, keygen_out); !s) return report(s);
        print_key(signing::public_key_of(*key));
        return 0;
    }

    if (verify->parsed()) {
        // Also catches options given with an empty value. It is a usage error, so it exits with 2,
        // where a failed check exits with 1.
        if (public_key_text.empty() && public_key_file.empty()) {
            std::fputs("verify needs --public-key or --public-key-file\n", stderr);
            return 2;
        }
        auto key = load_public_key(public_key_text, public_key_file);
        if (!key) return report(vrn::fail(key.error()));
        if (auto s = signing::verify_manifest_file(manifest_path, *key); !s) return report(s);
        std::cout << "OK\n";
        return 0;
    }

    // build
    BuildOptions options;
    options.input_dir = input;
    auto description = read_text(features_file);
    if (!description) return report(vrn::fail(description.error()));
    auto features = parse_feature_description(*description);
    if (!features)
        return report(
            vrn::fail(std::move(features.error()).context("Failed to read {}", features_file)));
    options.features = std::move(*features);
    auto version = manifest::semver::parse(version_text);
    if (!version) return report(vrn::fail(std::move(version.error()).context("Invalid --version")));
    options.version = *version;
    auto platform = manifest::platform_from_name(platform_text);
    if (!platform) return report(vrn::failf("Unknown platform {}", platform_text));
    options.platform = *platform;
    if (date_text.empty()) {
        // Without `--date`, two runs over the same input carry different dates; a fixed date is
        // needed for releases that are to be compared.
        options.date = vrn_utilities::time::now();
    } else {
        auto date = vrn_utilities::time::parse_rfc3339(date_text);
        if (!date) return report(vrn::fail(std::move(date.error()).context("Invalid --date")));
        options.date = *date;
    }
    options.chunk_size = chunk_size;
    options.brotli_quality = quality;
    options.revoked_key_ids = revoked;
    options.threads = threads;
    // The output folders are set only when asked for, so an option left out does not become an
    // empty path.
    if (!offline_out.empty()) options.offline_dir = offline_out;
    if (!server_out.empty()) options.server_dir = server_out;

    // The signing key comes from `--key` if given, and `--key-out` is then not used. Otherwise a
    // new key is made. Without `--key-out` that key exists only in memory, so no later release can
    // be signed with it.
    signing::SigningKey key;
    if (!key_file.empty()) {
        auto text = read_text(key_file);
        if (!text) return report(vrn::fail(text.error()));
        auto seed = vrn_base64::decode(trimmed(*text));
        if (!seed)
            return report(
                vrn::fail(std::move(seed.error()).context("Failed to decode {}", key_file)));
        auto k = signing::signing_key_from_bytes(*seed);
        if (!k) return report(vrn::fail(k.error()));
        key = *k;
    } else {
        auto k = signing::generate_signing_key();
        if (!k) return report(vrn::fail(k.error()));
        key = *k;
        // The pair is stored before the build starts, so a key that cannot be written stops the
        // run before any release is signed with it.
        if (!key_out.empty()) {
            if (auto s = write_key_pair(key, key_out); !s) return report(s);
        }
    }

    auto release = build_release(options, key);
    if (!release) return report(vrn::fail(release.error()));
    // Printed only once the build has succeeded, in the same form as `keygen` prints it, so the
    // caller can hand the key to `verify --public-key`.
    print_key(signing::public_key_of(key));
    std::cout << "files " << release->manifest.files.size() << "\nchunks " << release->chunk_count
              << "\n";
    return 0;
}
