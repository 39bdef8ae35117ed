/*
 * Gives client forms a common base whose methods forward to free functions and add little of their
 * own: null checks, the form itself as owner or source of translators, and bool arguments turned
 * into enums. The class declares no fields, so what a call works on comes from its arguments or
 * from the widget and its children. A change of behaviour therefore belongs in the function
 * called, while the signatures here are what derived forms depend on.
 */
#include "forms/FrmCliAncestro.h"

#include "forms/CompanyCurrency.h"
#include "forms/ControlHelpers.h"
#include "forms/LanguageStartUp.h"
#include "forms/LinkedLibrariesDialog.h"
#include "forms/OptionDialog.h"
#include "forms/PendingChanges.h"
#include "forms/TextBetweenMarkers.h"
#include "remote/RemoteCall.h"

#include <QFontDatabase>

namespace cnm {
namespace {

// Turns the bool of the PropagateEnable overloads into the enum that setEnabledWithChildren
// expects.
Enablement enablement(bool enabled) {
    return enabled ? Enablement::Enabled : Enablement::Disabled;
}

} // namespace

TFrmCliAncestro::TFrmCliAncestro(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmCliAncestro"));
    setWindowTitle(QStringLiteral("FrmCliAncestro"));
    resize(527, 242);
    // The font is set only when installed, since Qt would otherwise substitute another family;
    // without it the form keeps its inherited font. The size is in pixels, so it does not follow
    // the screen's DPI as a point size would.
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
    // The assignment frees any dictionary the caller's pointer held before. It leaves null for a
    // dataset without parameters, so callers must test the pointer before using it.
    pDiccParams = parameterDictionary(pDataset);
}

QString TFrmCliAncestro::ObtenerSimboloMoneda(ClientDataSet& pCdsTemporal, qint16 gSmCodEmpr) {
    return companyCurrencySymbol(pCdsTemporal, gSmCodEmpr);
}

// The type of the second argument picks the overload: a QString looks the language up by user, a
// qint16 by company.
void TFrmCliAncestro::InicLanguage(ClientDataSet* pCdsTemporal, const QString& gStCodiUsua,
                                   const QString& gStNombProg) {
    if (pCdsTemporal)
        loadDictionaryOfUser(*this, *pCdsTemporal, gStCodiUsua, gStNombProg);
}

void TFrmCliAncestro::InicLanguage(ClientDataSet* pCdsTemporal, qint16 gSmCodEmpr,
                                   const QString& gStNombProg) {
    if (pCdsTemporal)
        loadDictionaryOfCompany(*this, *pCdsTemporal, gSmCodEmpr, gStNombProg);
}

void TFrmCliAncestro::Traducir(QWidget& aForm) {
    // This form supplies the translators and aForm is what gets translated, so the two may be
    // different objects. The QObject overload ends in the same call.
    translateWithTranslatorsOf(*this, aForm);
}

void TFrmCliAncestro::Traducir(QObject& aDataModule) {
    translateWithTranslatorsOf(*this, aDataModule);
}

void TFrmCliAncestro::ValidarDtsState(const DataSet& pDtsValidar) {
    // Returns quietly when nothing is pending and throws ZuveraException otherwise, so it must be
    // called before the step it guards.
    ensureNoPendingChanges(pDtsValidar);
}

void TFrmCliAncestro::ExportarConDetalle_Agregar(ClientDataSet* aDataSet, const QString& aTitulo,
                                                 ExportNotifyEvent aOnBeforeExport) {
    // The callback was taken by value, so it can be moved on without touching the caller's own.
    addToExportList(aDataSet, aTitulo, std::move(aOnBeforeExport));
}

void TFrmCliAncestro::ExportarConDetalle_Eliminar(ClientDataSet* aDataSet) {
    removeFromExportList(aDataSet);
}

int TFrmCliAncestro::InputOptionSelect(const QString& caption, const QStringList& options,
                                       int selected, const QString& groupCaption) {
    return selectOption(this, caption, options, selected, groupCaption);
}

void TFrmCliAncestro::PropagateEnable(QWidget* pControl, bool Value, const QColor& aClEnabled,
                                      const QColor& aClDisabled) {
    setEnabledWithChildren(pControl, enablement(Value), aClEnabled, aClDisabled);
}

void TFrmCliAncestro::PropagateEnable(const QList<QWidget*>& pControls, bool Value,
                                      const QColor& aClEnabled, const QColor& aClDisabled) {
    setEnabledWithChildren(pControls, enablement(Value), aClEnabled, aClDisabled);
}

void TFrmCliAncestro::SetPageControlTab(QTabWidget* aPageControl, int aPageIndex,
                                        bool ActivePageTabVisible, bool HideTabs) {
    // The two flags are independent: with HideTabs and without ActivePageTabVisible the current
    // page's tab is hidden too, leaving pages that only code can switch.
    selectPage(aPageControl, aPageIndex,
               ActivePageTabVisible ? ActiveTab::Shown : ActiveTab::Hidden,
               HideTabs ? OtherTabs::Hidden : OtherTabs::LeftAsTheyAre);
}

void TFrmCliAncestro::CenterControl(QWidget* aControl, const QWidget* aParent, bool doVertical) {
    // Without doVertical the control keeps its present y and only x changes.
    centreControl(aControl, aParent,
                  doVertical ? Centring::HorizontalAndVertical : Centring::Horizontal);
}

QString TFrmCliAncestro::CopyFromTo(const QString& S, const QString& A, const QString& B,
                                    bool IncludeAB) {
    return textBetweenMarkers(S, A, B, IncludeAB ? Markers::Included : Markers::Excluded);
}

void TFrmCliAncestro::MostrarLibreriasVinculadas() {
    // Passing no folder makes showLinkedLibraries evaluate its default, clientLibraryFolder(), at
    // this call, so an exception from there comes out of this handler.
    showLinkedLibraries(this);
}

} // namespace cnm
