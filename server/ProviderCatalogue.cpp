/*
 * Holds the fixed table of dataset providers and finds them by name. Each entry joins a provider's
 * name to its own statement, the table its updates go to, and whether a client may send a
 * statement instead. The list is built once, on first use, and a lookup index pointing into it is
 * built on the first search; neither changes afterwards, so the pointers handed out stay good
 * while the program runs.
 */
#include "server/ProviderCatalogue.h"

#include <QHash>

namespace cnm::server {
namespace {

// The empty table is what makes the provider read-only: its updates have nowhere to go. Client
// statements are refused unless the entry asks otherwise, so an entry without a third argument can
// run nothing but its own statement.
ProviderDef readOnly(const char* name, const char* statement,
                     CommandText text = CommandText::Refused) {
    return {QString::fromLatin1(name), QString::fromLatin1(statement), QString(), text};
}

// The table is named apart from the statement because it is not derived from it; when an entry
// changes, both have to be kept in step. Accepting client statements for reading does not alter
// where the updates go.
ProviderDef editing(const char* name, const char* statement, const char* table,
                    CommandText text = CommandText::Refused) {
    // The fields are filled by position, so the order here has to follow the members of
    // ProviderDef. The texts are taken as Latin-1, which leaves plain ASCII unchanged; keep new
    // statements to that.
    return {QString::fromLatin1(name), QString::fromLatin1(statement), QString::fromLatin1(table),
            text};
}

// A name with a colon, such as :P_COD_EMPR, is a parameter whose value has to be supplied when the
// statement runs. The prefixes differ between entries, and some have none, as :FORCWOR, so a
// renamed parameter no longer meets a client that sets it by its old name. The entry for
// DtsPTemporal is written out in full because neither helper fits it: it has no table, yet takes
// updates.
QList<ProviderDef> buildCatalogue() {
    // Upper case is not handled alike everywhere. DtsPGnNotas, DtsPGnNfile and DtsPGnConot raise
    // only the column, so the form name has to arrive in capitals: where comparison minds case,
    // "Notas" finds nothing and "NOTAS" does. DtsPDRepo and DtsPGnUempr raise both sides and take
    // either. DtsPBiCargo finds the position through the employee's contract, DtsPBiCargo2
    // directly by its code. DtsPExiste is a count, so it gives a row even without matches, with
    // EXISTE at 0; its notes of type G count whoever wrote them.
    return {
        // The PTU records; the query by example and the filters send their own statements.
        editing("DtsPNmRuvel", "SELECT *\r\nFROM NM_RUVEL", "NM_RUVEL", CommandText::Read),
        readOnly("DtsPNmPaptu", "SELECT REN_NETA, DIA_TRAB, VAL_SALA, PTU_PORC,\r\n"
                                "       PTU_VALR, COD_TERC, RUT_FIRM\r\n"
                                "  FROM NM_PAPTU\r\n"
                                " WHERE COD_EMPR = :PSM_COD_EMPR\r\n"
                                "   AND ANO_EJER = :PSM_ANO_EJER\r\n"
                                "AND SEC_LIQU = :PSM_SEC_LIQU"),
        // The dynamic reports read the default company with a statement of their own.
        readOnly("DtsGnEmpre",
                 "SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR, DIR_EMPR, "
                 "COD_MONE, IDE_ALNU FROM GN_EMPRE WHERE COD_EMPR = :PSM_COD_EMPR",
                 CommandText::Read),
        // The scratch provider of every form: whatever single read the client sends, with its
        // updates going to the one table of that statement.
        {QStringLiteral("DtsPTemporal"), QString(), QString(), CommandText::ReadAndUpdate},
        readOnly("DtsPNmRuvelC", "SELECT COD_EMPL FROM NM_RUVEL WHERE COD_EMPR = :P_COD_EMPR "
                                 "AND COD_EMPL = :P_COD_EMPL AND NRO_CONT = :P_NRO_CONT "
                                 "AND ANO_PROC = :P_ANO_PROC AND TIP_LIQU = :P_TIP_LIQU "
                                 "AND SEC_LIQU = :P_SEC_LIQU"),
        readOnly("DtsPGnTerce", "SELECT COD_TERC, NOM_TERC, APE_TERC\r\n"
                                "  FROM GN_TERCE\r\n"
                                " WHERE COD_EMPR = :PSM_COD_EMPR\r\n"
                                "   AND COD_TERC = :PFL_COD_TERC"),
        readOnly("DtsPBiCargo", "SELECT C.COD_CARG, B.NOM_CARG FROM NM_CONTR C JOIN BI_CARGO B "
                                "ON B.COD_EMPR = C.COD_EMPR AND B.COD_CARG = C.COD_CARG "
                                "WHERE C.COD_EMPR = :P_COD_EMPR AND C.COD_EMPL = :P_COD_EMPL "
                                "AND C.NRO_CONT = :P_NRO_CONT"),
        readOnly("DtsPBiCargo2", "SELECT COD_CARG, NOM_CARG FROM BI_CARGO "
                                 "WHERE COD_EMPR = :P_COD_EMPR AND COD_CARG = :P_COD_CARG"),
        readOnly("DtsPGnMoned", "SELECT SIM_MONE FROM GN_MONED WHERE COD_MONE = :P_COD_MONE"),
        readOnly("DtsPGnDivip", "SELECT D.NOM_MPIO FROM BI_EMPLE E JOIN GN_DIVIP D "
                                "ON D.COD_PAIS = E.PAI_RESI AND D.COD_DPTO = E.DPT_RESI "
                                "AND D.COD_MPIO = E.MPI_RESI AND D.COD_LOCA = E.LOC_RESI "
                                "WHERE E.COD_EMPR = :P_COD_EMPR AND E.COD_EMPL = :P_COD_EMPL"),
        readOnly("DtsPNmVarig", "SELECT VAL_VARI FROM NM_VARIG "
                                "WHERE COD_EMPR = :P_COD_EMPR AND COD_VARI = :P_COD_VARI"),
        readOnly("DtsPNmContr", "SELECT NRO_CONT, COD_CARG FROM NM_CONTR "
                                "WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPL = :P_COD_EMPL "
                                "AND IND_ACTI = 'A'"),
        // The progress display sets only the company and the process.
        readOnly("DtsPGnRgpro",
                 "SELECT RMT_IPRO, COD_EMPR, COD_EMPL, NOM_EMPL, NRO_REGI, COD_USUA, COD_PROG, "
                 "RES_RGPR, DES_RGPR, FEC_RGPR, NUM_RGPR FROM GN_RGPRO "
                 "WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_IPRO = :PIN_RMT_IPRO"),
        // Notes: the notes form sends the list it shows; alone, the provider reads one note.
        editing("DtsPGnNotas",
                "SELECT FOR_NOTA, RMT_NOTA, CAM_NOTA, CON_CAMP, ALE_NOTA, TIP_ALER, FEC_ALER, "
                "CUM_ALER, TEM_NOTA, PRI_ALER, COR_ALER, USU_NOTA, USU_ALTE, FEC_NOTA, "
                "DES_NOT1, DES_NOT2, DES_NOT3, DES_NOT4, DES_NOT5, MOS_NOTA, LIT_NOTA, "
                "ACT_USUA, ACT_HORA, ACT_ESTA FROM GN_NOTAS "
                "WHERE UPPER(FOR_NOTA) = :PST_FOR_NOTA AND RMT_NOTA = :PIN_RMT_NOTA",
                "GN_NOTAS", CommandText::Read),
        editing("DtsPGnNfile",
                "SELECT ACT_USUA, ACT_HORA, ACT_ESTA, \r\n FOR_NOTA, RMT_NOTA, RUT_FILE, \r\n "
                "DES_FILE \r\n FROM GN_NFILE \r\n WHERE UPPER(RTRIM(FOR_NOTA)) = :PST_FOR_NOTA "
                "\r\n   AND RMT_NOTA = :PIN_RMT_NOTA",
                "GN_NFILE", CommandText::Read),
        editing("DtsPGnConot",
                "SELECT ACT_USUA, ACT_HORA, ACT_ESTA, FOR_NOTA, RMT_NOTA, COD_EMPR, COD_EMPL "
                "FROM GN_CONOT WHERE UPPER(FOR_NOTA) = :FOR_NOTA AND RMT_NOTA = :RMT_NOTA",
                "GN_CONOT"),
        readOnly("DtsPGnUsuar", "SELECT COD_USUA, NOM_USUA FROM GN_USUAR ORDER BY COD_USUA"),
        // Existence counts; alone, the provider counts a user's notes of a whole form.
        readOnly("DtsPExiste",
                 "SELECT COUNT(FOR_NOTA) AS EXISTE FROM GN_NOTAS "
                 "WHERE (UPPER(FOR_NOTA) LIKE :P_FOR_NOTA AND UPPER(USU_NOTA) LIKE :P_USU_NOTA "
                 "AND CAM_NOTA IS NULL) "
                 "OR (TIP_ALER LIKE 'G' AND UPPER(FOR_NOTA) LIKE :P_FOR_NOTA "
                 "AND CAM_NOTA IS NULL)",
                 CommandText::Read),
        editing("DtsPCWord", "SELECT * FROM GN_CWORD WHERE FOR_CWOR = :FORCWOR", "GN_CWORD",
                CommandText::Read),
        editing("DtsPDRepo",
                "SELECT ACT_USUA, ACT_HORA, ACT_ESTA,  FOR_DREP, RMT_DREP, NOM_DREP,  RUT_DREP, "
                "REP_PLAN  FROM GN_DREPO  WHERE UPPER (FOR_DREP) = UPPER (:FORDREP)",
                "GN_DREPO", CommandText::Read),
        // Declared by the PTU form, which never opens it; nothing defines what it would read.
        readOnly("DtsPError", ""),
        readOnly("DtsPGnUempr", "SELECT COD_USUA, COD_EMPR FROM GN_UEMPR "
                                "WHERE UPPER(COD_USUA) = UPPER(:PST_COD_USUA)"),
    };
}

} // namespace

const QList<ProviderDef>& providerCatalogue() {
    // Built on the first call, and only once even when several threads arrive together. The list
    // must stay constant: findProvider hands out addresses of its elements, which a later
    // insertion could move.
    static const QList<ProviderDef> providers = buildCatalogue();
    return providers;
}

const ProviderDef* findProvider(const QString& name) {
    // The index stores pointers, not copies, which works because providerCatalogue returns the
    // same list each time. The list is completed while the index is being built, so at the end of
    // the process it is also destroyed after the index.
    static const QHash<QString, const ProviderDef*> byName = [] {
        QHash<QString, const ProviderDef*> result;
        // The loop variable has to be a reference: the address of a copy would dangle after each
        // round. Names must differ by more than case, since of two equal keys the later entry
        // would replace the earlier one.
        for (const ProviderDef& def : providerCatalogue())
            result.insert(def.name.toUpper(), &def);
        return result;
    }();
    // The search key is raised to capitals just as the stored ones, and blanks around it are
    // dropped: " dtspgnterce " finds DtsPGnTerce. An unknown or empty name gives a null pointer,
    // the default value of the hash, so callers have to test the result before using it.
    return byName.value(name.trimmed().toUpper());
}

} // namespace cnm::server
