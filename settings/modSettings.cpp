// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/modSettings.h"

#include "platform/AnsiCodePage.h"
#include "platform/SecretStore.h"
#include "platform/SettingsStore.h"
#include "settings/ListPosition.h"
#include "state/ProgramState.h"

#include <algorithm>
#include <limits>

namespace modSettings {

namespace {

namespace keys = outside::settings;

// The account password's key in the Secret Service.
QString PasswordKey() {
    return QStringLiteral("Autorization/Password");
}

// The older form scrambled each byte b as S(b) = (167 * b + 91) mod 256. 167 is odd, so S is a
// bijection; 23 * 167 = 1 (mod 256) gives its inverse below.
quint8 Unscramble(quint8 v) {
    return static_cast<quint8>(23u * static_cast<unsigned>(v - 91));
}

qint16 ToInt16(qint32 value) {
    return static_cast<qint16>(
        std::clamp<qint32>(value, std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()));
}

// A 16-bit list value; what is stored there but does not fit reads as the default.
qint32 ReadInt16(const outside::SettingsStore& store, const outside::Setting<qint32>& setting) {
    const qint32 value = store.Read(setting);
    if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
        return setting.defaultValue;
    return value;
}

// Start-up reads the account once, so this is said once a run.
outside::Result NotRead() {
    return outside::Result::Failure(
        QStringLiteral("Не удалось прочитать сохранённый пароль: хранилище паролей недоступно или "
                       "заблокировано. Пока пароль не введён в окне \"Параметры авторизации\", закачка "
                       "на сервер идёт без входа в систему."));
}

// The caller tells the person whatever this answers, so the flag keeps it to once a run.
outside::Result NotStored(ProgramState& state) {
    if (state.ToldPasswordNotStored)
        return {};
    state.ToldPasswordNotStored = true;
    return outside::Result::Failure(
        QStringLiteral("Не удалось сохранить пароль: хранилище паролей недоступно. "
                       "При следующем запуске программы пароль нужно будет ввести заново."));
}

} // namespace

QString DecodeOldPassword(const QString& stored) {
    QString password;
    for (qsizetype i = 0; i < stored.size(); i += 4) {
        int value = 0;
        for (qsizetype j = i; j < std::min(i + 2, stored.size()); ++j) {
            const int digit = outside::HexDigitValue(stored.at(j));
            if (digit < 0)
                return {};
            value = value * 16 + digit;
        }
        password.prepend(outside::FromAnsi(Unscramble(static_cast<quint8>(value))));
    }
    return password;
}

outside::Result LoadSettings(ProgramState& state) {
    const outside::SettingsStore store;
    state.RequestTimeout = store.Read(keys::RequestTimeout);
    if (state.RequestTimeout < 1000)
        state.RequestTimeout = keys::RequestTimeout.defaultValue;
    const qint32 copy = store.Read(keys::CopyAfterUpload);
    state.CopyAfterUpload =
        copy >= static_cast<qint32>(UploadCopy::Nothing) && copy <= static_cast<qint32>(UploadCopy::Markdown)
            ? static_cast<UploadCopy>(copy)
            : UploadCopy::Nothing;
    return LoadAccount(state);
}

outside::Result LoadAccount(ProgramState& state) {
    const outside::SettingsStore store;
    state.AccountLogin = store.Read(keys::AccountLogin);
    QString password;
    const outside::SecretStore::Result found = outside::SecretStore::Read(PasswordKey(), password);
    state.PasswordFromOldForm = found != outside::SecretStore::Result::Found;
    if (state.PasswordFromOldForm)
        password = DecodeOldPassword(store.Read(keys::OldAccountPassword));
    state.AccountPassword = password;
    state.LoadedPassword = password;
    // Without an account there is no password to miss.
    if (found == outside::SecretStore::Result::Unavailable && password.isEmpty() &&
        !state.AccountLogin.isEmpty())
        return NotRead();
    return {};
}

outside::Result SaveSettings(ProgramState& state) {
    outside::SettingsStore store;
    return SaveSettings(state, store);
}

outside::Result SaveSettings(ProgramState& state, outside::SettingsStore& store) {
    store.Write(keys::RequestTimeout, state.RequestTimeout);
    store.Write(keys::CopyAfterUpload, static_cast<qint32>(state.CopyAfterUpload));
    return SaveAccount(state, store);
}

outside::Result SaveAccount(ProgramState& state) {
    outside::SettingsStore store;
    return SaveAccount(state, store);
}

outside::Result SaveAccount(ProgramState& state, outside::SettingsStore& store) {
    store.Write(keys::AccountLogin, state.AccountLogin);

    // Only a password that the person entered in this run replaces or removes the stored one: the
    // one read at start-up is there already, and one that could not be read must not be wiped.
    const QString& password = state.AccountPassword;
    if (password != state.LoadedPassword) {
        const bool stored = password.isEmpty() ? outside::SecretStore::Remove(PasswordKey())
                                               : outside::SecretStore::Write(PasswordKey(), password);
        outside::Result result;
        if (stored) {
            state.LoadedPassword = password;
            state.PasswordFromOldForm = false;
        } else if (!password.isEmpty()) {
            result = NotStored(state);
        }
        // The older form holds a password that is no longer the one in use.
        store.Remove(keys::OldAccountPassword);
        return result;
    }
    if (!state.PasswordFromOldForm)
        return {};
    // The older form moves into the Secret Service; it stays while nothing better holds its password.
    if (password.isEmpty() || outside::SecretStore::Write(PasswordKey(), password)) {
        store.Remove(keys::OldAccountPassword);
        state.PasswordFromOldForm = false;
    }
    return {};
}

void SaveListPosition(ListPosition& window) {
    outside::SettingsStore store;
    SaveListPosition(window, store);
}

void SaveListPosition(ListPosition& window, outside::SettingsStore& store) {
    if (window.ListCount() < 1 || window.ListIndex() < 0)
        return;
    store.Write(keys::ListLastSelected, ToInt16(window.ListIndex()));
    store.Write(keys::ListTopIndex, ToInt16(window.TopIndex()));
}

void RestoreListPosition(ListPosition& window) {
    const qint32 count = window.ListCount();
    if (count < 1)
        return;
    const outside::SettingsStore store;
    const qint32 current = window.ListIndex();
    const qint32 fallback = current >= 0 ? current : 0;
    // Nothing stored, or nothing usable, reads as -1: the current line stays.
    qint32 selected = ReadInt16(store, keys::ListLastSelected);
    if (selected == -1)
        selected = fallback;
    if (selected >= 0 && selected < count)
        window.SelectLine(selected);
    const qint32 top = ReadInt16(store, keys::ListTopIndex);
    if (top >= 0 && top < count)
        window.ScrollToTop(top);
}

} // namespace modSettings
