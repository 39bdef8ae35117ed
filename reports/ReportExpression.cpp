// The expression language of report memos: a recursive-descent parser that builds a tree once,
// and the tree's evaluation, which runs for every row printed.
#include "reports/ReportExpression.h"

#include "platform/DataSet.h"
#include "platform/FormatSettings.h"
#include "reports/ReportData.h"
#include "reports/ReportError.h"

#include <QTime>
#include <algorithm>
#include <array>
#include <vector>

namespace cnm {

namespace {

// Why an evaluation failed; ReportExpression::evaluate adds the owner and the expression.
struct Failure {
    QString reason;
};

[[noreturn]] void fail(const QString& reason) {
    throw Failure{reason};
}

[[noreturn]] void invalidValueFor(const QString& what) {
    fail(QStringLiteral("valor no válido para %1").arg(what));
}

struct EvalContext {
    const ReportData& data;
    const ReportState& state;
};

bool isBoolean(const Variant& value) {
    return value.type() == varBoolean;
}

bool isDate(const Variant& value) {
    return value.type() == varDate;
}

// Numbers, and dates as their day counts; texts and Booleans are not numbers.
double numberOf(const Variant& value, const QString& what) {
    if (isDate(value))
        return value.toDateTime().days();
    if (value.isNumeric() && !isBoolean(value))
        return value.toDouble();
    invalidValueFor(what);
}

DateTime dateOf(const Variant& value, const QString& what) {
    return isDate(value) ? value.toDateTime() : DateTime(numberOf(value, what));
}

qint64 integerOf(const Variant& value, const QString& what) {
    const double number = numberOf(value, what);
    try {
        return Variant(number).toInt64();
    } catch (const EVariantError&) {
        invalidValueFor(what);
    }
}

// A value joined to a text or passed where a text is expected, as a memo would show it.
QString textOf(const Variant& value) {
    return value.isString() ? value.toString() : formatReportValue(value, {});
}

} // namespace

struct ReportExpression::Node {
    virtual ~Node() = default;
    virtual Variant evaluate(const EvalContext& context) const = 0;
    int height = 1; // of the tree under it, which evaluating walks recursively
};

namespace {

using Node = ReportExpression::Node;
using NodePtr = std::unique_ptr<Node>;

struct Constant final : Node {
    explicit Constant(Variant value) : value(std::move(value)) {}
    Variant evaluate(const EvalContext&) const override { return value; }
    Variant value;
};

// QryNmRuvel."COD_EMPL": the field of the data set's current row.
struct FieldReference final : Node {
    FieldReference(QString dataSetName, QString fieldName)
        : dataSetName(std::move(dataSetName)), dataSetKey(this->dataSetName.toUpper()),
          fieldName(std::move(fieldName)) {}

    Variant evaluate(const EvalContext& context) const override {
        const DataSet* dataSet = context.data.findDataSet(dataSetKey);
        if (!dataSet)
            fail(QStringLiteral("conjunto de datos desconocido %1").arg(dataSetName));
        const Field* field = dataSet->FindField(fieldName);
        if (!field)
            fail(QStringLiteral("campo desconocido %1.\"%2\"").arg(dataSetName, fieldName));
        return field->Value();
    }

    QString dataSetName;
    QString dataSetKey; // upper case, as ReportData keeps its names
    QString fieldName;
};

// A name that is neither a field nor a built-in variable: the report's owner answers it.
struct Variable final : Node {
    explicit Variable(QString name) : name(std::move(name)) {}

    Variant evaluate(const EvalContext& context) const override {
        if (context.data.OnGetValue) {
            if (std::optional<Variant> value = context.data.OnGetValue(name))
                return *std::move(value);
        }
        fail(QStringLiteral("variable desconocida %1").arg(name));
    }

    QString name;
};

enum class BuiltIn { Page, TotalPages, Line, Date, Time };

struct BuiltInVariable final : Node {
    explicit BuiltInVariable(BuiltIn which) : which(which) {}

    Variant evaluate(const EvalContext& context) const override {
        switch (which) {
        case BuiltIn::Page:
            return context.state.page;
        case BuiltIn::TotalPages:
            return context.state.totalPages;
        case BuiltIn::Line:
            return context.state.line;
        case BuiltIn::Date:
            return DateTime::today();
        case BuiltIn::Time:
            return DateTime::fromTime(QTime::currentTime());
        }
        Q_UNREACHABLE();
    }

