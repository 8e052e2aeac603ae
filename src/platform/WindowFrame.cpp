/*
 * Converts between a window's inner and outer size, taking the frame from the X server where there
 * is one. Before a window is shown, expected() asks the window manager for the frame and waits
 * briefly; innerSize() can then take that frame off an outer size. Once the window is up,
 * outerGeometry() measures it, and sameUpToRounding() compares such a rectangle with the one asked
 * for. The X calls go through Qt's own connection and work in the screen's pixels, which are
 * divided by the device pixel ratio at the end. Off X11, Qt's own frame values are used.
 */
#include "WindowFrame.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>
#include <xcb/xcb.h>

namespace zettlix {

namespace {

// How long a window manager that promises the frame's size may take to give it.
constexpr int AnswerWithinMs = 500;

// xcb allocates replies with malloc() and leaves them to the caller, hence free(). A failed
// request gives a null reply.
template <typename Reply>
using XReply = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* connection, std::string_view name)
{
    XReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection,
                              xcb_intern_atom(connection, 0, uint16_t(name.size()), name.data()),
                              nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A window property of 32-bit values; empty when the window has none.
std::vector<uint32_t> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                               xcb_atom_t type)
{
    XReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, name, type, 0, 1024), nullptr),
        &std::free);
    // A property that is not set is reported with format 0, so it ends here too.
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 16 bytes are four values.
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window)
{
    XReply<xcb_query_tree_reply_t> reply(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr), &std::free);
    return reply ? reply->root : xcb_window_t(XCB_WINDOW_NONE);
}

} // namespace

QMarginsF WindowFrame::expected(QWindow& window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return window.frameMargins().toMarginsF();
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return {};
    // Makes the native window without showing it, as the request below has to name one.
    window.create();
    const auto id = xcb_window_t(window.winId());
    const xcb_window_t root = rootOf(connection, id);
    const xcb_atom_t request = atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atom(connection, "_NET_FRAME_EXTENTS");
    const std::vector<uint32_t> supported =
        property(connection, root, atom(connection, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    // A manager that does not list the request would not answer it, and each new window would wait
    // the full time for nothing.
    if (root == XCB_WINDOW_NONE || request == XCB_ATOM_NONE ||
        std::find(supported.begin(), supported.end(), request) == supported.end())
        return {};

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    // Sent to the root window with the two substructure masks, which is how a window manager
    // receives requests from clients.
    xcb_send_event(connection, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    const QDeadlineTimer deadline(AnswerWithinMs);
    std::vector<uint32_t> frame;
    // The answer comes as a property on the window, so it is read again every 2 ms until all four
    // values are there or the time is up. Values already set end the loop at the first reading.
    // This blocks the calling thread for about AnswerWithinMs at worst.
    while ((frame = property(connection, id, extents, XCB_ATOM_CARDINAL)).size() < 4 &&
           !deadline.hasExpired())
        QThread::msleep(2);
    if (frame.size() < 4)
        return {};
    // left, right, top, bottom, in the screen's pixels.
    const qreal ratio = window.devicePixelRatio();
    // QMarginsF takes left, top, right, bottom, hence the order 0, 2, 1, 3. At a ratio of 1.5 the
    // values 6, 6, 36, 6 become the margins 4, 24, 4, 4.
    return QMarginsF(frame[0], frame[2], frame[1], frame[3]) / ratio;
}

QRect WindowFrame::outerGeometry(QWindow& window)
{
    // Measured on the screen and scaled once: Qt scales the inner rectangle and each
    // side of the frame on its own, which at a scale factor of 1.5 or 2 comes out a
    // pixel or two off.
    auto* x11 = QGuiApplication::platformName() == QLatin1String("xcb")
                    ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                    : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return window.frameGeometry();
    const auto id = xcb_window_t(window.winId());
    const XReply<xcb_get_geometry_reply_t> size(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr), &std::free);
    // Translates the window's inner corner (0, 0) into root coordinates. The window's own x and y
    // would not do: they count from its parent, which may be the manager's frame.
    const XReply<xcb_translate_coordinates_reply_t> place(
        xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, id, rootOf(connection, id), 0, 0),
            nullptr),
        &std::free);
    if (!size || !place)
        return window.frameGeometry();
    std::vector<uint32_t> frame =
        property(connection, id, atom(connection, "_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL);
    // Without a complete answer the missing sides count as 0, and the inner rectangle is the outer
    // one.
    frame.resize(4, 0);
    const qreal ratio = window.devicePixelRatio();
    const auto scaled = [ratio](qreal pixels) { return qRound(pixels / ratio); };
    // The frame's left and top are taken off the inner corner, and both sides are added to the
    // size. With a width of 800, sides of 5 and a ratio of 2, the outer width is 810 / 2 = 405;
    // scaling each side alone would give 400 + 3 + 3 = 406.
    return {scaled(qreal(place->dst_x) - frame[0]), scaled(qreal(place->dst_y) - frame[2]),
            scaled(qreal(size->width) + frame[0] + frame[1]),
            scaled(qreal(size->height) + frame[2] + frame[3])};
}

// The frame may have fractions, so rounding comes last: 407 less twice 3.33 is 400.33, which gives
// 400.
QSize WindowFrame::innerSize(const QSize& outer, const QMarginsF& frame)
{
    return {qRound(outer.width() - frame.left() - frame.right()),
            qRound(outer.height() - frame.top() - frame.bottom())};
}

// Each of the four values may be off by one on its own: x = 100 matches 101 but not 102.
bool WindowFrame::sameUpToRounding(const QRect& shown, const QRect& placed)
{
    const auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
    return near(shown.x(), placed.x()) && near(shown.y(), placed.y()) &&
           near(shown.width(), placed.width()) && near(shown.height(), placed.height());
}

bool WindowFrame::canPlaceWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace zettlix
