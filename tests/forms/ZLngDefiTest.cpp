/*
 * Exercises the translator that replaces the texts of a form or data module from a JSON
 * dictionary. The dictionary's member picks the mode: "texto" matches the current text, "campo"
 * matches field names, and "etiqueta" matches keys given to single controls through Controles. The
 * first text that is not blank builds the lookup tables, and later calls to Translate use those
 * same tables. Translation reaches widgets as well as the fields of data sets, which it finds
 * through the data sources among the children of the object passed in.
 */
#include "forms/ZLngDefi.h"

#include "platform/ClientDataSet.h"
#include "platform/PublishedBindings.h"
#include "remote/SDataSource.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace cnm {
namespace {

// Builds the JSON the translator reads, for example
// {"campo":{"traducciones":[{"original":"COD_EMPR","traducido":"Company"}]}}. The texts go in
// unescaped, so they must not hold quotes or backslashes.
QString dictionary(const QString& member, const QList<QPair<QString, QString>>& pairs) {
    QString entries;
    for (const auto& [original, translated] : pairs) {
        if (!entries.isEmpty())
            entries += u',';
        // Both texts go to one arg call, which replaces them in a single pass; a "%2" inside the
        // first would not be taken for a place marker.
        entries +=
            QStringLiteral(R"({"original":"%1","traducido":"%2"})").arg(original, translated);
    }
    return QStringLiteral(R"({"%1":{"traducciones":[%2]}})").arg(member, entries);
}

// The parent owns the widget, so callers keep a plain pointer and do not delete it.
template <class Widget> Widget* named(QWidget& parent, const char* name) {
    auto* widget = new Widget(&parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A form with the components translation reaches: captions, hints, items and a data source
// whose dataset has a field with a bound edit and its label.
class TranslationForm : public ::testing::Test {
protected:
    void SetUp() override {
        save = named<QPushButton>(form, "btnGuardar");
        save->setText(QStringLiteral("guardar"));
        save->setToolTip(QStringLiteral("Guardar el registro"));
        group = named<QGroupBox>(form, "grpDatos");
        group->setTitle(QStringLiteral("Datos"));
        combo = named<QComboBox>(form, "cmbEstado");
        combo->addItems({QStringLiteral("Liquidado"), QStringLiteral("No Liquidado")});
        // Selects the second item so that tests can tell whether rewriting the items moves the
        // selection.
        combo->setCurrentIndex(1);
        tabs = named<QTabWidget>(form, "pgcFicha");
        page = new QWidget();
        page->setObjectName(QStringLiteral("tbsGeneral"));
        tabs->addTab(page, QStringLiteral("General"));

        records.FieldDefs().Add(QStringLiteral("cod_empr"), FieldType::Smallint);
        records.FieldDefs().Add(QStringLiteral("NOM_EMPR"), FieldType::String, 40);
        records.CreateDataSet();
        records.FieldByName(QStringLiteral("NOM_EMPR")).setDisplayLabel(QStringLiteral("Nombre"));
        source.setObjectName(QStringLiteral("dtsEmpresa"));
        // As a child of the form the source can be found by the translator, and through it the
        // fields of the data set.
        source.setParent(&form);
        source.setDataSet(&records);
        edit = named<QLineEdit>(form, "edtCodEmpr");
        publishDataSource(*edit, &source);
        // The edit is bound to cod_empr, and as the label's buddy it ties the label to that same
        // field.
        publishDataField(*edit, QStringLiteral("cod_empr"));
        label = named<QLabel>(form, "lblCodEmpr");
        label->setText(QStringLiteral("Empresa"));
        label->setBuddy(edit);
    }

    void translate(const QString& json) {
        translator.setJsonText(json);
        translator.Translate(form);
    }

    // The order of these members matters. They are destroyed in reverse, so source goes before
    // records, which it points to, and before form, which would otherwise delete it as a child.
    // The widgets below are plain pointers to objects the form owns.
    QWidget form;
    TZLngDefi translator{&form};
    ClientDataSet records;
    SDataSource source;
    QPushButton* save = nullptr;
    QGroupBox* group = nullptr;
    QComboBox* combo = nullptr;
    QTabWidget* tabs = nullptr;
    QWidget* page = nullptr;
    QLineEdit* edit = nullptr;
    QLabel* label = nullptr;
};

// Keys and texts are compared trimmed and in upper case: "  Guardar " matches the caption
// "guardar", and its translation "Save " is shown as "Save".
TEST_F(TranslationForm, TextModeMatchesTrimmedUpperCasedKeysAndTrimsTranslations) {
    translate(
        dictionary(QStringLiteral("texto"),
                   {{QStringLiteral("  Guardar "), QStringLiteral("Save ")},
                    {QStringLiteral("guardar el registro"), QStringLiteral("Save the record")},
                    {QStringLiteral("DATOS"), QStringLiteral("Data")},
                    {QStringLiteral("General"), QStringLiteral("Main")},
                    {QStringLiteral("No liquidado"), QStringLiteral("Not settled")},
                    {QStringLiteral("Nombre"), QStringLiteral("Name")}}));
    EXPECT_EQ(save->text(), QStringLiteral("Save"));
    EXPECT_EQ(save->toolTip(), QStringLiteral("Save the record"));
    EXPECT_EQ(group->title(), QStringLiteral("Data"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Main"));
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Liquidado")) << "no translation: kept";
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Not settled"));
    // Item texts are replaced without moving the selection.
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(records.FieldByName(QStringLiteral("NOM_EMPR")).DisplayLabel(),
              QStringLiteral("Name"));
    // The dictionary has no entry for "Empresa", so the label keeps its text.
    EXPECT_EQ(label->text(), QStringLiteral("Empresa"));
}

// The key is a field name, matched without regard to case. The label changes because its buddy
// edit is bound to that field; NOM_EMPR has no entry and keeps its label.
TEST_F(TranslationForm, FieldModeLabelsTheFieldAndTheLabelBoundToIt) {
    translate(dictionary(QStringLiteral("campo"),
                         {{QStringLiteral("COD_EMPR"), QStringLiteral("Company")}}));
    EXPECT_EQ(records.FieldByName(QStringLiteral("cod_empr")).DisplayLabel(),
              QStringLiteral("Company"));
    EXPECT_EQ(label->text(), QStringLiteral("Company"));
    EXPECT_EQ(records.FieldByName(QStringLiteral("NOM_EMPR")).DisplayLabel(),
              QStringLiteral("Nombre"));
}

// A blank text leaves the tables unbuilt, so a later text can still fill them. Once built they are
// not replaced: the third dictionary says "Store", yet the caption becomes "Save".
TEST_F(TranslationForm, EmptyTextBuildsNothingUntilATextArrives) {
    translate(QStringLiteral("  "));
    EXPECT_FALSE(translator.tablesBuilt());
    EXPECT_EQ(save->text(), QStringLiteral("guardar"));

    translate(
        dictionary(QStringLiteral("texto"), {{QStringLiteral("Guardar"), QStringLiteral("Save")}}));
    EXPECT_TRUE(translator.tablesBuilt());
    EXPECT_EQ(save->text(), QStringLiteral("Save"));

    // The tables stay those of the first text.
    save->setText(QStringLiteral("Guardar"));
    translate(dictionary(QStringLiteral("texto"),
                         {{QStringLiteral("Guardar"), QStringLiteral("Store")}}));
    EXPECT_EQ(save->text(), QStringLiteral("Save"));
}

// Each pass looks up the text now shown. The caption goes from "guardar" to "Grabar" and then,
// because "Grabar" is itself a key, to "Save"; "Data" is no key and stays.
TEST_F(TranslationForm, TranslatingAgainChangesOnlyTextsWhoseTranslationIsAKey) {
    translate(
        dictionary(QStringLiteral("texto"), {{QStringLiteral("Guardar"), QStringLiteral("Grabar")},
                                             {QStringLiteral("Grabar"), QStringLiteral("Save")},
                                             {QStringLiteral("Datos"), QStringLiteral("Data")}}));
    EXPECT_EQ(save->text(), QStringLiteral("Grabar"));
    translator.Translate(form);
    EXPECT_EQ(save->text(), QStringLiteral("Save"));
    EXPECT_EQ(group->title(), QStringLiteral("Data"));
}

TEST_F(TranslationForm, DictionariesThatCannotBeReadTranslateNothing) {
    // In order: no JSON, an array at the root, a string in place of the member's object, an object
    // in place of the list, entries of the wrong kind or without a translation, and JSON cut
    // short.
    const QString texts[] = {
        QStringLiteral("not json at all"),
        QStringLiteral(R"(["texto"])"),
        QStringLiteral(R"({"texto":"Guardar"})"),
        QStringLiteral(R"({"texto":{"traducciones":{"original":"Guardar","traducido":"Save"}}})"),
        QStringLiteral(R"({"texto":{"traducciones":[{"original":7,"traducido":"Save"},"Guardar",)"
                       R"({"original":"Guardar","traducido":["Save"]},{"original":"Guardar"}]}})"),
        QStringLiteral(R"({"texto":{"traducciones":[{"original":"Guardar","traducido":"Save")"),
    };
    for (const QString& text : texts) {
        // Each text needs a new translator, because tables once built would hide the texts that
        // follow.
        TZLngDefi fresh(&form);
        fresh.setJsonText(text);
        fresh.Translate(form);
        // The tables count as built even when the text gave no entries; a blank text is what
        // leaves them unbuilt.
        EXPECT_TRUE(fresh.tablesBuilt());
        EXPECT_EQ(save->text(), QStringLiteral("guardar")) << text.toStdString();
        EXPECT_EQ(combo->currentIndex(), 1);
    }
}

// The keys here belong to the items and not to the texts shown: the button is found under "boton
// grabar" although its caption is "guardar".
TEST_F(TranslationForm, LabelModeTranslatesConfiguredControlsUnderTheirOwnKeys) {
    TZLngGdControlItem& button = translator.Controles().Add();
    button.setControl(save);
    button.setEtiqueta(QStringLiteral(" boton grabar "));
    TZLngGdControlItem& states = translator.Controles().Add();
    states.setControl(combo);
    states.setEtiqueta(QStringLiteral("ESTADOS"));
    // One key for each combo item, by position: "S" names item 0 and "N" item 1.
    states.setStrings({QStringLiteral("S"), QStringLiteral("N")});
    // The key of a component without caption or hint labels every field of its dataset.
    TZLngGdControlItem& dataSource = translator.Controles().Add();
    dataSource.setControl(&source);
    dataSource.setEtiqueta(QStringLiteral("EMPLEADO"));
    // An inactive item does not count; of two items for one control the last one does.
    TZLngGdControlItem& inactive = translator.Controles().Add();
    inactive.setControl(group);
    inactive.setEtiqueta(QStringLiteral("EMPLEADO"));
    // The dictionary does translate this item's key, so the unchanged group title is due to the
    // inactive flag alone.
    inactive.setActivo(false);

    translate(dictionary(QStringLiteral("etiqueta"),
                         {{QStringLiteral("BOTON GRABAR"), QStringLiteral("Save")},
                          {QStringLiteral("S"), QStringLiteral("Settled")},
                          {QStringLiteral("N"), QStringLiteral("Open")},
                          {QStringLiteral("Empleado"), QStringLiteral("Employee")}}));
    EXPECT_EQ(save->text(), QStringLiteral("Save"));
    EXPECT_EQ(save->toolTip(), QStringLiteral("Guardar el registro"))
        << "the key went to the caption";
    EXPECT_EQ(combo->itemText(0), QStringLiteral("Settled"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Open"));
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(records.FieldByName(QStringLiteral("cod_empr")).DisplayLabel(),
              QStringLiteral("Employee"));
    EXPECT_EQ(records.FieldByName(QStringLiteral("NOM_EMPR")).DisplayLabel(),
              QStringLiteral("Employee"));
    EXPECT_EQ(group->title(), QStringLiteral("Datos"));
}

// The root can be a plain QObject without widgets, and the translator needs no owner. The module
// is declared before its child source, so the source is destroyed first and has left the module by
// then.
TEST(ZLngDefiDataModule, ReachesTheFieldsOfItsDataSources) {
    QObject module;
    ClientDataSet records;
    records.FieldDefs().Add(QStringLiteral("ANO_PROC"), FieldType::Smallint);
    records.CreateDataSet();
    SDataSource source;
    source.setObjectName(QStringLiteral("dtsRecords"));
    source.setParent(&module);
    source.setDataSet(&records);

    TZLngDefi translator;
    translator.setJsonText(dictionary(QStringLiteral("campo"),
                                      {{QStringLiteral("ano_proc"), QStringLiteral("Year")}}));
    translator.Translate(module);
    EXPECT_EQ(records.FieldByName(QStringLiteral("ANO_PROC")).DisplayLabel(),
              QStringLiteral("Year"));
}

// Follows the name an item shows as its control, key and position change.
TEST(ZLngGdControlList, ItemsNameThemselvesAfterTheirControls) {
    QWidget form;
    QPushButton* button = named<QPushButton>(form, "btnGuardar");
    TZLngDefi translator(&form);
    TZLngGdControlList& controls = translator.Controles();
    EXPECT_EQ(controls.CollectionOwner(), &translator);

    TZLngGdControlItem& first = controls.Add();
    EXPECT_TRUE(first.Activo());
    // With no control the name comes from the item's position.
    EXPECT_EQ(first.DisplayName(), QStringLiteral("Control 0"));
    first.setControl(button);
    // Setting the control fills the still empty key with the control's object name.
    EXPECT_EQ(first.Etiqueta(), QStringLiteral("btnGuardar"));
    EXPECT_EQ(first.Owner(), &form);
    EXPECT_EQ(first.DisplayName(), QStringLiteral("btnGuardar (btnGuardar)"));
    // A blank key drops the part in parentheses from the display name.
    first.setEtiqueta(QStringLiteral(" "));
    EXPECT_EQ(first.DisplayName(), QStringLiteral("btnGuardar"));

    TZLngGdControlItem& inserted = controls.Insert(0);
    inserted.setEtiqueta(QStringLiteral("Grabar"));
    inserted.setActivo(false);
    // Inserting at 0 moves the first item to position 1, and the reference to it must stay valid.
    EXPECT_EQ(first.Index(), 1);
    EXPECT_EQ(controls.Count(), 2);
    EXPECT_EQ(controls.CountActivos(), 1);
    // A key alone does not name an item; without a control the position is used.
    EXPECT_EQ(inserted.DisplayName(), QStringLiteral("Control 0"));

    // Assign takes over the control, but the item keeps its own key "Grabar" and has no Owner.
    inserted.Assign(first);
    EXPECT_EQ(inserted.Control(), button);
    EXPECT_EQ(inserted.Etiqueta(), QStringLiteral("Grabar"));
    EXPECT_EQ(inserted.Owner(), nullptr);
    // The list holds two items, so position 5 is past its end and is refused.
    EXPECT_THROW(controls.Insert(5), Exception);

    // The item must notice that its control was destroyed: it then reports none, and its name
    // falls back to its position. The form forgets the deleted child too, so it is not deleted
    // twice.
    delete button;
    EXPECT_EQ(first.Control(), nullptr);
    EXPECT_EQ(first.DisplayName(), QStringLiteral("Control 1"));
}

} // namespace
} // namespace cnm
