#pragma once

// The window, its web view and the event loop. One backend per OS (Linux: GTK + WebKitGTK).
// Nothing outside platform/ sees toolkit types.

#include "common/result.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::platform {

struct WindowGeometry {
    int width { 0 };
    int height { 0 };
    std::optional<int> x;
    std::optional<int> y;
    bool maximized { false };
    bool fullscreen { false };
    bool visible { true };
    bool decorated { true };
};

struct WindowOptions {
    std::string label;
    std::string title;
    int width { 0 };
    int height { 0 };
    int min_width { 0 };
    int min_height { 0 };
    bool maximized { false };
    bool visible { false };
};

// One response of the app's own scheme or of the asset protocol.
struct SchemeResponse {
    int status { 200 };
    std::string content_type;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// A request to the app's own scheme (`app://localhost/...`).
struct SchemeRequest {
    std::string method;
    std::string path; // decoded, starts with "/"
    std::string query; // raw text after "?", empty when none
    std::function<std::optional<std::string>(std::string_view)> header;
    // Reads the whole request body; call only after deciding to serve the request. A body
    // that cannot be read (the page went away mid-upload) is an error with the stream's text.
    std::function<Result<std::string>()> read_body;
};

using SchemeResponder = std::function<void(SchemeResponse)>;

struct ShellCallbacks {
    // Serves `app://localhost/...`; may answer later (from the main thread) through the responder.
    std::function<void(SchemeRequest const&, SchemeResponder)> app_scheme;
    // Serves `asset://localhost/<percent-encoded absolute path>`.
    std::function<SchemeResponse(std::string const& decoded_path)> asset_scheme;
};

// A script injected at document start into the top frame of the documents it is meant for.
struct PageScript {
    std::string source;
    // Address patterns ("app://localhost/*") of those documents; empty: every document.
    std::vector<std::string> only_in;
};

struct ShellOptions {
    WindowOptions window;
    std::string start_url;                 // "app://localhost/"
    std::vector<PageScript> top_frame_scripts;
    bool automation { false };             // allow WebDriver to drive the window
    ShellCallbacks callbacks;
};

class MainWindow {
public:
    virtual ~MainWindow() = default;
    virtual std::string label() const = 0;
    virtual void set_title(std::string const& title) = 0;
    virtual Result<void> set_icon_from_file(std::filesystem::path const& path) = 0;
    virtual void show() = 0;
    // What to remember: the current states, with the last size and position the window had
    // in its normal state (not its maximized or full-screen size).
    virtual WindowGeometry geometry() const = 0;
    virtual void apply_geometry(WindowGeometry const& geometry) = 0;
};

class DesktopShell {
public:
    virtual ~DesktopShell() = default;

    // Creates the GUI toolkit, the main window (hidden unless asked) and its web view.
    static Result<std::unique_ptr<DesktopShell>> create(ShellOptions options);

    virtual MainWindow& main_window() = 0;

    // Runs `task` on the main thread soon; callable from any thread.
    virtual void post_to_main(std::function<void()> task) = 0;

    // Runs the event loop until the window closes or quit() is called; returns the exit code.
    virtual int run() = 0;
    virtual void quit(int exit_code) = 0;

    // Called on the main thread just before run() returns, while the window still exists.
    virtual void on_before_exit(std::function<void()> callback) = 0;
};

// Runs `task` on a new thread with the given stack size and waits for it. False when the
// thread cannot be created.
bool run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> task);

// Opens an address in the user's default program (browser, mail, dialer).
Result<void> open_in_default_program(std::string const& url);

} // namespace zelvo::platform
