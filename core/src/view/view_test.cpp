/*
 * Exercises View's frame scheduling, night dimming ramps, renderer arrival and first-frame logging
 * against fakes that stand in for time and drawing. FakeClock supplies a steady instant and a wall
 * time that move together, and its ViewClock reads them through lambdas, so each test moves time
 * by calling advance between redraws. FakeRenderer appends every rendered moment, with the
 * brightness last set, to the fixture's frames vector and every resize to sizes, which the tests
 * then inspect. ready_view forces the message-screen fallback by failing the clock set-up, while
 * preparing_view hands View a FakeSetup whose poll answers the test scripts.
 */
#include "core/src/view/view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/base/result_testing.h"
#include "platform/log/log.h"

namespace horavanta::core {
namespace {

using namespace std::chrono_literals;
using platform::log::Level;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A fixed wall-clock day: the local time is the UTC time of day, so tests
// do not depend on the machine's zone.
struct FakeClock {
    // Steady time, moved only by advance; the 1000 h offset leaves room for a test to reach back
    // before it, as the first-frame test does with now - 2s.
    Instant now { Instant() + 1000h };
    std::chrono::system_clock::time_point wall;

    // Sets wall to a whole number of days (20000) after the epoch plus the given time of day, so
    // local_time below reads back exactly these fields; 12, 0, 0, 300 lands 43,200,300 ms into the
    // day.
    void set_time(int hour, int minute, int second, int millisecond)
    {
        wall = std::chrono::system_clock::time_point(std::chrono::hours(24 * 20000) + std::chrono::hours(hour)
            + std::chrono::minutes(minute) + std::chrono::seconds(second) + std::chrono::milliseconds(millisecond));
    }
    // Moves both clocks by the same step, so steady and wall time stay in step unless a test
    // shifts wall on its own.
    void advance(std::chrono::milliseconds step)
    {
        now += step;
        wall += step;
    }
    // The lambdas capture this, so the ViewClock works only while this FakeClock lives; the
    // fixture keeps it as a member for that reason.
    ViewClock clock()
    {
        ViewClock clock;
        clock.now = [this] { return now; };
        clock.wall = [this] { return wall; };
        // Treats the wall time as UTC: milliseconds since the epoch modulo one day, split into
        // hour, minute, second and millisecond, so 43,200,300 gives 12:00:00.300.
        clock.local_time = [](std::chrono::system_clock::time_point moment) {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count()
                % (24 * 3600 * 1000);
            return ClockTime { static_cast<std::uint32_t>(ms / 3600000), static_cast<std::uint32_t>(ms / 60000 % 60),
                static_cast<std::uint32_t>(ms / 1000 % 60), static_cast<std::uint32_t>(ms % 1000) };
        };
        return clock;
    }
};

// One rendered frame: the moment passed to render and the brightness in force at that call.
struct Drawn {
    ClockTime time;
    float brightness { 0 };
};

// Records into vectors owned by the fixture through raw pointers, so it must not outlive the
// ViewTest that wired them; it asks for no redraws of its own, so any extra frames come from
// View's ramp.
struct FakeRenderer final : ViewRenderer {
    std::vector<Drawn>* frames { nullptr };
    std::vector<std::pair<std::uint32_t, std::uint32_t>>* sizes { nullptr };
    // Full brightness until View calls set_brightness, matching the 1.0 the tests expect in
    // daytime.
    float brightness { 1 };

    void render(const ClockTime& time) override { frames->push_back({ time, brightness }); }
    void resize(std::uint32_t width, std::uint32_t height) override { sizes->emplace_back(width, height); }
    [[nodiscard]] std::optional<Instant> next_redraw() const override { return std::nullopt; }
    void set_brightness(float value) override { brightness = value; }
};

// A clock set-up whose poll result the test scripts; it never reports a loading frame.
struct FakeSetup final : ClockSetup {
    std::function<Poll()> answer;
    [[nodiscard]] Poll poll() override { return answer(); }
    [[nodiscard]] std::optional<Instant> loading_last_frame() const override { return std::nullopt; }
};

class ViewTest : public ::testing::Test {
protected:
    // Wires a fresh FakeRenderer to this fixture's frames and sizes, so every renderer a test
    // makes, message screen or clock, reports into the same two vectors.
    std::unique_ptr<ViewRenderer> renderer()
    {
        auto made = std::make_unique<FakeRenderer>();
        made->frames = &frames;
        made->sizes = &sizes;
        return made;
    }

    // The view made; none when it cannot be made, which fails the test. A
    // test asserts it before it reads it.
    static std::unique_ptr<View> view_or_none(Result<std::unique_ptr<View>> view)
    {
        // Records a non-fatal failure with the error text and then yields null, so the caller's
        // ASSERT_TRUE stops the test.
        EXPECT_TRUE(view.has_value()) << view.error();
        return value_of(std::move(view)).value_or(nullptr);
    }

