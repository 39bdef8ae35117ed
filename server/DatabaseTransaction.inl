#pragma once

#include "platform/Exceptions.h"

#include <QSqlError>

namespace cnm::server {

template <typename Work>
auto inTransaction(Database& database, Work&& work) {
    QSqlDatabase db = database.connection();
    beginWriteTransaction(db);
    try {
        if constexpr (std::is_void_v<decltype(work(db))>) {
            work(db);
            if (!db.commit())
                throw EDatabaseError(db.lastError().text());
        } else {
            auto result = work(db);
            if (!db.commit())
                throw EDatabaseError(db.lastError().text());
            return result;
        }
    } catch (...) {
        db.rollback();
        throw;
    }
}

} // namespace cnm::server
