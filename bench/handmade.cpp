// qd_bench_handmade: the windows that QuorlDezadur.exe makes, made by hand in
// plain Win32, with no class library and no layout to read. It is the second
// start-up reference (bench/run.sh): the least the program's own start-up
// could cost, since it makes the same windows of the same classes, styles,
// places, sizes, font and texts, and shows the same picture (the BUTTONBAR
// resource, built from assets/buttonbar.bmp as the program's is):
//
//   - the hidden owner window that carries the taskbar entry (a zero-size
//     captioned popup, shown just before the main window);
//   - the main window (662 x 464 client) with its memo, its two buttons and
//     the picture, which the window paints itself, as the program does;
//   - on "Install Mod", a box (the system's own MessageBox, answered by its
//     OK button), while which the installer window is made, as the program
//     makes it: 703 x 689 outside, with its memo, two edits (one hidden),
//     its "Install" button, its progress bar (the common-controls library
//     loaded only then, as the program does) and its two labels; then the
//     main window hidden and the installer window shown and painted.
//
// Made for the bench's 96 dpi: nothing is scaled. The installer window's
// timer runs from the start, as the program's does, and fills the bar once
// that window shows. The program's components and message filters have no
// window and are left out; so is anything done only to recover from a
// failure. Closing either window ends it.

#include <windows.h>
#include <commctrl.h>

