// Window properties written and read through xcb on Qt's own connection, on X11 only.
#include "platform/qt/x11.h"

#include <QGuiApplication>
#include <QWidget>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#endif

namespace platform::detail {

#if QT_CONFIG(xcb)

namespace {

// How long a window manager has to answer before the window is placed without its frame.
constexpr auto kFrameAnswerTime = std::chrono::milliseconds(200);
constexpr auto kFramePoll = std::chrono::milliseconds(2);

template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const ReplyPtr<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

ReplyPtr<xcb_get_property_reply_t> property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                                            xcb_atom_t type, uint32_t longs)
{
    return {xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, longs), nullptr), &std::free};
}

bool windowManagerSupports(xcb_connection_t* c, xcb_window_t root, xcb_atom_t hint)
{
    const auto supported = property(c, root, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
    if (!supported || supported->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(supported.get()));
    const int count = xcb_get_property_value_length(supported.get()) / 4;
    return std::find(atoms, atoms + count, hint) != atoms + count;
}

}  // namespace

QMargins frameExtentsBeforeMapping(QWidget* top)
{
    xcb_connection_t* c = connection();
    if (!c)
        return {};
    const auto window = static_cast<xcb_window_t>(top->winId());
    const ReplyPtr<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr), &std::free);
    if (!tree)
        return {};
    const xcb_atom_t request = atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom(c, "_NET_FRAME_EXTENTS");
    if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE || !windowManagerSupports(c, tree->root, request))
        return {};

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    xcb_send_event(c, 0, tree->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);

    // The answer is a property on the window; Qt's event thread takes the notification.
    const auto deadline = std::chrono::steady_clock::now() + kFrameAnswerTime;
    do {
        const auto answer = property(c, window, extents, XCB_ATOM_CARDINAL, 4);
        if (answer && answer->format == 32 && xcb_get_property_value_length(answer.get()) == 16) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(answer.get()));
            return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));  // left, right, top, bottom
        }
        std::this_thread::sleep_for(kFramePoll);
    } while (std::chrono::steady_clock::now() < deadline);
    return {};
}

void setLegacyIconName(QWidget* top, const QString& name)
{
    xcb_connection_t* c = connection();
    const QByteArray latin1 = name.toLatin1();
    if (!c || !top->internalWinId() || QString::fromLatin1(latin1) != name)
        return;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(top->internalWinId()), XCB_ATOM_WM_ICON_NAME,
                        XCB_ATOM_STRING, 8, static_cast<uint32_t>(latin1.size()), latin1.constData());
    xcb_flush(c);
}

#else

QMargins frameExtentsBeforeMapping(QWidget*)
{
    return {};
}

void setLegacyIconName(QWidget*, const QString&) {}

#endif

}  // namespace platform::detail