    BuiltIn which;
};

struct Negation final : Node {
    explicit Negation(NodePtr operand) : operand(std::move(operand)) {
        height = 1 + this->operand->height;
    }

    Variant evaluate(const EvalContext& context) const override {
        const Variant value = operand->evaluate(context);
        if (value.isEmptyOrNull())
            return Variant::null();
        if (isDate(value) || isBoolean(value) || !value.isNumeric())
            invalidValueFor(QStringLiteral("-"));
        return -value.toDouble();
    }

    NodePtr operand;
};

enum class Operator {
    Add,
    Subtract,
    Multiply,
    Divide,
    Equal,
    NotEqual,
    Less,
    Greater,
    LessOrEqual,
    GreaterOrEqual
};

QString symbolOf(Operator op) {
    static const std::array<QString, 10> symbols = {
        QStringLiteral("+"),  QStringLiteral("-"),  QStringLiteral("*"), QStringLiteral("/"),
        QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("<"), QStringLiteral(">"),
        QStringLiteral("<="), QStringLiteral(">=")};
    return symbols[static_cast<std::size_t>(op)];
}

// -1, 0 or 1; texts compare with texts, Booleans with Booleans, numbers and dates by value.
int compareValues(const Variant& left, const Variant& right, Operator op) {
    if (left.isString() || right.isString()) {
        if (!left.isString() || !right.isString())
            invalidValueFor(symbolOf(op));
        const int order = left.toString().compare(right.toString());
        return (order > 0) - (order < 0);
    }
    if (isBoolean(left) || isBoolean(right)) {
        if (!isBoolean(left) || !isBoolean(right))
            invalidValueFor(symbolOf(op));
        return int(left.toBool()) - int(right.toBool());
    }
    const double a = numberOf(left, symbolOf(op));
    const double b = numberOf(right, symbolOf(op));
    return (a > b) - (a < b);
}

// A date plus or minus days stays a date; the difference of two dates is a day count.
Variant addOrSubtract(const Variant& left, const Variant& right, Operator op) {
    const double a = numberOf(left, symbolOf(op));
    const double b = numberOf(right, symbolOf(op));
    if (op == Operator::Add) {
        if (isDate(left) && isDate(right))
            invalidValueFor(symbolOf(op));
        if (isDate(left) || isDate(right))
            return DateTime(a + b);
        return a + b;
    }
    if (isDate(right) && !isDate(left))
        invalidValueFor(symbolOf(op));
    if (isDate(left) && !isDate(right))
        return DateTime(a - b);
    return a - b;
}

struct Binary final : Node {
    Binary(Operator op, NodePtr left, NodePtr right)
        : op(op), left(std::move(left)), right(std::move(right)) {
        height = 1 + std::max(this->left->height, this->right->height);
    }

    Variant evaluate(const EvalContext& context) const override {
        const Variant a = left->evaluate(context);
        const Variant b = right->evaluate(context);
        if (a.isEmptyOrNull() || b.isEmptyOrNull())
            return Variant::null();
        switch (op) {
        case Operator::Add:
            if (a.isString() || b.isString())
                return textOf(a) + textOf(b);
            return addOrSubtract(a, b, op);
        case Operator::Subtract:
            return addOrSubtract(a, b, op);
        case Operator::Multiply:
            return numberOf(a, symbolOf(op)) * numberOf(b, symbolOf(op));
        case Operator::Divide: {
            const double divisor = numberOf(b, symbolOf(op));
            const double dividend = numberOf(a, symbolOf(op));
            if (divisor == 0)
                invalidValueFor(symbolOf(op));
            return dividend / divisor;
        }
        case Operator::Equal:
            return compareValues(a, b, op) == 0;
        case Operator::NotEqual:
            return compareValues(a, b, op) != 0;
        case Operator::Less:
            return compareValues(a, b, op) < 0;
        case Operator::Greater:
            return compareValues(a, b, op) > 0;
        case Operator::LessOrEqual:
            return compareValues(a, b, op) <= 0;
        case Operator::GreaterOrEqual:
            return compareValues(a, b, op) >= 0;
        }
        Q_UNREACHABLE();
    }