    // A view whose renderer is ready at once (as the message screen is).
    std::unique_ptr<View> ready_view(Settings settings = {}, std::uint64_t interval = 1000)
    {
        ViewParts parts;
        // Failing the set-up makes View fall back to create_message_view, so the renderer exists
        // from construction and nothing is polled.
        parts.create_renderer = [](auto&, auto&, auto&) -> Result<std::unique_ptr<ClockSetup>> {
            return error("no GPU here");
        };
        parts.create_message_view = [this](auto&) -> Result<std::unique_ptr<ViewRenderer>> { return renderer(); };
        parts.clock = fake.clock();
        // Passing fake.now as the run's start makes the first frame count 0 ns after start when no
        // time is advanced.
        return view_or_none(
            View::create(FaceSource::builtin("<svg/>"), nullptr, settings, interval, std::move(parts), fake.now));
    }

    std::unique_ptr<View> preparing_view(std::function<ClockSetup::Poll()> answer)
    {
        ViewParts parts;
        parts.create_renderer = [answer](auto&, auto&, auto&) -> Result<std::unique_ptr<ClockSetup>> {
            auto setup = std::make_unique<FakeSetup>();
            setup->answer = answer;
            return std::unique_ptr<ClockSetup>(std::move(setup));
        };
        // An error here makes View::create fail if it ever fell back, so these views can only come
        // from the scripted set-up.
        parts.create_message_view = [](auto&) -> Result<std::unique_ptr<ViewRenderer>> { return error("unused"); };
        parts.clock = fake.clock();
        return view_or_none(View::create(FaceSource::builtin("<svg/>"), nullptr, {}, 1000, std::move(parts), fake.now));
    }

    // ASSERT_TRUE inside a helper ends only the helper; the calling test carries on after a failed
    // redraw.
    void redraw(View& view) { ASSERT_TRUE(view.redraw().has_value()); }

    // The last frame drawn; a blank one when none was, which fails the test.
    Drawn last_frame() const
    {
        if (frames.empty()) {
            ADD_FAILURE() << "no frame was drawn";
            return {};
        }
        return frames.back();
    }

    FakeClock fake;
    std::vector<Drawn> frames;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
};

// Checks next_clock_tick: the wait runs to the next multiple of the interval strictly after the
// wall time, plus 5 ms. From .300 with 1000 that is 700 + 5 = 705 ms; exactly on a multiple it is
// a whole interval plus 5 = 1005 ms; an interval of 0 behaves like 1 ms, giving 1 + 5 = 6 ms.
TEST(FrameClock, TicksFiveMillisecondsAfterTheNextMultipleOfTheInterval)
{
    struct Case {
        std::int64_t wall_ms;
        std::uint64_t interval;
        std::chrono::milliseconds wait;
    };
    const Case cases[] = {
        { 1'700'000'000'300, 1000, 705ms },
        { 1'700'000'000'000, 1000, 1005ms },
        { 1'700'000'000'999, 1000, 6ms },
        { 1'700'000'000'300, 250, 205ms },
        { 1'700'000'000'300, 0, 6ms },
        { -5000, 1000, 1005ms }, // before the epoch counts as 0
    };
    // The steady instant is arbitrary; only the difference from it is compared.
    Instant now = Instant() + 10h;
    for (const auto& c : cases) {
        auto wall = std::chrono::system_clock::time_point(std::chrono::milliseconds(c.wall_ms));
        EXPECT_EQ(next_clock_tick(now, wall, c.interval) - now, c.wait) << c.wall_ms << " / " << c.interval;
    }
}

TEST_F(ViewTest, OneFramePerTickAndNothingBetween)
{
    // 700 ms before the next whole second.
    fake.set_time(12, 0, 0, 300);
    auto view = ready_view();
    ASSERT_TRUE(view);
    redraw(*view);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].time, (ClockTime { 12, 0, 0, 300 }));
    // The next tick is 12:00:01.005, 705 ms on; with no ramp and a renderer that asks for nothing,
    // View needs no extra redraw.
    EXPECT_EQ(view->next_tick() - fake.now, 705ms);
    EXPECT_FALSE(view->next_redraw().has_value());

    fake.advance(500ms); // 12:00:00.800
    redraw(*view);
    redraw(*view);
    // Redraws before the tick draw nothing, however many there are.
    EXPECT_EQ(frames.size(), 1u);

