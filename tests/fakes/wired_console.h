#pragma once

#include "core/console_state.h"
#include "core/startup.h"
#include "fake_link.h"
#include "fake_view.h"
#include "serial/port_handlers.h"

using namespace ht2207k::core;
using namespace ht2207k::serial;

// The fake window and link wired as the real window wires them: choosing a list entry runs
// its selection handler. Link this with port_handlers.
struct WiredConsole {
    ConsoleState state;
    FakeView view;
    FakeLink link;

    WiredConsole() {
        view.onPortSelected = [this] { portSelected(state, view, link); };
        view.onBaudSelected = [this] { baudSelected(state, view, link); };
    }

    // Startup as the window runs it, then a mark so a test sees only its own link calls.
    std::size_t started() {
        startup(state, view, link);
        return link.calls.size();
    }
};
