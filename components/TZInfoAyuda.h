#pragma once

#include "components/RelatedProgramRunner.h"

#include <QHash>
#include <QObject>

class QLabel;

namespace cnm {

class DataSource;

// Turns labels into links to related programs: a click on a label, or Enter or Space while it
// has the focus, opens its program on the current record's keys.
class TZInfoAyuda : public QObject {
public:
    explicit TZInfoAyuda(QObject* owner = nullptr);

    // The records whose current one gives the keys.
    cnm::DataSource* DataSource() const { return dataSource_; }
    void setDataSource(cnm::DataSource* dataSource) { dataSource_ = dataSource; }

    // Makes the label a link to the program (or web address) at pPath, started with the
    // parameter text pParametros; the label's keys start empty. The task handle of the
    // suite's host has no use on this desktop and is not kept.
    void GenerarInfoLabels(QLabel* pLabel, const QString& pPath, qint64 pHandleTareas,
                           const QString& pParametros);
    // Adds to a link label the pairs of the ";"-separated names, in order: the related
    // program's field, a comma, the key field of the current record it takes, a semicolon.
    void CrearLlavesInformacion(const QString& pStringCampos, const QString& pStringLlaves,
                                QObject* PLblInfo);

    // What a label links to; empty for a label that is not a link.
    QString Path(const QLabel* label) const;
    QString Llaves(const QLabel* label) const;
    // Opens the label's program on the current record's keys, reporting a failure through the
    // dialogs. Without a current record a label with keys opens nothing.
    void Abrir(const QLabel* label);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Link {
        QString path;
        QString parameters;
        QString keys; // "field,key;" entries
    };

    QString condition(const Link& link) const;
    static void showActive(QLabel& label, bool active);

    cnm::DataSource* dataSource_ = nullptr;
    QHash<const QLabel*, Link> links_;
    RelatedProgramRunner runner_;
};

} // namespace cnm
