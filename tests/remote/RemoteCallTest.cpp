// Remote calls and the form ancestor's dataset helpers against the in-process server.
#include "remote/RemoteCall.h"

#include "forms/FrmCliAncestro.h"
#include "platform/Exceptions.h"
#include "remote/SClientDataSet.h"
#include "server/DemoData.h"
#include "tests/support/EmbeddedSession.h"

#include <QFile>
#include <QStringView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace cnm {
namespace {

const QString signature = QStringView(server::DemoSignatureFile).toString();

class RemoteCallTest : public testing::Test {
protected:
    test::EmbeddedSession session;
    QTemporaryDir local;
};

TEST_F(RemoteCallTest, ReplyShapes) {
    Variant out;
    QString error;
    // Results follow the error text.
    EXPECT_EQ(ExecRemoteFunctionTS(session.connection(), QStringLiteral("GetFile"),
                                   VarArrayOf({signature}), out, error),
              0);
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(out.count(), 1);
    EXPECT_TRUE(out[0].toBytes().startsWith("\x89PNG"));

    // No arguments: the request holds only the name, and the server says what is missing.
    EXPECT_EQ(ExecRemoteFunctionTS(session.connection(), QStringLiteral("GetFile"), Variant(), out,
                                   error),
              1);
    EXPECT_TRUE(error.contains(QStringLiteral("GetFile")));
    EXPECT_TRUE(out.isArray());
    EXPECT_EQ(out.count(), 0);

    // A reply of one element: the text, and no results.
    EXPECT_EQ(ExecRemoteFunctionTS(session.connection(), QStringLiteral("EnviarEmail"),
                                   VarArrayOf({1}), out, error),
              1);
    EXPECT_TRUE(error.contains(QStringLiteral("EnviarEmail")));
    EXPECT_EQ(out.count(), 0);
}

TEST_F(RemoteCallTest, ALostConnectionGivesTheLocalText) {
    session.connection().Close();
    Variant out = 5;
    QString error;
    EXPECT_EQ(ExecRemoteFunctionTS(session.connection(), QStringLiteral("Enviar'Email"), Variant(),
                                   out, error),
              1);
    EXPECT_TRUE(error.startsWith(
        QStringLiteral("Error al llamar la función remota 'Enviar''Email'\r\nError: ")))
        << qPrintable(error);
    EXPECT_TRUE(out.isEmpty());
}

TEST(ValOfVarArrayTest, BoundsNullsAndDefaults) {
    const Variant array = VarArrayOf({1, Variant::null(), QStringLiteral("x")});
    struct Case {
        Variant value;
        int index;
        Variant fallback;
        Variant expected;
    };
    const Case cases[] = {
        {array, 0, Variant(), 1},
        {array, 2, 9, QStringLiteral("x")},
        {array, 1, 9, 9}, // a null element gives the default
        {array, 3, 9, 9}, // past the end
        {array, 3, Variant(), Variant::null()},
        {array, -1, 9, 9},
        {Variant(7), 0, 9, 9}, // not an array
        {array, 1, Variant::null(), Variant::null()},
    };
    for (const Case& c : cases) {
        Variant result = ValOfVarArray(c.value, c.index, c.fallback);
        EXPECT_EQ(result.type(), c.expected.type()) << c.index;
        EXPECT_TRUE(result == c.expected) << c.index;
    }
}

TEST_F(RemoteCallTest, RecibirArchivoWritesOnlyWholeFiles) {
    const QString target = local.filePath(QStringLiteral("firma.png"));
    QString error;
    ASSERT_TRUE(RecibirArchivo(signature, target, session.connection(), error))
        << qPrintable(error);
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("\x89PNG"));

