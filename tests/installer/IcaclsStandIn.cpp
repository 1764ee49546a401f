// icacls.exe as the installer tests put it in their Wine prefix. Wine keeps no access control
// lists, so what can be checked there is what the installer asks for: this appends its whole
// command line, as UTF-8, as one line to the file that BRIEFLET_ICACLS_LOG names, and ends with
// the status that BRIEFLET_ICACLS_STATUS gives (0 when unset), so that a failure can be staged.
#include <cstdio>
#include <cstdlib>
#include <string>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

int wmain()
{
    const wchar_t* log = _wgetenv(L"BRIEFLET_ICACLS_LOG");
    if (log == nullptr)
        return 87;  // ERROR_INVALID_PARAMETER
    const wchar_t* line = GetCommandLineW();
    const int size = WideCharToMultiByte(CP_UTF8, 0, line, -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, line, -1, utf8.data(), size, nullptr, nullptr);
    utf8.resize(utf8.size() - 1);
    FILE* file = _wfopen(log, L"ab");
    if (file == nullptr)
        return 5;  // ERROR_ACCESS_DENIED
    std::fprintf(file, "%s\n", utf8.c_str());
    std::fclose(file);
    const wchar_t* status = _wgetenv(L"BRIEFLET_ICACLS_STATUS");
    const int code = status != nullptr ? _wtoi(status) : 0;
    if (code == 0)
        std::printf("processed file: the drop file\r\nSuccessfully processed 1 files; Failed processing 0 files\r\n");
    else
        std::printf("Failed processing 1 files (staged by the test)\r\n");
    return code;
}
