/*
 * Turns a filter text into a tree of conditions once and then tests records against it. The
 * constructor has Tokenizer split the text and Parser build the nodes; bind() walks that tree to
 * attach fields and convert literals; accepts() evaluates it with a reader supplied by the caller.
 * The calls have to come in that order, because evaluation reaches a record's value through the
 * field pointer that binding sets. Syntax errors and literals that cannot be converted go through
 * invalidFilter(), which quotes the whole filter text.
 */
#include "platform/DataSetFilter.h"

#include "platform/Exceptions.h"
#include "platform/Fields.h"
#include "platform/FormatSettings.h"

#include <limits>
#include <optional>
#include <vector>

namespace cnm {
namespace {

enum class CompareOp { Equal, NotEqual, Less, Greater, LessOrEqual, GreaterOrEqual };

[[noreturn]] void invalidFilter(const QString& text, const QString& detail) {
    // Both values go into one arg() call, so a %1 or %2 inside the filter text is not taken for a
    // placeholder.
    throw EDatabaseError(QStringLiteral("Invalid filter expression '%1': %2").arg(text, detail));
}

struct Token {
    enum class Kind { End, Name, BracketedName, Number, String, Symbol };
    Kind kind = Kind::End;
    QString text; // the name, the symbol, or the string literal's content
    Variant number;
    qsizetype position = 0;
    qsizetype length = 0; // of the token's source text
};

bool isNameStart(QChar c) {
    return c.isLetter() || c == u'_';
}

bool isNameChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Splits the text in one pass: each reader starts at i_ and leaves it just past what it consumed.
// The text is held by reference and must outlive the object.
class Tokenizer {
public:
    explicit Tokenizer(const QString& text) : text_(text) {}

    std::vector<Token> tokens() {
        std::vector<Token> result;
        while (true) {
            skipBlanks();
            if (i_ >= text_.size()) {
                // The End token closes the list, which lets the parser peek at the current token
                // without a bounds check.
                result.push_back(Token{Token::Kind::End, {}, {}, i_});
                return result;
            }
            qsizetype start = i_;
            Token token = next();
            token.length = i_ - start;
            result.push_back(std::move(token));
        }
    }

private:
    void skipBlanks() {
        while (i_ < text_.size() && text_[i_].isSpace()) {
            ++i_;
        }
    }

    // Past the end it gives a null character, which matches no digit, quote or sign, so lookahead
    // needs no length check.
    QChar at(qsizetype index) const { return index < text_.size() ? text_[index] : QChar(); }

    Token next() {
        qsizetype start = i_;
        QChar c = text_[i_];
        if (c == u'\'') {
            return Token{Token::Kind::String, stringLiteral(), {}, start};
        }
        if (c == u'[') {
            return Token{Token::Kind::BracketedName, bracketedName(), {}, start};
        }
        if (isDigit(c) || (c == u'.' && isDigit(at(i_ + 1)))) {
            return Token{Token::Kind::Number, {}, numberLiteral(), start};
        }
        if (isNameStart(c)) {
            while (i_ < text_.size() && isNameChar(text_[i_])) {
                ++i_;
            }
            return Token{Token::Kind::Name, text_.mid(start, i_ - start), {}, start};
        }
        // Tried before the single characters; otherwise A<=5 would give < and = as two tokens,
        // which the parser rejects.
        static const QString twoCharSymbols[] = {QStringLiteral("<>"), QStringLiteral("<="),
                                                 QStringLiteral(">="), QStringLiteral("!=")};
        for (const QString& symbol : twoCharSymbols) {
            if (QStringView(text_).mid(i_).startsWith(symbol)) {
                i_ += 2;
                return Token{Token::Kind::Symbol, symbol, {}, start};
            }
        }
        if (QStringLiteral("=<>()-").contains(c)) {
            ++i_;
            return Token{Token::Kind::Symbol, QString(c), {}, start};
        }
        invalidFilter(
            text_, QStringLiteral("unexpected character '%1' at position %2").arg(c).arg(i_ + 1));
    }

