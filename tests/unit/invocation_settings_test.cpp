/*
 * Checks how an argument list becomes an InvocationSettings value and how one shared copy of those
 * settings is stored. Two table-driven tests run the scan and compare either the whole result or
 * the whole error chain. A third test goes through set_settings, apply_command_line_args and
 * get_settings, which share one slot across threads, so it stores default settings before and
 * after its checks.
 */
#include "utilities/invocation_settings/invocation_settings.h"

#include <gtest/gtest.h>

#include <thread>

namespace is = vrn_utilities::invocation_settings;
using is::InvocationSettings;
using is::TlsValidator;

namespace {

// Puts a program path in front of the given arguments, because the scan does not look for flags in
// element 0. Two elements with --recover-graph second set the flag, while the bare one-element
// list in the table below leaves it unset.
std::vector<std::string> argv(std::initializer_list<const char*> rest) {
    std::vector<std::string> v{"varnel-installer"};
    for (const char* a : rest) v.emplace_back(a);
    return v;
}

// Builds an expected value. The tables pass 3 as the retry count wherever no argument sets one, so
// 3 is the default being pinned.
InvocationSettings settings(std::uint64_t retry, std::optional<TlsValidator> tls, bool skip,
                            bool graph) {
    InvocationSettings s;
    s.retry_on_host_error = retry;
    s.tls_validator = tls;
    s.insecure_skip_crlite_check = skip;
    s.recover_graph = graph;
    return s;
}

// Pins what the scan lets through: a repeated retry flag keeps its last value (1, then
// 18446744073709551615), and giving the same validator flag twice is no conflict. Names match
// whole and with case, so --Recover-Graph, --insecure-skip-crlite-check=1 and
// --retry-on-host-errorx=5 are passed over without an error.
TEST(InvocationScan, AcceptedArgumentLists) {
    const struct {
        std::vector<std::string> args;
        InvocationSettings expected;
    } cases[] = {
        {argv({}), settings(3, std::nullopt, false, false)},
        {{}, settings(3, std::nullopt, false, false)},
        {{"--recover-graph"}, settings(3, std::nullopt, false, false)},  // the program path
        {argv({"--recover-graph"}), settings(3, std::nullopt, false, true)},
        {argv({"--retry-on-host-error", "9"}), settings(9, std::nullopt, false, false)},
        {argv({"--retry-on-host-error=+7"}), settings(7, std::nullopt, false, false)},
        {argv({"--retry-on-host-error=1", "--retry-on-host-error", "18446744073709551615"}),
         settings(18446744073709551615ULL, std::nullopt, false, false)},
        {argv({"--use-system-tls-validator"}), settings(3, TlsValidator::System, false, false)},
        {argv({"--use-system-tls-validator", "--use-system-tls-validator"}),
         settings(3, TlsValidator::System, false, false)},
        {argv({"--use-bundled-tls-validator"}), settings(3, TlsValidator::Bundled, false, false)},
        {argv({"--insecure-skip-crlite-check"}), settings(3, std::nullopt, true, false)},
        {argv({"--Recover-Graph", "--insecure-skip-crlite-check=1", "--repair", "x"}),
         settings(3, std::nullopt, false, false)},
        {argv({"--retry-on-host-errorx=5"}), settings(3, std::nullopt, false, false)},
    };
    for (const auto& c : cases) {
        auto r = InvocationSettings::from_command_line_args(c.args);
        ASSERT_TRUE(r.has_value()) << r.error().full_text();
        EXPECT_EQ(*r, c.expected);
    }
}

// A chain lists the outer message first and the parse cause second. The argument after
// --retry-on-host-error is taken as its value even when it looks like a flag, hence
// --recover-graph is refused as a number. The conflict text names the two flags in one fixed
// order, whichever came first.
TEST(InvocationScan, Refusals) {
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> chain;
    } cases[] = {
        {argv({"--retry-on-host-error"}), {"Missing value for --retry-on-host-error"}},
        {argv({"--retry-on-host-error", "--recover-graph"}),
         {"Invalid number for --retry-on-host-error: --recover-graph",
          "invalid digit found in string"}},
        {argv({"--retry-on-host-error="}),
         {"Invalid number for --retry-on-host-error: ", "cannot parse integer from empty string"}},
        {argv({"--retry-on-host-error=-1"}),
         {"Invalid number for --retry-on-host-error: -1", "invalid digit found in string"}},
        {argv({"--retry-on-host-error=+"}),
         {"Invalid number for --retry-on-host-error: +", "invalid digit found in string"}},
        {argv({"--retry-on-host-error= 1"}),
         {"Invalid number for --retry-on-host-error:  1", "invalid digit found in string"}},
        {argv({"--retry-on-host-error=18446744073709551616"}),
         {"Invalid number for --retry-on-host-error: 18446744073709551616",
          "number too large to fit in target type"}},
        // Not a number at all, so no number that is too large either.
        {argv({"--retry-on-host-error", "99999999999999999999x"}),
         {"Invalid number for --retry-on-host-error: 99999999999999999999x",
          "invalid digit found in string"}},
        {argv({"--retry-on-host-error=99999999999999999999"}),
         {"Invalid number for --retry-on-host-error: 99999999999999999999",
          "number too large to fit in target type"}},
        {argv({"--use-system-tls-validator", "--use-bundled-tls-validator"}),
         {"Conflicting TLS validator flags: --use-bundled-tls-validator and "
          "--use-system-tls-validator"}},
        {argv({"--use-bundled-tls-validator", "--use-system-tls-validator"}),
         {"Conflicting TLS validator flags: --use-bundled-tls-validator and "
          "--use-system-tls-validator"}},
    };
    for (const auto& c : cases) {
        auto r = InvocationSettings::from_command_line_args(c.args);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().chain(), c.chain);
    }
}

TEST(InvocationSlot, StoresAndCopies) {
    is::set_settings(InvocationSettings{});
    EXPECT_EQ(is::get_settings(), InvocationSettings{});

    auto applied = is::apply_command_line_args(argv({"--use-bundled-tls-validator"}));
    ASSERT_TRUE(applied.has_value());
    EXPECT_EQ(is::get_settings().tls_validator, TlsValidator::Bundled);

    // A failing scan stores nothing.
    EXPECT_FALSE(is::apply_command_line_args(argv({"--retry-on-host-error"})).has_value());
    EXPECT_EQ(is::get_settings().tls_validator, TlsValidator::Bundled);

    // Another thread sees the stored value.
    std::optional<TlsValidator> seen;
    // join() returns before seen is read, so the two threads do not touch it at the same time.
    std::thread([&] { seen = is::get_settings().tls_validator; }).join();
    EXPECT_EQ(seen, TlsValidator::Bundled);
    // The slot outlives this test; without this, later code in the same process would still find
    // the bundled validator.
    is::set_settings(InvocationSettings{});
}

}  // namespace