    fake.advance(205ms); // 12:00:01.005
    redraw(*view);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].time, (ClockTime { 12, 0, 1, 5 }));
    // From 12:00:01.005 the next tick is 12:00:02.005, one full interval.
    EXPECT_EQ(view->next_tick() - fake.now, 1000ms);
    // Each pass moves 1000 ms, with one redraw before the tick and one on it, so the five passes
    // add five frames to the two already drawn: seven.
    for (int second = 0; second < 5; ++second) {
        fake.advance(250ms);
        redraw(*view);
        fake.advance(750ms);
        redraw(*view);
    }
    EXPECT_EQ(frames.size(), 7u);
}

TEST_F(ViewTest, NightBeginsWithAOneSecondRamp)
{
    // nightbrightness is a percentage here: 30 becomes the 0.3 the ramp ends at.
    Settings night { { "nightmode", std::string("schedule") }, { "nightstart", 21 }, { "nightend", 7 },
        { "nightbrightness", 30 } };
    fake.set_time(20, 59, 59, 500);
    auto view = ready_view(night);
    ASSERT_TRUE(view);
    redraw(*view);
    EXPECT_FLOAT_EQ(last_frame().brightness, 1.0F);

    // Moves exactly to the tick, 505 ms from 20:59:59.500.
    fake.advance(std::chrono::duration_cast<std::chrono::milliseconds>(view->next_tick() - fake.now)); // 21:00:00.005
    redraw(*view);
    EXPECT_FLOAT_EQ(last_frame().brightness, 1.0F) << "the ramp starts at the first night frame";
    ASSERT_TRUE(view->next_redraw().has_value());
    // While the ramp runs, View asks for a frame every 16 ms on top of the ticks.
    EXPECT_EQ(*view->next_redraw() - fake.now, 16ms);

    fake.advance(500ms);
    redraw(*view);
    // The ramp is linear over one second: 1 - 0.5 × (1 - 0.3) = 0.65.
    EXPECT_NEAR(last_frame().brightness, 0.65F, 1e-5F) << "half way after half a second";

    fake.advance(16ms);
    redraw(*view);
    EXPECT_LT(last_frame().brightness, 0.65F);

    // 1116 ms after the ramp began, past its one second, so brightness holds at the target.
    fake.advance(600ms);
    redraw(*view);
    EXPECT_FLOAT_EQ(last_frame().brightness, 0.3F);
    EXPECT_FALSE(view->next_redraw().has_value()) << "settled: only ticks again";
}

TEST_F(ViewTest, ARunThatStartsAtNightIsDimmedAtOnce)
{
    fake.set_time(23, 30, 0, 0);
    auto view = ready_view({ { "nightmode", std::string("on") }, { "nightbrightness", 40 } });
    ASSERT_TRUE(view);
    redraw(*view);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_FLOAT_EQ(frames[0].brightness, 0.4F);
    EXPECT_FALSE(view->next_redraw().has_value());
}

TEST_F(ViewTest, ANewTargetDuringARampStartsFromTheBrightnessReached)
{
    // Night ends at 7:00:00 and starts again at 7:00:01 is not a schedule;
    // a one-second night from 6 to 7 o'clock ends while the ramp runs.
    Settings night { { "nightmode", std::string("schedule") }, { "nightstart", 6 }, { "nightend", 7 },
        { "nightbrightness", 20 } };
    // 5 ms before six, so the first redraw is still at full brightness.
    fake.set_time(5, 59, 59, 995);
    auto view = ready_view(night);
    ASSERT_TRUE(view);
    redraw(*view);
    fake.advance(10ms); // 6:00:00.005, the ramp to 0.2 begins
    redraw(*view);
    ASSERT_FLOAT_EQ(last_frame().brightness, 1.0F);

    // Jump the wall clock to 7 o'clock half way through the ramp.
    fake.advance(500ms);
    // Only wall time jumps; the steady clock, which times the ramp, moves just the 500 ms above.
    // At 7:00:00.505 the schedule is day again, so the target turns back to 1 while brightness has
    // reached 1 - 0.5 × 0.8 = 0.6.
    fake.wall += std::chrono::hours(1);
    redraw(*view);
    EXPECT_NEAR(last_frame().brightness, 0.6F, 1e-5F);
    // The new ramp starts at 0.6 and heads for 1; half a second later it is at 0.6 + 0.5 × 0.4 =
    // 0.8.
    fake.advance(500ms);
    redraw(*view);
    EXPECT_NEAR(last_frame().brightness, 0.8F, 1e-5F) << "from 0.6 towards 1, half way";
}

