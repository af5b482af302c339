/*
 * Registers the self-updater commands around one UpdaterState shared by all three lambdas. A check
 * on the relay lane stores the release it finds, or clears it, and replies with an offer.
 * download_and_install on the download lane installs that stored release while queuing progress
 * events, and the page polls take_progress on the main thread to drain them. Installing with no
 * stored release fails, so a successful check must come first. The wiring is moved into a shared
 * const copy so every lambda reads the same settings.
 */
#include "commands/update_commands.h"

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace zelvo::commands {

namespace {

// The release the last check offered, and the progress events the page has not taken yet.
// The check and the download run on background lanes, the page's polling on the main thread.
class UpdaterState {
public:
    // Every accessor takes the one mutex, because the lanes and the main thread touch these fields
    // concurrently.
    void set_pending(std::optional<update::FeedRelease> release)
    {
        std::lock_guard lock(m_mutex);
        m_pending = std::move(release);
    }
    std::optional<update::FeedRelease> pending() const
    {
        std::lock_guard lock(m_mutex);
        // Returns a copy, so the caller can use the release after the lock is dropped.
        return m_pending;
    }
    void push(Json event)
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
    }
    // Moving the events out and clearing the queue happen under one lock, so an event pushed
    // meanwhile lands after the clear and is neither lost nor returned twice.
    Json take_events()
    {
        std::lock_guard lock(m_mutex);
        Json events = Json::array();
        for (auto& event : m_events)
            events.push_back(std::move(event));
        m_events.clear();
        return events;
    }
    void clear_events()
    {
        std::lock_guard lock(m_mutex);
        m_events.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::optional<update::FeedRelease> m_pending;
    std::vector<Json> m_events;
};

// Shapes an event as {event, data}. A Started event with an unknown length gives
// {"event":"Started","data":{"contentLength":null}}, and a Finished event gets an empty data
// object.
Json event_json(update::ProgressEvent const& event)
{
    using Kind = update::ProgressEvent::Kind;
    Json json = Json::object();
    Json data = Json::object();
    switch (event.kind) {
    case Kind::Started:
        json["event"] = "Started";
        data["contentLength"] = event.content_length ? Json(*event.content_length) : Json(nullptr);
        break;
    case Kind::Progress:
        json["event"] = "Progress";
        data["chunkLength"] = event.chunk_length;
        break;
    case Kind::Finished:
        json["event"] = "Finished";
        break;
    }
    json["data"] = std::move(data);
    return json;
}

} // namespace

void register_update_commands(bridge::CommandTable& table, UpdateWiring wiring)
{
    using bridge::Args;
    using bridge::RunsOn;
    auto state = std::make_shared<UpdaterState>();
    auto shared_wiring = std::make_shared<UpdateWiring const>(std::move(wiring));

    table.add("plugin:updater|check", RunsOn::RelayLane, [state, shared_wiring](Args const& args) -> Result<Json> {
        auto release = TRY(update::check_for_update(shared_wiring->settings, args.stop_token()));
        // Stored even when empty, so a check that finds nothing drops an offer that an earlier
        // check left behind.
        state->set_pending(release);
        if (!release)
            return Json(nullptr);
        Json offer = Json::object();
        offer["version"] = release->version;
        offer["currentVersion"] = shared_wiring->settings.running_version;
        offer["date"] = release->pub_date ? Json(*release->pub_date) : Json(nullptr);
        offer["body"] = release->notes;
        return offer;
    });

    table.add("plugin:updater|download_and_install", RunsOn::DownloadLane, [state, shared_wiring](Args const& args) -> Result<Json> {
        auto release = state->pending();
        if (!release)
            return make_error("Nenhuma atualização pendente para instalar.");
        // Events from an earlier attempt are dropped, so the page only sees this download's
        // progress.
        state->clear_events();
        auto on_progress = [&state](update::ProgressEvent const& event) { state->push(event_json(event)); };
        auto package = TRY(update::download_verified_package(shared_wiring->settings, *release, shared_wiring->scratch_dir,
            on_progress, args.stop_token()));
        auto installed = platform::install_package(package, shared_wiring->install_target);
        std::error_code ignored;
        // Runs before the install result is checked, so the package's folder is cleaned up after
        // failure as well as success; removal errors are ignored.
        std::filesystem::remove_all(package.parent_path(), ignored);
        if (!installed)
            return Error { installed.error() };
        // Cleared only on success, so after a failure the same release can be retried without a
        // new check.
        state->set_pending(std::nullopt);
        return Json(nullptr);
    });

    table.add("plugin:updater|take_progress", RunsOn::MainThread, [state](Args const&) -> Result<Json> {
        return state->take_events();
    });
}

} // namespace zelvo::commands