    Operator op;
    NodePtr left;
    NodePtr right;
};

enum class Function {
    FormatFloat,
    FloatToStr,
    FormatDateTime,
    DateToStr,
    IntToStr,
    Trim,
    UpperCase,
    Copy,
    ValorEscrito,
    IIF
};

struct FunctionInfo {
    QString name;
    Function function;
    int argumentCount;
};

const std::array<FunctionInfo, 10>& functions() {
    static const std::array<FunctionInfo, 10> table = {{
        {QStringLiteral("FormatFloat"), Function::FormatFloat, 2},
        {QStringLiteral("FloatToStr"), Function::FloatToStr, 1},
        {QStringLiteral("FormatDateTime"), Function::FormatDateTime, 2},
        {QStringLiteral("DateToStr"), Function::DateToStr, 1},
        {QStringLiteral("IntToStr"), Function::IntToStr, 1},
        {QStringLiteral("Trim"), Function::Trim, 1},
        {QStringLiteral("UpperCase"), Function::UpperCase, 1},
        {QStringLiteral("Copy"), Function::Copy, 3},
        {QStringLiteral("ValorEscrito"), Function::ValorEscrito, 1},
        {QStringLiteral("IIF"), Function::IIF, 3},
    }};
    return table;
}

const FunctionInfo* findFunction(QStringView name) {
    for (const FunctionInfo& info : functions()) {
        if (name.compare(info.name, Qt::CaseInsensitive) == 0)
            return &info;
    }
    return nullptr;
}

QString patternOf(const Variant& value, const QString& function) {
    if (!value.isString())
        invalidValueFor(function);
    return value.toString();
}

struct Call final : Node {
    Call(const FunctionInfo& info, std::vector<NodePtr> arguments)
        : info(info), arguments(std::move(arguments)) {
        for (const NodePtr& argument : this->arguments)
            height = std::max(height, 1 + argument->height);
    }

    Variant evaluate(const EvalContext& context) const override {
        if (info.function == Function::IIF)
            return chooseBranch(context);
        std::array<Variant, 3> values;
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            values[i] = arguments[i]->evaluate(context);
            if (values[i].isEmptyOrNull())
                return Variant::null();
        }
        const QString& name = info.name;
        switch (info.function) {
        case Function::FormatFloat:
            return FormatFloat(patternOf(values[0], name), numberOf(values[1], name));
        case Function::FloatToStr:
            return FloatToStr(numberOf(values[0], name));
        case Function::FormatDateTime:
            return FormatDateTime(patternOf(values[0], name), dateOf(values[1], name));
        case Function::DateToStr:
            return DateToStr(dateOf(values[0], name));
        case Function::IntToStr:
            return IntToStr(integerOf(values[0], name));
        case Function::Trim:
            return textOf(values[0]).trimmed();
        case Function::UpperCase:
            return textOf(values[0]).toUpper();
        case Function::Copy:
            return copy(textOf(values[0]), integerOf(values[1], name), integerOf(values[2], name));
        case Function::ValorEscrito:
            try {
                return cnm::ValorEscrito(numberOf(values[0], name));
            } catch (const EReportError& error) {
                fail(error.message());
            }
        case Function::IIF:
            break;
        }
        Q_UNREACHABLE();
    }

    // Only the branch chosen is evaluated, so that the other may fail on the current row.
    Variant chooseBranch(const EvalContext& context) const {
        const Variant condition = arguments[0]->evaluate(context);
        if (condition.isEmptyOrNull())
            return Variant::null();
        if (!isBoolean(condition))
            invalidValueFor(info.name);
        return arguments[condition.toBool() ? 1 : 2]->evaluate(context);
    }

    // Copy(text, start, count): start from 1; what lies outside the text is left out.
    static QString copy(const QString& text, qint64 start, qint64 count) {
        start = std::max<qint64>(start, 1);
        if (count <= 0 || start > text.size())
            return {};
        return text.mid(start - 1, std::min<qint64>(count, text.size()));
    }

