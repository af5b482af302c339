// GTK 3 + WebKitGTK 4.1 backend of the desktop shell: the main window, its web view, the
// app's own scheme (page + command bridge), the asset protocol and WebDriver automation.

#include "platform/desktop_shell.h"
#include "platform/linux/glib_handles.h"
#include "platform/window_placement.h"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <pthread.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zelvo::platform {

namespace {

// Asset requests are only answered when the page's URI starts with this origin followed by "/" and
// any Origin header equals it exactly.
constexpr char const* kAppSchemeOrigin = "app://localhost";

// Reads a request body into one buffer sized from its announced length, so a large
// argument (a catalogue snapshot) is not copied through a growing stream. No stream at all is
// a request without a body.
Result<std::string> read_stream_fully(GInputStream* raw_stream, std::size_t expected_size)
{
    // The stream is owned from here on and unreferenced on every return, including the error
    // return.
    std::unique_ptr<GInputStream, GObjectDeleter> stream(raw_stream);
    if (!stream)
        return std::string();
    constexpr std::size_t kChunk = 1 << 20;
    constexpr std::size_t kLargestReservation = std::size_t(1) << 30;
    std::string body;
    // The reservation is capped at 1 GiB and given one extra chunk, because the read that detects
    // the end still grows the buffer by a chunk. Example: a 3 MiB body reserves 4 MiB, takes three
    // full chunks, then a fourth read returns 0 into the spare space without reallocating.
    body.reserve(std::min(expected_size, kLargestReservation) + kChunk);
    for (;;) {
        auto filled = body.size();
        // The buffer grows by a full chunk before each read and is trimmed back to the bytes
        // actually read right after it.
        body.resize(filled + kChunk);
        gsize got = 0;
        GError* raw_error = nullptr;
        // g_input_stream_read_all keeps reading until the chunk is full or the stream ends, so a
        // short count means the end was reached.
        gboolean ok = g_input_stream_read_all(stream.get(), body.data() + filled, kChunk, &got, nullptr, &raw_error);
        GErrorPtr error(raw_error);
        body.resize(filled + got);
        if (!ok)
            return make_error(error && error->message ? error->message : "read error");
        // A full chunk may be followed by more data, so only a short read ends the loop; a body
        // that is an exact multiple of the chunk size costs one extra read that returns 0.
        if (got < kChunk)
            break;
    }
    return body;
}

// Without a GPU render node WebKit still renders through GL, which Mesa then runs in software
// (llvmpipe): each frame is drawn and composited on the CPU, and on a small machine that left
// the page a fraction of a core while a long list scrolled. WebKit's shared-memory renderer
// costs far less there. (Turning compositing off instead was as fast but made WebDriver's
// screenshots hang; the shared-memory renderer makes them hang on a page that stopped
// changing, so under automation WebKit keeps its own choice unless the environment sets one.)
bool has_gpu_render_node()
{
    // The directory handle is closed by g_dir_close when this scope ends; a missing or unreadable
    // /dev/dri counts as no render node.
    std::unique_ptr<GDir, decltype(&g_dir_close)> dir(g_dir_open("/dev/dri", 0, nullptr), &g_dir_close);
    if (!dir)
        return false;
    while (char const* name = g_dir_read_name(dir.get())) {
        // Render nodes are named renderD followed by a number; finding any one is enough.
        if (g_str_has_prefix(name, "renderD"))
            return true;
    }
    return false;
}

// Answers a scheme request with a whole response: status, content type, the caller's headers and
// the body.
void finish_request(WebKitURISchemeRequest* request, SchemeResponse response)
{
    // The body moves into a heap string that the GBytes owns and deletes in its free function, so
    // the bytes point at it without copying it.
    auto* owned = new std::string(std::move(response.body));
    GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
        [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
    auto length = static_cast<gint64>(g_bytes_get_size(bytes));
    std::unique_ptr<GInputStream, GObjectDeleter> stream(g_memory_input_stream_new_from_bytes(bytes));
    // The memory stream holds its own reference to the bytes, so dropping this one keeps the body
    // alive as long as the stream.
    g_bytes_unref(bytes);

    std::unique_ptr<WebKitURISchemeResponse, GObjectDeleter> reply(webkit_uri_scheme_response_new(stream.get(), length));
    webkit_uri_scheme_response_set_status(reply.get(), static_cast<guint>(response.status), nullptr);
    if (!response.content_type.empty())
        webkit_uri_scheme_response_set_content_type(reply.get(), response.content_type.c_str());
    auto* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    // The caller's headers are appended as given, duplicates included; Content-Type is then
    // replaced so the content_type field wins over any header of that name.
    for (auto const& [name, value] : response.headers)
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    if (!response.content_type.empty())
        soup_message_headers_replace(headers, "Content-Type", response.content_type.c_str());
    webkit_uri_scheme_response_set_http_headers(reply.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

// Returns the request path percent-decoded and always starting with "/". Example: "docs%20a.txt"
// becomes "/docs a.txt", and an absent or empty path becomes "/".
std::string decoded_path(WebKitURISchemeRequest* request)
{
    char const* raw = webkit_uri_scheme_request_get_path(request);
    if (!raw || !*raw)
        return "/";
    GCharPtr decoded(g_uri_unescape_string(raw, nullptr));
    // When g_uri_unescape_string returns null the raw, still-encoded path is used instead.
    std::string path = decoded ? decoded.get() : raw;
    if (path.empty() || path.front() != '/')
        path.insert(path.begin(), '/');
    return path;
}

// Main window wrapper that feeds the window's current geometry to NormalPlacement on every
// configure, allocation and state change, and asks it for the geometry to remember.
class GtkMainWindow final : public MainWindow {
public:
    // Each handler gets this object as user data; the shell's destructor destroys the widget
    // before its member holding this object is destroyed, so no handler runs on a destroyed
    // object.
    GtkMainWindow(GtkWidget* window, std::string label, WindowGeometry const& default_geometry)
        : m_window(GTK_WINDOW(window))
        , m_label(std::move(label))
    {
        m_normal.seed(default_geometry);
        // Every move, resize and state change: the normal placement follows while the window
        // is in its normal state.
        g_signal_connect(window, "configure-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
            static_cast<GtkMainWindow*>(self)->observe();
            // Returning FALSE lets the other handlers and GTK's default handling of the event
            // still run.
            return FALSE;
        }), this);
        // Connected after the default handler so the size read in observe is the newly allocated
        // one.
        g_signal_connect_after(window, "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer self) {
            static_cast<GtkMainWindow*>(self)->observe();
        }), this);
        g_signal_connect(window, "window-state-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
            static_cast<GtkMainWindow*>(self)->observe();
            return FALSE;
        }), this);
    }

    std::string label() const override { return m_label; }

    void set_title(std::string const& title) override { gtk_window_set_title(m_window, title.c_str()); }

    Result<void> set_icon_from_file(std::filesystem::path const& path) override
    {
        GError* raw_error = nullptr;
        GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &raw_error);
        GErrorPtr error(raw_error);
        if (!pixbuf)
            return make_error(error ? error->message : "não foi possível ler o ícone");
        // The window takes its own reference to the icon, so the loader's reference is dropped
        // right after.
        gtk_window_set_icon(m_window, pixbuf);
        g_object_unref(pixbuf);
        return {};
    }

    void show() override
    {
        // show_all also shows the web view inside; present then raises the window and gives it
        // focus.
        gtk_widget_show_all(GTK_WIDGET(m_window));
        gtk_window_present(m_window);
    }

    // Combines what the window shows now with the normal placement NormalPlacement has kept.
    WindowGeometry geometry() const override { return m_normal.to_remember(current_geometry()); }

    void apply_geometry(WindowGeometry const& g) override
    {
        // The remembered size is the normal one: set it first, so un-maximizing returns to it.
        m_normal.seed(g);
        // A zero or negative size skips the resize, and the position is only applied when both
        // coordinates are present.
        if (g.width > 0 && g.height > 0)
            gtk_window_resize(m_window, g.width, g.height);
        if (g.x && g.y)
            gtk_window_move(m_window, *g.x, *g.y);
        // Maximized state is set either way, but fullscreen is only ever entered here, never left.
        if (g.maximized)
            gtk_window_maximize(m_window);
        else
            gtk_window_unmaximize(m_window);
        if (g.fullscreen)
            gtk_window_fullscreen(m_window);
    }

