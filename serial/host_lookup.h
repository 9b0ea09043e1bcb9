#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <chrono>

namespace ht2207k::serial {

// The addresses of `host` (a name or an address), found by the deadline; none when it has
// none or the resolver has not answered by then. The lookup runs in a thread of its own, so
// a resolver that hangs holds the caller only until the deadline.
QList<QHostAddress> hostAddressesBy(const QString& host,
                                    std::chrono::steady_clock::time_point deadline);

} // namespace ht2207k::serial