    // Copies characters up to the closing quote; a doubled quote stands for one, so 'it''s' gives
    // it's.
    QString stringLiteral() {
        QString value;
        ++i_;
        while (true) {
            if (i_ >= text_.size()) {
                invalidFilter(text_, QStringLiteral("unterminated string"));
            }
            if (text_[i_] == u'\'') {
                if (at(i_ + 1) != u'\'') {
                    ++i_;
                    return value;
                }
                ++i_;
            }
            value += text_[i_++];
        }
    }

    // The name ends at the first ], so it cannot contain one. An empty name has to be refused,
    // since Operand::isField() takes an empty name as the mark of a literal.
    QString bracketedName() {
        qsizetype close = text_.indexOf(u']', i_ + 1);
        if (close < 0) {
            invalidFilter(text_, QStringLiteral("missing ']'"));
        }
        QString name = text_.mid(i_ + 1, close - i_ - 1).trimmed();
        if (name.isEmpty()) {
            invalidFilter(text_, QStringLiteral("empty field name at position %1").arg(i_ + 1));
        }
        i_ = close + 1;
        return name;
    }

    // Reads digits, an optional fraction and an optional exponent. A whole number becomes an int
    // if it fits, else a qint64, else a double: 42 is an int, 3000000000 a qint64 and
    // 9223372036854775808 a double.
    Variant numberLiteral() {
        qsizetype start = i_;
        bool integral = true;
        while (isDigit(at(i_))) {
            ++i_;
        }
        if (at(i_) == u'.') {
            integral = false;
            ++i_;
            while (isDigit(at(i_))) {
                ++i_;
            }
        }
        // An exponent needs a digit, with or without a sign before it. In 12e the number ends at
        // 12 and e becomes a name of its own.
        if ((at(i_) == u'e' || at(i_) == u'E') &&
            (isDigit(at(i_ + 1)) ||
             ((at(i_ + 1) == u'+' || at(i_ + 1) == u'-') && isDigit(at(i_ + 2))))) {
            integral = false;
            i_ += 2;
            while (isDigit(at(i_))) {
                ++i_;
            }
        }
        QString digits = text_.mid(start, i_ - start);
        bool ok = false;
        if (integral) {
            qint64 value = digits.toLongLong(&ok);
            if (ok) {
                return value <= std::numeric_limits<int>::max() ? Variant(static_cast<int>(value))
                                                                : Variant(value);
            }
        }
        return Variant(digits.toDouble(&ok));
    }

    const QString& text_;
    qsizetype i_ = 0;
};

struct Operand {
    QString fieldName; // empty for a literal
    // Null until bind() resolves fieldName, and null throughout for a literal, which is what
    // valueOf() goes by. It is not owned, so the field must stay alive while the filter is used.
    const Field* field = nullptr;
    Variant literal;

    bool isField() const { return !fieldName.isEmpty(); }
};

} // namespace

// One condition of the tree; kind decides which members count. Or and And use both children, Not
// only left, and the remaining kinds are leaves that use the operands.
struct DataSetFilter::Node {
    enum class Kind { Or, And, Not, Compare, IsNull, IsNotNull, Truth };
    Kind kind = Kind::Compare;
    CompareOp op = CompareOp::Equal;
    std::unique_ptr<Node> left; // Or, And, Not
    std::unique_ptr<Node> right;
    Operand first; // Compare, IsNull, IsNotNull, Truth
    Operand second;
    // "= 'AB*'" and "<> 'AB*'": compare the beginning of a text with "AB".
    std::optional<QString> prefix;
};

namespace {

using Node = DataSetFilter::Node;

// Recursive descent with one method per precedence level: parseOr() calls parseAnd(), which calls
// parseNot(), so NOT binds tightest and OR loosest. A = 1 OR B = 2 AND C = 3 is read as A = 1 OR
// (B = 2 AND C = 3). Each level leaves next_ on the first token it did not use.
class Parser {
public:
    explicit Parser(const QString& text) : text_(text), tokens_(Tokenizer(text).tokens()) {}

    std::unique_ptr<Node> parse() {
        auto node = parseOr();
        if (peek().kind != Token::Kind::End) {
            unexpected();
        }
        return node;
    }

private:
    const Token& peek() const { return tokens_[next_]; }
    const Token& take() { return tokens_[next_++]; }