private:
    // Skipped until the window is realized, since its GDK state is not available before that.
    void observe()
    {
        auto* gdk_window = gtk_widget_get_window(GTK_WIDGET(m_window));
        // A window tiled to half the screen is not in its normal placement either.
        if (gdk_window && !(gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_TILED))
            m_normal.observe(current_geometry());
    }

    WindowGeometry current_geometry() const
    {
        WindowGeometry g;
        gtk_window_get_size(m_window, &g.width, &g.height);
        int x = 0;
        int y = 0;
        gtk_window_get_position(m_window, &x, &y);
        g.x = x;
        g.y = y;
        g.visible = gtk_widget_get_visible(GTK_WIDGET(m_window));
        g.decorated = gtk_window_get_decorated(m_window);
        // The toolkit's window state changes with the window manager's first word on it,
        // before the resize that follows.
        auto* gdk_window = gtk_widget_get_window(GTK_WIDGET(m_window));
        auto state = gdk_window ? gdk_window_get_state(gdk_window) : GdkWindowState {};
        g.maximized = gtk_window_is_maximized(m_window) || (state & GDK_WINDOW_STATE_MAXIMIZED);
        g.fullscreen = state & GDK_WINDOW_STATE_FULLSCREEN;
        return g;
    }

    GtkWindow* m_window;
    std::string m_label;
    NormalPlacement m_normal;
};

