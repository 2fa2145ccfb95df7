// Raw registry values (the Windows build), on a scratch key under HKCU that the test deletes
// again: every size and type read back as written, a missing value as none, deleting twice,
// and reads while another thread rewrites the value at other sizes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/win32.h"

namespace {

namespace win32 = vrn::platform::win32;

class ScratchKey : public ::testing::Test {
  protected:
    void SetUp() override {
        name_ = L"Software\\vrn-registry-test-" + std::to_wstring(GetCurrentProcessId());
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, name_.c_str(), 0, nullptr, 0,
                                  KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_.handle, nullptr),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        RegCloseKey(key_.handle);
        key_.handle = nullptr;
        EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, name_.c_str()), ERROR_SUCCESS);
    }

    std::wstring name_;
    win32::RegistryKey key_;
};

TEST_F(ScratchKey, ValuesReadBackAsWritten) {
    std::vector<std::uint8_t> text;
    for (const wchar_t c : std::wstring(L"C:\\Tools;%USERPROFILE%\\bin")) {
        text.push_back(static_cast<std::uint8_t>(c));
        text.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    text.insert(text.end(), {0, 0});
    const struct {
        const char* what;
        win32::RegistryValue value;
    } cases[] = {
        {"empty binary", {REG_BINARY, {}}},
        {"one byte", {REG_BINARY, {7}}},
        {"exactly the first read's size", {REG_BINARY, std::vector<std::uint8_t>(1024, 3)}},
        {"one byte more", {REG_BINARY, std::vector<std::uint8_t>(1025, 4)}},
        {"large", {REG_BINARY, std::vector<std::uint8_t>(70000, 5)}},
        {"DWORD", {REG_DWORD, {0, 0, 0, 0}}},
        {"expandable text", {REG_EXPAND_SZ, text}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(win32::write_registry_value(key_.handle, L"v", c.value));
        auto read = win32::read_registry_value(key_.handle, L"v");
        ASSERT_TRUE(read) << read.error().full_text();
        ASSERT_TRUE(read->has_value());
        EXPECT_EQ((*read)->type, c.value.type);
        EXPECT_EQ((*read)->bytes, c.value.bytes);
    }
    // None deletes the value; deleting one that is gone is no error.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(win32::write_registry_value(key_.handle, L"v", std::nullopt));
        auto read = win32::read_registry_value(key_.handle, L"v");
        ASSERT_TRUE(read) << read.error().full_text();
        EXPECT_FALSE(read->has_value());
    }
}

// Another program may rewrite a value while it is read: each read still succeeds and gives one
// of the forms written whole. The sizes cycle below, at and far above the first read's buffer,
// so a read that learnt the size of the middle one may find the largest one when it reads again.
TEST_F(ScratchKey, ReadWhileTheValueChangesSize) {
    const std::vector<win32::RegistryValue> forms = {
        {REG_BINARY, std::vector<std::uint8_t>(4, 1)},
        {REG_BINARY, std::vector<std::uint8_t>(2048, 2)},
        {REG_BINARY, std::vector<std::uint8_t>(65536, 3)},
    };
    ASSERT_TRUE(win32::write_registry_value(key_.handle, L"v", forms.front()));
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (std::size_t i = 1; !stop; ++i) {
            (void)win32::write_registry_value(key_.handle, L"v", forms[i % forms.size()]);
        }
    });
    int failures = 0;
    int torn = 0;
    for (int i = 0; i < 2000; ++i) {
        auto read = win32::read_registry_value(key_.handle, L"v");
        if (!read || !*read) {
            ++failures;
            continue;
        }
        const auto whole = [&](const win32::RegistryValue& f) {
            return (*read)->type == f.type && (*read)->bytes == f.bytes;
        };
        if (std::ranges::none_of(forms, whole)) ++torn;
    }
    stop = true;
    writer.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(torn, 0);
}

}  // namespace
