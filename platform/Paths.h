#pragma once

#include <QString>

namespace cnm {

// The suite keeps its files under "c:\Zuvera\". Here that is one base folder: the setting
// ZUVERA_HOME when set, otherwise the user's XDG data folder + "/zuvera".
QString zuveraHome();

// Maps a suite path onto the base folder: "c:\Zuvera\Consultas\X.kqb" (any case, "\" or "/")
// and the relative "Consultas\X.kqb" both give <base>/Consultas/X.kqb. Each component matches an
// existing entry of another case, so "KDBLocal" and "kdblocal" name one folder. A path that would
// leave the base folder ("..", another drive) raises EConvertError. An absolute POSIX path is
// taken as it stands.
QString suitePath(const QString& path);

// The per-user local application-data folder (where downloaded images and logs go).
QString localAppDataFolder();

// Creates a folder and its missing parents; false when it cannot.
bool ForceDirectories(const QString& path);

// Appends one component to a folder with a single "/" between them.
QString joinPath(const QString& folder, const QString& name);

} // namespace cnm
