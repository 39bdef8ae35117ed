#include "remote/SpecialFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace cnm {
namespace {

const QString Separator = QStringLiteral("/");
const QString DoubleSeparator = QStringLiteral("//");

// Every user's data folder: the first of the system's XDG data folders.
QString commonDataFolder() {
    const QStringList folders =
        QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    return folders.value(1);
}

} // namespace

QString CarpetaEspecial(int Csidl) {
    const auto user = [](QStandardPaths::StandardLocation location) {
        return QStandardPaths::writableLocation(location);
    };
    switch (Csidl) {
    case CsidlDesktop:
    case CsidlDesktopDirectory:
        return user(QStandardPaths::DesktopLocation);
    case CsidlPersonal:
        return user(QStandardPaths::DocumentsLocation);
    case CsidlMyMusic:
        return user(QStandardPaths::MusicLocation);
    case CsidlMyVideo:
        return user(QStandardPaths::MoviesLocation);
    case CsidlMyPictures:
        return user(QStandardPaths::PicturesLocation);
    case CsidlAppData:
        return user(QStandardPaths::GenericConfigLocation);
    case CsidlLocalAppData:
        return user(QStandardPaths::GenericDataLocation);
    case CsidlInternetCache:
        return user(QStandardPaths::GenericCacheLocation);
    case CsidlCommonAppData:
        return commonDataFolder();
    case CsidlProfile:
        return user(QStandardPaths::HomeLocation);
    default:
        return {};
    }
}

QString NormalizarRuta(const QString& Ruta) {
    QString path = Ruta;
    path.replace(u'\\', u'/');
    const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
    const QString name = path.mid(nameStart);
    QString folder = path.left(nameStart).trimmed();
    if (folder.isEmpty())
        return name;
    const bool network = folder.startsWith(DoubleSeparator);
    folder.replace(DoubleSeparator, Separator);
    if (network)
        folder.prepend(Separator);
    return folder + name; // the folder part ends with its separator
}

QString RutaCarpetaEspecial(int Csidl, const QString& Relativa, bool CrearCarpeta) {
    const QString folder = CarpetaEspecial(Csidl);
    if (folder.isEmpty())
        return {};
    const QString path =
        NormalizarRuta(Relativa.isEmpty() ? folder : folder + Separator + Relativa);
    if (CrearCarpeta)
        QDir().mkpath(path.left(path.lastIndexOf(u'/') + 1));
    return path;
}

QString RutaLocalAppData(const QString& Relativa, bool CrearCarpeta) {
    return RutaCarpetaEspecial(CsidlLocalAppData, Relativa, CrearCarpeta);
}

} // namespace cnm
