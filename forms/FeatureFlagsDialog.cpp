/*
 * Queries the flags of one program into a local dataset and shows them in a modal table. Data runs
 * from the dataset through a DataSource and a table model to showReadOnlyTable, all built for this
 * one call.
 */
#include "forms/FeatureFlagsDialog.h"

#include "forms/ReadOnlyTableDialog.h"
#include "platform/DataSource.h"
#include "platform/ui/DataSetTableModel.h"
#include "remote/SClientDataSet.h"

namespace cnm {

void showFeatureFlags(QWidget* parent, RecordSource& connection, const QString& program) {
    SClientDataSet flags;
    flags.setRemoteServer(&connection);
    flags.setProviderName(QStringLiteral("DtsPTemporal"));
    flags.setReadOnly(true);
    flags.setCommandText(QStringLiteral(" SELECT COD_VARI, VAL_VARI FROM GN_DDIGI \r\n"
                                        " WHERE UPPER(LTRIM(RTRIM(COD_PROG))) = :P_COD_PROG \r\n"
                                        " ORDER BY COD_VARI "));
    // The value is trimmed and upper-cased because the query does the same to the column: " abc "
    // is sent as "ABC" and matches a stored "abc ".
    flags.Params()
        .ParamByName(QStringLiteral("P_COD_PROG"))
        .setAsString(program.trimmed().toUpper());
    flags.Open();
    flags.FieldByName(QStringLiteral("COD_VARI")).setDisplayLabel(QStringLiteral("Variable"));
    flags.FieldByName(QStringLiteral("VAL_VARI")).setDisplayLabel(QStringLiteral("Valor"));

    // The source, the model and the dataset live on the stack; that is enough because
    // showReadOnlyTable returns only once its dialog has closed.
    DataSource source;
    source.setAutoEdit(false);
    source.setDataSet(&flags);
    DataSetTableModel model;
    model.setDataSource(&source);
    showReadOnlyTable(parent, QStringLiteral("featureFlagsDialog"), QStringLiteral("DigiFlags"),
                      model);
}

} // namespace cnm
