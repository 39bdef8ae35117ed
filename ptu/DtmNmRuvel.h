#pragma once

#include "ptu/BatchedLookup.h"
#include "remote/SClientDataSet.h"

#include <QHash>
#include <QObject>
#include <QString>

namespace cnm {

struct DataModuleContext;
class ClientDataSet;

// The PTU data module: the PTU records (QryNmRuvel) with their rules and display fields, the
// parameters of the record's liquidation (QryNmPaptu) and the small look-up datasets.
class TDtmNmRuvel : public QObject {
public:
    explicit TDtmNmRuvel(QObject* owner = nullptr);

    SClientDataSet QryNmRuvel;
    SClientDataSet QryNmPaptu;
    SClientDataSet QryGnEmpre;
    SClientDataSet QryNmRuvelC;
    SClientDataSet QryGnTerce;
    SClientDataSet QryBiCargo;
    SClientDataSet QryBiCargo2;
    SClientDataSet QryGnMoned;
    SClientDataSet QryGnDivip;
    SClientDataSet QryNmVarig;
    SClientDataSet QryNmContr;

    // The selected company's currency symbol, set by the form at each company change.
    QString SimboloMoneda;

    // Every dataset reads through the context's connection; the rules use its scratch dataset,
    // user and engine. The context (normally the master form's) must outlive the binding.
    void bind(DataModuleContext& context);

    // Fills the report's signature table with the image of the liquidation's signer, fetched
    // from the server into the local application-data folder.
    void LeerImagen(ClientDataSet& signatureTable);

    // The local copy of a server file: its name part only, under the module's folder.
    static QString localSignaturePath(const QString& serverPath);

private:
    struct ThirdParty {
        QString names;
        QString surnames;
    };

    void declareRecordFields();
    void declareParameterFields();
    void declareLookups();

    void QryNmRuvelNewRecord(DataSet& dataSet);
    void QryNmRuvelAfterEdit(DataSet& dataSet);
    void QryNmRuvelBeforePost(DataSet& dataSet);
    void QryNmRuvelBeforeDelete(DataSet& dataSet);
    void QryNmRuvelAfterScroll(DataSet& dataSet);
    void QryNmRuvelCalcFields(DataSet& dataSet);
    void QryNmPaptuCalcFields(DataSet& dataSet);
    void QryNmRuvelCOD_EMPLChange(Field& field);

    // The open liquidation of the record's type ("R" for a difference) and sequence.
    bool openLiquidationExists(DataSet& record);
    // Reads the display values of the page of records that holds the one being calculated,
    // with one statement per look-up table for the keys not read yet.
    void readDisplayPage(DataSet& records);
    const ThirdParty& thirdParty(const Variant& code);
    void forgetLookups();
    DataModuleContext& context() const;
    ClientDataSet& scratch() const;

    DataModuleContext* context_ = nullptr;
    // Display values by key, for the life of one open of the records.
    BatchedLookup employees_;
    BatchedLookup cities_;
    BatchedLookup positions_;
    QHash<QString, ThirdParty> thirdParties_;
};

// The module's data module, set by the entry export.
extern TDtmNmRuvel* DtmNmRuvel;

} // namespace cnm
