// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace outside {

// Secrets of this application in the desktop's Secret Service (no clear-text fallback).
// Each call waits for the service's answer on a local event loop.
namespace SecretStore {

// Unavailable: no service answered, or the secret is there but locked away.
enum class Result { Found, NotFound, Unavailable };

Result Read(const QString& key, QString& value);
// False when the secret could not be stored (no service, locked, refused).
bool Write(const QString& key, const QString& value);
bool Remove(const QString& key);

} // namespace SecretStore
} // namespace outside
