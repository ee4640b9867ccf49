// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAnyStringView>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <span>

namespace outside {

// A default as a constant can hold it: a number as it is, a text as a view of a literal, a list of
// widths as a view of a constant array.
template <typename T> struct SettingDefault { using Type = T; };
template <> struct SettingDefault<QString> { using Type = QAnyStringView; };
template <> struct SettingDefault<QList<int>> { using Type = std::span<const int>; };

// One key of the settings file with the type that the program reads it as and the value it reads
// when nothing usable is stored. qint32: a whole number (what is stored but is not one reads as the
// default); QString: a text; QList<int>: widths in pixels, written as numbers joined by commas.
template <typename T> struct Setting {
    QAnyStringView section;
    QAnyStringView key;
    typename SettingDefault<T>::Type defaultValue;

    // The same key under another section, for a group of keys that its caller places.
    constexpr Setting In(QAnyStringView otherSection) const { return {otherSection, key, defaultValue}; }
};

namespace settings {

inline constexpr Setting<qint32> RequestTimeout{"HTTP", "Timeout", 180000};

inline constexpr Setting<QString> AccountLogin{"Autorization", "Login", ""};
// The older form of the password, scrambled; read once to move it into the Secret Service, then removed.
inline constexpr Setting<QString> OldAccountPassword{"Autorization", "Password", ""};

// The main window's list; -1 is "none stored".
inline constexpr Setting<qint32> ListLastSelected{"List", "Last Selected", -1};
inline constexpr Setting<qint32> ListTopIndex{"List", "Top Index", -1};

// The program's proxy; ProxySettings places these keys under the section its caller names.
inline constexpr QAnyStringView ProxySection = "HTTP Proxy";
inline constexpr Setting<qint32> ProxyType{ProxySection, "Type", 0};
inline constexpr Setting<QString> ProxyHost{ProxySection, "Host", ""};
inline constexpr Setting<qint32> ProxyPort{ProxySection, "Port", 0};
inline constexpr Setting<QString> ProxyUserName{ProxySection, "UserName", ""};

// The host's names; one may carry a port or a scheme.
inline constexpr Setting<QString> MainHost{"Tarnlow", "MainHost", "www.tarnlow.example"};
inline constexpr Setting<QString> AccountHost{"Tarnlow", "AccountHost", "my.tarnlow.example"};
inline constexpr Setting<QString> Domain{"Tarnlow", "Domain", "tarnlow.example"};
// What the main and the account host speak: "http", or "https"; anything else reads as "http".
inline constexpr Setting<QString> TarnlowScheme{"Tarnlow", "Scheme", "http"};

// Where the upload window and the command line send: "Tarnlow" or a custom uploader's name.
inline constexpr Setting<QString> UploadDestination{"Upload", "Destination", "Tarnlow"};

// The upload window's task list: file name, size, MIME type, flags, full file name.
inline constexpr int TaskColumnDefaults[] = {188, 72, 94, 48, 600};
inline constexpr Setting<QList<int>> TaskColumnWidths{"Column Widths", "Tasks List", TaskColumnDefaults};

// What goes to the clipboard when an upload run ends: 0 nothing, 1 the direct link, 2 the forum code,
// 3 the HTML code, 4 Markdown.
inline constexpr Setting<qint32> CopyAfterUpload{"Upload", "Copy After Upload", 0};

// The stamp of Links.XML as the program last wrote it, the numbers of FileServices::Stamp joined by
// spaces. A base loaded from a file with another stamp is written again by the next close, so that the
// file takes the program's own form.
inline constexpr Setting<QString> LinksWrittenStamp{"Links", "Written Stamp", ""};

// A registry hive or .reg export to read instead of the Wine prefix's.
inline constexpr Setting<QString> RegistryFile{"Registry", "File", ""};

} // namespace settings

} // namespace outside
