/*
 * Stores data bindings as dynamic Qt properties and reads them back from any QObject, so a reader
 * needs no knowledge of the component's class.
 */
#include "platform/PublishedBindings.h"

#include "platform/DataSource.h"

#include <QObject>
#include <QVariant>

namespace cnm {

void publishDataSet(QObject& component, DataSet* dataSet) {
    component.setProperty(DataSetProperty, QVariant::fromValue(dataSet));
}

void publishDataSource(QObject& component, DataSource* dataSource) {
    component.setProperty(DataSourceProperty, QVariant::fromValue(dataSource));
}

void publishDataField(QObject& component, const QString& fieldName) {
    component.setProperty(DataFieldProperty, fieldName);
}

DataSet* publishedDataSet(const QObject& component) {
    // A component that is itself a source or a link answers here, even with null, and its
    // properties are not consulted.
    if (const auto* source = dynamic_cast<const DataSource*>(&component))
        return source->DataSet();
    if (const auto* link = dynamic_cast<const DataLink*>(&component))
        return link->DataSet();
    const QVariant dataSet = component.property(DataSetProperty);
    // A published null dataset still converts, so it ends the search before the DataSource
    // property is read.
    if (dataSet.canConvert<DataSet*>())
        return dataSet.value<DataSet*>();
    const QVariant dataSource = component.property(DataSourceProperty);
    if (dataSource.canConvert<DataSource*>()) {
        const DataSource* source = dataSource.value<DataSource*>();
        return source ? source->DataSet() : nullptr;
    }
    return nullptr;
}

QString publishedDataField(const QObject& component) {
    // A property that was not set reads as an invalid variant, whose text is empty.
    return component.property(DataFieldProperty).toString();
}

} // namespace cnm
