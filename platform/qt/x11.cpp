// Window properties written and read through xcb on Qt's own connection, on X11 only.
// The xcb library is the one Qt's X11 plugin has loaded: found at run time, not linked,
// so that the game and its tests need no X library on other platforms.
#include "platform/qt/x11.h"

#include <QGuiApplication>
#include <QLibrary>
#include <QWidget>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>  // for the types only

#include <optional>
#include <type_traits>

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

// xcb allocates replies with malloc and leaves them to the caller, hence free as the deleter; a
// null reply is not passed to it.
template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

struct XcbFunctions {
    decltype(&xcb_intern_atom) internAtom;
    decltype(&xcb_intern_atom_reply) internAtomReply;
    decltype(&xcb_get_property) getProperty;
    decltype(&xcb_get_property_reply) getPropertyReply;
    decltype(&xcb_get_property_value) propertyValue;
    decltype(&xcb_get_property_value_length) propertyValueLength;
    decltype(&xcb_query_tree) queryTree;
    decltype(&xcb_query_tree_reply) queryTreeReply;
    decltype(&xcb_send_event) sendEvent;
    decltype(&xcb_change_property) changeProperty;
    decltype(&xcb_flush) flush;
};

// All or nothing: one missing function gives nullopt, so callers never test single pointers.
std::optional<XcbFunctions> load()
{
    // The 1 is the library's major version, which makes the name libxcb.so.1. The QLibrary going
    // out of scope does not unload it, so the pointers stay good.
    QLibrary library(QStringLiteral("xcb"), 1);
    if (!library.load())
        return std::nullopt;
    XcbFunctions f{};
    bool complete = true;
    auto resolve = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        complete = complete && function != nullptr;
    };
    resolve(f.internAtom, "xcb_intern_atom");
    resolve(f.internAtomReply, "xcb_intern_atom_reply");
    resolve(f.getProperty, "xcb_get_property");
    resolve(f.getPropertyReply, "xcb_get_property_reply");
    resolve(f.propertyValue, "xcb_get_property_value");
    resolve(f.propertyValueLength, "xcb_get_property_value_length");
    resolve(f.queryTree, "xcb_query_tree");
    resolve(f.queryTreeReply, "xcb_query_tree_reply");
    resolve(f.sendEvent, "xcb_send_event");
    resolve(f.changeProperty, "xcb_change_property");
    resolve(f.flush, "xcb_flush");
    if (!complete)
        return std::nullopt;
    return f;  // Qt's plugin keeps the library loaded
}

// Null when there is no X11 connection; looked up only then.
const XcbFunctions* xcb()
{
    // A failed load is remembered too: the library is not tried again.
    static const std::optional<XcbFunctions> functions = load();
    return functions ? &*functions : nullptr;
}

// Non-null only when the functions are loaded as well, so whoever holds a connection from here may
// use xcb() unchecked.
xcb_connection_t* connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 && x11->connection() && xcb() ? x11->connection() : nullptr;
}

// Sends the request without waiting; atom() collects the reply. The 0 has the server create an
// unknown name, so the atom existing does not show that the window manager knows it.
xcb_intern_atom_cookie_t askAtom(xcb_connection_t* c, const char* name)
{
    return xcb()->internAtom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
}

xcb_atom_t atom(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie)
{
    const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb()->internAtomReply(c, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Waits for the server. Null on an error; a property that is not set still gives a reply, with
// format 0 and no value, so callers check format and length. `longs` limits the value in units of
// four bytes.
ReplyPtr<xcb_get_property_reply_t> property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name,
                                            xcb_atom_t type, uint32_t longs)
{
    return {xcb()->getPropertyReply(c, xcb()->getProperty(c, 0, window, name, type, 0, longs), nullptr), &std::free};
}

bool windowManagerSupports(xcb_connection_t* c, xcb_window_t root, xcb_atom_t supportedList, xcb_atom_t hint)
{
    const auto supported = property(c, root, supportedList, XCB_ATOM_ATOM, 4096);
    if (!supported || supported->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb()->propertyValue(supported.get()));
    // The length is in bytes and an atom takes four: 240 bytes are 60 atoms.
    const int count = xcb()->propertyValueLength(supported.get()) / 4;
    return std::find(atoms, atoms + count, hint) != atoms + count;
}

}  // namespace

// Asks the window manager to estimate the frame of a window not yet shown, and blocks the caller
// until it answers or the time is up. Empty margins mean that the frame is unknown.
QMargins frameExtentsBeforeMapping(QWidget* top)
{
    xcb_connection_t* c = connection();
    if (!c)
        return {};
    // winId() creates the native window if there is none yet; the request needs one to name.
    const auto window = static_cast<xcb_window_t>(top->winId());
    // Asked together: one wait for the server instead of four.
    const auto treeAsked = xcb()->queryTree(c, window);
    const auto requestAsked = askAtom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const auto extentsAsked = askAtom(c, "_NET_FRAME_EXTENTS");
    const auto supportedAsked = askAtom(c, "_NET_SUPPORTED");
    const ReplyPtr<xcb_query_tree_reply_t> tree(xcb()->queryTreeReply(c, treeAsked, nullptr), &std::free);
    const xcb_atom_t request = atom(c, requestAsked);
    const xcb_atom_t extents = atom(c, extentsAsked);
    const xcb_atom_t supported = atom(c, supportedAsked);
    // Checked after all four replies are collected, so none stays queued on the connection. A
    // window manager that does not list the request would never answer, and the full wait would be
    // wasted.
    if (!tree || request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE || supported == XCB_ATOM_NONE
        || !windowManagerSupports(c, tree->root, supported, request))
        return {};

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    // Sent to the root window with the two substructure masks, which is how a window manager
    // receives requests from clients. xcb reads 32 bytes from the pointer, the size of this
    // structure.
    xcb()->sendEvent(c, 0, tree->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb()->flush(c);

    // The answer is a property on the window; Qt's event thread takes the notification.
    const auto deadline = std::chrono::steady_clock::now() + kFrameAnswerTime;
    // The property is read at least once, then again after each pause until the deadline.
    do {
        const auto answer = property(c, window, extents, XCB_ATOM_CARDINAL, 4);
        // Four 32-bit values make 16 bytes; anything else, such as a property not yet set, counts
        // as no answer.
        if (answer && answer->format == 32 && xcb()->propertyValueLength(answer.get()) == 16) {
            const auto* v = static_cast<const uint32_t*>(xcb()->propertyValue(answer.get()));
            // QMargins takes left, top, right, bottom, so the middle two swap: 1, 2, 30, 4 becomes
            // QMargins(1, 30, 2, 4).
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
    // internalWinId() is 0 while there is no native window and, unlike winId(), creates none. A
    // name with characters outside Latin-1 does not survive the round trip, and the property is
    // then left as it was.
    if (!c || !top->internalWinId() || QString::fromLatin1(latin1) != name)
        return;
    // Format 8 counts the length in bytes, which in Latin-1 is one per character.
    xcb()->changeProperty(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(top->internalWinId()), XCB_ATOM_WM_ICON_NAME,
                        XCB_ATOM_STRING, 8, static_cast<uint32_t>(latin1.size()), latin1.constData());
    // No reply is awaited here, so without the flush the change could sit in xcb's buffer.
    xcb()->flush(c);
}

#else

// Without xcb in Qt the frame is reported as unknown, as when there is no X11 connection.
QMargins frameExtentsBeforeMapping(QWidget*)
{
    return {};
}

void setLegacyIconName(QWidget*, const QString&) {}

#endif

}  // namespace platform::detail
