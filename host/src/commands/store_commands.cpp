/*
 * Registers the page's commands over the app cache store. They read, save and delete per-key
 * values, read, save and probe the catalogue list, and recover an install profile from the cache.
 * Every command runs on the main thread and resolves the shared_ptr slot at call time through
 * the_store, which turns an empty slot into an error. Payloads being saved arrive as packed texts
 * that may be gzip-compressed, and stored values may come back still compressed as binary.
 */
#include "commands/store_commands.h"

#include "commands/reply_values.h"
#include "records/install_records.h"
#include "store/app_cache_store.h"

namespace zelvo::commands {

namespace {

using bridge::Args;
using bridge::RunsOn;

// The hook opens the store before the page can call anything; this only guards a program
// wired up without it.
Result<store::AppCacheStore*> the_store(std::shared_ptr<store::AppCacheStore> const& store)
{
    // Returns a raw pointer for the length of one call; the slot keeps ownership.
    if (!store)
        return make_error("store not open");
    return store.get();
}

} // namespace

void register_store_commands(bridge::CommandTable& table, std::shared_ptr<store::AppCacheStore> const& slot)
{
    table.add("get_app_cache", RunsOn::MainThread, [&slot](Args const& args) -> Result<Json> {
        auto key = TRY(args.text("key"));
        auto* store = TRY(the_store(slot));
        auto value = TRY(store->get_for_page(key));
        if (!value)
            return Json(nullptr);
        // A plain value goes back as a JSON string; any other encoding goes back as a binary value
        // built from the same bytes.
        if (value->encoding == store::PageText::Encoding::Plain)
            return Json(std::move(value->bytes));
        // Still compressed: the bridge hands it to the page as a gzip text, inflated there.
        return Json::binary(Json::binary_t::container_type(value->bytes.begin(), value->bytes.end()));
    });

    table.add("save_app_cache", RunsOn::MainThread, [&slot](Args const& args) -> Result<Json> {
        auto key = TRY(args.text("key"));
        auto payload = TRY(args.packed_text("payload"));
        auto* store = TRY(the_store(slot));
        // A gzip payload goes to save_gzip together with its checked_size; a plain one is saved as
        // it is.
        if (payload.gzip)
            TRY_VOID(store->save_gzip(key, payload.bytes, payload.checked_size));
        else
            TRY_VOID(store->save(key, payload.bytes));
        return Json(nullptr);
    });

    table.add("delete_app_cache", RunsOn::MainThread, [&slot](Args const& args) -> Result<Json> {
        auto key = TRY(args.text("key"));
        auto* store = TRY(the_store(slot));
        TRY_VOID(store->remove(key));
        return Json(nullptr);
    });

    table.add("get_catalog_list", RunsOn::MainThread, [&slot](Args const&) -> Result<Json> {
        auto* store = TRY(the_store(slot));
        // An absent list becomes null rather than an empty string.
        return text_or_null(TRY(store->get_catalog_list()));
    });

    table.add("save_catalog_list", RunsOn::MainThread, [&slot](Args const& args) -> Result<Json> {
        auto payload = TRY(args.text_view("payload"));
        auto* store = TRY(the_store(slot));
        TRY_VOID(store->save_catalog_list(payload));
        return Json(nullptr);
    });

    table.add("has_catalog_list", RunsOn::MainThread, [&slot](Args const&) -> Result<Json> {
        auto* store = TRY(the_store(slot));
        return Json(TRY(store->has_catalog_list()));
    });

    table.add("recover_install_profile_from_cache", RunsOn::MainThread, [&slot](Args const&) -> Result<Json> {
        auto* store = TRY(the_store(slot));
        auto profile = TRY(store->recover_install_profile());
        // Null when nothing can be recovered; otherwise the same JSON shape the sidecar read
        // returns.
        return profile ? records::to_json(*profile) : Json(nullptr);
    });
}

} // namespace zelvo::commands