TEST_F(ViewTest, TheClockRendererArrivesWithTheLastResize)
{
    // The set-up answers Preparing on the first two polls and Ready on the third; the expectations
    // fit one poll per redraw and none during creation.
    int polls = 0;
    auto view = preparing_view([&]() -> ClockSetup::Poll {
        if (++polls < 3)
            return ClockSetup::Preparing {};
        return ClockSetup::Ready { renderer() };
    });
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->preparing());
    // Both resizes arrive while no renderer exists; only the last is passed on once the renderer
    // comes.
    view->resize(640, 480);
    redraw(*view);
    view->resize(1024, 768);
    redraw(*view);
    EXPECT_TRUE(frames.empty());
    EXPECT_TRUE(sizes.empty());
    // Third poll: the renderer receives the held 1024 × 768 and draws at once.
    redraw(*view);
    EXPECT_FALSE(view->preparing());
    EXPECT_THAT(sizes, ElementsAre(std::pair<std::uint32_t, std::uint32_t> { 1024, 768 }));
    EXPECT_EQ(frames.size(), 1u) << "the first frame comes with the renderer";
    view->resize(800, 600);
    EXPECT_EQ(sizes.size(), 2u) << "once there, resizes go straight on";
}

TEST_F(ViewTest, AFailedPreparationEndsTheRedraws)
{
    platform::log::Capture capture;
    // Every poll reports failure, so the first redraw returns that message as its error and logs
    // it once, with a prefix.
    auto view = preparing_view([] { return ClockSetup::Failed { "Renderer preparation panicked" }; });
    ASSERT_TRUE(view);
    auto drawn = view->redraw();
    ASSERT_TRUE(drawn.is_error());
    EXPECT_EQ(drawn.error(), "Renderer preparation panicked");
    EXPECT_THAT(capture.messages(Level::Error), ElementsAre("Renderer preparation failed: Renderer preparation panicked"));
}

TEST_F(ViewTest, ASetupFailureShowsTheMessageScreenAndLogsWhy)
{
    platform::log::Capture capture;
    fake.set_time(10, 0, 0, 0);
    auto view = ready_view();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->preparing());
    // The fallback is logged during creation, before any redraw.
    EXPECT_THAT(capture.messages(Level::Error), ElementsAre("No GPU, showing a message instead of the clock: no GPU here"));
    redraw(*view);
    EXPECT_EQ(frames.size(), 1u);
    // No time passes between creation and the frame, and the start is fake.now, so the delay is 0
    // ns; the frame's time is also logged at debug level without milliseconds.
    EXPECT_THAT(capture.messages(Level::Info), ElementsAre("First frame rendered 0ns after start"));
    EXPECT_THAT(capture.messages(Level::Debug), ElementsAre("Time: 10:00:00"));
}

TEST_F(ViewTest, TheFirstFrameCountsFromTheRunsStartForEitherRenderer)
{
    // The run started 2 s before the View; the clock's set-up takes 1 s, the
    // message screen 250 ms more, and the clock's preparation 500 ms.
    struct Case {
        const char* what;
        bool clock_arrives;
        const char* record;
    };
    const Case cases[] = {
        { "message screen", false, "First frame rendered 3.25s after start" },
        { "clock", true, "First frame rendered 3.5s after start" },
    };
    for (const auto& c : cases) {
        // A fresh capture per case, so each sees only its own log lines; fake time carries over
        // between cases, which is why started is recomputed from fake.now.
        platform::log::Capture capture;
        Instant started = fake.now - 2s;
        ViewParts parts;
        // Captures c by reference; that holds because the view is made and used within the same
        // iteration.
        parts.create_renderer = [&](auto&, auto&, auto&) -> Result<std::unique_ptr<ClockSetup>> {
            fake.advance(1s);
            if (!c.clock_arrives)
                return error("no GPU here");
            auto setup = std::make_unique<FakeSetup>();
            setup->answer = [this]() -> ClockSetup::Poll {
                fake.advance(500ms);
                return ClockSetup::Ready { renderer() };
            };
            return std::unique_ptr<ClockSetup>(std::move(setup));
        };
        parts.create_message_view = [this](auto&) -> Result<std::unique_ptr<ViewRenderer>> {
            fake.advance(250ms);
            return renderer();
        };
        parts.clock = fake.clock();
        auto view = view_or_none(View::create(FaceSource::builtin("<svg/>"), nullptr, {}, 1000, std::move(parts), started));
        ASSERT_TRUE(view) << c.what;
        redraw(*view);
        EXPECT_THAT(capture.messages(Level::Info), ElementsAre(c.record)) << c.what;
    }
}

TEST_F(ViewTest, NoViewWithoutEvenTheMessageScreen)
{
    ViewParts parts;
    parts.create_renderer = [](auto&, auto&, auto&) -> Result<std::unique_ptr<ClockSetup>> { return error("no GPU"); };
    parts.create_message_view = [](auto&) -> Result<std::unique_ptr<ViewRenderer>> {
        return error("Failed to create the drawing surface: no screen");
    };
    auto view = View::create(FaceSource::builtin("<svg/>"), nullptr, {}, 1000, std::move(parts), Instant());
    ASSERT_TRUE(view.is_error());
    EXPECT_EQ(view.error(), "Failed to create the drawing surface: no screen");
}

}
}
