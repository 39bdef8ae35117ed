#pragma once

#include <QString>

namespace cnm {

// The suite keeps its files under "c:\Zuvera\". Here that is one base folder: the setting
// ZUVERA_HOME when set, otherwise the user's XDG data folder + "/zuvera".
QString zuveraHome();

// Maps a suite path onto the base folder: "c:\Zuvera\Consultas\X.kqb" (any case, "\" or "/"),
// "\Zuvera\Consultas\X.kqb" and the relative "Consultas\X.kqb" all give <base>/Consultas/X.kqb.
// "." is dropped and ".." resolved. Each component matches an existing entry of another case when
// no entry has its exact case, so "KDBLocal" and "kdblocal" name one folder. EConvertError is
// raised for an empty path, an empty component ("a\\b"), a ".." above the base folder and a
// path elsewhere ("d:\x", "c:\windows"). An absolute POSIX path (from the user's own file
// pickers) is only cleaned.
QString suitePath(const QString& path);

// The per-user local application-data folder (where downloaded images and logs go): the XDG data
// home, normally ~/.local/share. It is not created here.
QString localAppDataFolder();

// Creates a folder and its missing parents; false when it cannot.
bool ForceDirectories(const QString& path);

// Appends one component to a folder with a single "/" between them.
QString joinPath(const QString& folder, const QString& name);

} // namespace cnm