    // Only bare names can be keywords, so a field called Null or Not can be written in brackets.
    bool isKeyword(const Token& token, const char* keyword) const {
        return token.kind == Token::Kind::Name &&
               token.text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
    }

    bool acceptKeyword(const char* keyword) {
        if (isKeyword(peek(), keyword)) {
            ++next_;
            return true;
        }
        return false;
    }

    bool acceptSymbol(const char* symbol) {
        if (peek().kind == Token::Kind::Symbol && peek().text == QLatin1String(symbol)) {
            ++next_;
            return true;
        }
        return false;
    }

    [[noreturn]] void unexpected() const {
        const Token& token = peek();
        if (token.kind == Token::Kind::End) {
            invalidFilter(text_, QStringLiteral("unexpected end of expression"));
        }
        invalidFilter(text_, QStringLiteral("unexpected '%1' at position %2")
                                 .arg(text_.mid(token.position, token.length))
                                 .arg(token.position + 1));
    }

    static std::unique_ptr<Node> combine(Node::Kind kind, std::unique_ptr<Node> left,
                                         std::unique_ptr<Node> right) {
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    std::unique_ptr<Node> parseOr() {
        auto node = parseAnd();
        while (acceptKeyword("OR")) {
            node = combine(Node::Kind::Or, std::move(node), parseAnd());
        }
        return node;
    }

    std::unique_ptr<Node> parseAnd() {
        auto node = parseNot();
        while (acceptKeyword("AND")) {
            node = combine(Node::Kind::And, std::move(node), parseNot());
        }
        return node;
    }

    // NOT covers the whole comparison after it: NOT A = 1 means NOT (A = 1). Parentheses group
    // conditions, not values, so (A) = 1 fails at the = sign.
    std::unique_ptr<Node> parseNot() {
        if (acceptKeyword("NOT")) {
            return combine(Node::Kind::Not, parseNot(), nullptr);
        }
        if (acceptSymbol("(")) {
            auto node = parseOr();
            if (!acceptSymbol(")")) {
                unexpected();
            }
            return node;
        }
        return parseComparison();
    }

    std::optional<CompareOp> acceptComparison() {
        static const std::pair<const char*, CompareOp> operators[] = {
            {"=", CompareOp::Equal},          {"<>", CompareOp::NotEqual},
            {"!=", CompareOp::NotEqual},      {"<", CompareOp::Less},
            {">", CompareOp::Greater},        {"<=", CompareOp::LessOrEqual},
            {">=", CompareOp::GreaterOrEqual}};
        for (const auto& [symbol, op] : operators) {
            if (acceptSymbol(symbol)) {
                return op;
            }
        }
        return std::nullopt;
    }

    // Reads an operand and what follows it: IS [NOT] NULL, an operator with a second operand, or
    // neither, in which case the operand itself is the condition, as in Active AND Qty > 0.
    std::unique_ptr<Node> parseComparison() {
        auto node = std::make_unique<Node>();
        node->first = parseOperand();
        if (acceptKeyword("IS")) {
            bool negated = acceptKeyword("NOT");
            if (!acceptKeyword("NULL")) {
                unexpected();
            }
            node->kind = negated ? Node::Kind::IsNotNull : Node::Kind::IsNull;
        } else if (auto op = acceptComparison()) {
            node->kind = Node::Kind::Compare;
            node->op = *op;
            node->second = parseOperand();
            const Variant& literal = node->second.literal;
            // A trailing star is special only in a literal to the right of = or <>. With Name =
            // 'AB*' the prefix is AB; with Name < 'AB*' or 'AB*' = Name the star is an ordinary
            // character.
            if ((*op == CompareOp::Equal || *op == CompareOp::NotEqual) &&
                !node->second.isField() && literal.isString() &&
                literal.toString().endsWith(u'*')) {
                node->prefix = literal.toString().chopped(1);
            }
        } else {
            node->kind = Node::Kind::Truth;
        }
        return node;
    }

    Operand parseOperand() {
        const Token& token = peek();
        switch (token.kind) {
        case Token::Kind::Name:
            if (isKeyword(token, "NULL")) {
                ++next_;
                return Operand{{}, nullptr, Variant::null()};
            }
            if (isKeyword(token, "TRUE") || isKeyword(token, "FALSE")) {
                ++next_;
                return Operand{{}, nullptr, Variant(isKeyword(token, "TRUE"))};
            }
            // Without this check, A = AND would take AND for a field name.
            for (const char* reserved : {"AND", "OR", "NOT", "IS"}) {
                if (isKeyword(token, reserved)) {
                    unexpected();
                }
            }
            return Operand{take().text, nullptr, {}};
        case Token::Kind::BracketedName:
            return Operand{take().text, nullptr, {}};
        case Token::Kind::Number:
            return Operand{{}, nullptr, take().number};
        case Token::Kind::String:
            return Operand{{}, nullptr, Variant(take().text)};
        case Token::Kind::Symbol:
            // A minus is accepted only directly before a number; there is no arithmetic. Index
            // next_ + 1 exists because End, not a symbol, is the last token.
            if (token.text == u'-' && tokens_[next_ + 1].kind == Token::Kind::Number) {
                ++next_;
                const Variant& number = take().number;
                Variant negated = number.type() == varDouble ? Variant(-number.toDouble())
                                                             : Variant(-number.toInt64());
                return Operand{{}, nullptr, negated};
            }
            unexpected();
        case Token::Kind::End:
            break;
        }
        unexpected();
    }

    const QString& text_;
    std::vector<Token> tokens_;
    std::size_t next_ = 0;
};

// A text literal compared with a number or date field, read once as a number or date.
void convertLiteralFor(const Field& field, Operand& literal, const QString& filterText) {
    // Other literals are left alone, and so is one that an earlier bind() has already converted.
    if (!literal.literal.isString()) {
        return;
    }
    try {
        if (isNumericType(field.DataType())) {
            literal.literal = Variant(StrToFloat(literal.literal.toString()));
        } else if (isDateTimeType(field.DataType())) {
            literal.literal = Variant(StrToDateTime(literal.literal.toString()));
        }
    } catch (const EConvertError& error) {
        invalidFilter(filterText, error.message());
    }
}

// Resolves the operands first, since the conversion at the end asks the field for its type.
// Operands a node does not use have no name and are skipped.
void bindNode(Node& node, const Fields& fields, const QString& filterText) {
    for (Operand* operand : {&node.first, &node.second}) {
        if (operand->isField()) {
            operand->field = &fields.FieldByName(operand->fieldName);
        }
    }
    if (node.left) {
        bindNode(*node.left, fields, filterText);
    }
    if (node.right) {
        bindNode(*node.right, fields, filterText);
    }
    // A prefix literal is left out: its star would go to the number or date conversion along with
    // the text. Two fields or two literals give no type to convert to.
    if (node.kind == Node::Kind::Compare && !node.prefix) {
        if (node.first.isField() && !node.second.isField()) {
            convertLiteralFor(*node.first.field, node.second, filterText);
        } else if (node.second.isField() && !node.first.isField()) {
            convertLiteralFor(*node.second.field, node.first, filterText);
        }
    }
}

std::optional<double> numberOf(const Variant& value) {
    if (value.isString()) {
        return TryStrToFloat(value.toString());
    }
    if (value.isNumeric() || value.type() == varDate) {
        return value.toDouble();
    }
    return std::nullopt;
}

// Strings compare exactly, everything else as numbers (dates and Booleans included); a text
// that is no number does not compare with a number.
std::optional<int> compareValues(const Variant& a, const Variant& b) {
    // No result means not comparable, which differs from 0 for equal; evaluate() turns it into
    // false.
    if (a.isEmptyOrNull() || b.isEmptyOrNull()) {
        return std::nullopt;
    }
    if (a.isString() && b.isString()) {
        int order = QString::compare(a.toString(), b.toString(), Qt::CaseSensitive);
        return (order > 0) - (order < 0);
    }
    // Integers are compared as qint64 because a double has 53 bits of precision: 9007199254740993
    // and 9007199254740992 would come out equal. varUInt64 is left out since its values can exceed
    // what qint64 holds.
    bool exactIntegers =
        a.isOrdinal() && b.isOrdinal() && a.type() != varUInt64 && b.type() != varUInt64;
    if (exactIntegers) {
        qint64 x = a.toInt64();
        qint64 y = b.toInt64();
        return (x > y) - (x < y);
    }
    auto x = numberOf(a);
    auto y = numberOf(b);
    if (!x || !y) {
        return std::nullopt;
    }
    return (*x > *y) - (*x < *y);
}

bool holds(CompareOp op, int order) {
    switch (op) {
    case CompareOp::Equal:
        return order == 0;
    case CompareOp::NotEqual:
        return order != 0;
    case CompareOp::Less:
        return order < 0;
    case CompareOp::Greater:
        return order > 0;
    case CompareOp::LessOrEqual:
        return order <= 0;
    case CompareOp::GreaterOrEqual:
        return order >= 0;
    }
    return false;
}

// A lone operand passes if it is a number other than 0; Null and values that are not numeric count
// as false.
bool isTrue(const Variant& value) {
    return !value.isEmptyOrNull() && value.isNumeric() && value.toDouble() != 0.0;
}

using ValueReader = std::function<Variant(const Field&)>;

// Tells a field from a literal by the pointer, not the name, so a field not yet bound would yield
// its default literal instead of the record's value.
Variant valueOf(const Operand& operand, const ValueReader& read) {
    return operand.field ? read(*operand.field) : operand.literal;
}

// Works with true and false only, with no third value for unknown. If Qty is Null, both Qty = 5
// and Qty <> 5 are false, so NOT Qty = 5 is true. The right side of OR and AND is not read when
// the left side decides.
bool evaluate(const Node& node, const ValueReader& read) {
    switch (node.kind) {
    case Node::Kind::Or:
        return evaluate(*node.left, read) || evaluate(*node.right, read);
    case Node::Kind::And:
        return evaluate(*node.left, read) && evaluate(*node.right, read);
    case Node::Kind::Not:
        return !evaluate(*node.left, read);
    case Node::Kind::IsNull:
        return valueOf(node.first, read).isEmptyOrNull();
    case Node::Kind::IsNotNull:
        return !valueOf(node.first, read).isEmptyOrNull();
    case Node::Kind::Truth:
        return isTrue(valueOf(node.first, read));
    case Node::Kind::Compare:
        break;
    }
    Variant left = valueOf(node.first, read);
    // Only a string value is tested against the prefix: with AB, the value ABC passes = and abc
    // passes <>. Other values, Null included, go on to compareValues() with the full literal, star
    // included.
    if (node.prefix && left.isString()) {
        bool begins = left.toString().startsWith(*node.prefix, Qt::CaseSensitive);
        // parseComparison() sets a prefix for = and <> only, so anything but Equal is NotEqual
        // here.
        return node.op == CompareOp::Equal ? begins : !begins;
    }
    auto order = compareValues(left, valueOf(node.second, read));
    return order && holds(node.op, *order);
}

} // namespace

DataSetFilter::DataSetFilter(const QString& text) : text_(text) {
    if (!text.trimmed().isEmpty()) {
        root_ = Parser(text_).parse();
    }
}

// These are defined here because unique_ptr needs the complete Node to destroy it, and the header
// only declares it. The nodes do not point into text_, so a bound filter can be moved with its
// tree intact.
DataSetFilter::DataSetFilter(DataSetFilter&&) noexcept = default;
DataSetFilter& DataSetFilter::operator=(DataSetFilter&&) noexcept = default;
DataSetFilter::~DataSetFilter() = default;

// If this throws, part of the tree may be bound and the rest not, so accepts() has to wait for a
// call that returned normally.
void DataSetFilter::bind(const Fields& fields) {
    if (root_) {
        bindNode(*root_, fields, text_);
    }
}

bool DataSetFilter::accepts(const std::function<Variant(const Field&)>& valueOf) const {
    return !root_ || evaluate(*root_, valueOf);
}

} // namespace cnm
