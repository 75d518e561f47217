/*
 * Tests a router that passes a command id along a chain of targets in the order they were added,
 * and asks the same chain for the command's enabled and checked state. The fixture chains a view,
 * document, frame and application in that order. Handlers log "name:id" into ran, and update
 * handlers set state. OnCommand returns the target that ran the command, or nullptr. A command
 * runs only if it is enabled when it arrives; its state comes from an update handler where one
 * exists, else from whether any target handles the id.
 */
#include "platform/command_routing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Distinct ids, each named for the part it plays in the fixture's bindings.
constexpr unsigned kViewOnly = 1;
constexpr unsigned kInTwoTargets = 2;
constexpr unsigned kApplicationOnly = 3;
constexpr unsigned kUnhandled = 4;
constexpr unsigned kDisabledByUpdate = 5;
constexpr unsigned kChecked = 6;
constexpr unsigned kUpdateWithoutHandler = 7;

// Four targets chained as the program chains them, each recording the commands it carried out.
class CommandRoutingTest : public ::testing::Test {
  protected:
    CommandRoutingTest() {
        Bind(view, kViewOnly);
        Bind(view, kDisabledByUpdate);
        Bind(view, kChecked);
        Bind(document, kInTwoTargets);
        Bind(frame, kInTwoTargets);
        Bind(application, kApplicationOnly);
        // Only the view binds kDisabledByUpdate, and its own update handler disables it, so the
        // command is never run.
        view.map.OnUpdateCommand(kDisabledByUpdate,
                                 [](CommandState& state) { state.enabled = false; });
        // The frame's update handler reads barVisible each time state is asked for, so a test that
        // changes it sees the new value.
        frame.map.OnUpdateCommand(kChecked,
                                  [this](CommandState& state) { state.checked = barVisible; });
        // kUpdateWithoutHandler has an update handler on the application but no handler on any
        // target.
        application.map.OnUpdateCommand(kUpdateWithoutHandler,
                                        [](CommandState& state) { state.enabled = true; });
        // Chain order sets priority: for kInTwoTargets, the document is added before the frame and
        // wins.
        for (const CommandTarget* target : {&view, &document, &frame, &application}) {
            router.AddTarget(*target);
        }
    }

    void Bind(CommandTarget& target, unsigned id) {
        // Records which target ran which id, so a test can check both that a command ran and where
        // it ran.
        target.map.OnCommand(
            id, [this, &target, id] { ran.push_back(target.name + ":" + std::to_string(id)); });
    }

    CommandTarget view{"view", {}};
    CommandTarget document{"document", {}};
    CommandTarget frame{"frame", {}};
    CommandTarget application{"application", {}};
    CommandRouter router;
    std::vector<std::string> ran;
    bool barVisible = true;
};

TEST_F(CommandRoutingTest, CommandGoesToTheFirstTargetThatHandlesIt) {
    struct Case {
        unsigned id;
        std::string carriedOutBy;  // empty: dropped
    };
    const Case cases[] = {
        {kViewOnly, "view"},
        {kInTwoTargets, "document"},  // the document comes before the frame
        {kApplicationOnly, "application"},
        {kUnhandled, ""},
        {kDisabledByUpdate, ""},
        {kUpdateWithoutHandler, ""},  // enabled by its update handler, yet nothing carries it out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ran.clear();
        const CommandTarget* target = router.OnCommand(c.id);
        if (c.carriedOutBy.empty()) {
            EXPECT_EQ(target, nullptr);
            EXPECT_TRUE(ran.empty());
        } else {
            ASSERT_NE(target, nullptr);
            EXPECT_EQ(target->name, c.carriedOutBy);
            EXPECT_EQ(ran, std::vector<std::string>{c.carriedOutBy + ":" + std::to_string(c.id)});
        }
    }
}

TEST_F(CommandRoutingTest, StateComesFromTheUpdateHandlerOrFromWhetherAnyTargetHandlesTheCommand) {
    struct Case {
        unsigned id;
        CommandState state;
    };
    const Case cases[] = {
        {kViewOnly, {true, std::nullopt}},           // a handler and no update handler
        {kUnhandled, {false, std::nullopt}},         // no handler anywhere
        {kDisabledByUpdate, {false, std::nullopt}},  // the update handler disables it
        {kChecked, {true, true}},  // the frame's update handler checks it for the view's command
        {kUpdateWithoutHandler, {true, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(router.QueryState(c.id), c.state);
    }
}

TEST_F(CommandRoutingTest, StateIsAskedAgainWhenTheCommandComes) {
    bool enabled = true;
    // Here the document gains a handler and an update handler for kUnhandled. The update handler
    // reads enabled by reference, so changing enabled later changes what it reports.
    document.map.OnCommand(kUnhandled, [this] { ran.push_back("document:unhandled"); });
    document.map.OnUpdateCommand(kUnhandled,
                                 [&enabled](CommandState& state) { state.enabled = enabled; });
    EXPECT_TRUE(router.QueryState(kUnhandled).enabled);

    enabled = false;  // changed after the menu showed it enabled
    // OnCommand asks for state again rather than using the earlier answer, so the now-disabled
    // command returns nullptr and nothing runs.
    EXPECT_EQ(router.OnCommand(kUnhandled), nullptr);
    EXPECT_TRUE(ran.empty());

    barVisible = false;
    EXPECT_EQ(router.QueryState(kChecked).checked, false);
}

TEST(CommandRouterTest, EmptyChainDropsEverything) {
    CommandRouter router;
    // With no targets nothing handles the id, so the command is disabled and dropped.
    EXPECT_FALSE(router.QueryState(kViewOnly).enabled);
    EXPECT_EQ(router.OnCommand(kViewOnly), nullptr);
}

}  // namespace
