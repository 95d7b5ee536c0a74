#pragma once
// How long a program's windows leave a window manager's ping unanswered: the
// probe connects to the X server as one more client, and every few
// milliseconds sends _NET_WM_PING to each viewable top-level window that
// takes part in the protocol (with no ping of its own still open). The
// program answers on its GUI thread by sending the ping back to the root
// window, where the probe listens; the longest time from a ping to its answer
// (or to now, for one still open) is what a window manager would take for a
// window that hangs. Meant for a server with no window manager, where the
// program's top-level windows are the root's children.

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace benchsupport
{

class WmPingProbe
{
  public:
    using Clock = std::chrono::steady_clock;
    explicit WmPingProbe(const std::string& display)
    {
        m_connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection) != 0)
            return;
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        m_root = xcb_setup_roots_iterator(setup).data->root;
        m_protocols = atom("WM_PROTOCOLS");
        m_ping = atom("_NET_WM_PING");
        // The answers are sent to the root window for the masks of a window
        // manager (Qt's: structure notify and substructure redirect, others'
        // substructure notify); any of them receives them.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
        m_ready = m_protocols != XCB_ATOM_NONE && m_ping != XCB_ATOM_NONE;
    }
    ~WmPingProbe()
    {
        if (m_connection != nullptr)
            xcb_disconnect(m_connection);
    }
    WmPingProbe(const WmPingProbe&) = delete;
    WmPingProbe& operator=(const WmPingProbe&) = delete;

    bool Ready() const { return m_ready; }

    // Takes the answers come meanwhile and pings the windows with none open.
    void Step()
    {
        if (!m_ready)
            return;
        takeAnswers();
        const std::vector<xcb_window_t> windows = pingedWindows();
        // A window hidden or gone with its ping open owes no answer.
        const std::unordered_set<xcb_window_t> shown(windows.begin(), windows.end());
        for (auto& [window, state] : m_windows)
            if (shown.count(window) == 0)
                state.open = false;
        for (const xcb_window_t window : windows) {
            Window& state = m_windows[window];
            if (state.open) {
                note(state.sent);
                continue;
            }
            xcb_client_message_event_t event{};
            event.response_type = XCB_CLIENT_MESSAGE;
            event.format = 32;
            event.window = window;
            event.type = m_protocols;
            event.data.data32[0] = m_ping;
            event.data.data32[1] = ++m_serial;
            event.data.data32[2] = window;
            xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
            state.open = true;
            state.serial = m_serial;
            state.sent = Clock::now();
            ++m_sent;
        }
        xcb_flush(m_connection);
    }

    // The longest a ping waited for its answer so far, in milliseconds.
    double LongestMs() const { return m_longest; }
    // When the longest wait ended (or was last seen still open).
    Clock::time_point LongestEnd() const { return m_longestEnd; }
    long Answers() const { return m_answers; }
    long Sent() const { return m_sent; }
    // From now on only: the waits before are forgotten, and a ping still
    // open counts from now.
    void Restart()
    {
        m_longest = 0;
        m_since = Clock::now();
    }

  private:
    struct Window
    {
        bool open = false;
        uint32_t serial = 0;
        Clock::time_point sent;
    };

    xcb_atom_t atom(const char* name)
    {
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::char_traits<char>::length(name)), name);
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection, cookie, nullptr), &std::free);
        return reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    void note(Clock::time_point sent)
    {
        const Clock::time_point now = Clock::now();
        const Clock::duration waited = now - std::max(sent, m_since);
        if (std::chrono::duration<double, std::milli>(waited).count() > m_longest)
            m_longestEnd = now;
        m_longest = std::max(m_longest, std::chrono::duration<double, std::milli>(waited).count());
    }

    void takeAnswers()
    {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(m_connection)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(raw, &std::free);
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
                continue;
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(raw);
            if (message->type != m_protocols || message->data.data32[0] != m_ping)
                continue;
            const auto found = m_windows.find(message->data.data32[2]);
            if (found == m_windows.end() || !found->second.open || found->second.serial != message->data.data32[1])
                continue;
            note(found->second.sent);
            found->second.open = false;
            ++m_answers;
        }
    }

    // The root's viewable children that name _NET_WM_PING among their protocols.
    std::vector<xcb_window_t> pingedWindows()
    {
        std::vector<xcb_window_t> windows;
        const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr), &std::free);
        if (tree == nullptr)
            return windows;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        for (int i = 0; i < count; ++i) {
            const xcb_window_t window = children[i];
            const std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window),
                                                nullptr),
                &std::free);
            if (attributes == nullptr || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            if (!takesPing(window))
                continue;
            windows.push_back(window);
        }
        return windows;
    }

    bool takesPing(xcb_window_t window)
    {
        const auto known = m_takesPing.find(window);
        if (known != m_takesPing.end())
            return known->second;
        const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, 0, window, m_protocols, XCB_ATOM_ATOM, 0, 32),
                                   nullptr),
            &std::free);
        bool takes = false;
        if (reply != nullptr && reply->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
            const int count = xcb_get_property_value_length(reply.get()) / 4;
            takes = std::find(atoms, atoms + count, m_ping) != atoms + count;
        }
        // A window's protocols are set before it is first shown.
        m_takesPing[window] = takes;
        return takes;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_protocols = XCB_ATOM_NONE;
    xcb_atom_t m_ping = XCB_ATOM_NONE;
    bool m_ready = false;
    uint32_t m_serial = 0;
    std::unordered_map<xcb_window_t, Window> m_windows;
    std::unordered_map<xcb_window_t, bool> m_takesPing;
    double m_longest = 0;
    Clock::time_point m_since;
    Clock::time_point m_longestEnd;
    long m_answers = 0;
    long m_sent = 0;
};

} // namespace benchsupport
