// The container side of the Win32 controls, shared by forms and panels: the graphic
// children painted off screen and hit-tested here, and the notifications of the windowed
// ones handed on to the control they belong to.
#include <algorithm>

#include "platform/win32/backend.h"

namespace platform::detail {

ContainerImpl::~ContainerImpl()
{
    // Walked over a copy: orphan() calls back into remove(), which erases from m_children and
    // would invalidate the iterators of a loop over the member itself.
    const std::vector<ControlImpl*> left = m_children;
    for (ControlImpl* child : left)
        child->orphan();
}

void ContainerImpl::remove(ControlImpl& child)
{
    m_children.erase(std::remove(m_children.begin(), m_children.end(), &child), m_children.end());
    // A control can go between the press and the release. Forgetting it here keeps WM_LBUTTONUP
    // from matching its old address, which a new control may have taken by then.
    if (m_pressed == &child)
        m_pressed = nullptr;
}

ControlImpl* ContainerImpl::graphicAt(POINT at) const
{
    // From the back: paintClient() paints in list order, so the last child covers the earlier ones
    // and has to be the first one asked.
    for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
        ControlImpl* child = *it;
        const RECT r = child->rect();
        if (!child->windowed() && child->visible() && child->takesClicks() && PtInRect(&r, at))
            return child;
    }
    return nullptr;
}

void ContainerImpl::paintClient(HDC dc, const RECT& area)
{
    RECT client;
    GetClientRect(m_client, &client);
    FillRect(dc, &area, brushFor(color()));
    paintFrame(dc, client);
    for (ControlImpl* child : m_children) {
        if (child->windowed() || !child->visible())
            continue;
        const RECT r = child->paintedRect();
        RECT part;
        if (!IntersectRect(&part, &r, &area))
            continue;
        // The saved state undoes the clip below. Without it each child's clip would narrow the one
        // before, and the second of two separate children would not show.
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
        child->paint(dc);
        RestoreDC(dc, saved);
    }
}

bool ContainerImpl::handleContainerMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    switch (message) {
    case WM_ERASEBKGND:
        result = 1;  // WM_PAINT covers every pixel
        return true;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_client, &ps);
        const RECT& area = ps.rcPaint;
        const int width = area.right - area.left;
        const int height = area.bottom - area.top;
        if (width > 0 && height > 0) {
            // Drawn off screen first, so that a moved tile never flickers through the background.
            HDC buffer = CreateCompatibleDC(dc);
            HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
            HGDIOBJ previous = SelectObject(buffer, bitmap);
            // Moves the origin so that client coordinates land in a bitmap just as big as the
            // area: with area.left at 100, client x 100 is drawn in column 0. The BitBlt below
            // reads the buffer in the same shifted coordinates.
            SetWindowOrgEx(buffer, area.left, area.top, nullptr);
            paintClient(buffer, area);
            BitBlt(dc, area.left, area.top, width, height, buffer, area.left, area.top, SRCCOPY);
            // The bitmap has to be out of the DC before it can be deleted.
            SelectObject(buffer, previous);
            DeleteObject(bitmap);
            DeleteDC(buffer);
        }
        EndPaint(m_client, &ps);
        return true;
    }
    case WM_PRINTCLIENT: {
        RECT client;
        GetClientRect(m_client, &client);
        paintClient(reinterpret_cast<HDC>(wParam), client);
        return true;
    }
    case WM_LBUTTONDOWN: {
        // Signed: while the mouse is captured it can be left of the client area or above it.
        // 0xFFFB must read as -5, not 65531.
        const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        m_pressed = graphicAt(at);
        // The capture brings the release here even when it happens outside the window; a press on
        // no graphic control takes none.
        if (m_pressed != nullptr)
            SetCapture(m_client);
        return true;
    }
    case WM_LBUTTONUP: {
        const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        // Kept in a local, as ReleaseCapture() sends WM_CAPTURECHANGED, whose case clears
        // m_pressed before the comparison below is made.
        ControlImpl* pressed = m_pressed;
        m_pressed = nullptr;
        if (GetCapture() == m_client)
            ReleaseCapture();
        // A click is a press and a release on the same control, as the player sees it.
        if (pressed != nullptr && pressed == graphicAt(at))
            pressed->click();
        return true;
    }
    case WM_CAPTURECHANGED:
        m_pressed = nullptr;
        return true;
    case WM_SIZE:
        for (ControlImpl* child : m_children)
            if (child->kind() == ControlImpl::Kind::Panel)
                static_cast<PanelImpl*>(child)->parentResized();
        return true;
    case WM_COMMAND:
        // A zero lParam means a menu or an accelerator, which has no control to hand the
        // notification to.
        if (lParam == 0)
            return false;
        if (ControlImpl* child = ControlImpl::fromWindow(reinterpret_cast<HWND>(lParam)))
            child->command(HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return true;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
        if (ControlImpl* child = ControlImpl::fromWindow(reinterpret_cast<HWND>(lParam)))
            if (HBRUSH brush = child->controlColor(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam))) {
                result = reinterpret_cast<LRESULT>(brush);
                return true;
            }
        return false;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        ControlImpl* child = ControlImpl::fromWindow(item->hwndItem);
        if (child != nullptr && child->drawItem(*item)) {
            result = TRUE;
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

}  // namespace platform::detail
