#pragma once

#include "platform/DataSet.h"
#include "platform/Param.h"

#include <QString>

namespace cnm {

// A dataset over a statement run on a local Qt SQL connection (by connection name), with its
// ":NAME" parameters bound by name. Reading only: its rows are not written back.
class LocalQuery : public DataSet {
public:
    const QString& ConnectionName() const { return connectionName_; }
    void setConnectionName(const QString& name);
    const QString& SQL() const { return sql_; }
    // Closes the query; parameters of the new text keep the values of their namesakes.
    void setSQL(const QString& sql);
    cnm::Params& Params() { return params_; }
    const cnm::Params& Params() const { return params_; }

protected:
    void InternalOpen() override;

private:
    QString connectionName_;
    QString sql_;
    cnm::Params params_;
};

} // namespace cnm
