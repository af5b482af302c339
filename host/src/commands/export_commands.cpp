#include "commands/export_commands.h"

#include "common/base64.h"
#include "common/file_io.h"

namespace zelvo::commands {

void register_export_commands(bridge::CommandTable& table, AskSavePath ask_save_path)
{
    using bridge::Args;
    using bridge::RunsOn;

    // The dialog runs a nested event loop, so the command belongs on the main thread.
    table.add("save_pdf", RunsOn::MainThread, [ask = std::move(ask_save_path)](Args const& args) -> Result<Json> {
        auto file_name = TRY(args.text("fileName"));
        auto text = TRY(args.text_view("base64"));
        // Decode first: a malformed text must fail before the user is asked anything.
        std::string bytes;
        TRY_VOID(base64_decode_into(text, bytes));
        auto target = ask({ .suggested_name = file_name, .filter_name = "PDF", .filter_extension = "pdf" });
        if (!target)
            return Json(false);
        // Through a temporary file and a rename: a failed write never leaves a truncated PDF.
        TRY_VOID(write_file_replacing(*target, bytes));
        return Json(true);
    });
}

} // namespace zelvo::commands
