#pragma once

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

// The user's pointer on an X display: moves and clicks made through the server's XTEST extension, which
// the server delivers as a real mouse's, so that they reach whatever window is under the pointer, a window
// manager's title bar too. A connection of its own.
class XPointer final
{
public:
    explicit XPointer(const QString &display = qEnvironmentVariable("DISPLAY"))
        : m_connection(xcb_connect(display.toLatin1().constData(), nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const xcb_query_extension_reply_t *extension = xcb_get_extension_data(m_connection, &xcb_test_id);
        m_ready = extension != nullptr && extension->present;
    }
    ~XPointer() { xcb_disconnect(m_connection); }
    XPointer(const XPointer &) = delete;
    XPointer &operator=(const XPointer &) = delete;

    // Whether the display answered and offers XTEST.
    bool ready() const { return m_ready; }

    // A double-click of the left button at a point of the screen, as fast as a hand makes one.
    bool doubleClick(QPoint at)
    {
        if (!m_ready)
            return false;
        fake(kMotion, 0, at);
        for (int i = 0; i < 2; ++i) {
            fake(kPress, 1, at);
            fake(kRelease, 1, at);
        }
        return sync();
    }

    // The left button pressed or released at a point of the screen, the pointer moved there first.
    bool button(QPoint at, bool down)
    {
        if (!m_ready)
            return false;
        fake(kMotion, 0, at);
        fake(down ? kPress : kRelease, 1, at);
        return sync();
    }

private:
    static constexpr std::uint8_t kPress = XCB_BUTTON_PRESS;
    static constexpr std::uint8_t kRelease = XCB_BUTTON_RELEASE;
    static constexpr std::uint8_t kMotion = XCB_MOTION_NOTIFY;

    // A round trip: the server has taken every event before the answer comes.
    bool sync()
    {
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr), &std::free);
        return reply != nullptr;
    }

    // Delivered at once (time 0), at the root window's point for a motion.
    void fake(std::uint8_t type, std::uint8_t detail, QPoint at)
    {
        xcb_test_fake_input(m_connection, type, detail, XCB_CURRENT_TIME, m_root, static_cast<std::int16_t>(at.x()),
                            static_cast<std::int16_t>(at.y()), XCB_NONE);
        xcb_flush(m_connection);
    }

    xcb_connection_t *const m_connection;
    xcb_window_t m_root = XCB_NONE;
    bool m_ready = false;
};
