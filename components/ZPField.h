#pragma once

#include "platform/StringList.h"

#include <QToolButton>
#include <functional>

namespace cnm {

class DataSet;
class SDCOMConnection;

// The list-of-values button placed beside an edit: it carries the whole configuration of one
// lookup (statement, columns taken, fields written, titles, connection). Pressing it only
// fires clicked(); the form's handler fills SQL and shows the shared dialog with the button.
class TZPField : public QToolButton {
public:
    explicit TZPField(QWidget* parent = nullptr);

    StringList& Variables() { return variables_; }
    void setVariables(const QStringList& lines) { variables_.Assign(lines); }
    StringList& Valores() { return valores_; }
    void setValores(const QStringList& lines) { valores_.Assign(lines); }
    StringList& SQL() { return sql_; }
    void setSQL(const QStringList& lines) { sql_.Assign(lines); }
    StringList& Destino() { return destino_; }
    void setDestino(const QStringList& lines) { destino_.Assign(lines); }
    StringList& Titulos() { return titulos_; }
    void setTitulos(const QStringList& lines) { titulos_.Assign(lines); }

    QString Titulo;
    cnm::DataSet* DataSet = nullptr;
    SDCOMConnection* Servidor = nullptr;
    // Kept as stored with the forms; they change nothing here.
    QString DataBaseName;
    QString AliasField;
    std::function<void()> AssignSQL;
    bool Validate = false;
    bool AbortOnError = false;
    QString LookUpField;
    QString LookUpValue;
    // 0: the dialog shows every row at once; otherwise the query by example comes first.
    qint64 Tag = 0;

    // Clears SQL, Valores, Variables, Destino and Titulos.
    void Inicializar();

private:
    StringList variables_;
    StringList valores_;
    StringList sql_;
    StringList destino_;
    StringList titulos_;
};

} // namespace cnm
