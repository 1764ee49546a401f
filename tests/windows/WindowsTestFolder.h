#pragma once
// A private folder under the user's temporary folder for one test, removed with everything in it
// (read-only, hidden and system files too); and raw file access through Win32 alone, so that the
// core is checked against the system rather than against itself.

#include "DropFile.h"
#include "WideText.h"

#include <filesystem>
#include <string>
#include <string_view>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

class WindowsTestFolder {
public:
    WindowsTestFolder()
    {
        wchar_t temp[MAX_PATH + 1];
        GetTempPathW(MAX_PATH + 1, temp);
        static unsigned counter = 0;
        for (;;) {
            root_ = std::wstring(temp) + L"drop-test-" + std::to_wstring(GetCurrentProcessId()) + L"-"
                  + std::to_wstring(++counter);
            if (CreateDirectoryW(root_.c_str(), nullptr))
                break;
        }
    }
    ~WindowsTestFolder()
    {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored))
            SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        std::filesystem::remove_all(root_, ignored);
    }
    WindowsTestFolder(const WindowsTestFolder&) = delete;
    WindowsTestFolder& operator=(const WindowsTestFolder&) = delete;

    std::wstring Wide(std::wstring_view name) const { return root_ + L"\\" + std::wstring(name); }
    std::string Path(std::wstring_view name) const { return Utf8FromWide(Wide(name)); }

private:
    std::wstring root_;
};

inline bool WriteRaw(const std::wstring& path, std::string_view bytes)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)
                 && written == bytes.size();
    return CloseHandle(file) && ok;
}

// The file's bytes, or "<absent>" when it cannot be opened.
inline std::string ReadRaw(const std::wstring& path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<absent>";
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

// What the reader's start takes from a file: nothing where FileExists finds none (it is never
// opened then), else the three texts of its one read; "<failed>" in each when that read fails.
inline PendingMessage ReaderSees(const std::string& path)
{
    if (!FileExists(path))
        return {};
    return ReadPendingMessage(path).value_or(PendingMessage{"<failed>", "<failed>", "<failed>"});
}
