#pragma once

#include "forms/ZLngCollection.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

class QWidget;

namespace cnm {

class DataSet;

// One translation of a dictionary.
class TZLanguage {
public:
    QString TRA_DUCC;
};

// Translates the texts of a form or a data module from a program's dictionary (JSON text, as
// the translation service returns it): captions, hints and item lists in text mode, field
// display labels (and the labels bound to the fields) in field mode, and the configured
// controls (Controles) under their own keys in label mode.
class TZLngDefi : public QObject {
public:
    explicit TZLngDefi(QObject* owner = nullptr);

    const QString& JsonText() const { return FStJsonText; }
    // Only stores the text: the tables are built from the first text a translation finds.
    void setJsonText(const QString& text) { FStJsonText = text; }
    TZLngGdControlList& Controles() { return FControles; }

    void Translate(QWidget& aForm);
    void Translate(QObject& aDataModule);

    // Whether the look-up tables have been built (at the first translation with a text).
    bool tablesBuilt() const { return FBoDiccionarios; }

private:
    enum class Mode { Text, Field, Label };
    using Table = QHash<QString, TZLanguage>;

    void translateOwner(QObject& owner);
    void buildTables();
    void apply(const QObject& owner, const Table& table, Mode mode);
    void translateComponent(const QList<QObject*>& components, QObject& component,
                            const Table& table, Mode mode);
    void translateFields(const QList<QObject*>& components, DataSet& dataSet,
                         const QString& labelKey, const Table& table, Mode mode);
    const TZLngGdControlItem* configuredItem(const QObject& component) const;

    TZLngGdControlList FControles;
    QString FStJsonText;
    QJsonObject FJsOLanguage;
    Table FDcTextoPlano;
    Table FDcCampos;
    Table FDcEtiquetas;
    bool FBoDiccionarios = false;
};

} // namespace cnm
