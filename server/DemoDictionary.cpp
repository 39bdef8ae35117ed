/*
 * Builds the Spanish-to-English dictionary of the demo data from tables fixed at compile time.
 * Three tables hold pairs of literals: texts shown on the forms, labels of configured controls,
 * and names of data fields. A template helper copies each table into one list and stamps its
 * entries with the dictionary mode that table belongs to. The public function runs the helper once
 * per table and returns the list, so a new pair needs only a new row in the right table. Nothing
 * here touches the database or keeps state between calls.
 */
#include "server/DemoDictionary.h"

namespace cnm::server {
namespace {

// One table row, without a mode, because the mode belongs to the whole table and is added by
// append. Plain pointers to literals let the tables be constexpr; QString objects are made only
// when the dictionary is built.
struct Translation {
    // The key side: Spanish text in plainTexts and labels, but a field identifier such as COD_EMPR
    // in fields. It is copied character for character, so case, accents and the "&" of menu
    // captions are part of it.
    const char16_t* original;
    // The English side. In menu captions it carries its own "&", which may mark another letter
    // than the original does, as in "&Sumatoria Columna" and "Column &Sum".
    const char16_t* translated;
};

// Captions, hints and items as the forms show them.
constexpr Translation plainTexts[] = {
    {u"NM : GESTION Y ADMON. DE REC. HUMANOS - Nómina - Participación de los trabajadores en "
     u"las utilidades.",
     u"NM : HUMAN RESOURCES MANAGEMENT - Payroll - Employee profit sharing."},
    {u"Participación de los trabajadores", u"Employee profit sharing"},
    {u"Tipo Liquidación", u"Settlement Type"},
    {u"Normal", u"Normal"},
    {u"Reliquidación", u"Resettlement"},
    {u"Diferencia", u"Difference"},
    {u"Estado Liquidación", u"Settlement Status"},
    {u"Liquidado", u"Settled"},
    {u"No Liquidado", u"Not Settled"},
    {u"Notas / Alertas", u"Notes / Alerts"},
    {u"Generar Reporte web", u"Generate Web Report"},
    {u"Lista de Valores", u"List of Values"},
    {u"Código", u"Code"},
    {u"Nombre Empleado", u"Employee First Name"},
    {u"Apellido Empleado", u"Employee Last Name"},
    {u"Año del Proceso", u"Process Year"},
    {u"Prcentaje a Distribuir", u"Percentage to Distribute"},
    {u"Valor a Distribuir", u"Amount to Distribute"},
    {u"Identificación", u"Identification"},
    {u"Nombres", u"First Names"},
    {u"Apellidos", u"Last Names"},
    {u"Nro. Contrato", u"Contract No."},
    {u"Total PTU", u"Total Profit Share"},
    {u"Fecha de Pago", u"Payment Date"},
    {u"Secuencial Liquidación", u"Settlement Sequence"},
    {u"Salario Anual", u"Annual Salary"},
    {u"Factor Salarios", u"Salary Factor"},
    {u"Total Remuneración", u"Total Remuneration"},
    {u"Factor de Ingresos", u"Income Factor"},
    {u"Menu Reportes", u"Reports Menu"},
    {u"Reporte", u"Report"},
    {u"Preliminar", u"Preview"},
    {u"Envio Correo PDF", u"Send PDF by E-mail"},
    {u"Correo Institucional", u"Institutional E-mail"},
    // The master form's menus and commands.
    {u"&Parámetros", u"&Parameters"},
    {u"Librerías Vinculadas", u"Linked Libraries"},
    {u"&Insertar", u"&Insert"},
    {u"&Eliminar", u"&Delete"},
    {u"E&ditar", u"E&dit"},
    {u"E&xportar", u"E&xport"},
    {u"&Exportar a Excel", u"&Export to Excel"},
    {u"Exportar a MS Acces&s", u"Export to MS Acces&s"},
    {u"Exportación estándar", u"Standard Export"},
    {u"&Reportes", u"&Reports"},
    {u"Generar Reportes", u"Generate Reports"},
    {u"&Graficas", u"&Charts"},
    {u"Cubo / Gráficas", u"Cube / Charts"},
    {u"&Correo", u"&Mail"},
    {u"Combinación con &Word", u"&Word Mail Merge"},
    {u"&Sumatoria Columna", u"Column &Sum"},
    {u"Ejecutar Filtros", u"Run Filters"},
    {u"Seleccionar X Fecha Auditoria", u"Select by Audit Date"},
    {u"Actualizacion en Grupo", u"Group Update"},
    {u"Borrado en Grupo", u"Group Delete"},
    {u"Copiar Registro", u"Copy Record"},
    {u"Cortar Registro", u"Cut Record"},
    {u"Pegar Registro", u"Paste Record"},
    {u"Log General", u"General Log"},
    {u"Log Registro", u"Record Log"},
    {u"Herramientas", u"Tools"},
    {u"Calculadora", u"Calculator"},
    {u"Ayuda", u"Help"},
    {u"Color Fila A", u"Row Colour A"},
    {u"Color Fila B", u"Row Colour B"},
    {u"Color Foco", u"Focus Colour"},
    {u"Colores Default", u"Default Colours"},
    {u"Desactivar Colores", u"Disable Colours"},
};

// Labels of configured controls.
constexpr Translation labels[] = {
    {u"EMPLEADO", u"Employee"},      {u"CONTRATO", u"Contract"}, {u"EMPRESA", u"Company"},
    {u"LIQUIDACION", u"Settlement"}, {u"PAGO", u"Payment"},
};

// The fields of QryNmRuvel and QryNmPaptu by name.
constexpr Translation fields[] = {
    {u"ACT_USUA", u"Updated By"},
    {u"ACT_ESTA", u"Update Status"},
    {u"ACT_HORA", u"Updated At"},
    {u"COD_EMPR", u"Company Code"},
    {u"ANO_PROC", u"Process Year"},
    {u"COD_EMPL", u"Identification"},
    {u"NRO_CONT", u"Contract No."},
    {u"SAL_ANUA", u"Annual Salary"},
    {u"DIA_LABO", u"Days Worked"},
    {u"DIA_NOLA", u"Days Not Worked"},
    {u"FAC_DIAS", u"Days Factor"},
    {u"PTU_DIAS", u"Profit Share by Days"},
    {u"FAC_SALA", u"Salary Factor"},
    {u"PTU_SALA", u"Profit Share by Salary"},
    {u"FEC_PAGO", u"Payment Date"},
    {u"CAS_CONT", u"Workflow Sequence"},
    {u"ADJ_GUID", u"GUID Identifier"},
    {u"TIP_LIQU", u"Settlement Type"},
    {u"SEC_LIQU", u"Settlement Sequence"},
    {u"EST_LIQU", u"Settlement Status"},
    {u"DtfTotalPtu", u"Total Profit Share"},
    {u"DtfNomEmpleado", u"First Names"},
    {u"DtfApeEmpleado", u"Last Names"},
    {u"dtfNmbEmpresa", u"Company"},
    {u"DtfNmbCargo", u"Position"},
    {u"DtfNmbMpiResi", u"City of Residence"},
    {u"DtfNmbTipDocu", u"Document Type"},
    {u"REN_NETA", u"Net Income"},
    {u"DIA_TRAB", u"Total Days Worked"},
    {u"VAL_SALA", u"Total Salaries"},
    {u"PTU_PORC", u"Percentage to Distribute"},
    {u"PTU_VALR", u"Amount to Distribute"},
    {u"COD_TERC", u"Signer"},
    {u"RUT_FIRM", u"Signature File"},
    {u"DtfNomTerc", u"Signer First Names"},
    {u"DtfApeTerc", u"Signer Last Names"},
};

// Taking the array by reference lets the compiler deduce Count, so no table needs a length or an
// end marker. With labels, Count is 5 and five entries are added. Entries go after those already
// in `out`; nothing is cleared, and a repeated original would be added again.
template <std::size_t Count>
void append(QList<DictionaryEntry>& out, brelt::DictionaryMode mode,
            const Translation (&translations)[Count]) {
    // QStringView finds the length by looking for the terminating null, so both members must point
    // to null-terminated strings. toString then makes a QString with its own copy of the
    // characters. The first row of labels becomes {Etiqueta, "EMPLEADO", "Employee"}.
    for (const Translation& translation : translations)
        out.append({mode, QStringView(translation.original).toString(),
                    QStringView(translation.translated).toString()});
}

} // namespace

// Builds a new list on each call and hands it to the caller by value, so changing the result
// affects no later call.
QList<DictionaryEntry> demoEnglishDictionary() {
    QList<DictionaryEntry> dictionary;
    // The mode and the table must be paired correctly here, since the compiler accepts any table
    // with any mode.
    append(dictionary, brelt::DictionaryMode::Texto, plainTexts);
    append(dictionary, brelt::DictionaryMode::Etiqueta, labels);
    // Rows of this table are keyed by field name, not by a visible caption, hence a mode of their
    // own.
    append(dictionary, brelt::DictionaryMode::Campo, fields);
    return dictionary;
}

} // namespace cnm::server