    const FunctionInfo& info;
    std::vector<NodePtr> arguments;
};

bool isNameStart(QChar c) {
    return c.isLetter() || c == u'_';
}

bool isNamePart(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// Deeper expressions are refused, so that a template cannot exhaust the stack of whoever
// parses or renders it (the application server among them).
constexpr int maximumHeight = 200;

class Parser {
public:
    Parser(const QString& text, const QString& owner) : text_(text), owner_(owner) {}

    NodePtr parseWhole() {
        NodePtr root = comparison();
        skipBlanks();
        if (pos_ < text_.size())
            syntaxError(pos_);
        return root;
    }

    bool usesTotalPages() const { return usesTotalPages_; }

private:
    [[noreturn]] void syntaxError(qsizetype at) const {
        throw EReportError(QStringLiteral("%1: error de sintaxis en la posición %2 en [%3]")
                               .arg(owner_)
                               .arg(at + 1)
                               .arg(text_));
    }

    void skipBlanks() {
        while (pos_ < text_.size() && text_[pos_].isSpace())
            ++pos_;
    }

    // Consumes the token when it comes next.
    bool accept(QStringView token) {
        skipBlanks();
        if (QStringView(text_).sliced(pos_).startsWith(token)) {
            pos_ += token.size();
            return true;
        }
        return false;
    }

    void expect(QStringView token) {
        if (!accept(token))
            syntaxError(pos_);
    }

    NodePtr comparison() {
        NodePtr left = additive();
        static const std::array<std::pair<QStringView, Operator>, 6> operators = {{
            {u"<=", Operator::LessOrEqual},
            {u">=", Operator::GreaterOrEqual},
            {u"<>", Operator::NotEqual},
            {u"=", Operator::Equal},
            {u"<", Operator::Less},
            {u">", Operator::Greater},
        }};
        for (const auto& [token, op] : operators) {
            if (accept(token))
                return bounded(std::make_unique<Binary>(op, std::move(left), additive()));
        }
        return left;
    }

    NodePtr additive() {
        NodePtr left = term();
        for (;;) {
            if (accept(u"+"))
                left = bounded(std::make_unique<Binary>(Operator::Add, std::move(left), term()));
            else if (accept(u"-"))
                left =
                    bounded(std::make_unique<Binary>(Operator::Subtract, std::move(left), term()));
            else
                return left;
        }
    }

    NodePtr term() {
        NodePtr left = unary();
        for (;;) {
            if (accept(u"*"))
                left =
                    bounded(std::make_unique<Binary>(Operator::Multiply, std::move(left), unary()));
            else if (accept(u"/"))
                left =
                    bounded(std::make_unique<Binary>(Operator::Divide, std::move(left), unary()));
            else
                return left;
        }
    }

    // Every nesting (parentheses, signs, arguments) passes here, which bounds the recursion.
    NodePtr unary() {
        if (++depth_ > maximumHeight)
            syntaxError(pos_);
        NodePtr node;
        if (accept(u"-"))
            node = bounded(std::make_unique<Negation>(unary()));
        else if (accept(u"+"))
            node = unary();
        else
            node = primary();
        --depth_;
        return node;
    }

    NodePtr bounded(NodePtr node) const {
        if (node->height > maximumHeight)
            syntaxError(pos_);
        return node;
    }

    NodePtr primary() {
        skipBlanks();
        if (pos_ >= text_.size())
            syntaxError(pos_);
        const QChar c = text_[pos_];
        if (c.isDigit())
            return number();
        if (c == u'\'')
            return std::make_unique<Constant>(textLiteral());
        if (accept(u"(")) {
            NodePtr inner = comparison();
            expect(u")");
            return inner;
        }
        if (accept(u"<")) {
            NodePtr reference = nameReference();
            expect(u">");
            return reference;
        }
        if (isNameStart(c))
            return nameReference();
        syntaxError(pos_);
    }

    NodePtr number() {
        const qsizetype start = pos_;
        while (pos_ < text_.size() && text_[pos_].isDigit())
            ++pos_;
        if (pos_ + 1 < text_.size() && text_[pos_] == u'.' && text_[pos_ + 1].isDigit()) {
            pos_ += 2;
            while (pos_ < text_.size() && text_[pos_].isDigit())
                ++pos_;
        }
        bool ok = false;
        const double value = QStringView(text_).sliced(start, pos_ - start).toDouble(&ok);
        if (!ok)
            syntaxError(start);
        return std::make_unique<Constant>(value);
    }

    // 'text', with '' for a quote inside.
    QString textLiteral() {
        const qsizetype start = pos_++;
        QString value;
        for (;;) {
            if (pos_ >= text_.size())
                syntaxError(start);
            if (text_[pos_] == u'\'') {
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == u'\'') {
                    value += u'\'';
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                return value;
            }
            value += text_[pos_++];
        }
    }

    QString name() {
        skipBlanks();
        const qsizetype start = pos_;
        if (pos_ >= text_.size() || !isNameStart(text_[pos_]))
            syntaxError(pos_);
        while (pos_ < text_.size() && isNamePart(text_[pos_]))
            ++pos_;
        if (pos_ < text_.size() && text_[pos_] == u'#')
            ++pos_;
        return text_.sliced(start, pos_ - start);
    }

    // A field (Set."Field"), a function call, a built-in variable or the owner's variable.
    NodePtr nameReference() {
        const QString identifier = name();
        if (pos_ < text_.size() && text_[pos_] == u'.') {
            ++pos_;
            return std::make_unique<FieldReference>(identifier, quotedFieldName());
        }
        if (accept(u"("))
            return call(identifier);
        static const std::array<std::pair<QStringView, BuiltIn>, 5> builtIns = {{
            {u"Page#", BuiltIn::Page},
            {u"TotalPages#", BuiltIn::TotalPages},
            {u"Line#", BuiltIn::Line},
            {u"Date", BuiltIn::Date},
            {u"Time", BuiltIn::Time},
        }};
        for (const auto& [builtInName, which] : builtIns) {
            if (identifier.compare(builtInName, Qt::CaseInsensitive) == 0) {
                usesTotalPages_ = usesTotalPages_ || which == BuiltIn::TotalPages;
                return std::make_unique<BuiltInVariable>(which);
            }
        }
        return std::make_unique<Variable>(identifier);
    }

    QString quotedFieldName() {
        const qsizetype start = pos_;
        if (pos_ >= text_.size() || text_[pos_] != u'"')
            syntaxError(pos_);
        const qsizetype end = text_.indexOf(u'"', start + 1);
        if (end < 0 || end == start + 1)
            syntaxError(start);
        pos_ = end + 1;
        return text_.sliced(start + 1, end - start - 1);
    }

    // The argument count is the function's own: one too many is an error where it begins,
    // one too few where the list closes.
    NodePtr call(const QString& identifier) {
        const FunctionInfo* info = findFunction(identifier);
        if (!info) {
            throw EReportError(QStringLiteral("%1: función desconocida %2 en [%3]")
                                   .arg(owner_, identifier, text_));
        }
        std::vector<NodePtr> arguments;
        skipBlanks();
        if (!accept(u")")) {
            for (;;) {
                if (int(arguments.size()) == info->argumentCount)
                    syntaxError(pos_);
                arguments.push_back(comparison());
                skipBlanks();
                if (accept(u")"))
                    break;
                if (int(arguments.size()) == info->argumentCount)
                    syntaxError(pos_);
                expect(u",");
            }
        }
        if (int(arguments.size()) != info->argumentCount)
            syntaxError(pos_ - 1);
        return bounded(std::make_unique<Call>(*info, std::move(arguments)));
    }

    const QString& text_;
    const QString& owner_;
    qsizetype pos_ = 0;
    int depth_ = 0;
    bool usesTotalPages_ = false;
};

} // namespace

ReportExpression::ReportExpression() = default;
ReportExpression::ReportExpression(ReportExpression&&) noexcept = default;
ReportExpression& ReportExpression::operator=(ReportExpression&&) noexcept = default;
ReportExpression::~ReportExpression() = default;

ReportExpression ReportExpression::parse(const QString& text, const QString& owner) {
    Parser parser(text, owner);
    ReportExpression expression;
    expression.root_ = parser.parseWhole();
    expression.text_ = text;
    expression.owner_ = owner;
    expression.usesTotalPages_ = parser.usesTotalPages();
    return expression;
}

Variant ReportExpression::evaluate(const ReportData& data, const ReportState& state) const {
    try {
        return root_->evaluate(EvalContext{data, state});
    } catch (const Failure& failure) {
        throw EReportError(QStringLiteral("%1: %2 en [%3]").arg(owner_, failure.reason, text_));
    }
}

const QString& ReportExpression::text() const {
    return text_;
}

bool ReportExpression::usesTotalPages() const {
    return usesTotalPages_;
}

} // namespace cnm
