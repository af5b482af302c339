#pragma once

// The named commands the page may call, and their dispatch. Names are matched exactly;
// a handler reads its arguments first and returns a JSON value or one error text.

#include "bridge/args.h"
#include "common/json.h"
#include "common/result.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zelvo::bridge {

class BackgroundLanes;

enum class RunsOn {
    MainThread,
    RelayLane,    // background: the HTTP relay
    DownloadLane, // background: downloads into memory or the file cache
};

using Handler = std::function<Result<Json>(Args const&)>;

struct Command {
    RunsOn runs_on;
    Handler handler;
};

// What goes back to the page: a JSON text, a raw text (for string results, to spare the page
// a JSON parse of a large catalogue text), a text as one gzip member (a handler's binary JSON
// value: a large stored value kept compressed, inflated natively by the page), or a failure
// text.
struct Reply {
    enum class Kind {
        Json,
        Text,
        GzipText,
        Failure,
    };
    Kind kind;
    std::string body;
};

class CommandTable {
public:
    void add(std::string name, RunsOn runs_on, Handler handler);
    Command const* find(std::string_view name) const;
    std::vector<std::string> names() const; // in name order

private:
    std::map<std::string, Command, std::less<>> m_commands;
};

class Dispatcher {
public:
    using PostToMain = std::function<void(std::function<void()>)>;
    using Done = std::function<void(Reply)>;

    Dispatcher(CommandTable const& table, BackgroundLanes& lanes, PostToMain post_to_main);

    // Called on the main thread. Synchronous commands finish before this returns; asynchronous
    // ones run on their lane and `done` is posted back to the main thread. A job its lane drops
    // or cancels on the way out answers as a failure, or not at all.
    void dispatch(std::string const& name, std::string_view body, Done done) const;
    // The same with the arguments already read into a JSON object.
    void dispatch_object(std::string const& name, Json object, Done done) const;

private:
    CommandTable const& m_table;
    BackgroundLanes& m_lanes;
    PostToMain m_post_to_main;
};

// Runs a handler, turning any escaped exception into an error text.
Result<Json> run_handler(Handler const& handler, Args const& args);
Reply make_reply(Result<Json> result);

} // namespace zelvo::bridge
