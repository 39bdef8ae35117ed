#pragma once

#include "forms/ParameterDictionary.h"
#include "forms/ZDatasetToExportList.h"
#include "platform/Variant.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

class QTabWidget;

namespace cnm {

class ClientDataSet;
class DataSet;
class DCOMConnection;

// The base of every form of the client modules. It keeps the suite's names and hands each
// concern to its own piece: remote/RemoteCall (remote calls), ParameterDictionary,
// CompanyCurrency, PendingChanges, ZDatasetToExportList, OptionDialog, ControlHelpers,
// TextBetweenMarkers, LanguageStartUp and LinkedLibrariesDialog.
class TFrmCliAncestro : public QWidget {
public:
    explicit TFrmCliAncestro(QWidget* parent = nullptr);

    int ExecRemoteFunction(DCOMConnection& DCOMConn, const QString& FunctionName,
                           const Variant& pDataIn, Variant& pDataOut, QString& pStError);

    // The parameters of a client dataset as a dictionary; null when it has none.
    void ObtenerDiccParams(const ClientDataSet& pDataset,
                           std::unique_ptr<TZParamsDictionary>& pDiccParams);
    // The currency symbol of a company, trimmed; empty when it has none.
    QString ObtenerSimboloMoneda(ClientDataSet& pCdsTemporal, qint16 gSmCodEmpr);
    // Reads the language of the user (or company) and, when it is another than the forms' own,
    // fetches the program's dictionary for the translation components. Dataset errors
    // propagate; a failing translation service leaves the captions as designed. Nothing
    // happens without a scratch dataset.
    void InicLanguage(ClientDataSet* pCdsTemporal, const QString& gStCodiUsua,
                      const QString& gStNombProg);
    void InicLanguage(ClientDataSet* pCdsTemporal, qint16 gSmCodEmpr, const QString& gStNombProg);
    // Translates a form or a data module with the registry's and this form's translation
    // components.
    void Traducir(QWidget& aForm);
    void Traducir(QObject& aDataModule);

    // Refuses to go on while the dataset holds an unsaved edit or insert.
    void ValidarDtsState(const DataSet& pDtsValidar);

    // The datasets offered for export with detail.
    void ExportarConDetalle_Agregar(ClientDataSet* aDataSet, const QString& aTitulo,
                                    ExportNotifyEvent aOnBeforeExport);
    void ExportarConDetalle_Eliminar(ClientDataSet* aDataSet);

    // A modal choice among options built at run time; the chosen index, or -1 when cancelled
    // or when nothing was chosen.
    int InputOptionSelect(const QString& caption, const QStringList& options, int selected,
                          const QString& groupCaption);

    // Enables or disables a control and everything inside it, colouring each with the given
    // colour unless that colour is invalid (the "none" colour).
    static void PropagateEnable(QWidget* pControl, bool Value, const QColor& aClEnabled,
                                const QColor& aClDisabled);
    static void PropagateEnable(const QList<QWidget*>& pControls, bool Value,
                                const QColor& aClEnabled, const QColor& aClDisabled);

    static void SetPageControlTab(QTabWidget* aPageControl, int aPageIndex,
                                  bool ActivePageTabVisible, bool HideTabs);
    // Centres aControl on aParent's size, in aControl's own parent's coordinates.
    static void CenterControl(QWidget* aControl, const QWidget* aParent, bool doVertical);

    // The text between markers A and B ("BOF" and "EOF" stand for the ends), with or without
    // the markers.
    static QString CopyFromTo(const QString& S, const QString& A, const QString& B, bool IncludeAB);

protected:
    // Menu handler of "Librerías Vinculadas": the linked libraries, in a dialog owned by this
    // form.
    void MostrarLibreriasVinculadas();
};

} // namespace cnm