namespace {

constexpr char kOwnerClass[] = "QdHandmadeOwner";
constexpr char kFormClass[] = "QdHandmadeForm";
constexpr char kTitle[] = "Quorldezadur"; // the program's title from its file name
constexpr int kExitId = 101, kInstallModId = 102;

// Memo1's lines in app/Unit1.layout and app/Unit2.layout, each ended by a
// line break as the memo joins them (bench/test_handmade.py checks them).
constexpr char kMainText[] =
    "Ok, here's the installer. \r\n"
    "This is the very first mod I have made public for this game, so please do not judge me all "
    "too harshly. \r\n"
    "What it does: your character becomes immune to poison, paralysis and a few other nasty things "
    "that can happen in a fight, such as \r\n"
    "mind effects, fear, knockdown and disease. And the main feature: you can take on the shape of "
    "the famous desert alien. \r\n"
    "I picked this version of the creature because it is the one everybody remembers, it fits any "
    "body type and it never breaks the game. \r\n"
    "\r\n"
    "Ok, enough with chatter, clock install buttton and enjoy the new mod!)) \r\n";

constexpr char kInstallerText[] =
    "Hahah! I gotcha now! \r\n"
    "You REALLY believed that was Quorl Dezadur? PWNED, heh! \r\n"
    "Never mind, you will get the mod all the same: just choose the folder where your \r\n"
    "override folder is, type it in the box below, and, if you think you need to, \r\n"
    "make a backup copy of your saved games before you \r\n"
    "press the button. \r\n"
    "The mod does exactly what the previous window told you it does. \r\n"
    "************************\r\n"
    "LICENSE AGREEMENTT\r\n"
    "************************\r\n"
    "This mod is free and comes as it is, without any warranty of any kind. \r\n"
    "You use it at your own risk: I am not to blame for anything that happens to your \r\n"
    "game, your saved games or your computer. \r\n"
    "You may pass the mod on to your friends, as long as you pass it on whole \r\n"
    "and do not ask for money for it. \r\n"
    "Do not put it up on another site, or pass it off as your own work, \r\n"
    "without asking me first. \r\n"
    "You may look inside the file and learn from it; if you build a mod of your own \r\n"
    "on it, please say where you got it from. \r\n"
    "The game and everything in it belong to their owners; they did not make this \r\n"
    "mod and do not support it. \r\n"
    "By installing the mod you agree to all of the above. \r\n"
    "\r\n"
    "***********************\r\n"
    "UNINSTALLATION\r\n"
    "***********************\r\n"
    "\r\n"
    "Well, here we go- delete the a_antipoison.uti file from override and replace save \r\n"
    "games if necessary\r\n"
    "(ie. if the mod did not work and game crashed). \r\n"
    "\r\n"
    "***********************\r\n"
    "How to install.\r\n"
    "***********************\r\n"
    "Just find your override directory, and edit manually in the \r\n"
    "editbox. (Dont forget to put \\a_antipoison.uti at the end!)\r\n"
    "\r\n"
    "\r\n"
    "************************\r\n"
    "FAQ/ Contacts\r\n"
    "************************\r\n"
    "\r\n"
    "If you have questions or requests, or would like the source of this little \r\n"
    "program, just drop me email on \r\n"
    "mod.author@example.com  \r\n"
    "Thanks for playing the mod, and have fun with it! \r\n";

struct Label {
    int x, y, width, height;
    const char* text;
};
// The installer window's two labels: no window of their own, painted by it.
constexpr Label kLabels[] = {{504, 472, 166, 13, "Time taken to realise that you have"},
                             {530, 496, 111, 13, " been  PAWNED, hah! "}};

HINSTANCE instance;
HFONT font;
const BITMAPINFOHEADER* picture;
HWND owner, mainWindow, mainMemo, installer, installerMemo, progressBar;

HWND Child(HWND parent, DWORD exStyle, const char* windowClass, const char* text, DWORD style,
           int x, int y, int width, int height, int id = 0) {
    HWND h = CreateWindowExA(exStyle, windowClass, text, WS_CHILD | WS_CLIPSIBLINGS | style, x, y,
                             width, height, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return h;
}

// A memo gets its text once its font is set, so that it lays it out once.
HWND Memo(HWND parent, const char* text, DWORD style, int x, int y, int width, int height) {
    HWND h = Child(parent, WS_EX_CLIENTEDGE, "EDIT", "",
                   WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_LEFT |
                       ES_AUTOVSCROLL | style,
                   x, y, width, height);
    SendMessageA(h, EM_SETLIMITTEXT, 0, 0);
    SetWindowTextA(h, text);
    SendMessageA(h, EM_SETSEL, 0, 0);
    SendMessageA(h, EM_SCROLLCARET, 0, 0);
    return h;
}

HWND Edit(HWND parent, const char* text, DWORD visible, int x, int y, int width, int height) {
    HWND h = Child(parent, WS_EX_CLIENTEDGE, "EDIT", text,
                   visible | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, x, y, width, height);
    SendMessageA(h, EM_SETLIMITTEXT, 0, 0);
    return h;
}

void OnTop(HWND h) {
    SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void PaintPicture(HDC dc) {
    // The top-left of the picture, as much as the image's 649 x 57 shows.
    const int x = 0, y = 392;
    const int pictureHeight = picture->biHeight < 0 ? -picture->biHeight : picture->biHeight;
    const int w = picture->biWidth < 649 ? picture->biWidth : 649;
    const int h = pictureHeight < 57 ? pictureHeight : 57;
    const int srcY = picture->biHeight > 0 ? pictureHeight - h : 0;
    SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, srcY, 0,
                      static_cast<UINT>(pictureHeight),
                      reinterpret_cast<const char*>(picture) + picture->biSize,
                      reinterpret_cast<const BITMAPINFO*>(picture), DIB_RGB_COLORS);
}

void PaintLabels(HDC dc) {
    const HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    for (const Label& l : kLabels) {
        RECT r{l.x, l.y, l.x + l.width, l.y + l.height};
        DrawTextA(dc, l.text, -1, &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
    }
    SelectObject(dc, old);
}

// The installer window scrolls its contents where they pass its client area.
void ScrollBarsFor(HWND window, int right, int bottom) {
    RECT r{};
    GetClientRect(window, &r);
    if (right <= r.right && bottom <= r.bottom)
        return;
    for (int pass = 0; pass < 3; ++pass) {
        GetClientRect(window, &r);
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
        si.nMax = right > r.right ? right - 1 : 0;
        si.nPage = right > r.right ? static_cast<UINT>(r.right) : 0;
        SetScrollInfo(window, SB_HORZ, &si, TRUE);
        si.nMax = bottom > r.bottom ? bottom - 1 : 0;
        si.nPage = bottom > r.bottom ? static_cast<UINT>(r.bottom) : 0;
        SetScrollInfo(window, SB_VERT, &si, TRUE);
    }
}

bool MakeInstaller() {
    using InitProc = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    HMODULE comctl = LoadLibraryA("comctl32.dll");
    auto init = comctl ? reinterpret_cast<InitProc>(reinterpret_cast<void (*)()>(
                             GetProcAddress(comctl, "InitCommonControlsEx")))
                       : nullptr;
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_PROGRESS_CLASS};
    if (!init || !init(&icc))
        return false;
    const DWORD style =
        WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
    installer = CreateWindowExA(WS_EX_CONTROLPARENT, kFormClass, "Ok, the installer... ", style,
                                188, 49, 703, 689, owner, nullptr, instance, nullptr);
    if (!installer)
        return false;
    installerMemo = Memo(installer, kInstallerText, ES_READONLY, 8, 0, 473, 633);
    // The edit overlaps the memo's last row, the button the edit's last
    // column; a new child goes under its older siblings here, so each goes on
    // top, for later siblings to lie over earlier ones as in the program.
    OnTop(Edit(installer, "C:\\Program Files\\LucasArts\\SWKotOR2\\Override\\a_antipoison.uti",
               WS_VISIBLE, 8, 632, 329, 21));
    OnTop(Child(installer, 0, "BUTTON", "Install", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 336,
                632, 73, 25, 103));
    Edit(installer, "\\quorldata\\a_antipoison.uti", 0, 504, 328, 41, 21);
    // The bar's range is 0 to 100 and its position 0 from the start.
    progressBar = Child(installer, 0, PROGRESS_CLASSA, "", WS_VISIBLE, 504, 520, 169, 25);
    // The right and bottom edges of the visible contents: the bar, the button.
    ScrollBarsFor(installer, 673, 657);
    return true;
}

void CALLBACK Prepare(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    if (!installer)
        MakeInstaller();
}

void InstallMod() {
    // The installer window is made once the box's loop is idle, as the
    // program makes it; if that failed, it is made again after the box.
    SetTimer(nullptr, 0, USER_TIMER_MINIMUM, Prepare);
    MessageBoxA(mainWindow, "Hahah, you are Pwned, this is NOT quorl patcher))))", kTitle,
                MB_OK | MB_ICONINFORMATION);
    ShowWindow(mainWindow, SW_HIDE);
    if (!installer && !MakeInstaller()) {
        PostQuitMessage(1);
        return;
    }
    ShowWindow(installer, SW_SHOW);
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    if (installer && IsWindowVisible(installer))
        SendMessageA(progressBar, PBM_SETPOS, 100, 0);
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CTLCOLORSTATIC:
        // The read-only memo keeps the window colour of an editable one.
        if (reinterpret_cast<HWND>(lp) == installerMemo) {
            const HDC dc = reinterpret_cast<HDC>(wp);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        return DefWindowProcA(hwnd, msg, wp, lp);
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (hwnd == mainWindow)
            PaintPicture(dc);
        else
            PaintLabels(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ACTIVATE:
        // Each window gives the keyboard to its memo, its first tab stop.
        if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp))
            SetFocus(hwnd == mainWindow ? mainMemo : installerMemo);
        return 0;
    case WM_COMMAND:
        if (hwnd == mainWindow && LOWORD(wp) == kInstallModId && HIWORD(wp) == BN_CLICKED)
            InstallMod();
        return 0;
    case WM_CLOSE:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wp, lp);
    }
}

