// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's persistent settings: the HTTP timeout, what an upload puts on the clipboard, the
// account and the picture list's position.
// The values live in the program's state; the password lives only in the Secret Service.

#include "platform/Result.h"

#include <QString>

class ListPosition;
class ProgramState;

namespace outside {
class SettingsStore;
} // namespace outside

namespace modSettings {

// Reads the timeout (below 1000 ms gives 180000), what an upload copies (an unknown number copies
// nothing), then the account. A failure is what the caller must tell the person: there is a login,
// but its stored password cannot be read.
outside::Result LoadSettings(ProgramState& state);
outside::Result LoadAccount(ProgramState& state);
// Writes the timeout and what an upload copies, then the account. A failure is what the caller must
// tell the person: the new password cannot be stored. It comes once a run; later failures to store
// answer done.
outside::Result SaveSettings(ProgramState& state);
outside::Result SaveAccount(ProgramState& state);
// The same into store, which may be in a batch.
outside::Result SaveSettings(ProgramState& state, outside::SettingsStore& store);
outside::Result SaveAccount(ProgramState& state, outside::SettingsStore& store);

void SaveListPosition(ListPosition& window);
void SaveListPosition(ListPosition& window, outside::SettingsStore& store);
// Failures inside are ignored.
void RestoreListPosition(ListPosition& window);

// The password stored by older versions under "Autorization"/"Password"; empty when it is not
// made of hexadecimal digit pairs.
QString DecodeOldPassword(const QString& stored);

} // namespace modSettings
