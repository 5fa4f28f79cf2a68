#include "core/src/app/app.h"

#include "core/src/renderer/message/message.h"

namespace horavanta::core {

ViewParts default_view_parts()
{
    ViewParts parts;
    parts.create_renderer = [](const FaceSource&, const std::shared_ptr<RenderWindow>&,
                                const Settings&) -> Result<std::unique_ptr<ClockSetup>> {
        // FIXME: the SVG clock renderer is wired in here once it is built.
        return error("The SVG clock renderer is not built into this program");
    };
    parts.create_message_view = [](const std::shared_ptr<RenderWindow>& window) -> Result<std::unique_ptr<ViewRenderer>> {
        auto made = HV_TRY(create_message_view(window));
        return std::unique_ptr<ViewRenderer>(std::move(made));
    };
    return parts;
}

}
