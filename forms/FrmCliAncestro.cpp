#include "forms/FrmCliAncestro.h"

#include "platform/ClientDataSet.h"
#include "platform/Exceptions.h"
#include "remote/RemoteCall.h"

#include <QButtonGroup>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace cnm {
namespace {

// Delphi's Copy: a start below 1 counts as 1, a count past the end is cut, a count of zero or
// less gives nothing. Positions are 1-based.
QString copy(const QString& text, qsizetype index, qsizetype count) {
    if (index < 1)
        index = 1;
    if (count <= 0 || index > text.size())
        return {};
    return text.mid(index - 1, count);
}

// Delphi's Pos: the 1-based position of the first occurrence, 0 when absent.
qsizetype position(const QString& marker, const QString& text) {
    return marker.isEmpty() ? 0 : text.indexOf(marker) + 1;
}

void colour(QWidget* control, const QColor& color) {
    if (!color.isValid())
        return;
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Window, color);
    control->setPalette(palette);
}

} // namespace

TFrmCliAncestro::TFrmCliAncestro(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmCliAncestro"));
    setWindowTitle(QStringLiteral("FrmCliAncestro"));
    resize(527, 242);
    if (QFontDatabase::families().contains(QStringLiteral("Tahoma"))) {
        QFont tahoma(QStringLiteral("Tahoma"));
        tahoma.setPixelSize(11);
        setFont(tahoma);
    }
}

int TFrmCliAncestro::ExecRemoteFunction(DCOMConnection& DCOMConn, const QString& FunctionName,
                                        const Variant& pDataIn, Variant& pDataOut,
                                        QString& pStError) {
    return ExecRemoteFunctionTS(DCOMConn, FunctionName, pDataIn, pDataOut, pStError);
}

void TFrmCliAncestro::ObtenerDiccParams(const ClientDataSet& pDataset,
                                        std::unique_ptr<TZParamsDictionary>& pDiccParams) {
    const Params& params = pDataset.Params();
    if (params.Count() == 0) {
        pDiccParams.reset();
        return;
    }
    pDiccParams = std::make_unique<TZParamsDictionary>();
    for (int i = 0; i < params.Count(); ++i) {
        quint16 type = varVariant;
        switch (params[i].DataType()) {
        case FieldType::String:
        case FieldType::FixedChar:
        case FieldType::WideString:
            type = varString;
            break;
        case FieldType::Smallint:
            type = varSmallint;
            break;
        case FieldType::Integer:
            type = varInteger;
            break;
        case FieldType::Boolean:
            type = varBoolean;
            break;
        case FieldType::Float:
            type = varDouble;
            break;
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::DateTime:
            type = varDate;
            break;
        default:
            break;
        }
        pDiccParams->insert(params[i].Name(), TZParams{params[i].Value(), type});
    }
}

QString TFrmCliAncestro::ObtenerSimboloMoneda(ClientDataSet& pCdsTemporal, qint16 gSmCodEmpr) {
    pCdsTemporal.Close();
    pCdsTemporal.setCommandText(QStringLiteral("SELECT\r\n"
                                               "  A.COD_EMPR, A.COD_MONE, B.NOM_MONE,\r\n"
                                               "  B.INI_MONE, B.SIM_MONE\r\n"
                                               "FROM GN_EMPRE A\r\n"
                                               "LEFT JOIN GN_MONED B\r\n"
                                               "  ON A.COD_MONE = B.COD_MONE\r\n"
                                               "WHERE A.COD_EMPR = :PSM_COD_EMPR\r\n"
                                               "ORDER BY A.COD_EMPR"));
    pCdsTemporal.Params().ParamByName(QStringLiteral("PSM_COD_EMPR")).setAsSmallInt(gSmCodEmpr);
    pCdsTemporal.Open();
    const QString symbol =
        pCdsTemporal.FieldByName(QStringLiteral("SIM_MONE")).AsString().trimmed();
    pCdsTemporal.Close();
    return symbol;
}

void TFrmCliAncestro::ValidarDtsState(const DataSet& pDtsValidar) {
    if (pDtsValidar.State() == DataSetState::Edit || pDtsValidar.State() == DataSetState::Insert)
        throw ZuveraException(QStringLiteral(
            "Hay cambios pendientes que deben ser aplicados y/o cancelados antes de continuar. "
            "Valide por favor."));
}

void TFrmCliAncestro::ExportarConDetalle_Agregar(ClientDataSet* aDataSet, const QString& aTitulo,
                                                 ExportNotifyEvent aOnBeforeExport) {
    if (!ExportList())
        ExportList() = std::make_unique<TZDatasetToExportList>();
    ExportList()->Add(aDataSet, aTitulo, std::move(aOnBeforeExport));
}