HICON MainIcon(int metricX, int metricY) {
    return static_cast<HICON>(LoadImageA(instance, "MAINICON", IMAGE_ICON,
                                         GetSystemMetrics(metricX), GetSystemMetrics(metricY), 0));
}

// The program's icon, loaded once, is its windows' class icon.
bool Register(const char* name, UINT style, WNDPROC proc, HBRUSH background) {
    static const HICON big = MainIcon(SM_CXICON, SM_CYICON);
    static const HICON small = MainIcon(SM_CXSMICON, SM_CYSMICON);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.hIcon = big;
    wc.hIconSm = small;
    wc.lpszClassName = name;
    return RegisterClassExA(&wc) != 0;
}

} // namespace

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR, int) {
    instance = hInstance;
    if (!Register(kOwnerClass, 0, DefWindowProcA, nullptr) ||
        !Register(kFormClass, CS_DBLCLKS, FormProc, GetSysColorBrush(COLOR_BTNFACE)))
        return 1;
    owner =
        CreateWindowExA(0, kOwnerClass, kTitle, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                        0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    HRSRC res = FindResourceA(instance, "BUTTONBAR", MAKEINTRESOURCEA(2) /* RT_BITMAP */);
    HGLOBAL data = res ? LoadResource(instance, res) : nullptr;
    picture = data ? static_cast<const BITMAPINFOHEADER*>(LockResource(data)) : nullptr;
    font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
    if (!owner || !picture || !font || !SetTimer(nullptr, 0, 1000, Tick))
        return 1;

    // The main window: a single border, system menu and minimise box.
    const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
    RECT r{0, 0, 662, 464};
    AdjustWindowRectEx(&r, style, FALSE, WS_EX_CONTROLPARENT);
    mainWindow =
        CreateWindowExA(WS_EX_CONTROLPARENT, kFormClass, "Quorl Dezadur", style, 192, 107,
                        r.right - r.left, r.bottom - r.top, owner, nullptr, instance, nullptr);
    if (!mainWindow)
        return 1;
    mainMemo = Memo(mainWindow, kMainText, 0, 0, 0, 649, 377);
    Child(mainWindow, 0, "BUTTON", "Exit", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 408, 105, 25,
          kExitId);
    Child(mainWindow, 0, "BUTTON", "Install Mod", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 440, 408,
          105, 25, kInstallModId);

    // The taskbar entry's window first: the shell must find it visible when
    // the main window is activated.
    ShowWindow(owner, SW_SHOWNA);
    ShowWindow(mainWindow, SW_SHOW);

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}