class GtkDesktopShell final : public DesktopShell {
public:
    explicit GtkDesktopShell(ShellOptions options)
        : m_options(std::move(options))
    {
    }

    ~GtkDesktopShell() override
    {
        if (m_window_widget)
            gtk_widget_destroy(m_window_widget);
    }

    // Order matters: the renderer variable must be set before WebKit starts, GTK must initialize
    // before any widget exists, and the schemes, automation and scripts are set on the context
    // before the view that uses them is created. The start page loads last.
    Result<void> build()
    {
        // Read by WebKit when it starts; a value the user set stays.
        if (!m_options.automation && !has_gpu_render_node())
            g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
        // Fails when no display can be opened, before any WebKit object is made.
        if (!gtk_init_check(nullptr, nullptr))
            return make_error("não foi possível iniciar a interface gráfica (sem display?)");

        m_context.reset(webkit_web_context_new());
        auto* context = m_context.get();
        // Both schemes pass this shell as user data with no destroy notify; the context is a
        // member of the shell, so it goes away together with the shell.
        webkit_web_context_register_uri_scheme(context, "app", &GtkDesktopShell::on_app_scheme, this, nullptr);
        webkit_web_context_register_uri_scheme(context, "asset", &GtkDesktopShell::on_asset_scheme, this, nullptr);
        auto* security = webkit_web_context_get_security_manager(context);
        webkit_security_manager_register_uri_scheme_as_secure(security, "app");
        webkit_security_manager_register_uri_scheme_as_secure(security, "asset");
        // Only the asset scheme is CORS-enabled, so the app page can fetch asset URLs across
        // schemes.
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "asset");

        if (m_options.automation) {
            webkit_web_context_set_automation_allowed(context, TRUE);
            g_signal_connect(context, "automation-started", G_CALLBACK(&GtkDesktopShell::on_automation_started), this);
        }

