#pragma once

#include <QMetaObject>
#include <QObject>

#include <utility>

namespace ht2207k::serial {

// Runs `call` once from `context`'s event loop, however often it is asked for before it runs:
// a link's notification never comes from inside a call of the console. `scheduled` is the
// caller's and says that the call is on its way.
template <typename Call> void callOnceQueued(QObject* context, bool& scheduled, Call call) {
    if (scheduled)
        return;
    scheduled = true;
    QMetaObject::invokeMethod(
        context,
        [&scheduled, call = std::move(call)] {
            scheduled = false;
            call();
        },
        Qt::QueuedConnection);
}

} // namespace ht2207k::serial
