#pragma once

#include "console_state.h"
#include "fake_link.h"
#include "fake_view.h"
#include "port_handlers.h"
#include "startup.h"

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
