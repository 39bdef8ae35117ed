/*
 * Replaces the texts of a form's or data module's components with those of a JSON dictionary. The
 * first translation with a text turns the JSON into three look-up tables, which are then kept.
 * Each table that is not empty gets its own pass over the named components: plain texts, then
 * fields, then configured labels, so a later pass overwrites an earlier one. Within a pass a
 * component's own texts come first and the fields of its dataset after them.
 */
#include "forms/ZLngDefi.h"

#include "contract/BreltContract.h"
#include "forms/TranslatableTexts.h"
#include "platform/DataSet.h"
#include "platform/Field.h"
#include "platform/Fields.h"
#include "platform/PublishedBindings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWidget>
#include <exception>

namespace cnm {
namespace {

// Both the tables and the look-ups go through this, so " Cliente " and "CLIENTE" are the same key.
QString keyOf(const QString& text) {
    return text.trimmed().toUpper();
}

const TZLanguage* find(const QHash<QString, TZLanguage>& table, const QString& text) {
    const QString key = keyOf(text);
    if (key.isEmpty())
        return nullptr;
    const auto found = table.constFind(key);
    return found == table.constEnd() ? nullptr : &found.value();
}

// The components a form or data module holds: its named descendants, not the unnamed
// internals of Qt's composite widgets.
QList<QObject*> ownedComponents(const QObject& owner) {
    // The search covers descendants at every depth but not the owner itself, so a form's own title
    // and hint are not translated.
    QList<QObject*> components;
    for (QObject* child : owner.findChildren<QObject*>()) {
        const QString name = child->objectName();
        if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            components.append(child);
    }
    return components;
}

void fillTable(QHash<QString, TZLanguage>& table, const QJsonValue& member) {
    const QJsonArray translations =
        member.toObject().value(QLatin1String("traducciones")).toArray();
    for (const QJsonValue& element : translations) {
        const QJsonObject entry = element.toObject();
        const QJsonValue original = entry.value(brelt::OriginalMember);
        const QJsonValue translated = entry.value(brelt::TranslatedMember);
        // An entry that lacks either string is skipped and the rest still load. When two originals
        // give the same key, the last one stays.
        if (!original.isString() || !translated.isString())
            continue;
        const QString key = keyOf(original.toString());
        if (!key.isEmpty())
            table.insert(key, TZLanguage{translated.toString().trimmed()});
    }
}

} // namespace

TZLngDefi::TZLngDefi(QObject* owner) : QObject(owner), FControles(this) {}

void TZLngDefi::Translate(QWidget& aForm) {
    translateOwner(aForm);
}

void TZLngDefi::Translate(QObject& aDataModule) {
    translateOwner(aDataModule);
}

void TZLngDefi::translateOwner(QObject& owner) {
    // Returning before the tables are built leaves the flag unset, so a text stored later can
    // still be used. Once they are built, another non-blank text changes nothing.
    if (FStJsonText.trimmed().isEmpty())
        return;
    if (!FBoDiccionarios)
        buildTables();
    // The plain pass looks texts up by what the component shows now, so it goes first, before the
    // other passes replace those texts.
    if (!FDcTextoPlano.isEmpty())
        apply(owner, FDcTextoPlano, Mode::Text);
    if (!FDcCampos.isEmpty())
        apply(owner, FDcCampos, Mode::Field);
    if (!FDcEtiquetas.isEmpty())
        apply(owner, FDcEtiquetas, Mode::Label);
}

void TZLngDefi::buildTables() {
    // Text that is not a JSON object gives empty tables, as does a member of another kind.
    FJsOLanguage = QJsonDocument::fromJson(FStJsonText.toUtf8()).object();
    using brelt::DictionaryMode;
    fillTable(FDcTextoPlano, FJsOLanguage.value(brelt::dictionaryModeName(DictionaryMode::Texto)));
    fillTable(FDcEtiquetas,
              FJsOLanguage.value(brelt::dictionaryModeName(DictionaryMode::Etiqueta)));
    fillTable(FDcCampos, FJsOLanguage.value(brelt::dictionaryModeName(DictionaryMode::Campo)));
    // Set even when the tables came out empty, so an unusable text is not parsed again at each
    // translation.
    FBoDiccionarios = true;
}

void TZLngDefi::apply(const QObject& owner, const Table& table, Mode mode) {
    const QList<QObject*> components = ownedComponents(owner);
    for (QObject* component : components)
        translateComponent(components, *component, table, mode);
}

const TZLngGdControlItem* TZLngDefi::configuredItem(const QObject& component) const {
    // The loop runs to the end on purpose of the result: with a control configured twice, the last
    // active item wins.
    const TZLngGdControlItem* configured = nullptr;
    for (int index = 0; index < FControles.Count(); ++index) {
        const TZLngGdControlItem& item = FControles.Items(index);
        if (item.Activo() && item.Control() == &component)
            configured = &item;
    }
    return configured;
}

void TZLngDefi::translateComponent(const QList<QObject*>& components, QObject& component,
                                   const Table& table, Mode mode) {
    // Declared outside the block because what is left of the key goes on to the fields at the end.
    // In field mode it stays empty and is not used.
    QString labelKey;
    if (mode != Mode::Field) {
        std::optional<QStringList> configuredLines;
        if (mode == Mode::Label) {
            const TZLngGdControlItem* item = configuredItem(component);
            // In label mode a component that is not configured is left here, its dataset included.
            if (!item)
                return;
            labelKey = item->Etiqueta().trimmed();
            // Lines that are all blank count as none, and the item list is then left alone in
            // label mode.
            if (!item->Strings().join(QString()).trimmed().isEmpty())
                configuredLines = item->Strings();
        }
        // In label mode the one key goes to the caption, else to the hint, else to the fields.
        const auto translateText = [&](const std::optional<QString>& text, auto set) {
            if (!text)
                return;
            const TZLanguage* found = find(table, mode == Mode::Text ? *text : labelKey);
            if (!found)
                return;
            set(component, found->TRA_DUCC);
            // A blank key finds nothing, so clearing it ends the search for a place: once a
            // button's caption has taken the key, its hint and any fields are skipped. A component
            // without a caption passes the key on to its hint.
            if (mode == Mode::Label)
                labelKey.clear();
        };
        translateText(translatable::caption(component), translatable::setCaption);
        translateText(translatable::hint(component), translatable::setHint);

        try {
            const std::optional<QStringList> target = translatable::itemTexts(component);
            // Label mode looks up the configured lines rather than the shown ones, which the plain
            // pass may already have translated.
            const std::optional<QStringList> source = mode == Mode::Text ? target : configuredLines;
            if (target && source) {
                const int selected = translatable::itemIndex(component);
                // The shorter list sets the limit, which keeps setItemText within range: five
                // configured lines on a combo of three items translate the first three.
                const qsizetype count = std::min(source->size(), target->size());
                for (qsizetype line = 0; line < count; ++line)
                    if (const TZLanguage* found = find(table, source->at(line)))
                        translatable::setItemText(component, static_cast<int>(line),
                                                  found->TRA_DUCC);
                // Rewriting the lines can move the selection, so it is put back, but only if it
                // did move.
                if (translatable::itemIndex(component) != selected)
                    translatable::setItemIndex(component, selected);
            }
        } catch (const std::exception&) {
            // An item list that refuses a change keeps its texts.
        }
    }
    if (DataSet* dataSet = publishedDataSet(component))
        translateFields(components, *dataSet, labelKey, table, mode);
}

void TZLngDefi::translateFields(const QList<QObject*>& components, DataSet& dataSet,
                                const QString& labelKey, const Table& table, Mode mode) {
    for (Field& field : dataSet.Fields()) {
        // In label mode the key is the same for each field, so a match gives all the fields of the
        // dataset the same display label.
        const QString key = mode == Mode::Text    ? field.DisplayLabel()
                            : mode == Mode::Field ? field.FieldName()
                                                  : labelKey;
        const TZLanguage* found = find(table, key);
        if (!found)
            continue;
        field.setDisplayLabel(found->TRA_DUCC);
        if (mode != Mode::Field)
            continue;
        // Field mode also changes the labels on the form: one whose buddy is bound to a field of
        // this name gets the same translation. Names are compared trimmed and upper-cased, without
        // regard to which dataset the buddy uses.
        const QString fieldKey = keyOf(field.FieldName());
        for (QObject* label : components) {
            const QObject* focus = translatable::focusControl(*label);
            if (focus && keyOf(publishedDataField(*focus)) == fieldKey)
                translatable::setCaption(*label, found->TRA_DUCC);
        }
    }
}

} // namespace cnm
