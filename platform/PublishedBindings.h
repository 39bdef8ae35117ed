#pragma once

#include <QMetaType>
#include <QString>

class QObject;

namespace cnm {

class DataSet;
class DataSource;

// Components publish their data bindings as Qt properties, so that code working on any
// component of a form (the caption translation) finds them: "DataSet" (a DataSet*),
// "DataSource" (a DataSource*) and "DataField" (the bound field's name). A component that is
// itself a data source or a data link publishes its dataset by being one.
inline constexpr char DataSetProperty[] = "DataSet";
inline constexpr char DataSourceProperty[] = "DataSource";
inline constexpr char DataFieldProperty[] = "DataField";

void publishDataSet(QObject& component, DataSet* dataSet);
void publishDataSource(QObject& component, DataSource* dataSource);
void publishDataField(QObject& component, const QString& fieldName);

// The dataset a component reaches through its DataSet property or its DataSource's dataset;
// null when it has none.
DataSet* publishedDataSet(const QObject& component);
// Empty when the component publishes no field.
QString publishedDataField(const QObject& component);

} // namespace cnm

Q_DECLARE_OPAQUE_POINTER(cnm::DataSet*)
Q_DECLARE_METATYPE(cnm::DataSet*)
Q_DECLARE_OPAQUE_POINTER(cnm::DataSource*)
Q_DECLARE_METATYPE(cnm::DataSource*)
