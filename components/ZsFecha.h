#pragma once

#include "platform/DataSource.h"

#include <QString>
#include <QToolButton>
#include <functional>

namespace cnm {

// The small calendar button placed beside a date edit. A click opens the calendar window;
// the chosen date is written as text into the bound field (DataSource + DatField) by the data
// source's AutoEdit rules, and kept in Fecha either way ("Unknown" after a cancel). An error of
// the run is shown to the user; a refusal (EAbort) shows nothing.
class TZsFecha : public QToolButton {
public:
    explicit TZsFecha(QWidget* parent = nullptr);

    const QString& Fecha() const { return FFecha; }
    void setFecha(const QString& fecha) { FFecha = fecha; }
    const QString& DatField() const { return FDatField; }
    void setDatField(const QString& fieldName) { FDatField = fieldName; }
    // Not owned; the button forgets a data source that is destroyed.
    cnm::DataSource* DataSource() const { return FDataLink.DataSource(); }
    void setDataSource(cnm::DataSource* dataSource) { FDataLink.setDataSource(dataSource); }

    // The form's own click handler: runs after the chosen date was written, and not when the
    // run failed. (Handlers connected to clicked run after the date too, but also after a
    // failure.)
    std::function<void(TZsFecha& Sender)> OnClick;

private:
    // The picker run; raises what reading or writing the field, or OnClick, raises.
    void Click();
    QString startingText() const;
    void writeToField(const QString& text);
    // The bound field, or null while the dataset is closed or gone.
    Field* boundField() const;

    QString FFecha;
    QString FDatField;
    DataLink FDataLink;
};

} // namespace cnm
