#pragma once

#include "core/console_state.h"

#include <QObject>

#include <functional>
#include <utility>

namespace ht2207k::serial {
class SerialLink;
}

// Owns the console's state and runs its handlers one at a time on the event thread. While a
// handler runs, also while it waits in a modal message box, no other handler starts: a serial
// notification that comes in meanwhile runs when it has ended (its bytes stay waiting in the
// link), and poll-timer expiries collapse into at most one pending tick.
class ConsoleDispatcher : public QObject {
    Q_OBJECT

public:
    ConsoleDispatcher(ht2207k::core::ConsoleView& view, ht2207k::serial::SerialLink& link,
                      QObject* parent = nullptr);

    const ht2207k::core::ConsoleState& state() const { return m_state; }

    // Runs at the end of every reply handler, once the window shows what the reply gave: for
    // an observer such as the traffic log, which must change nothing.
    using ReplyObserver = std::function<void(const ht2207k::core::ConsoleState&)>;
    void setReplyObserver(ReplyObserver observer) { m_replyObserver = std::move(observer); }

    void runStartup();

    // User actions. A modal message box keeps the user from acting while a handler runs.
    void onReadData();
    void onStartPolling();
    void onStopPolling();
    void onSetParameter(int n);
    void onReadAddress();
    void onChangeAddress();
    void onOpenPort();
    void onClosePort();
    void onPortChosen();
    void onBaudChosen();

    // A list entry selected by the console itself: part of the handler that selected it, so it
    // runs at once, inside that handler, as the startup expects.
    void onPortSelectedByConsole();
    void onBaudSelectedByConsole();

    void onTimerExpired();
    void onLinkNotified();

private:
    template <typename Handler> void run(Handler&& handler);
    template <typename Handler> void runNow(Handler&& handler);
    void reply();

    ht2207k::core::ConsoleState m_state;
    ht2207k::core::ConsoleView& m_view;
    ht2207k::serial::SerialLink& m_link;
    ReplyObserver m_replyObserver;
    bool m_running = false;
    bool m_replyPending = false;
    bool m_tickPending = false;
};
