/*
 * Keeps the page's commands in a name-ordered map and routes each call to them. dispatch turns the
 * body into a JSON object: an empty body or a JSON null both become an empty object.
 * dispatch_object then runs a main-thread handler at once, or hands the handler to the relay or
 * download lane. A lane job builds its Args with the lane's stop token and sends its Reply through
 * PostToMain, so `done` runs on the main thread either way. run_handler keeps exceptions inside
 * the handler call, and make_reply picks the Reply kind from the result's JSON type.
 */
#include "bridge/command_table.h"

#include "bridge/worker_pool.h"

#include <exception>
#include <memory>

namespace zelvo::bridge {

void CommandTable::add(std::string name, RunsOn runs_on, Handler handler)
{
    // A second add under the same name replaces the earlier command instead of failing.
    m_commands.insert_or_assign(std::move(name), Command { runs_on, std::move(handler) });
}

Command const* CommandTable::find(std::string_view name) const
{
    // The map's transparent std::less<> lets a string_view be looked up without building a
    // std::string.
    auto it = m_commands.find(name);
    return it == m_commands.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const
{
    std::vector<std::string> out;
    out.reserve(m_commands.size());
    for (auto const& [name, command] : m_commands)
        out.push_back(name);
    return out;
}

Result<Json> run_handler(Handler const& handler, Args const& args)
{
    try {
        return handler(args);
    } catch (std::exception const& e) {
        // A standard exception's what() text becomes the command's error; anything else gets a
        // generic text naming the command.
        return make_error(e.what());
    } catch (...) {
        return make_error("command " + args.command() + " failed");
    }
}

Reply make_reply(Result<Json> result)
{
    if (!result)
        return Reply { Reply::Kind::Failure, result.message() };
    auto& value = result.value();
    // Text results (a whole catalogue snapshot) are moved out, never copied.
    if (value.is_string())
        return Reply { Reply::Kind::Text, std::move(value.get_ref<std::string&>()) };
    // A binary JSON value is taken to hold one gzip member; its bytes are copied unchanged into
    // the body.
    if (value.is_binary()) {
        auto const& bytes = value.get_binary();
        return Reply { Reply::Kind::GzipText, std::string(bytes.begin(), bytes.end()) };
    }
    // Invalid UTF-8 never reaches the page: replace rather than throw.
    return Reply { Reply::Kind::Json, value.dump(-1, ' ', false, Json::error_handler_t::replace) };
}

Dispatcher::Dispatcher(CommandTable const& table, BackgroundLanes& lanes, PostToMain post_to_main)
    : m_table(table)
    , m_lanes(lanes)
    , m_post_to_main(std::move(post_to_main))
{
}

void Dispatcher::dispatch(std::string const& name, std::string_view body, Done done) const
{
    auto const* command = m_table.find(name);
    if (!command) {
        done(Reply { Reply::Kind::Failure, "command " + name + " not found" });
        return;
    }

    Json object;
    if (body.empty()) {
        object = Json::object();
    } else {
        // With allow_exceptions false, bad JSON yields a discarded value instead of throwing, so
        // the error can name the command.
        object = Json::parse(body, nullptr, false);
        if (object.is_discarded()) {
            done(Reply { Reply::Kind::Failure, "invalid args for command `" + name + "`: the body is not valid JSON" });
            return;
        }
        if (object.is_null())
            object = Json::object();
        if (!object.is_object()) {
            done(Reply { Reply::Kind::Failure, "invalid args for command `" + name + "`: expected a JSON object" });
            return;
        }
    }
    dispatch_object(name, std::move(object), std::move(done));
}

void Dispatcher::dispatch_object(std::string const& name, Json object, Done done) const
{
    // The lookup is repeated here because dispatch_object is also called directly, without going
    // through dispatch.
    auto const* command = m_table.find(name);
    if (!command) {
        done(Reply { Reply::Kind::Failure, "command " + name + " not found" });
        return;
    }

    if (command->runs_on == RunsOn::MainThread) {
        Args args(name, std::move(object));
        done(make_reply(run_handler(command->handler, args)));
        return;
    }

    // The object sits behind a shared pointer, so copies of the job's std::function share it
    // instead of copying a possibly large Json.
    auto object_held = std::make_shared<Json>(std::move(object));
    // The job keeps its own copies of the handler and the post function, so it does not reach back
    // into the table or the dispatcher.
    auto handler = command->handler;
    auto post = m_post_to_main;
    // Every command that does not run on the relay lane and got this far goes to the download
    // lane.
    auto& lane = command->runs_on == RunsOn::RelayLane ? m_lanes.relay() : m_lanes.downloads();
    lane.submit([name, object_held, handler = std::move(handler), post = std::move(post), done = std::move(done)](std::stop_token stop) mutable {
        Args args(name, std::move(*object_held), stop);
        // The Reply is shared so the posted closure stays copyable, and its body is moved into
        // `done` rather than copied.
        auto reply = std::make_shared<Reply>(make_reply(run_handler(handler, args)));
        // If the lane was stopped before the job ran, submit dropped it and `done` is never
        // called.
        post([reply, done = std::move(done)] { done(std::move(*reply)); });
    });
}

} // namespace zelvo::bridge
