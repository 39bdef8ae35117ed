/*
 * Holds the fixed tables of filters and statuses that the dialog offers, and works out which of
 * the entered filters apply. The values of a page that is switched off stay in the object and are
 * only left out of active(), so switching it on again brings them back. Status letters have no
 * switch and apply whenever there are any.
 */
#include "components/QbeAdditionalFilters.h"

namespace cnm {

using namespace Qt::StringLiterals;

const QList<QbeFilterRow>& qbeContractFilterRows() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const QList<QbeFilterRow> rows{
        {u"Cargo"_s, u"COD_CARG"_s},
        {u"Centro de Costo"_s, u"COD_CCOS"_s},
        {u"Centro de Trabajo"_s, u"COD_CENP"_s},
        {u"Area de Riesgo"_s, u"COD_AREA"_s},
        {u"Grupo de Prototipos"_s, u"COD_GPRO"_s},
        {u"Clase de Nómina"_s, u"COD_TNOM"_s},
        {u"Tipo de Contrato"_s, u"TIP_CONT"_s},
        {u"Tipo de Salario"_s, u"TIP_SALA"_s},
        {u"Forma de Pago"_s, u"FOR_PAGO"_s},
        {u"Arbol"_s, u"COD_ARBO"_s},
        {u"Identificador de Arbol"_s, u"IDE_ARBO"_s},
        {u"Nivel 1"_s, u"COD_NIV1"_s},
        {u"Nivel 2"_s, u"COD_NIV2"_s},
        {u"Nivel 3"_s, u"COD_NIV3"_s},
        {u"Nivel 4"_s, u"COD_NIV4"_s},
        {u"Nivel 5"_s, u"COD_NIV5"_s},
        {u"Nivel 6"_s, u"COD_NIV6"_s},
        {u"Nivel 7"_s, u"COD_NIV7"_s},
        {u"Número de Nivel"_s, u"RMT_NIVE"_s},
        {u"Fecha de Contrato"_s, u"FEC_INGR"_s},
    };
    return rows;
}

const QList<QbeFilterRow>& qbeEmployeeFilterRows() {
    static const QList<QbeFilterRow> rows{
        {u"Nombres"_s, u"NOM_EMPL"_s},
        {u"Apellidos"_s, u"APE_EMPL"_s},
        {u"Tipo de Documento"_s, u"TIP_DOCU"_s},
        {u"Código Interno"_s, u"COD_INTE"_s},
        {u"Sexo"_s, u"SEX_EMPL"_s},
        {u"Nacionalidad"_s, u"NAC_IONA"_s},
        {u"Fecha de Nacimiento"_s, u"FEC_NACI"_s},
        {u"Estado Civil"_s, u"EST_CIVI"_s},
        {u"Nro. Documento"_s, u"REL_EMPL"_s},
    };
    return rows;
}

const QList<QbeStatusRow>& qbeStatusRows() {
    static const QList<QbeStatusRow> rows{
        {u"Activos"_s, u'A'},   {u"Inactivos"_s, u'I'},     {u"Pensionados"_s, u'P'},
        {u"Jubilados"_s, u'J'}, {u"Beneficiarios"_s, u'B'},
    };
    return rows;
}

QbeJoinFilters QbeAdditionalFilters::active() const {
    // Starts out empty, so a page that is switched off contributes nothing.
    QbeJoinFilters filters;
    if (contractsOn)
        filters.contract = values.contract;
    if (employeesOn)
        filters.employee = values.employee;
    filters.statusLetters = values.statusLetters;
    return filters;
}

// A page that is switched on counts even when none of its values is filled in, so true does not
// promise that active() holds a value.
bool QbeAdditionalFilters::anyActive() const {
    return contractsOn || employeesOn || !values.statusLetters.isEmpty();
}

} // namespace cnm
