/*
 * Supplies the View's real factories: one wraps the SVG renderer setup as a ClockSetup, and the
 * other builds the message screen. SvgClockSetup translates each poll of that setup into the
 * View's Poll terms, moving the finished renderer or the error text out of the polled result.
 */
#include "core/src/app/app.h"

#include "core/src/renderer/message/message.h"
#include "core/src/renderer/svg/renderer/setup.h"
#include "platform/base/overloaded.h"

namespace horavanta::core {

namespace {

// The SVG clock's set-up as the View polls it.
class SvgClockSetup final : public ClockSetup {
public:
    explicit SvgClockSetup(RendererSetup setup)
        : m_setup(std::move(setup))
    {
    }

    [[nodiscard]] Poll poll() override
    {
        auto polled = m_setup.poll();
        // The handlers take the polled alternatives by non-const reference, so the error text and
        // the renderer can be moved out; StillPreparing becomes Preparing.
        return std::visit(Overloaded {
                              [](StillPreparing) -> Poll { return Preparing {}; },
                              [](std::string& failed) -> Poll { return Failed { std::move(failed) }; },
                              [](std::unique_ptr<SvgClockRenderer>& ready) -> Poll { return Ready { std::move(ready) }; },
                          },
            polled);
    }

    [[nodiscard]] std::optional<Instant> loading_last_frame() const override { return m_setup.loading_last_frame(); }

private:
    RendererSetup m_setup;
};

}

ViewParts default_view_parts()
{
    ViewParts parts;
    parts.create_renderer = [](const FaceSource& face, const std::shared_ptr<RenderWindow>& window,
                                const Settings& settings) -> Result<std::unique_ptr<ClockSetup>> {
        // HV_TRY passes errors from create_renderer and create_message_view on unchanged; on
        // success each result is returned as the View's interface type.
        auto setup = HV_TRY(create_renderer(face, window, settings));
        return std::unique_ptr<ClockSetup>(std::make_unique<SvgClockSetup>(std::move(setup)));
    };
    parts.create_message_view = [](const std::shared_ptr<RenderWindow>& window) -> Result<std::unique_ptr<ViewRenderer>> {
        auto made = HV_TRY(create_message_view(window));
        return std::unique_ptr<ViewRenderer>(std::move(made));
    };
    return parts;
}

}