        auto* content = webkit_user_content_manager_new();
        // Each script's allow-list is a null-terminated array of pattern pointers into the
        // options, which outlive the call; an empty only_in passes null so the script runs in
        // every top-level page.
        for (auto const& page_script : m_options.top_frame_scripts) {
            std::vector<char const*> allow_list;
            for (auto const& pattern : page_script.only_in)
                allow_list.push_back(pattern.c_str());
            allow_list.push_back(nullptr);
            auto* script = webkit_user_script_new(page_script.source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, page_script.only_in.empty() ? nullptr : allow_list.data(), nullptr);
            webkit_user_content_manager_add_script(content, script);
            // The content manager keeps the script, so this reference can be dropped.
            webkit_user_script_unref(script);
        }

        // is-controlled-by-automation is a construction property, so it has to be given here
        // rather than set later.
        m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
            "web-context", context,
            "user-content-manager", content,
            "is-controlled-by-automation", m_options.automation ? TRUE : FALSE,
            nullptr));
        // The view keeps the content manager, so this reference is dropped.
        g_object_unref(content);
        // Emitted when the page asks to close its window; handled like the close button.
        g_signal_connect(m_view, "close", G_CALLBACK(&GtkDesktopShell::on_view_close), this);

        auto* settings = webkit_web_view_get_settings(m_view);
        // Developer tools turn on when ZELVO_DEVTOOLS is set at all, whatever its value.
        webkit_settings_set_enable_developer_extras(settings, std::getenv("ZELVO_DEVTOOLS") != nullptr);
        webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);

        auto const& w = m_options.window;
        m_window_widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        auto* window = GTK_WINDOW(m_window_widget);
        gtk_window_set_title(window, w.title.c_str());
        gtk_window_set_default_size(window, w.width, w.height);
        GdkGeometry hints {};
        hints.min_width = w.min_width;
        hints.min_height = w.min_height;
        gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
        gtk_window_set_resizable(window, TRUE);
        gtk_window_set_decorated(window, TRUE);
        gtk_window_set_focus_on_map(window, TRUE);
        if (w.maximized)
            gtk_window_maximize(window);
        // The window takes ownership of the view, so the view is destroyed with the window and
        // m_view is never released on its own.
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(m_view));
        // Closing runs before_exit through on_delete, then GTK destroys the window and on_destroy
        // stops the main loop.
        g_signal_connect(window, "delete-event", G_CALLBACK(&GtkDesktopShell::on_delete), this);
        g_signal_connect(window, "destroy", G_CALLBACK(&GtkDesktopShell::on_destroy), this);

        WindowGeometry default_geometry;
        default_geometry.width = w.width;
        default_geometry.height = w.height;
        m_main_window = std::make_unique<GtkMainWindow>(m_window_widget, w.label, default_geometry);
        // A hidden window is still realized so its GDK window exists and its state can be read.
        if (w.visible)
            m_main_window->show();
        else
            gtk_widget_realize(m_window_widget);

        // A polite stop (SIGTERM, SIGINT) closes like the window's close button, so the
        // window's state is still remembered.
        for (int signal_number : { SIGTERM, SIGINT }) {
            // Each source removes itself after its first signal.
            g_unix_signal_add(signal_number, [](gpointer self) -> gboolean {
                static_cast<GtkDesktopShell*>(self)->quit(0);
                return G_SOURCE_REMOVE;
            }, this);
        }

        webkit_web_view_load_uri(m_view, m_options.start_url.c_str());
        return {};
    }

    MainWindow& main_window() override { return *m_main_window; }

    // The task is boxed on the heap, runs once from the GLib main loop at default priority, and
    // the box is deleted right after it runs.
    void post_to_main(std::function<void()> task) override
    {
        auto* boxed = new std::function<void()>(std::move(task));
        g_idle_add_full(G_PRIORITY_DEFAULT, [](gpointer data) -> gboolean {
            std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(data));
            (*job)();
            return G_SOURCE_REMOVE;
        }, boxed, nullptr);
    }

    // If quit was requested or the window was destroyed before run, the loop is never entered and
    // the stored exit code is returned at once.
    int run() override
    {
        if (!m_quit_requested)
            gtk_main();
        return m_exit_code;
    }

    // The exit callback runs before the loop stops; gtk_main_quit is only called inside a running
    // loop.
    void quit(int exit_code) override
    {
        m_exit_code = exit_code;
        m_quit_requested = true;
        before_exit();
        if (gtk_main_level() > 0)
            gtk_main_quit();
    }

    void on_before_exit(std::function<void()> callback) override { m_before_exit = std::move(callback); }

