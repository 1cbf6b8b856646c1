// The built application under a real X server and window manager, driven from outside as a user drives it:
// the manager's title bar maximises, the keyboard quits, and the next start is read off the X server.
#include "../support/LocalHttpServer.h"
#include "../support/TempHome.h"
#include "../support/WindowManagerDisplay.h"

#include <acquire/ProjectFiles.h>
#include <foundation/Preferences.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QRect>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// A plain X client of the test's own on the display, which reads other clients' windows and sends them
// what a window manager's buttons and the keyboard send.
class XClient final
{
public:
    explicit XClient(const QString &display) : m_connection(xcb_connect(display.toLatin1().constData(), nullptr))
    {
        if (!xcb_connection_has_error(m_connection))
            m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~XClient() { xcb_disconnect(m_connection); }
    XClient(const XClient &) = delete;
    XClient &operator=(const XClient &) = delete;

    xcb_window_t root() const { return m_root; }
    bool connected() const { return m_root != XCB_NONE; }

    xcb_atom_t atom(const char *name)
    {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
        return reply ? reply->atom : XCB_NONE;
    }

    std::vector<uint32_t> cardinals(xcb_window_t window, const char *property, xcb_atom_t type)
    {
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_connection, xcb_get_property(m_connection, 0, window, atom(property), type, 0, 1024), nullptr),
            &std::free);
        if (!reply || reply->format != 32)
            return {};
        const auto *values = static_cast<const uint32_t *>(xcb_get_property_value(reply.get()));
        return {values, values + xcb_get_property_value_length(reply.get()) / 4};
    }

    // The managed top-level windows of the process (the manager's client list).
    std::vector<xcb_window_t> windowsOf(qint64 pid)
    {
        std::vector<xcb_window_t> found;
        for (const uint32_t window : cardinals(m_root, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW))
            if (const std::vector<uint32_t> owner = cardinals(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
                !owner.empty() && owner.front() == uint32_t(pid))
                found.push_back(window);
        return found;
    }

    QString titleOf(xcb_window_t window)
    {
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_connection, xcb_get_property(m_connection, 0, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 1024),
                                   nullptr),
            &std::free);
        if (!reply || reply->format != 8)
            return {};
        return QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply.get())), xcb_get_property_value_length(reply.get()));
    }

    bool maximised(xcb_window_t window)
    {
        const std::vector<uint32_t> state = cardinals(window, "_NET_WM_STATE", XCB_ATOM_ATOM);
        const auto holds = [&](const char *name) { return std::find(state.begin(), state.end(), atom(name)) != state.end(); };
        return holds("_NET_WM_STATE_MAXIMIZED_VERT") && holds("_NET_WM_STATE_MAXIMIZED_HORZ");
    }

    // A request about the window sent to the manager, as its title bar or a pager sends it.
    void askManager(xcb_window_t window, const char *type, const std::array<uint32_t, 4> &data)
    {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = atom(type);
        std::copy(data.begin(), data.end(), message.data.data32);
        xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&message));
        xcb_flush(m_connection);
    }

    // What the title bar's maximise button does: the client asks nothing, the manager maximises.
    void maximise(xcb_window_t window)
    {
        // add both, asked by the user through the manager
        askManager(window, "_NET_WM_STATE",
                   {1, atom("_NET_WM_STATE_MAXIMIZED_VERT"), atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 2});
    }

    // What a click on the window does: the manager makes it the active window.
    bool activate(xcb_window_t window)
    {
        askManager(window, "_NET_ACTIVE_WINDOW", {2 /* asked by the user */, XCB_CURRENT_TIME, 0, 0});
        return testsupport::waitUntil([&] {
            const std::vector<uint32_t> active = cardinals(m_root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
            return !active.empty() && active.front() == window;
        }, 20000);
    }

    // Ctrl plus the key of the letter, pressed and released in the window.
    void pressCtrl(xcb_window_t window, char letter)
    {
        const xcb_keycode_t code = keycodeOf(uint32_t(letter));
        for (const uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
            xcb_key_press_event_t key{};
            key.response_type = type;
            key.detail = code;
            key.time = XCB_CURRENT_TIME;
            key.root = m_root;
            key.event = window;
            key.child = XCB_NONE;
            key.same_screen = 1;
            key.state = XCB_MOD_MASK_CONTROL;
            xcb_send_event(m_connection, 1, window, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE,
                           reinterpret_cast<const char *>(&key));
        }
        xcb_flush(m_connection);
    }

private:
    xcb_keycode_t keycodeOf(uint32_t keysym)
    {
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        Reply<xcb_get_keyboard_mapping_reply_t> map(
            xcb_get_keyboard_mapping_reply(m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, uint8_t(count)), nullptr),
            &std::free);
        if (!map)
            return 0;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map.get());
        for (int k = 0; k < count; ++k)
            for (int i = 0; i < map->keysyms_per_keycode; ++i)
                if (syms[k * map->keysyms_per_keycode + i] == keysym)
                    return xcb_keycode_t(setup->min_keycode + k);
        return 0;
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_root = XCB_NONE;
};