    const QString refused = local.filePath(QStringLiteral("nada.png"));
    EXPECT_FALSE(
        RecibirArchivo(QStringLiteral("../../etc/passwd"), refused, session.connection(), error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(refused));

    // A local file that cannot be written raises and leaves nothing behind.
    const QString unwritable = local.filePath(QStringLiteral("no/such/folder/firma.png"));
    EXPECT_THROW(RecibirArchivo(signature, unwritable, session.connection(), error), Exception);
    EXPECT_FALSE(QFile::exists(unwritable));
}

TEST_F(RemoteCallTest, CurrencySymbolAndParameterDictionary) {
    TFrmCliAncestro form;
    SClientDataSet scratch;
    scratch.setRemoteServer(&session.connection());
    scratch.setProviderName(QStringLiteral("DtsPTemporal"));
    EXPECT_EQ(form.ObtenerSimboloMoneda(scratch, 1), QStringLiteral("S/"));
    EXPECT_FALSE(scratch.Active());
    EXPECT_EQ(form.ObtenerSimboloMoneda(scratch, 99), QString());

    std::unique_ptr<TZParamsDictionary> dictionary = std::make_unique<TZParamsDictionary>();
    SClientDataSet noParams;
    noParams.setCommandText(QStringLiteral("SELECT * FROM GN_EMPRE"));
    form.ObtenerDiccParams(noParams, dictionary);
    EXPECT_EQ(dictionary, nullptr);

    SClientDataSet withParams;
    withParams.setCommandText(
        QStringLiteral("UPDATE X SET A = :PST_A, B = :PSM_B, C = :PFL_C, D = :PDT_D, E = :P_E"));
    withParams.Params().ParamByName(QStringLiteral("PST_A")).setAsString(QStringLiteral("a"));
    withParams.Params().ParamByName(QStringLiteral("PSM_B")).setAsSmallInt(2);
    withParams.Params().ParamByName(QStringLiteral("PFL_C")).setAsFloat(3.5);
    withParams.Params().ParamByName(QStringLiteral("PDT_D")).setAsDateTime(DateTime(45000.5));
    form.ObtenerDiccParams(withParams, dictionary);
    ASSERT_NE(dictionary, nullptr);
    EXPECT_EQ(dictionary->value(QStringLiteral("PST_A")).TIP_DATO, varString);
    EXPECT_EQ(dictionary->value(QStringLiteral("PSM_B")).TIP_DATO, varSmallint);
    EXPECT_EQ(dictionary->value(QStringLiteral("PFL_C")).TIP_DATO, varDouble);
    EXPECT_EQ(dictionary->value(QStringLiteral("PDT_D")).TIP_DATO, varDate);
    EXPECT_EQ(dictionary->value(QStringLiteral("P_E")).TIP_DATO, varVariant);
    EXPECT_TRUE(dictionary->value(QStringLiteral("PSM_B")).VAL_PARA == 2);
}

TEST_F(RemoteCallTest, PendingChangesAndTheExportList) {
    TFrmCliAncestro form;
    SClientDataSet dataSet;
    dataSet.setName(QStringLiteral("QryNmRuvel"));
    dataSet.setRemoteServer(&session.connection());
    dataSet.setProviderName(QStringLiteral("DtsPNmRuvel"));
    dataSet.setCommandText(QStringLiteral("  SELECT * FROM NM_RUVEL WHERE COD_EMPR = 1  "));
    dataSet.setPacketRecords(3);
    dataSet.Open();
    EXPECT_NO_THROW(form.ValidarDtsState(dataSet));
    dataSet.Edit();
    EXPECT_THROW(form.ValidarDtsState(dataSet), ZuveraException);
    dataSet.Cancel();

    form.ExportarConDetalle_Agregar(&dataSet, QStringLiteral(" Liquidaciones "), {});
    form.ExportarConDetalle_Agregar(&dataSet, QStringLiteral("Otra vez"), {});
    ASSERT_NE(ExportList(), nullptr);
    EXPECT_EQ(ExportList()->Count(), 1);
    EXPECT_EQ((*ExportList())[0].SQLInicial(),
              QStringLiteral("SELECT * FROM NM_RUVEL WHERE COD_EMPR = 1"));
    EXPECT_EQ(
        ExportList()->Titulos({QStringLiteral(" Exportación estándar "), QStringLiteral("  ")}),
        (QStringList{QStringLiteral("Exportación estándar"), QStringLiteral("Liquidaciones")}));
    form.ExportarConDetalle_Eliminar(&dataSet);
    EXPECT_EQ(ExportList()->IndexOf(&dataSet), -1);
    ExportList().reset();
}

} // namespace
} // namespace cnm
