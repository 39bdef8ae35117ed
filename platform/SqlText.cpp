/*
 * Splits SQL text into tokens in one pass from left to right. The loop in run alternates between
 * skipping blanks and comments and reading one token, until the text ends or something is left
 * unclosed. The position, the parenthesis depth and the result are shared by all reading methods,
 * and each of them moves the position past what it consumed before it appends a token. Doubtful
 * places are noted without stopping, so the token list is filled even when a problem is reported.
 */
#include "platform/SqlText.h"

namespace cnm {
namespace {

using namespace Qt::Literals::StringLiterals;

bool isWordStart(QChar c) {
    return c.isLetter() || c == u'_';
}
bool isWordPart(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

class Reader {
public:
    explicit Reader(const QString& sql) : sql_(sql) {}

    SqlReading run() {
        while (skipBlanksAndComments() && readToken()) {
        }
        // The result is moved out, so a reader serves for one run only.
        return std::move(reading_);
    }

private:
    QChar peek(qsizetype ahead) const {
        // Past the end this gives a null character, which matches none of the tested ones, so
        // callers can look ahead without a bounds check.
        return pos_ + ahead < sql_.size() ? sql_[pos_ + ahead] : QChar();
    }

    template <typename Predicate> void skipWhile(Predicate accepts) {
        while (pos_ < sql_.size() && accepts(sql_[pos_]))
            ++pos_;
    }

    // Keeps the first problem only: what follows it is read, but no longer trusted.
    void note(SqlProblemKind kind, qsizetype position) {
        if (!reading_.problem)
            reading_.problem = SqlProblem{kind, position};
    }

    void append(SqlTokenKind kind, QString text, qsizetype begin) {
        // pos_ is taken as the token's end, so it must already stand past the token. Both
        // parentheses of a pair get the depth outside them: in "f(a)" the depths are 0, 0, 1, 0.
        SqlToken token{kind, std::move(text), begin, pos_, depth_};
        if (token.isSymbol("("_L1))
            ++depth_;
        else if (token.isSymbol(")"_L1))
            token.depth = --depth_;
        reading_.tokens.append(std::move(token));
    }

    // Moves past blanks and comments; false at the end of the text or of the reading.
    bool skipBlanksAndComments() {
        while (pos_ < sql_.size()) {
            if (sql_[pos_].isSpace()) {
                ++pos_;
            } else if (sql_[pos_] == u'-' && peek(1) == u'-') {
                // Stops on the line feed, which the next round skips as a blank.
                skipWhile([](QChar c) { return c != u'\n'; });
            } else if (sql_[pos_] == u'/' && peek(1) == u'*') {
                if (!skipBlockComment())
                    return false;
            } else {
                return true;
            }
        }
        return false;
    }

    // PostgreSQL nests block comments and SQLite does not.
    bool skipBlockComment() {
        const qsizetype begin = pos_;
        pos_ += 2;
        while (pos_ < sql_.size()) {
            if (sql_[pos_] == u'*' && peek(1) == u'/') {
                pos_ += 2;
                return true;
            }
            if (sql_[pos_] == u'/' && peek(1) == u'*')
                note(SqlProblemKind::NestedComment, pos_);
            ++pos_;
        }
        note(SqlProblemKind::UnclosedComment, begin);
        return false;
    }

    // Reads the token at the current position; false when the reading ends there.
    bool readToken() {
        const qsizetype begin = pos_;
        const QChar c = sql_[pos_];
        if (c == u'\'')
            return readQuoted(SqlTokenKind::Literal, u'\'', followsEscapePrefix(begin));
        if (c == u'"')
            return readQuoted(SqlTokenKind::QuotedName, u'"', false);
        if (c == u'[' || c == u'`') {
            note(SqlProblemKind::BracketOrBackquote, begin);
            // The closing character differs from "[" but equals a backquote, and readQuoted
            // derives the doubling rule from that.
            return readQuoted(SqlTokenKind::QuotedName, c == u'[' ? u']' : c, false);
        }
        if (isWordStart(c)) {
            skipWhile(isWordPart);
            append(SqlTokenKind::Word, sql_.mid(begin, pos_ - begin), begin);
        } else if (c.isDigit() || (c == u'.' && peek(1).isDigit())) {
            // Takes "1.5e3" and "0x1F" whole, but stops at a sign: "1e-5" comes out as "1e", "-"
            // and "5".
            skipWhile([](QChar d) { return d.isLetterOrNumber() || d == u'_' || d == u'.'; });
            append(SqlTokenKind::Number, sql_.mid(begin, pos_ - begin), begin);
        } else if (c == u':' && peek(1) == u':') {
            pos_ += 2;
            append(SqlTokenKind::Symbol, u"::"_s, begin);
        } else if (c == u':' && (peek(1).isLetterOrNumber() || peek(1) == u'_')) {
            ++pos_;
            skipWhile(isWordPart);
            // The text leaves out the colon while begin still points at it, so begin and end cover
            // the whole parameter in the statement.
            append(SqlTokenKind::NamedParameter, sql_.mid(begin + 1, pos_ - begin - 1), begin);
        } else {
            if (c == u'$')
                note(SqlProblemKind::DollarSign, begin);
            else if (c == u']')
                note(SqlProblemKind::BracketOrBackquote, begin);
            ++pos_;
            // Other symbols are single characters, so an operator such as "<=" arrives as two
            // tokens.
            append(c == u'?' ? SqlTokenKind::Marker : SqlTokenKind::Symbol, QString(c), begin);
        }
        return true;
    }

    // PostgreSQL's E'...': a backslash escapes the next character.
    bool followsEscapePrefix(qsizetype begin) const {
        // The prefix has to touch the quote: E'a' qualifies, E 'a' does not. The E remains a word
        // token of its own before the literal.
        const QList<SqlToken>& tokens = reading_.tokens;
        return !tokens.isEmpty() && tokens.last().isWord("E"_L1) && tokens.last().end == begin;
    }

    // A literal or quoted name up to `close`. Where the opening character is the closing one,
    // doubling it stands for itself; a bracketed name has no escapes.
    bool readQuoted(SqlTokenKind kind, QChar close, bool backslashEscapes) {
        const qsizetype begin = pos_;
        const bool doubles = sql_[begin] == close;
        for (++pos_; pos_ < sql_.size(); ++pos_) {
            const QChar c = sql_[pos_];
            // Skips the first character of the pair here and the second in the loop header, so in
            // 'it''s' the middle quotes do not end the literal.
            if ((backslashEscapes && c == u'\\') || (doubles && c == close && peek(1) == close)) {
                ++pos_; // the escaped character
            } else if (c == close) {
                ++pos_;
                QString text = sql_.mid(begin, pos_ - begin);
                if (kind == SqlTokenKind::QuotedName) {
                    // Names lose their quotes and the doubling, so "a""b" in the text becomes a"b.
                    // Literals keep both.
                    text = text.mid(1, text.size() - 2);
                    if (doubles)
                        text.replace(QString(2, close), QString(close));
                }
                append(kind, std::move(text), begin);
                return true;
            }
        }
        // No token is made for the unclosed text; the tokens before it stay, and false ends the
        // run.
        note(kind == SqlTokenKind::Literal ? SqlProblemKind::UnclosedLiteral
                                           : SqlProblemKind::UnclosedQuotedName,
             begin);
        return false;
    }

    // Held by reference, so the text must outlive the reader; readSql uses the reader within a
    // single expression.
    const QString& sql_;
    qsizetype pos_ = 0;
    int depth_ = 0;
    SqlReading reading_;
};

} // namespace

bool SqlToken::isWord(QLatin1StringView word) const {
    // A quoted name is not a word, so "select" in quotes cannot pass for the keyword.
    return kind == SqlTokenKind::Word && text.compare(word, Qt::CaseInsensitive) == 0;
}

SqlReading readSql(const QString& sql) {
    return Reader(sql).run();
}

QStringList qualifiedNameAt(const QList<SqlToken>& tokens, qsizetype& i) {
    if (i >= tokens.size() || !tokens[i].isName())
        return {};
    QStringList parts{tokens[i++].text};
    // The dot is consumed only with a name after it. At most two parts are taken: on a.b.c this
    // returns a and b and leaves i at the second dot.
    if (i + 1 < tokens.size() && tokens[i].isSymbol("."_L1) && tokens[i + 1].isName()) {
        parts.append(tokens[i + 1].text);
        i += 2;
    }
    return parts;
}

} // namespace cnm
