// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The destinations a run can send to: Tarnlow, built in and always first, then the custom uploaders in
// name order; and the one chosen, which the settings remember.

#include "platform/Result.h"
#include "upload/Destination.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <memory>

namespace Destinations {

inline constexpr QLatin1StringView TarnlowName("Tarnlow");

QStringList Names(const ProgramState& state);
// The destination of that name; null, with the reason, for a name that names none or one that cannot
// be read.
std::unique_ptr<Destination> Open(ProgramState& state, const QString& name, outside::Result& result);
// The chosen destination's name: the one the settings remember while it exists, else Tarnlow.
QString Chosen(const ProgramState& state);
void Choose(const QString& name);

} // namespace Destinations