// A project in home of a one-page site titled title, under home's "sites" folder.
void makeOnePageProject(const TempHome &home, const QString &host, const QByteArray &title, platform::FolderItem &project)
{
    const QString site = home.path() + QStringLiteral("/sites/") + host;
    QDir().mkpath(site);
    QFile page(site + QStringLiteral("/index.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>" + title + "</title></head><body><h1>" + title + "</h1></body></html>");
    page.close();
    ASSERT_EQ(ProjectFiles::Create(platform::FolderItem(home.path()), host, platform::FolderItem(site), project),
              ProjectFiles::CreateResult::Created);
}

// The environment that starts the application on the test's own X server.
QProcessEnvironment xcbEnvironment(const QString &display)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

} // namespace

// The local window maximised with the title bar opens maximised on the next start, every start, and
// keeps the frame it returns to.
TEST(RealApplicationUnderAWindowManager, AWindowMaximisedWithTheTitleBarOpensMaximisedAfterARestart)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "opens a web view, which the sanitized build leaves out";
#endif
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqxcb.so")))
        GTEST_SKIP() << "Qt's X11 platform (libqxcb.so) is missing";
    WindowManagerDisplay display;
    if (const std::string why = display.start(); !why.empty())
        GTEST_SKIP() << why;
    TempHome home;
    platform::FolderItem project;
    ASSERT_NO_FATAL_FAILURE(makeOnePageProject(home, QStringLiteral("blue.example"), "Blue", project));

    XClient x(display.display());
    ASSERT_TRUE(x.connected());
    const QProcessEnvironment environment = xcbEnvironment(display.display());

    const auto storedNormal = [] {
        const auto value = [](const char *part) { return Preferences::IntegerValue(QStringLiteral("WNDAnalysisLocal") + QLatin1String(part), -1); };
        return QRect(value("_Left"), value("_Top"), value("_Width"), value("_Height"));
    };
    QRect normal;
    for (int start = 0; start <= 2; ++start) {
        SCOPED_TRACE(start);
        QProcess app;
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(ORVANTA_APP_BINARY), {project.NativePath()});
        ASSERT_TRUE(app.waitForStarted());
        xcb_window_t window = XCB_NONE;
        // The project is open once its loading sheet has come and gone (the window's own native window may
        // be replaced meanwhile, as its report view first loads).
        bool sheet = false;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            const std::vector<xcb_window_t> windows = x.windowsOf(app.processId());
            for (const xcb_window_t w : windows)
                sheet = sheet || x.titleOf(w) == QStringLiteral("Loading Website");
            window = sheet && windows.size() == 1 && x.titleOf(windows.front()).contains(QStringLiteral("blue")) ? windows.front() : XCB_NONE;
            return window != XCB_NONE;
        }, 60000)) << "the project did not open";
        if (start == 0) {
            x.maximise(window);
            ASSERT_TRUE(testsupport::waitUntil([&] { return x.maximised(window); }, 20000));
        } else {
            EXPECT_TRUE(testsupport::waitUntil([&] { return x.maximised(window); }, 20000)) << "opened at its normal frame";
        }
        ASSERT_TRUE(x.activate(window));
        x.pressCtrl(window, 'q');
        ASSERT_TRUE(app.waitForFinished(60000)) << "Ctrl+Q did not quit";
        EXPECT_EQ(app.exitCode(), 0);

        Preferences::Reset();
        ASSERT_TRUE(Preferences::Load());
        EXPECT_TRUE(Preferences::BooleanValue(QStringLiteral("WNDAnalysisLocal_Maximized"), false));
        if (start == 0) {
            normal = storedNormal();
            EXPECT_LT(normal.width(), 1440) << "the maximised frame was stored as the normal one";
        }
        else
            EXPECT_EQ(storedNormal(), normal) << "the frame it returns to stays the normal one";
    }
    Preferences::Reset();
}

