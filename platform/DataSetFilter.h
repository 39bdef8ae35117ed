#pragma once

#include "platform/Variant.h"

#include <QString>
#include <functional>
#include <memory>

namespace cnm {

class Field;
class Fields;

// A dataset filter expression: comparisons (= <> < > <= >=) of field names (bare or
// [bracketed]), numbers and 'quoted strings' ('' for a quote), IS [NOT] NULL, AND, OR, NOT and
// parentheses; keywords in any case. Strings compare case-sensitively; a string literal ending
// in * compared with = or <> means "begins with". A comparison with Null is false.
class DataSetFilter {
public:
    struct Node;

    // Raises EDatabaseError naming the text when the expression is malformed. A blank text
    // accepts every record.
    explicit DataSetFilter(const QString& text);
    DataSetFilter(DataSetFilter&&) noexcept;
    DataSetFilter& operator=(DataSetFilter&&) noexcept;
    ~DataSetFilter();

    const QString& text() const { return text_; }

    // Resolves the field names and turns text literals compared with number or date fields into
    // numbers or dates. Raises EDatabaseError for an unknown field or a literal of the wrong
    // kind.
    void bind(const Fields& fields);

    // Whether a record passes; `valueOf` gives the record's value of a field named in the
    // expression. Only after bind().
    bool accepts(const std::function<Variant(const Field&)>& valueOf) const;

private:
    QString text_;
    std::unique_ptr<Node> root_; // null for a blank text
};

} // namespace cnm
