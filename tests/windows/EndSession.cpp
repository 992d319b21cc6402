// Ends the session for the stand-alone program as strictly as Windows may: its window is asked
// WM_QUERYENDSESSION, and the process is ended the moment the window has answered, as Windows is
// free to do once the session ends. Whatever the program means to keep must be on disk by then.
// Usage: TolvaquenEndSession [--click X Y] [--end-session]
//   --click X Y    first clicks the window at (X, Y) of its client area, an instant before it is
//                  asked, so that the change is on disk only through a save made as it is asked.
//   --end-session  also sends WM_ENDSESSION (the session ends) before ending the process.
// Exits with 0 when the window was found, answered TRUE and its process was ended.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace
{
constexpr const wchar_t* windowTitle = L"Tolvaquen";

// The program may still be starting, so the window is looked for until it shows.
constexpr DWORD windowSearchMs = 60000;
constexpr DWORD windowSearchStepMs = 100;

// Generous: a program that saves while it is asked may take its time on a busy machine.
constexpr UINT answerTimeoutMs = 60000;
constexpr DWORD processEndTimeoutMs = 30000;

BOOL CALLBACK findTitledWindow (HWND window, LPARAM result)
{
    wchar_t title[64] {};

    if (IsWindowVisible (window) && GetWindowTextW (window, title, 64) > 0 && std::wcscmp (title, windowTitle) == 0)
    {
        *reinterpret_cast<HWND*> (result) = window;
        return FALSE;
    }

    return TRUE;
}

HWND waitForWindow()
{
    for (DWORD waited = 0; waited < windowSearchMs; waited += windowSearchStepMs)
    {
        HWND found = nullptr;
        EnumWindows (findTitledWindow, reinterpret_cast<LPARAM> (&found));

        if (found != nullptr)
            return found;

        Sleep (windowSearchStepMs);
    }

    return nullptr;
}

bool send (HWND window, UINT message, WPARAM wParam, LPARAM lParam, const char* name, DWORD_PTR& answer)
{
    answer = 0;

    if (SendMessageTimeoutW (window, message, wParam, lParam, SMTO_NORMAL, answerTimeoutMs, &answer) != 0)
    {
        std::printf ("%s: the window answered %lu\n", name, static_cast<unsigned long> (answer));
        return true;
    }

    std::printf ("%s: no answer within %u ms (error %lu)\n", name, answerTimeoutMs, GetLastError());
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    bool alsoEndSession = false;
    bool click = false;
    int clickX = 0, clickY = 0;

    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--end-session") == 0)
        {
            alsoEndSession = true;
        }
        else if (std::strcmp (argv[i], "--click") == 0 && i + 2 < argc)
        {
            click = true;
            clickX = std::atoi (argv[++i]);
            clickY = std::atoi (argv[++i]);
        }
        else
        {
            std::printf ("usage: TolvaquenEndSession [--click X Y] [--end-session]\n");
            return 2;
        }
    }

    const auto window = waitForWindow();

    if (window == nullptr)
    {
        std::printf ("no visible window titled \"Tolvaquen\" within %lu ms\n", windowSearchMs);
        return 1;
    }

    DWORD processId = 0;
    GetWindowThreadProcessId (window, &processId);

    // Opened before the window is asked, so that nothing stands between its answer and the end.
    const auto process = OpenProcess (PROCESS_TERMINATE | SYNCHRONIZE, FALSE, processId);

    if (process == nullptr)
    {
        std::printf ("process %lu of the window cannot be opened (error %lu)\n", processId, GetLastError());
        return 1;
    }

    RECT client {};
    GetClientRect (window, &client);
    std::printf ("window %p of process %lu, client area %ld x %ld\n", static_cast<void*> (window), processId,
                 client.right, client.bottom);

    DWORD_PTR ignored = 0;

    // Sent rather than posted: each is handled in full before the next message goes out.
    if (click
        && ! (send (window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM (clickX, clickY), "WM_LBUTTONDOWN", ignored)
              && send (window, WM_LBUTTONUP, 0, MAKELPARAM (clickX, clickY), "WM_LBUTTONUP", ignored)))
    {
        TerminateProcess (process, 1);
        CloseHandle (process);
        return 1;
    }

    DWORD_PTR queryAnswer = 0;
    const bool answered = send (window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, "WM_QUERYENDSESSION", queryAnswer);

    if (answered && alsoEndSession)
        send (window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, "WM_ENDSESSION", ignored);

    if (TerminateProcess (process, 1) != 0)
        std::printf ("TerminateProcess: done\n");
    else
        std::printf ("TerminateProcess failed (error %lu)\n", GetLastError());

    const bool ended = WaitForSingleObject (process, processEndTimeoutMs) == WAIT_OBJECT_0;
    CloseHandle (process);
    std::printf ("the process %s\n", ended ? "has ended" : "is still running");

    const bool agreed = answered && queryAnswer != 0;

    if (answered && ! agreed)
        std::printf ("the window refused to let the session end\n");

    return agreed && ended ? 0 : 1;
}
