// Registry changes a test makes to the shared Wine prefix, taken back when the test ends, also
// when an assertion ends it early.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace e2e {

// A key of the test's own: removed with everything under it.
class RegistryKeyGuard {
public:
    RegistryKeyGuard(HKEY root, std::string key) : root_(root), key_(std::move(key)) {}
    ~RegistryKeyGuard() { RegDeleteTreeA(root_, key_.c_str()); }
    RegistryKeyGuard(const RegistryKeyGuard&) = delete;
    RegistryKeyGuard& operator=(const RegistryKeyGuard&) = delete;

private:
    HKEY root_;
    std::string key_;
};

// A text value the test sets: its earlier text comes back, or the value goes if it had none.
class RegistryValueGuard {
public:
    RegistryValueGuard(HKEY root, std::string key, std::string name)
        : root_(root), key_(std::move(key)), name_(std::move(name)) {
        char data[4096] = {};
        DWORD size = sizeof data;
        if (RegGetValueA(root_, key_.c_str(), name_.c_str(), RRF_RT_REG_SZ, nullptr, data, &size) ==
            ERROR_SUCCESS)
            earlier_ = std::string(data);
    }
    ~RegistryValueGuard() {
        if (earlier_)
            RegSetKeyValueA(root_, key_.c_str(), name_.c_str(), REG_SZ, earlier_->c_str(),
                            static_cast<DWORD>(earlier_->size() + 1));
        else
            RegDeleteKeyValueA(root_, key_.c_str(), name_.c_str());
    }
    void set(const std::string& text) const {
        RegSetKeyValueA(root_, key_.c_str(), name_.c_str(), REG_SZ, text.c_str(),
                        static_cast<DWORD>(text.size() + 1));
    }
    RegistryValueGuard(const RegistryValueGuard&) = delete;
    RegistryValueGuard& operator=(const RegistryValueGuard&) = delete;

private:
    HKEY root_;
    std::string key_, name_;
    std::optional<std::string> earlier_;
};

}  // namespace e2e
