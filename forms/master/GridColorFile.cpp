/*
 * Loads and stores three grid colours as text in one INI section. Reading and writing get the path
 * from one helper and share the section and key constants, so what one writes the other finds.
 * Reading forgives each colour on its own, while a failed write is raised again with the file's
 * path in the message.
 */
#include "forms/master/GridColorFile.h"

#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Variant.h"

#include <QDir>

namespace cnm {

namespace {

const QString section = QStringLiteral("GRILLA");
const QString rowAKey = QStringLiteral("ColorFilaA");
const QString rowBKey = QStringLiteral("ColorFilaB");
const QString focusKey = QStringLiteral("ColorFoco");

QString colorFileName() {
    return suitePath(QStringLiteral("c:\\Zuvera\\Version\\textos.ini"));
}

QColor readColor(const IniFile& file, const QString& key) {
    const QString name = file.ReadString(section, key);
    if (name.trimmed().isEmpty())
        return {};
    // A text that is no colour ends like a blank one, as an invalid QColor, so one bad entry does
    // not cost the other two.
    try {
        return colorOf(Variant(name));
    } catch (const EConvertError&) {
        return {};
    }
}

} // namespace

std::optional<GridRowColors> readGridColors() {
    const IniFile file(colorFileName());
    if (!file.SectionExists(section))
        return std::nullopt;
    return GridRowColors{readColor(file, rowAKey), readColor(file, rowBKey),
                         readColor(file, focusKey)};
}

void writeGridColors(const GridRowColors& colors) {
    IniFile file(colorFileName());
    try {
        // QColor::name() gives "#rrggbb", so pure red is stored as "#ff0000" and alpha is not
        // kept.
        file.WriteString(section, rowAKey, colors.rowA.name());
        file.WriteString(section, rowBKey, colors.rowB.name());
        file.WriteString(section, focusKey, colors.focus.name());
    } catch (const Exception&) {
        throw Exception(
            QStringLiteral("No se pudo guardar la configuración de colores de la grilla en el "
                           "archivo %1.")
                .arg(QDir::toNativeSeparators(file.fileName())));
    }
}

} // namespace cnm
