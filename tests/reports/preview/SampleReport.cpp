#include "SampleReport.h"

namespace cnm::test {
namespace {

ReportItem memo(const QString& name, const QRectF& geometry, const QString& text,
                HorizontalAlignment alignment = HorizontalAlignment::Left) {
    ReportItem item;
    item.name = name;
    item.geometry = geometry;
    item.text = text;
    item.horizontalAlignment = alignment;
    item.font.pointSize = 9;
    return item;
}

ReportBand band(ReportBandKind kind, const QString& name, double height, QList<ReportItem> items) {
    ReportBand result;
    result.kind = kind;
    result.name = name;
    result.height = height;
    result.items = std::move(items);
    return result;
}

} // namespace

SampleReport::SampleReport() {
    rows.FieldDefs().Add(QStringLiteral("CODIGO"), FieldType::Integer);
    rows.FieldDefs().Add(QStringLiteral("NOMBRE"), FieldType::String, 60);
    rows.FieldDefs().Add(QStringLiteral("IMPORTE"), FieldType::Float);
    rows.CreateDataSet();
    for (int row = 1; row <= rowCount; ++row) {
        rows.Append();
        rows.FieldByName(QStringLiteral("CODIGO")).setAsInteger(row);
        rows.FieldByName(QStringLiteral("NOMBRE"))
            .setAsString(row == 1          ? QStringLiteral("Álvarez <&> Núñez")
                         : row == rowCount ? QStringLiteral("Zúñiga Paz")
                                           : QStringLiteral("Trabajador %1").arg(row));
        rows.FieldByName(QStringLiteral("IMPORTE")).setAsFloat(1234.5 * row);
        rows.Post();
    }
    rows.First();
    data.addDataSet(QStringLiteral("Qry"), rows);

    report.name = QStringLiteral("ListadoDePrueba");
    const double width = report.page.bandWidth();
    ReportItem title = memo(QStringLiteral("Titulo"), QRectF(0, 0, width, 24),
                            QStringLiteral("LISTADO DE PRUEBA"), HorizontalAlignment::Center);
    title.font.pointSize = 12;
    title.font.bold = true;
    ReportBand master = band(
        ReportBandKind::MasterData, QStringLiteral("Filas"), 20,
        {memo(QStringLiteral("Codigo"), QRectF(0, 0, 60, 18), QStringLiteral("[Qry.\"CODIGO\"]")),
         memo(QStringLiteral("Nombre"), QRectF(70, 0, 400, 18), QStringLiteral("[Qry.\"NOMBRE\"]")),
         memo(QStringLiteral("Importe"), QRectF(width - 150, 0, 150, 18),
              QStringLiteral("[FormatFloat('#,##0.00', <Qry.\"IMPORTE\">)]"),
              HorizontalAlignment::Right)});
    master.dataSet = QStringLiteral("Qry");
    report.bands = {
        band(ReportBandKind::PageHeader, QStringLiteral("Cabecera"), 40, {title}),
        master,
        band(ReportBandKind::PageFooter, QStringLiteral("Pie"), 24,
             {memo(QStringLiteral("Pagina"), QRectF(0, 4, width, 18),
                   QStringLiteral("Página [Page#] de [TotalPages#]"), HorizontalAlignment::Right)}),
    };
}

} // namespace cnm::test