private:
    // Runs the exit callback at most once: it is moved out and cleared before the call. Example:
    // SIGTERM calls quit, which runs it; when the window is then destroyed, on_view_close or
    // on_delete finds nothing left to run.
    void before_exit()
    {
        if (m_before_exit) {
            auto callback = std::move(m_before_exit);
            m_before_exit = nullptr;
            callback();
        }
    }

    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self)
    {
        // Save the window's state while it still exists, then let GTK destroy it.
        static_cast<GtkDesktopShell*>(self)->before_exit();
        return FALSE;
    }

    // Clearing the pointer keeps the destructor and on_view_close from destroying the window a
    // second time.
    static void on_destroy(GtkWidget*, gpointer self)
    {
        auto* shell = static_cast<GtkDesktopShell*>(self);
        shell->m_window_widget = nullptr;
        shell->m_quit_requested = true;
        if (gtk_main_level() > 0)
            gtk_main_quit();
    }

    static void on_view_close(WebKitWebView*, gpointer self)
    {
        auto* shell = static_cast<GtkDesktopShell*>(self);
        shell->before_exit();
        // Destroying the window sends it through on_destroy, which stops the main loop.
        if (shell->m_window_widget)
            gtk_widget_destroy(shell->m_window_widget);
    }

    // Automation sessions always get the existing main view; no new view is ever created.
    static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self)
    {
        return static_cast<GtkDesktopShell*>(self)->m_view;
    }

    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self)
    {
        auto* info = webkit_application_info_new();
        webkit_application_info_set_name(info, "ZelvoDesktop");
        webkit_application_info_set_version(info, 0, 3, 13);
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkDesktopShell::on_create_web_view), self);
    }

    // Builds a SchemeRequest for the app callback and answers with whatever the callback later
    // sends; with no callback every request gets 404.
    static void on_app_scheme(WebKitURISchemeRequest* request, gpointer self)
    {
        auto* shell = static_cast<GtkDesktopShell*>(self);
        if (!shell->m_options.callbacks.app_scheme) {
            finish_request(request, SchemeResponse { 404, "text/plain; charset=utf-8", "not found", {} });
            return;
        }
        SchemeRequest incoming;
        char const* method = webkit_uri_scheme_request_get_http_method(request);
        incoming.method = method ? method : "GET";
        incoming.path = decoded_path(request);
        if (char const* uri = webkit_uri_scheme_request_get_uri(request)) {
            // The query is everything after the first "?" in the full URI, without the "?".
            if (char const* question = std::strchr(uri, '?'))
                incoming.query = question + 1;
        }
        auto* headers = webkit_uri_scheme_request_get_http_headers(request);
        incoming.header = [headers](std::string_view name) -> std::optional<std::string> {
            if (!headers)
                return std::nullopt;
            char const* value = soup_message_headers_get_one(headers, std::string(name).c_str());
            if (!value)
                return std::nullopt;
            return std::string(value);
        };
        // The body is only read when the callback asks for it. The announced length sizes the
        // buffer, and a negative length is clamped to 0.
        incoming.read_body = [request, headers]() {
            auto expected = headers ? soup_message_headers_get_content_length(headers) : 0;
            return read_stream_fully(webkit_uri_scheme_request_get_http_body(request), static_cast<std::size_t>(std::max<goffset>(expected, 0)));
        };

        // The extra reference, released by the shared_ptr's deleter, keeps the request alive until
        // the callback responds, possibly later; the atomic flag lets only the first response
        // finish it, and later ones are ignored.
        g_object_ref(request);
        std::shared_ptr<WebKitURISchemeRequest> held(request, [](WebKitURISchemeRequest* r) { g_object_unref(r); });
        auto answered = std::make_shared<std::atomic<bool>>(false);
        shell->m_options.callbacks.app_scheme(incoming, [held, answered](SchemeResponse response) {
            if (answered->exchange(true))
                return;
            finish_request(held.get(), std::move(response));
        });
    }

    // Local files are for the app's own page only: a web page the view was led to, or a
    // cross-origin fetch, learns nothing, not even whether a file exists. (Registering the
    // schemes as local would let WebKit enforce this for frames too, but a local page may not
    // change its path with history.pushState, and the page's routes need that.)
    static bool asset_request_from_app(WebKitURISchemeRequest* request)
    {
        auto* view = webkit_uri_scheme_request_get_web_view(request);
        char const* page = view ? webkit_web_view_get_uri(view) : nullptr;
        std::string const app_prefix = std::string(kAppSchemeOrigin) + "/";
        if (!page || std::string_view(page).substr(0, app_prefix.size()) != app_prefix)
            return false;
        auto* headers = webkit_uri_scheme_request_get_http_headers(request);
        char const* origin = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
        return !origin || std::string_view(origin) == kAppSchemeOrigin;
    }

    static void on_asset_scheme(WebKitURISchemeRequest* request, gpointer self)
    {
        auto* shell = static_cast<GtkDesktopShell*>(self);
        if (!asset_request_from_app(request)) {
            // Every refused request gets this same 403 whatever the path, so a refusal says
            // nothing about which files exist.
            finish_request(request, SchemeResponse { 403, "text/plain; charset=utf-8", "asset path is not allowed", {} });
            return;
        }
        SchemeResponse response { 404, "text/plain; charset=utf-8", "not found", {} };
        if (shell->m_options.callbacks.asset_scheme)
            response = shell->m_options.callbacks.asset_scheme(decoded_path(request));
        finish_request(request, std::move(response));
    }

    ShellOptions m_options;
    std::unique_ptr<WebKitWebContext, GObjectDeleter> m_context;
    // Owned by the window widget, not released separately.
    WebKitWebView* m_view { nullptr };
    GtkWidget* m_window_widget { nullptr };
    std::unique_ptr<GtkMainWindow> m_main_window;
    std::function<void()> m_before_exit;
    int m_exit_code { 0 };
    // Set by quit and by on_destroy; run reads it to skip the main loop.
    bool m_quit_requested { false };
};

} // namespace