void TFrmCliAncestro::ExportarConDetalle_Eliminar(ClientDataSet* aDataSet) {
    if (ExportList())
        ExportList()->Remove(aDataSet);
}

int TFrmCliAncestro::InputOptionSelect(const QString& caption, const QStringList& options,
                                       int selected, const QString& groupCaption) {
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("dlgInputSelect"));
    dialog.setWindowTitle(caption.trimmed());
    dialog.setMinimumSize(287, 102);
    dialog.resize(287, 102);
    const QFontMetrics metrics(dialog.font());
    auto width = [&metrics](const QString& text) {
        return metrics.horizontalAdvance(text.trimmed());
    };

    auto* group = new QGroupBox(&dialog);
    group->setObjectName(QStringLiteral("rdgTipSele"));
    group->setTitle(groupCaption.trimmed().isEmpty() ? QStringLiteral("Seleccione una opción")
                                                     : groupCaption.trimmed());
    int groupWidth = std::max({185, width(group->title()) + 32, width(dialog.windowTitle())});
    int groupHeight = 24;
    auto* buttons = new QButtonGroup(&dialog);
    for (int k = 0; k < options.size(); ++k) {
        auto* option = new QRadioButton(options[k].trimmed(), group);
        buttons->addButton(option, k);
        option->move(8, 20 + k * 28 - 4);
        groupHeight = (k + 1) * 28;
        groupWidth = std::max(groupWidth, width(options[k]) + 32);
    }
    if (selected >= 0 && selected < options.size())
        buttons->button(selected)->setChecked(true);
    group->setGeometry(8, 8, groupWidth, groupHeight + 20);

    auto* ok = new QPushButton(QStringLiteral("Aceptar"), &dialog);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    ok->setGeometry(group->x() + group->width() + 8, 8, 75, 25);
    auto* cancel = new QPushButton(QStringLiteral("Cancelar"), &dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    cancel->setGeometry(ok->x(), ok->y() + ok->height() + 8, 75, 25);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    setTabOrder(group, ok);
    setTabOrder(ok, cancel);

    const int clientHeight = std::max(dialog.height(), group->y() + group->height() + 8);
    const int clientWidth = std::max(
        {dialog.width(), width(dialog.windowTitle()) + 64, group->width() + ok->width() + 24});
    dialog.resize(clientWidth, clientHeight);
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    return buttons->checkedId();
}

void TFrmCliAncestro::PropagateEnable(QWidget* pControl, bool Value, const QColor& aClEnabled,
                                      const QColor& aClDisabled) {
    if (!pControl)
        return;
    for (QWidget* child : pControl->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        PropagateEnable(child, Value, aClEnabled, aClDisabled);
    pControl->setEnabled(Value);
    colour(pControl, Value ? aClEnabled : aClDisabled);
}

void TFrmCliAncestro::PropagateEnable(const QList<QWidget*>& pControls, bool Value,
                                      const QColor& aClEnabled, const QColor& aClDisabled) {
    for (QWidget* control : pControls)
        PropagateEnable(control, Value, aClEnabled, aClDisabled);
}

void TFrmCliAncestro::SetPageControlTab(QTabWidget* aPageControl, int aPageIndex,
                                        bool ActivePageTabVisible, bool HideTabs) {
    if (!aPageControl)
        return;
    if (HideTabs)
        for (int i = 0; i < aPageControl->count(); ++i)
            aPageControl->setTabVisible(i, false);
    if (aPageIndex >= 0 && aPageIndex <= aPageControl->count() - 1)
        aPageControl->setCurrentIndex(aPageIndex);
    if (aPageControl->currentIndex() >= 0)
        aPageControl->setTabVisible(aPageControl->currentIndex(), ActivePageTabVisible);
}

void TFrmCliAncestro::CenterControl(QWidget* aControl, const QWidget* aParent, bool doVertical) {
    int top = aControl->y();
    if (doVertical)
        top = aParent->height() / 2 - aControl->height() / 2;
    aControl->move(aParent->width() / 2 - aControl->width() / 2, top);
}

QString TFrmCliAncestro::CopyFromTo(const QString& S, const QString& A, const QString& B,
                                    bool IncludeAB) {
    const bool fromStart = A == QStringLiteral("BOF");
    const bool toEnd = B == QStringLiteral("EOF");
    const QString a = fromStart ? QString() : A;
    const QString b = toEnd ? QString() : B;
    const qsizetype start = fromStart ? 1 : position(a, S);
    const qsizetype end = toEnd ? S.size() + 1 : position(b, S);
    if (IncludeAB)
        return copy(S, start, end + b.size() - start);
    return copy(S, start + a.size(), end - (start + a.size()));
}

} // namespace cnm