// A later start while the quitting copy shows its "could not save its settings" box (a folder stood in the
// settings file's place as it saved): it runs as its own copy and opens its project itself, and the quitting copy, whose
// box's loop still runs, opens nothing.
TEST(RealApplicationUnderAWindowManager, ALaterStartDuringTheQuitTimeBoxRunsAsItsOwnCopy)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "opens a web view, which the sanitized build leaves out";
#endif
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqxcb.so")))
        GTEST_SKIP() << "Qt's X11 platform (libqxcb.so) is missing";
    WindowManagerDisplay display;
    if (const std::string why = display.start(); !why.empty())
        GTEST_SKIP() << why;
    TempHome home;
    platform::FolderItem project;
    ASSERT_NO_FATAL_FAILURE(makeOnePageProject(home, QStringLiteral("green.example"), "Green", project));

    XClient x(display.display());
    ASSERT_TRUE(x.connected());
    const QProcessEnvironment environment = xcbEnvironment(display.display());
    const auto stop = [](QProcess &app) {
        app.terminate();
        if (!app.waitForFinished(30000))
            app.kill();
        app.waitForFinished(30000);
    };
    const auto showsTheProject = [&x](const QProcess &app) {
        for (const xcb_window_t w : x.windowsOf(app.processId()))
            if (x.titleOf(w).contains(QStringLiteral("green")))
                return true;
        return false;
    };

    QProcess first;
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(QStringLiteral(ORVANTA_APP_BINARY), {});
    ASSERT_TRUE(first.waitForStarted());
    // The start window comes once the start-up (the settings read among it) is through.
    xcb_window_t start = XCB_NONE;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const std::vector<xcb_window_t> windows = x.windowsOf(first.processId());
        start = windows.empty() ? XCB_NONE : windows.front();
        return start != XCB_NONE;
    }, 60000)) << "no start window";
    const QString settings = home.dataPath() + QStringLiteral("/Orvanta/com.tolvik.orvanta.xml");
    ASSERT_TRUE(QDir().mkpath(settings + QStringLiteral("/in-the-way")));
    ASSERT_TRUE(x.activate(start));
    x.pressCtrl(start, 'q');
    // The start window goes; the box comes in its place and waits.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const std::vector<xcb_window_t> windows = x.windowsOf(first.processId());
        return first.state() != QProcess::Running
               || (!windows.empty() && std::find(windows.begin(), windows.end(), start) == windows.end());
    }, 60000)) << "no box at quit";
    ASSERT_EQ(first.state(), QProcess::Running) << "the quit showed no box";
    // Out of the way again, so that the later start reads its settings without a box of its own.
    ASSERT_TRUE(QDir(settings).removeRecursively());

    QProcess later;
    later.setProcessEnvironment(environment);
    later.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    later.start(QStringLiteral(ORVANTA_APP_BINARY), {project.NativePath()});
    ASSERT_TRUE(later.waitForStarted());
    EXPECT_TRUE(testsupport::waitUntil([&] { return later.state() != QProcess::Running || showsTheProject(later); }, 60000));
    // Shown once is enough: its native window may be replaced a moment later, as the report view first loads.
    EXPECT_EQ(later.state(), QProcess::Running) << "handed its project to the copy that quits";
    EXPECT_FALSE(showsTheProject(first)) << "the quitting copy opened the project";
    EXPECT_EQ(first.state(), QProcess::Running) << "the box went by itself";

    stop(later);
    stop(first);
}
