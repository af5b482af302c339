/*
 * Registers the store's page commands on the bridge command table. Each handler captures services
 * by reference, reads its arguments first and then looks up the open store, returning early
 * through TRY on the first failure. A missing argument is therefore reported before a missing
 * store. Every handler answers null for "nothing" or after a successful write.
 */
#include "store/store_commands.h"

#include "store/app_cache_store.h"

namespace zelvo::store {

namespace {

using bridge::Args;
using bridge::RunsOn;

// The hook opens the store before the page can call anything; this only guards a program
// wired up without it.
Result<AppCacheStore*> the_store(app::AppServices const& services)
{
    // An empty services.store turns each command into an error instead of a null dereference.
    if (!services.store)
        return make_error("store not open");
    return services.store.get();
}

Json optional_text_json(std::optional<std::string> const& text)
{
    return text ? Json(*text) : Json(nullptr);
}

} // namespace

void register_store_commands(bridge::CommandTable& table, app::AppServices& services)
{
    // The value is either plain text, returned as a JSON string, or a gzip member, returned as
    // JSON binary. A missing key yields null.
    table.add("get_app_cache", RunsOn::MainThread, [&services](Args const& args) -> Result<Json> {
        auto key = TRY(args.text("key"));
        auto* store = TRY(the_store(services));
        auto value = TRY(store->get_for_page(key));
        if (!value)
            return Json(nullptr);
        if (value->encoding == PageText::Encoding::Plain)
            return Json(std::move(value->bytes));
        // Still compressed: the bridge hands it to the page as a gzip text, inflated there.
        return Json::binary(Json::binary_t::container_type(value->bytes.begin(), value->bytes.end()));
    });

    table.add("save_app_cache", RunsOn::MainThread, [&services](Args const& args) -> Result<Json> {
        auto key = TRY(args.text("key"));
        // The payload is taken as a view into args, which stays alive for the length of the save
        // call.
        auto payload = TRY(args.text_view("payload"));
        auto* store = TRY(the_store(services));
        TRY_VOID(store->save(key, payload));
        return Json(nullptr);
    });

    table.add("delete_app_cache", RunsOn::MainThread, [&services](Args const& args) -> Result<Json> {
        auto key = TRY(args.text("key"));
        auto* store = TRY(the_store(services));
        TRY_VOID(store->remove(key));
        return Json(nullptr);
    });

    table.add("get_catalog_list", RunsOn::MainThread, [&services](Args const&) -> Result<Json> {
        auto* store = TRY(the_store(services));
        // A missing catalogue list becomes JSON null through optional_text_json.
        return optional_text_json(TRY(store->get_catalog_list()));
    });

    table.add("save_catalog_list", RunsOn::MainThread, [&services](Args const& args) -> Result<Json> {
        auto payload = TRY(args.text_view("payload"));
        auto* store = TRY(the_store(services));
        TRY_VOID(store->save_catalog_list(payload));
        return Json(nullptr);
    });

    table.add("has_catalog_list", RunsOn::MainThread, [&services](Args const&) -> Result<Json> {
        auto* store = TRY(the_store(services));
        return Json(TRY(store->has_catalog_list()));
    });

    table.add("recover_install_profile_from_cache", RunsOn::MainThread, [&services](Args const&) -> Result<Json> {
        auto* store = TRY(the_store(services));
        auto profile = TRY(store->recover_install_profile());
        // When no install profile can be recovered, the command answers null.
        return profile ? records::to_json(*profile) : Json(nullptr);
    });
}

} // namespace zelvo::store
