// Shell links read back by lnkinfo, an independent reader of the format (a Linux tool); the
// writer's own cases are in lnk_test.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "formats/lnk/lnk.h"

namespace {

using vrn_formats::lnk::create_simple_lnk;

// An independent reader of the format must accept the link and show what was written.
TEST(CreateSimpleLnk, IsReadBackByLnkinfo) {
    const char* lnkinfo = "/usr/bin/lnkinfo";
    if (!std::filesystem::exists(lnkinfo)) GTEST_SKIP() << "lnkinfo is not installed";

    struct Case {
        std::string target;
        std::optional<std::string> name;
        std::string relative;
        std::string working;
    };
    const Case cases[] = {
        {R"(C:\Apps\Selvane\app.exe)", "Selvane", R"(.\app.exe)", R"(C:\Apps\Selvane)"},
        {"app.exe", std::nullopt, R"(.\app.exe)", "."},
        {"C:\\Users\\Jos\xC3\xA9\\app.exe", "Jos\xC3\xA9", R"(.\app.exe)",
         "C:\\Users\\Jos\xC3\xA9"},
    };
    const std::filesystem::path file = std::filesystem::path(testing::TempDir()) / "lnk_test.lnk";
    for (const Case& c : cases) {
        auto bytes = create_simple_lnk(c.target, c.name);
        ASSERT_TRUE(bytes) << c.target;
        {
            std::ofstream out(file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes->data()),
                      static_cast<std::streamsize>(bytes->size()));
        }
        const std::string cmd = std::string(lnkinfo) + " '" + file.string() + "' 2>&1; echo rc=$?";
        std::string output;
        FILE* pipe = popen(cmd.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char buf[512];
        while (std::fgets(buf, sizeof buf, pipe) != nullptr) output += buf;
        pclose(pipe);

        EXPECT_NE(output.find("rc=0"), std::string::npos) << output;
        EXPECT_EQ(output.find("Error"), std::string::npos) << output;
        if (c.name) {
            EXPECT_NE(output.find("Description\t\t\t: " + *c.name + "\n"), std::string::npos)
                << output;
        } else {
            EXPECT_EQ(output.find("Description"), std::string::npos) << output;
        }
        EXPECT_NE(output.find("Relative path\t\t\t: " + c.relative + "\n"), std::string::npos)
            << output;
        EXPECT_NE(output.find("Working directory\t\t: " + c.working + "\n"), std::string::npos)
            << output;
    }
    std::filesystem::remove(file);
}

}  // namespace
