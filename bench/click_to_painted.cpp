// Clicks the screen as a person does, through the X server (XTest), and tells how long it
// took until a window of a given process was mapped and showed what it draws: the first
// moment its pixels hold the dark of text. Nothing in the program measured is asked.
// Usage: click_to_painted X Y PID   (prints the milliseconds; exits 1 after 60 s)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

using Clock = std::chrono::steady_clock;

// XCB hands out replies allocated with malloc, which the caller has to free. A failed request
// gives null, which the pointer holds without calling free, so callers test it before use.
template <typename Reply>
using XReply = std::unique_ptr<Reply, decltype(&std::free)>;

// The 0 passed for only_if_exists has the server create a name it does not know yet, so NONE comes
// back only when the request itself fails.
xcb_atom_t atom(xcb_connection_t* x, const char* name)
{
    XReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Asks for a single 32-bit value. The length is counted in bytes, so anything but 4 means that the
// window has no such property or one of another type.
std::optional<uint32_t> pidOf(xcb_connection_t* x, xcb_window_t window, xcb_atom_t netWmPid)
{
    XReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, netWmPid, XCB_ATOM_CARDINAL, 0, 1),
                               nullptr),
        &std::free);
    if (!reply || xcb_get_property_value_length(reply.get()) != 4)
        return std::nullopt;
    return *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
}

// A mapped top-level window of the process, below the window manager's frames: the
// largest, which is the window, not its tray icon.
std::optional<xcb_window_t> windowOf(xcb_connection_t* x, xcb_window_t parent, uint32_t pid,
                                     xcb_atom_t netWmPid, int depth = 0)
{
    XReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x, xcb_query_tree(x, parent), nullptr),
                                        &std::free);
    // The root is searched at depth 0, so windows up to three levels below it are examined. A
    // window can vanish between two requests; its missing reply just ends this branch.
    if (!tree || depth > 2)
        return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        XReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, children[i]), nullptr),
            &std::free);
        // Viewable means mapped with all its ancestors mapped, so nothing below a skipped window
        // could be on the screen either.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        if (pidOf(x, children[i], netWmPid) == pid) {
            XReply<xcb_get_geometry_reply_t> size(
                xcb_get_geometry_reply(x, xcb_get_geometry(x, children[i]), nullptr), &std::free);
            // Both sides must exceed 100 pixels, and the first such child in the server's order is
            // returned. A smaller one, say 24 by 24, is passed over, but its own children are
            // still searched.
            if (size && size->width > 100 && size->height > 100)
                return children[i];
        }
        if (const auto found = windowOf(x, children[i], pid, netWmPid, depth + 1))
            return found;
    }
    return std::nullopt;
}

// Whether the window shows the dark of text anywhere.
bool painted(xcb_connection_t* x, xcb_window_t window)
{
    XReply<xcb_get_geometry_reply_t> size(
        xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr), &std::free);
    // The size is needed first, as the image request must name a rectangle that lies within the
    // window.
    if (!size)
        return false;
    XReply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(x,
                            xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, size->width,
                                          size->height, ~0u),
                            nullptr),
        &std::free);
    // The server refuses the image while part of the window lies off the screen, for example; that
    // counts as not painted yet, and the caller asks again. The loop below takes four bytes for
    // each pixel, hence the depth.
    if (!image || image->depth < 24)
        return false;
    const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image.get()));
    const int count = xcb_get_image_data_length(image.get()) / 4;
    for (int i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        // All three colour channels must be below 64: 0x202020 counts as dark, 0x404040 and a pure
        // blue 0x0000ff do not. The top byte is ignored.
        if ((p >> 16 & 0xff) < 0x40 && (p >> 8 & 0xff) < 0x40 && (p & 0xff) < 0x40)
            return true;
    }
    return false;
}

// Only queues the event; nothing reaches the server until the connection is flushed. For a button,
// detail is its number; the position matters only for motion, where detail 0 makes it absolute.
void fake(xcb_connection_t* x, uint8_t type, uint8_t detail, int16_t px = 0, int16_t py = 0)
{
    xcb_test_fake_input(x, type, detail, XCB_CURRENT_TIME, XCB_NONE, px, py, 0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: click_to_painted X Y PID\n");
        return 2;
    }
    const auto px = int16_t(std::atoi(argv[1]));
    const auto py = int16_t(std::atoi(argv[2]));
    const auto pid = uint32_t(std::atoi(argv[3]));
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> x(
        xcb_connect(nullptr, &screenNumber), &xcb_disconnect);
    if (xcb_connection_has_error(x.get())) {
        std::fprintf(stderr, "click_to_painted: no X server\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x.get())).data->root;
    const xcb_atom_t netWmPid = atom(x.get(), "_NET_WM_PID");
    // A window already there would pass the first check at once, and the time printed would say
    // nothing about the click.
    if (windowOf(x.get(), root, pid, netWmPid)) {
        std::fprintf(stderr, "click_to_painted: the window is open already\n");
        return 2;
    }
    fake(x.get(), XCB_MOTION_NOTIFY, 0, px, py);
    xcb_flush(x.get());
    // Lets the pointer's arrival be dealt with before the clock starts, so that it is not counted
    // as part of the click.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const Clock::time_point clicked = Clock::now();
    fake(x.get(), XCB_BUTTON_PRESS, 1);
    fake(x.get(), XCB_BUTTON_RELEASE, 1);
    xcb_flush(x.get());
    std::optional<xcb_window_t> window;
    while (Clock::now() - clicked < std::chrono::seconds(60)) {
        // Once found, the window is kept, so that later rounds ask only for its pixels.
        if (!window)
            window = windowOf(x.get(), root, pid, netWmPid);
        if (window && painted(x.get(), *window)) {
            // The clock is read after the image has arrived, so the figure includes fetching and
            // scanning it, and up to one pause of the loop.
            std::printf("%.3f\n",
                        std::chrono::duration<double, std::milli>(Clock::now() - clicked).count());
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // Exit code 1 is kept for this timeout; wrong arguments, no server or a window already open
    // give 2.
    std::fprintf(stderr, "click_to_painted: no window painted within 60 s\n");
    return 1;
}