// If build fails, its error is returned and the partly built shell is destroyed here.
Result<std::unique_ptr<DesktopShell>> DesktopShell::create(ShellOptions options)
{
    auto shell = std::make_unique<GtkDesktopShell>(std::move(options));
    TRY_VOID(shell->build());
    return std::unique_ptr<DesktopShell>(std::move(shell));
}

// Runs the task on a new thread with the given stack size and blocks until it finishes. It returns
// false without running the task when the attributes, the stack size or the thread cannot be set
// up.
bool run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> task)
{
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    if (pthread_attr_setstacksize(&attributes, stack_bytes) != 0) {
        pthread_attr_destroy(&attributes);
        return false;
    }
    pthread_t thread;
    auto* boxed = new std::function<void()>(std::move(task));
    int rc = pthread_create(&thread, &attributes, [](void* data) -> void* {
        std::unique_ptr<std::function<void()>> job(static_cast<std::function<void()>*>(data));
        (*job)();
        return nullptr;
    }, boxed);
    pthread_attr_destroy(&attributes);
    if (rc != 0) {
        // When pthread_create fails, the thread never took the box, so it is freed here.
        delete boxed;
        return false;
    }
    pthread_join(thread, nullptr);
    return true;
}

Result<void> open_in_default_program(std::string const& url)
{
    GError* raw_error = nullptr;
    gboolean ok = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &raw_error);
    GErrorPtr error(raw_error);
    if (!ok)
        return make_error(error ? error->message : "não foi possível abrir o endereço");
    return {};
}

} // namespace zelvo::platform
