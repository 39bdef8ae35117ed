#pragma once

#include <QString>

namespace cnm {

// Shell folder identifiers (CSIDL) of the folders the suite asks for.
enum Csidl : int {
    CsidlDesktop = 0x0000,
    CsidlPersonal = 0x0005, // documents
    CsidlMyMusic = 0x000d,
    CsidlMyVideo = 0x000e,
    CsidlDesktopDirectory = 0x0010,
    CsidlAppData = 0x001a,      // per-user, roaming
    CsidlLocalAppData = 0x001c, // per-user, this machine
    CsidlInternetCache = 0x0020,
    CsidlCommonAppData = 0x0023, // every user's
    CsidlMyPictures = 0x0027,
    CsidlProfile = 0x0028,
};

// The user's folder for a CSIDL, from the XDG folders; empty for an identifier without one.
// Nothing is created.
QString CarpetaEspecial(int Csidl);

// Takes "\" and "/" alike as separators and gives a path with "/": the folder part trimmed,
// doubled separators inside made single, a leading double one (a network path) kept.
QString NormalizarRuta(const QString& Ruta);

// Relativa (either separator, leading one or not) under the special folder, normalised; with
// CrearCarpeta its folder is made, with its parents, when missing (a failure is not an error:
// writing the file will say so). Empty when the special folder is unknown: the relative path
// alone would land at the root of the file system.
QString RutaCarpetaEspecial(int Csidl, const QString& Relativa, bool CrearCarpeta);

// RutaCarpetaEspecial under the per-user application-data folder.
QString RutaLocalAppData(const QString& Relativa, bool CrearCarpeta);

} // namespace cnm
