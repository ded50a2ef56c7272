/*
 * Opens a real top-level window, keeps its message queue moving and reads back what the desktop
 * shows where the client area lies. The TestWindow constructor registers the window class, then
 * creates and shows the window; captureClient copies that part of the screen into a Capture, and
 * checkRegion compares a rectangle of it with one colour. There is no running message loop, so the
 * steps that depend on the window catching up call pumpMessages themselves. They must run on the
 * thread that created the window, because PeekMessageW sees only the calling thread's messages.
 */
#include "test_window.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace tinkerloom::test {

namespace {

constexpr const wchar_t* className = L"TinkerloomD3d11Test";

// The BeginPaint and EndPaint pair draws nothing but marks the window as painted. A WM_PAINT
// handler that returned without it would be sent the message again and again, and the loop in
// pumpMessages would not end.
LRESULT CALLBACK testWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void registerTestClass() {
    // The static local runs the registration once per process, however many windows are made;
    // registering the same class name a second time would fail.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = testWindowProcedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
        windowClass.lpszClassName = className;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

// Grows the client rectangle outwards by the frame and caption, so left and top turn negative and
// callers must take differences. With 8 pixel borders and a 31 pixel top, 640 x 480 becomes {-8,
// -31, 648, 488}, an outer size of 656 x 519. The style must match the one given to
// CreateWindowExW.
RECT outerRectFor(int clientWidth, int clientHeight) {
    RECT rect{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW, FALSE, 0);
    return rect;
}

} // namespace

void pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

TestWindow::TestWindow(int clientWidth, int clientHeight) {
    registerTestClass();
    const RECT outer = outerRectFor(clientWidth, clientHeight);
    window_ = CreateWindowExW(0, className, L"Tinkerloom render test", WS_OVERLAPPEDWINDOW, 20, 20,
                              outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    pumpMessages();
}

TestWindow::~TestWindow() {
    if (window_ != nullptr) {
        DestroyWindow(window_);
        pumpMessages();
    }
}

int TestWindow::clientWidth() const {
    RECT client{};
    GetClientRect(window_, &client);
    return client.right - client.left;
}

int TestWindow::clientHeight() const {
    RECT client{};
    GetClientRect(window_, &client);
    return client.bottom - client.top;
}

bool TestWindow::resizeClient(int width, int height) {
    const RECT outer = outerRectFor(width, height);
    SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    // The X server confirms a new size a little later.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // Asks for the real client size every 5 ms and pumps in between, since the window learns its
    // new size through messages. The deadline counts only while the size is still wrong.
    while (clientWidth() != width || clientHeight() != height) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        pumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pumpMessages();
    return true;
}

Capture captureClient(HWND window) {
    Capture capture;
    pumpMessages();
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    capture.width = client.right;
    capture.height = client.bottom;
    // An empty client area, as a minimised window has, returns no pixels, and does so before there
    // is any GDI object to release.
    if (capture.width <= 0 || capture.height <= 0) {
        return capture;
    }
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = capture.width;
    info.bmiHeader.biHeight = -capture.height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, capture.width, capture.height, screen, origin.x, origin.y, SRCCOPY);
    // GDI may batch its drawing calls, so the copy must be finished before the bitmap's memory is
    // read directly.
    GdiFlush();
    const auto* source = static_cast<const std::uint32_t*>(bits);
    capture.pixels.assign(source,
                          source + static_cast<std::size_t>(capture.width) * capture.height);
    for (std::uint32_t& pixel : capture.pixels) {
        pixel &= 0xFFFFFFu;
    }
    // The bitmap has to leave the device context before it can be deleted, and its memory goes
    // with it, which is why the pixels are copied out first.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return capture;
}

std::string hexColour(std::uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(colour & 0xFFFFFFu));
    return text;
}

// Clips the rectangle to the capture, so at() stays within the pixels. On a 4 x 4 capture, (2, 2)
// to (6, 6) checks 4 pixels. A rectangle wholly outside gives no mismatches and a checked count of
// 0, so a caller has to look at both.
RegionCheck checkRegion(const Capture& capture, int left, int top, int right, int bottom,
                        std::uint32_t colour) {
    RegionCheck check;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, capture.width);
    bottom = std::min(bottom, capture.height);
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            ++check.checked;
            const std::uint32_t shown = capture.at(x, y);
            if (shown != (colour & 0xFFFFFFu)) {
                if (check.mismatches == 0) {
                    check.first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") shows " +
                                  hexColour(shown) + ", not " + hexColour(colour);
                }
                ++check.mismatches;
            }
        }
    }
    return check;
}

} // namespace tinkerloom::test
