/*
 * Reads the symbol of a company's currency with one parameterised query, replacing the command
 * text of the dataset lent by the caller.
 */
#include "forms/CompanyCurrency.h"

#include "platform/ClientDataSet.h"

namespace cnm {

QString companyCurrencySymbol(ClientDataSet& scratch, qint16 company) {
    scratch.Close();
    // The left join keeps the company's row even when its currency code matches no currency.
    scratch.setCommandText(QStringLiteral("SELECT\r\n"
                                          "  A.COD_EMPR, A.COD_MONE, B.NOM_MONE,\r\n"
                                          "  B.INI_MONE, B.SIM_MONE\r\n"
                                          "FROM GN_EMPRE A\r\n"
                                          "LEFT JOIN GN_MONED B\r\n"
                                          "  ON A.COD_MONE = B.COD_MONE\r\n"
                                          "WHERE A.COD_EMPR = :PSM_COD_EMPR\r\n"
                                          "ORDER BY A.COD_EMPR"));
    scratch.Params().ParamByName(QStringLiteral("PSM_COD_EMPR")).setAsSmallInt(company);
    scratch.Open();
    // Copied out as a string before the dataset is closed.
    const QString symbol = scratch.FieldByName(QStringLiteral("SIM_MONE")).AsString().trimmed();
    scratch.Close();
    return symbol;
}

} // namespace cnm
