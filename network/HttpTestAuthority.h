// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace outside {

// For tests only: the requests of the calling thread trust the authority of these PEM certificates
// instead of the system's, for hosts and proxies alike; empty returns to the system's. The program never
// calls it.
void TrustTestAuthority(const QByteArray& pem);

} // namespace outside
