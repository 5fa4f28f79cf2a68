#include "windows/src/main/shell.h"

#include <sys/stat.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/src/app/app.h"
#include "core/src/face/face.h"
#include "core/src/settings/settings.h"
#include "core/src/settings/system/system.h"
#include "platform/console/console.h"
#include "platform/base/result.h"
#include "platform/log/log.h"
#include "platform/window/window.h"
#include "windows/src/config_dialog/config_dialog.h"
#include "windows/src/main/modes.h"
#include "windows/src/settings_store/settings_store.h"

namespace horavanta::windows {

namespace {

constexpr std::string_view log_target = "horavanta_windows";
constexpr std::string_view version_text = "0.1.0-1";
constexpr std::string_view notice_text = "Free clock screensaver";
constexpr std::uint64_t interval_ms = 1000;

using platform::window::EventLoop;

bool path_exists(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

core::Settings run_settings(std::span<const std::string> args)
{
    auto stored = load_settings(core::BUILTIN_FACE_NAME, core::BUILTIN_OPTIONS);
    return assemble_settings(std::move(stored), args, [] { return core::system_time_format(); });
}

Status<> run_app(std::unique_ptr<EventLoop> loop, std::unique_ptr<core::App> app)
{
    auto ran = loop->run(*app);
    // The loop goes first, then the App with its window, view and GPU objects.
    loop.reset();
    app.reset();
    return ran;
}

// Screensaver and face-file mode: full screen, pointer hidden, ended by input.
Status<> run_clock(std::span<const std::string> args, std::optional<std::string> face_file)
{
    auto loop = HV_TRY(EventLoop::create());
    auto app = face_file ? HV_TRY(core::App::from_file(*face_file, interval_ms))
                         : HV_TRY(core::App::from_svg(std::string(core::velmora_svg()), interval_ms));
    app->set_settings(run_settings(args));
    app->hide_cursor = true;
    app->fullscreen = true;
    app->exit_on_input = true;
    return run_app(std::move(loop), std::move(app));
}

Status<> run_preview(std::span<const std::string> args)
{
    auto loop = HV_TRY(EventLoop::create());
    auto app = HV_TRY(core::App::from_svg(std::string(core::velmora_svg()), interval_ms));
    app->set_settings(run_settings(args));
    std::optional<platform::window::PhysicalSize> size;
    auto handle = parse_preview_handle(args[1]);
    if (handle)
        size = loop->window_size(*handle);
    if (size) {
        app->preview = core::PreviewParent { *handle, std::max<std::uint32_t>(size->width, 1),
            std::max<std::uint32_t>(size->height, 1) };
    } else {
        HV_ERROR(log_target, "Invalid preview window handle: {}", args[1]);
    }
    return run_app(std::move(loop), std::move(app));
}

void run_settings_dialog()
{
    auto stored = load_settings(core::BUILTIN_FACE_NAME, core::BUILTIN_OPTIONS);
    auto shown = show_config_dialog(core::BUILTIN_FACE_NAME, version_text, notice_text, core::BUILTIN_OPTIONS, stored);
    if (shown.is_error()) {
        HV_ERROR(log_target, "Cannot show settings dialog: {}", shown.error());
        return;
    }
    if (!shown.value())
        return;
    auto saved = save_settings(core::BUILTIN_FACE_NAME, core::BUILTIN_OPTIONS, *shown.value());
    if (saved.is_error()) {
        std::string reason = platform::registry::describe_error(saved.error());
        HV_ERROR(log_target, "Cannot save settings: {}", reason);
        // The user pressed OK and should know; a box that cannot be shown
        // leaves the log record as the only trace.
        [[maybe_unused]] auto told = show_save_error(core::BUILTIN_FACE_NAME, reason);
    }
}

}

int run_main(int argc, const char* const* argv)
{
    // Before anything opens a file or a socket: a launcher that closed
    // standard error would otherwise hand its number to the X connection,
    // and every record would go into the X stream.
    platform::console::open_closed_standard_streams();
    // A write to a pipe whose reader has gone (standard error piped into a
    // closed pager, an X connection that broke) then fails with EPIPE instead
    // of ending the process; the log drops records it cannot write. So does
    // a write past the file size limit of a launcher (ulimit -f), with EFBIG.
    std::signal(SIGPIPE, SIG_IGN);
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // Standard error is inherited from whoever started us; there is no
    // console to attach to here.
    platform::log::init_from_environment();
    auto all = text_arguments(argc, argv);
    std::span<const std::string> args(all);
    if (!args.empty())
        args = args.subspan(1);

    Status<> result = Ok {};
    switch (select_mode(args, path_exists)) {
    case Mode::Settings:
        run_settings_dialog();
        break;
    case Mode::Preview:
        if (args.size() < 2) {
            HV_ERROR(log_target, "Preview mode requires window handle");
            return 1;
        }
        result = run_preview(args);
        break;
    case Mode::FaceFile:
        result = run_clock(args, args.front());
        break;
    case Mode::Screensaver:
        result = run_clock(args, std::nullopt);
        break;
    }
    if (result.is_error()) {
        // Written as the log writes: a standard error that cannot take it
        // changes nothing, the exit code still says it (fmt::print would throw).
        auto line = fmt::format("Error: {}\n", result.error());
        (void)platform::console::write_standard_error(line);
        return 1;
    }
    return 0;
}

}
