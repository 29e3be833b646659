/*
 * Turns a question whose texts hold variables "{a}" and formulas "{=...}" into a printed question
 * with drawn numbers. Calculation::of checks the variables, then splits each text, in
 * forEachText's order, into pieces. Each formula is compiled into its own muParser parser, and
 * every parser is bound to one shared vector of values. printed writes a draw into that vector,
 * evaluates every formula and rebuilds the texts. draw retries random draws until printed
 * succeeds. Numbers are rounded on their 15-figure decimal text, so 2.675 rounded to two decimals
 * gives 2.68.
 */
#include "db/Calculation.h"

#include "core/MessageText.h"
#include "db/QuestionTypes.h"

#include <muParser.h>

#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace tolvane::db {

namespace {

// ---- Rounding as students round

// A positive value's first 15 significant figures and the power of ten of
// the first: 2.675 is {"267500000000000", 0}.
struct Decimal {
    QByteArray digits;
    int exponent = 0;
};

// "%.14e" prints 15 significant figures. text[0] is the first figure, text + 2 skips "d." to reach
// the other 14, and text + 17 starts at the exponent's sign. 2.675 is stored as slightly less than
// 2.675, yet its text is "2.67500000000000e+00", so rounding it later gives 2.68.
Decimal decimalOf(double magnitude) {
    char text[40];
    std::snprintf(text, sizeof text, "%.14e", magnitude);
    // "d.dddddddddddddde+XX"
    Decimal d;
    d.digits.append(text[0]);
    d.digits.append(text + 2, 14);
    d.exponent = std::atoi(text + 17);
    return d;
}

// Keeps the first `keep` figures, the rest rounded half up (the value is a
// magnitude: away from zero). A carry past the first adds a figure in front.
void roundTo(Decimal& d, int keep) {
    // keep < 0 means the value lies below half of the place kept, so it becomes "0". With keep ==
    // 0 only the carry decides: 0.6 to whole numbers has digits "6…" and exponent -1, so keep is
    // 0, the digits empty out, and a '1' is prepended with exponent 0, giving 1.
    if (keep >= d.digits.size())
        return;
    if (keep < 0) {
        d.digits = "0";
        return;
    }
    const bool up = d.digits.at(keep) >= '5';
    d.digits.truncate(keep);
    // The carry runs from the last kept figure leftwards. 9.995 to two decimals keeps "999", which
    // carries to "000" and then "1000" with exponent 1; fixedText prints that as "10.00".
    if (up) {
        int at = keep - 1;
        for (; at >= 0; --at) {
            if (d.digits[at] == '9') {
                d.digits[at] = '0';
            } else {
                ++d.digits[at];
                break;
            }
        }
        if (at < 0) {
            d.digits.prepend('1');
            ++d.exponent;
        }
    }
    // Reached when nothing is kept and there is no carry; the exponent is left as it was, and
    // fixedText still prints zeros.
    if (d.digits.isEmpty())
        d.digits = "0";
}

// The figures written out with `decimals` decimals.
QString fixedText(const Decimal& d, int decimals) {
    QString whole, fraction;
    if (d.exponent < 0)
        whole = QStringLiteral("0");
    for (int place = 0; place <= d.exponent; ++place)
        whole += place < d.digits.size() ? QChar::fromLatin1(d.digits.at(place)) : QLatin1Char('0');
    for (int k = 1; k <= decimals; ++k) {
        const int place = d.exponent + k;
        fraction += place >= 0 && place < d.digits.size() ? QChar::fromLatin1(d.digits.at(place))
                                                          : QLatin1Char('0');
    }
    return decimals > 0 ? whole + QLatin1Char('.') + fraction : whole;
}

// Lets roundedText tell a negative value that rounds to nothing from a real negative number, so
// -0.001 to two decimals prints "0.00" rather than "-0.00".
bool allZero(const QString& text) {
    for (const QChar c : text)
        if (c != QLatin1Char('0') && c != QLatin1Char('.'))
            return false;
    return true;
}

// A value rounded half away from zero to `decimals` decimals (negative:
// to tens, hundreds...).
double roundedValue(double value, int decimals) {
    // Zero, infinities and NaN have no figures to round and are returned as they are.
    if (!std::isfinite(value) || value == 0)
        return value;
    Decimal d = decimalOf(std::fabs(value));
    roundTo(d, d.exponent + 1 + decimals);
    const QString text = fixedText(d, std::max(decimals, 0));
    const double magnitude = text.toDouble();
    return value < 0 ? -magnitude : magnitude;
}

// ---- Moodle's functions

// A formula that cannot go on: the words say why.
struct FormulaFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

double add(double a, double b) {
    return a + b;
}
double subtract(double a, double b) {
    return a - b;
}
double multiply(double a, double b) {
    return a * b;
}
double divide(double a, double b) {
    if (b == 0)
        throw FormulaFault("divides by zero");
    return a / b;
}
// PHP's "%": the remainder of the whole parts.
double remainderOf(double a, double b) {
    const double whole = std::trunc(b);
    if (whole == 0)
        throw FormulaFault("divides by zero");
    return std::fmod(std::trunc(a), whole);
}
double power(double a, double b) {
    return std::pow(a, b);
}
double fmodOf(double a, double b) {
    if (b == 0)
        throw FormulaFault("divides by zero");
    return std::fmod(a, b);
}
// The comparison and logic operators return 1 or 0. Any non-zero operand counts as true.
double less(double a, double b) {
    return a < b;
}
double greater(double a, double b) {
    return a > b;
}
double lessOrEqual(double a, double b) {
    return a <= b;
}
double greaterOrEqual(double a, double b) {
    return a >= b;
}
double equal(double a, double b) {
    return a == b;
}
double unequal(double a, double b) {
    return a != b;
}
double both(double a, double b) {
    return a != 0 && b != 0;
}
double either(double a, double b) {
    return a != 0 || b != 0;
}
double negate(double a) {
    return -a;
}
double itself(double a) {
    return a;
}
// Defined as a function of no arguments, so a formula writes it with parentheses.
double piValue() {
    return M_PI;
}
double degreesToRadians(double a) {
    return a * M_PI / 180;
}
double radiansToDegrees(double a) {
    return a * 180 / M_PI;
}
double isFinite(double a) {
    return std::isfinite(a);
}
double isInfinite(double a) {
    return std::isinf(a);
}
double isNan(double a) {
    return std::isnan(a);
}
double absolute(double a) {
    return std::fabs(a);
}
// PHP's log(x) is the natural logarithm; log(x, base) another.
double logarithm(const double* a, int n) {
    if (n == 1)
        return std::log(a[0]);
    if (n == 2)
        return std::log(a[0]) / std::log(a[1]);
    throw FormulaFault("calls log with other than one or two numbers");
}
// Rounds half away from zero, so round(2.5) is 3 and round(-2.5) is -3. The places are truncated
// by int(), and a negative count rounds to tens, hundreds and so on.
double roundFunction(const double* a, int n) {
    if (n == 1)
        return roundedValue(a[0], 0);
    if (n == 2) {
        if (std::fabs(a[1]) > 15)
            throw FormulaFault("rounds to more than 15 places");
        return roundedValue(a[0], int(a[1]));
    }
    throw FormulaFault("calls round with other than one or two numbers");
}
double largest(const double* a, int n) {
    double m = a[0];
    for (int i = 1; i < n; ++i)
        m = std::max(m, a[i]);
    return m;
}
double smallest(const double* a, int n) {
    double m = a[0];
    for (int i = 1; i < n; ++i)
        m = std::min(m, a[i]);
    return m;
}

using Fun1 = double (*)(double);
using Fun2 = double (*)(double, double);

// Starts from an empty parser, so every operator, function and name a formula may use is one
// defined below. functionNames reads the functions back from a parser set up here.
void setUp(mu::Parser& parser) {
    // Only what is defined here: no assignment, no constants of its own.
    parser.EnableBuiltInOprt(false);
    parser.ClearFun();
    parser.ClearConst();
    parser.ClearPostfixOprt();
    parser.ClearInfixOprt();
    parser.DefineInfixOprt("-", negate);
    parser.DefineInfixOprt("+", itself);
    const struct {
        const char* name;
        Fun2 fun;
        int precedence;
    } operators[] = {
        {"+", add, mu::prADD_SUB},         {"-", subtract, mu::prADD_SUB},
        {"*", multiply, mu::prMUL_DIV},    {"/", divide, mu::prMUL_DIV},
        {"%", remainderOf, mu::prMUL_DIV}, {"<", less, mu::prCMP},
        {">", greater, mu::prCMP},         {"<=", lessOrEqual, mu::prCMP},
        {">=", greaterOrEqual, mu::prCMP}, {"==", equal, mu::prCMP},
        {"!=", unequal, mu::prCMP},        {"&&", both, mu::prLAND},
        {"||", either, mu::prLOR},
    };
    for (const auto& o : operators)
        parser.DefineOprt(o.name, o.fun, o.precedence);
    // Right-associative: 2^3^2 is 2^9 = 512.
    parser.DefineOprt("^", power, mu::prPOW, mu::oaRIGHT);
    const struct {
        const char* name;
        Fun1 fun;
    } functions[] = {
        {"abs", absolute},
        {"acos", [](double a) { return std::acos(a); }},
        {"acosh", [](double a) { return std::acosh(a); }},
        {"asin", [](double a) { return std::asin(a); }},
        {"asinh", [](double a) { return std::asinh(a); }},
        {"atan", [](double a) { return std::atan(a); }},
        {"atanh", [](double a) { return std::atanh(a); }},
        {"ceil", [](double a) { return std::ceil(a); }},
        {"cos", [](double a) { return std::cos(a); }},
        {"cosh", [](double a) { return std::cosh(a); }},
        {"deg2rad", degreesToRadians},
        {"exp", [](double a) { return std::exp(a); }},
        {"expm1", [](double a) { return std::expm1(a); }},
        {"floor", [](double a) { return std::floor(a); }},
        {"is_finite", isFinite},
        {"is_infinite", isInfinite},
        {"is_nan", isNan},
        {"log10", [](double a) { return std::log10(a); }},
        {"log1p", [](double a) { return std::log1p(a); }},
        {"rad2deg", radiansToDegrees},
        {"sin", [](double a) { return std::sin(a); }},
        {"sinh", [](double a) { return std::sinh(a); }},
        {"sqrt", [](double a) { return std::sqrt(a); }},
        {"tan", [](double a) { return std::tan(a); }},
        {"tanh", [](double a) { return std::tanh(a); }},
    };
    for (const auto& f : functions)
        parser.DefineFun(f.name, f.fun);
    parser.DefineFun("atan2",
                     static_cast<Fun2>([](double a, double b) { return std::atan2(a, b); }));
    parser.DefineFun("fmod", fmodOf);
    parser.DefineFun("pow", power);
    parser.DefineFun("pi", piValue);
    parser.DefineFun("log", logarithm);
    parser.DefineFun("round", roundFunction);
    parser.DefineFun("max", largest);
    parser.DefineFun("min", smallest);
}

// Built once from a throwaway parser. It lists only functions, not operators, and is used to
// reject variable names that clash with functions and to tell unknown names apart from known
// functions.
const QStringList& functionNames() {
    static const QStringList names = [] {
        mu::Parser parser;
        setUp(parser);
        QStringList list;
        for (const auto& f : parser.GetFunDef())
            list << QString::fromStdString(f.first);
        return list;
    }();
    return names;
}

// Keeps messages short: the first 40 characters, then "...".
QString shortened(const QString& formula) {
    return formula.size() > 40 ? formula.left(40) + QStringLiteral("...") : formula;
}

// "a = 1.5, b = 0"
QString valuesText(const DrawnValues& values) {
    QStringList parts;
    for (auto it = values.begin(); it != values.end(); ++it)
        parts << it.key() + QStringLiteral(" = ") + plainNumberText(it.value());
    return parts.join(QStringLiteral(", "));
}

// ---- The pieces of a text

struct Piece {
    // Text is copied as it is, Variable prints a drawn value, and Formula prints the result of
    // parser `formula`.
    enum class Kind { Text, Variable, Formula } kind = Kind::Text;
    QString text;    // the literal text, the variable's name or the formula
    int format = -1; // digits of the format, -1 for none
    // True when `format` counts significant figures rather than decimals.
    bool significant = false;
    int formula = -1; // the formula's index in Private::formulas
};

// A letter or _, then up to 31 letters, digits or _.
bool isName(const QString& text) {
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,31}$"));
    return name.match(text).hasMatch();
}

// The formula as the library reads it: a variable may be written "{a}"
// inside it, as Moodle writes them.
QString libraryFormula(QString formula) {
    static const QRegularExpression braced(QStringLiteral("\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    return formula.replace(braced, QStringLiteral("\\1"));
}

// Runs before the library sees the formula, so an overlong or deeply nested formula is refused
// with a plain message. Only open parentheses raise the depth; unbalanced ones are left for the
// parser to report.
QString formulaShapeProblem(const QString& formula) {
    if (formula.size() > kMaxFormulaLength)
        return QStringLiteral("The formula \"%1\" is longer than %2 characters")
            .arg(shortened(formula))
            .arg(kMaxFormulaLength);
    int depth = 0;
    for (const QChar c : formula) {
        if (c == QLatin1Char('('))
            depth = depth + 1;
        else if (c == QLatin1Char(')'))
            --depth;
        if (depth > kMaxFormulaDepth)
            return QStringLiteral("The formula \"%1\" is nested deeper than %2 parentheses")
                .arg(shortened(formula))
                .arg(kMaxFormulaDepth);
    }
    return {};
}

// Every printed text of a question, in one fixed order.
template <typename Q, typename Visit> void forEachText(Q& q, Visit visit) {
    visit(q.text);
    if (auto* c = q.template as<MultipleChoice>()) {
        for (auto& t : c->choices)
            visit(t);
    } else if (auto* b = q.template as<FillInBlank>()) {
        for (auto& t : b->blanks)
            visit(t);
    } else if (auto* w = q.template as<WrittenAnswer>()) {
        visit(w->answer);
    } else if (auto* d = q.template as<DocumentedAnswer>()) {
        visit(d->answer);
    } else if (auto* s = q.template as<SubQuestions>()) {
        for (auto& a : s->subAnswers)
            visit(a.answer);
    } else if (auto* m = q.template as<Matching>()) {
        for (auto& p : m->pairs) {
            visit(p.item);
            visit(p.answer);
        }
        for (auto& t : m->extraAnswers)
            visit(t);
    }
}

} // namespace

// `digits` counts decimals, or significant figures when `significant` is set. With 3 significant
// figures, 0.012345 has exponent -2 and keeps "123"; its decimals are 3-1+2 = 4, so it prints
// "0.0123". 1234.5 keeps "123" with no decimals, so it prints "1230".
QString roundedText(double value, int digits, bool significant) {
    if (!std::isfinite(value))
        return QString::number(value);
    // Zero has no figures, so it is printed directly: "0" for significant figures, or zero padded
    // to the decimals, as in "0.00".
    if (value == 0 || (significant && digits < 1))
        return significant ? QStringLiteral("0") : fixedText({"0", 0}, std::max(digits, 0));
    Decimal d = decimalOf(std::fabs(value));
    const int keep = significant ? digits : d.exponent + 1 + digits;
    roundTo(d, keep);
    const int decimals = significant ? std::max(0, digits - 1 - d.exponent) : std::max(digits, 0);
    const QString text = fixedText(d, decimals);
    return value < 0 && !allZero(text) ? QLatin1Char('-') + text : text;
}

// Prints up to 15 significant figures with trailing zeros removed, so 0.1 + 0.2 prints "0.3".
// Exponents outside -9..20 use the 'g' form instead.
QString plainNumberText(double value) {
    if (!std::isfinite(value))
        return QString::number(value);
    if (value == 0)
        return QStringLiteral("0");
    const Decimal d = decimalOf(std::fabs(value));
    if (d.exponent < -9 || d.exponent > 20)
        return QString::number(value, 'g', 15);
    QString text = roundedText(value, 15, true);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

// ---- The calculation

struct Calculation::Private {
    Question question;
    // In declaration order. values[i] belongs to names[i].
    QStringList names; // the variables, in the question's order
    // Their values while a draw is evaluated; the parsers point into it.
    std::vector<double> values;
    // One parser for each formula piece across all texts, indexed by Piece::formula; formulaTexts
    // runs in parallel.
    std::vector<std::unique_ptr<mu::Parser>> formulas;
    QStringList formulaTexts;
    QList<QList<Piece>> texts; // in the order of forEachText()

    // Checks the shape first, then checks that each name used is a variable or a function, then
    // compiles. On success *index is the new parser's position.
    QString compile(const QString& formula, int* index) {
        if (QString shape = formulaShapeProblem(formula); !shape.isEmpty())
            return shape;
        // A name the library would take for a syntax error is said as what
        // it is.
        static const QRegularExpression word(
            QStringLiteral("(?<![0-9.A-Za-z_])[A-Za-z_][A-Za-z0-9_]*"));
        for (auto it = word.globalMatch(libraryFormula(formula)); it.hasNext();) {
            const QString name = it.next().captured();
            if (!names.contains(name) && !functionNames().contains(name))
                return QStringLiteral("The formula \"%1\" uses %2, which is neither a variable of "
                                      "the question nor a function")
                    .arg(shortened(formula), shortened(name));
        }
        auto parser = std::make_unique<mu::Parser>();
        try {
            setUp(*parser);
            for (int i = 0; i < names.size(); ++i)
                parser->DefineVar(names[i].toStdString(), &values[i]);
            parser->SetExpr(libraryFormula(formula).toStdString());
            // Reads it now, so that a formula that cannot be read is told
            // when the question is checked, not when a paper is printed.
            parser->GetUsedVar();
        } catch (const mu::Parser::exception_type& e) {
            return readingProblem(formula, e);
        }
        *index = int(formulas.size());
        formulas.push_back(std::move(parser));
        formulaTexts << formula;
        return {};
    }

    // When the library's token starts with a name that is not a function, the error is worded as
    // an unknown name. Otherwise the library's own message is passed on.
    static QString readingProblem(const QString& formula, const mu::Parser::exception_type& e) {
        const QString token = QString::fromStdString(e.GetToken()).trimmed();
        static const QRegularExpression leadingName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*"));
        const auto name = leadingName.match(token);
        if (name.hasMatch() && !functionNames().contains(name.captured()))
            return QStringLiteral("The formula \"%1\" uses %2, which is neither a variable of the "
                                  "question nor a function")
                .arg(shortened(formula), name.captured());
        return QStringLiteral("The formula \"%1\" cannot be read: %2")
            .arg(shortened(formula), QString::fromStdString(e.GetMsg()));
    }

    // Splits a text into its pieces; the problem of a formula in it.
    QString split(const QString& text, QList<Piece>& pieces) {
        QString literal;
        int at = 0;
        while (at < text.size()) {
            const int open = text.indexOf(QLatin1Char('{'), at);
            if (open < 0)
                break;
            // The matching close, braces inside counted.
            int depth = 0, close = -1;
            for (int k = open; k < text.size(); ++k) {
                if (text[k] == QLatin1Char('{'))
                    ++depth;
                else if (text[k] == QLatin1Char('}') && --depth == 0) {
                    close = k;
                    break;
                }
            }
            if (close < 0)
                break;
            const QString inside = text.mid(open + 1, close - open - 1);
            if (inside.startsWith(QLatin1Char('='))) {
                Piece piece;
                piece.kind = Piece::Kind::Formula;
                QString formula = inside.mid(1);
                // Matches a trailing format such as "#2" (two decimals) or "#3s" (three
                // significant figures): "{=a*b #2}" gives the formula "a*b" printed with two
                // decimals.
                static const QRegularExpression format(QStringLiteral("#\\s*(\\d+)\\s*(s?)\\s*$"));
                const auto f = format.match(formula);
                if (f.hasMatch()) {
                    // A count longer than 3 characters becomes 1000, which toInt cannot overflow
                    // and the range check below refuses.
                    const int digits = f.captured(1).size() > 3 ? 1000 : f.captured(1).toInt();
                    piece.significant = !f.captured(2).isEmpty();
                    if (digits > (piece.significant ? 15 : kMaxDecimals) ||
                        (piece.significant && digits < 1))
                        return QStringLiteral("The format \"#%1\" of the formula \"%2\" asks for "
                                              "%3; from 1 to 15 significant figures or up to %4 "
                                              "decimals are printed")
                            .arg(f.captured(1) + f.captured(2),
                                 shortened(formula.left(f.capturedStart())),
                                 piece.significant
                                     ? QStringLiteral("%1 significant figures")
                                           .arg(shortened(f.captured(1)))
                                     : QStringLiteral("%1 decimals").arg(shortened(f.captured(1))))
                            .arg(kMaxDecimals);
                    piece.format = digits;
                    formula = formula.left(f.capturedStart());
                } else if (formula.contains(QLatin1Char('#'))) {
                    return QStringLiteral("The formula \"%1\" has a format that is not \"#2\" "
                                          "(decimals) or \"#3s\" (significant figures)")
                        .arg(shortened(formula));
                }
                formula = formula.trimmed();
                if (QString problem = compile(formula, &piece.formula); !problem.isEmpty())
                    return problem;
                piece.text = formula;
                literal += text.mid(at, open - at);
                if (!literal.isEmpty())
                    pieces << Piece{Piece::Kind::Text, literal};
                literal.clear();
                pieces << piece;
            } else if (names.contains(inside)) {
                literal += text.mid(at, open - at);
                if (!literal.isEmpty())
                    pieces << Piece{Piece::Kind::Text, literal};
                literal.clear();
                pieces << Piece{Piece::Kind::Variable, inside};
            } else {
                literal += text.mid(at, open + 1 - at);
                at = open + 1;
                continue;
            }
            at = close + 1;
        }
        literal += text.mid(at);
        if (!literal.isEmpty())
            pieces << Piece{Piece::Kind::Text, literal};
        return {};
    }

    // Returns the first problem in declaration order. Listed values skip the bound, decimals and
    // spread checks because draw never uses those for lists. Log-uniform draws take the logarithm
    // of the minimum, so the minimum must be above 0.
    QString variablesProblem() const {
        const QList<Variable>& variables = question.variables;
        if (variables.size() > kMaxVariables)
            return QStringLiteral("The question declares %1 variables; at most %2 are kept")
                .arg(variables.size())
                .arg(kMaxVariables);
        QStringList seen;
        for (const Variable& v : variables) {
            if (!isName(v.name) || functionNames().contains(v.name))
                return QStringLiteral("\"%1\" is no name for a variable: a letter, then letters, "
                                      "digits or _, up to 32, and not a function's name")
                    .arg(shortened(v.name));
            if (seen.contains(v.name))
                return QStringLiteral("The variable %1 is declared twice").arg(v.name);
            seen << v.name;
            if (!v.values.isEmpty()) {
                if (v.values.size() > kMaxListedValues)
                    return QStringLiteral("The variable %1 lists %2 values; at most %3 are kept")
                        .arg(v.name)
                        .arg(v.values.size())
                        .arg(kMaxListedValues);
                for (double x : v.values)
                    if (!std::isfinite(x))
                        return QStringLiteral("The variable %1 lists a value that is no finite "
                                              "number")
                            .arg(v.name);
                continue;
            }
            if (!std::isfinite(v.minimum) || !std::isfinite(v.maximum))
                return QStringLiteral("The variable %1 has a bound that is no finite number")
                    .arg(v.name);
            if (v.minimum > v.maximum)
                return QStringLiteral("The variable %1 has its minimum above its maximum")
                    .arg(v.name);
            if (v.decimals < 0 || v.decimals > kMaxDecimals)
                return QStringLiteral("The variable %1 is drawn with %2 decimals; from 0 to %3 "
                                      "are kept")
                    .arg(v.name)
                    .arg(v.decimals)
                    .arg(kMaxDecimals);
            if (v.spread == Variable::Spread::LogUniform && v.minimum <= 0)
                return QStringLiteral("The variable %1 is drawn log-uniformly and needs a "
                                      "minimum above 0")
                    .arg(v.name);
        }
        return {};
    }

    // Evaluates formula `index` with the values set.
    Outcome<double> run(int index, const DrawnValues& drawn) const {
        const QString& formula = formulaTexts[index];
        try {
            const double value = formulas[std::size_t(index)]->Eval();
            if (!std::isfinite(value))
                return Problem(QStringLiteral("The formula \"%1\" gives no finite number with %2")
                                   .arg(shortened(formula), valuesText(drawn)));
            return value;
        } catch (const FormulaFault& fault) {
            return Problem(
                QStringLiteral("The formula \"%1\" %2 with %3")
                    .arg(shortened(formula), QString::fromUtf8(fault.what()), valuesText(drawn)));
        } catch (const mu::Parser::exception_type& e) {
            return Problem(readingProblem(formula, e));
        }
    }

    // Every variable needs a value. Extra keys in `drawn` are ignored.
    QString setValues(const DrawnValues& drawn) {
        for (int i = 0; i < names.size(); ++i) {
            const auto found = drawn.constFind(names[i]);
            if (found == drawn.constEnd())
                return QStringLiteral("No value was drawn for the variable %1").arg(names[i]);
            values[std::size_t(i)] = *found;
        }
        return {};
    }
};

Calculation::Calculation(std::unique_ptr<Private> p) : d(std::move(p)) {}
Calculation::~Calculation() = default;

// True for a question with any variable, or with "{=" in any of its texts.
bool drawsNumbers(const Question& question) {
    if (!question.variables.isEmpty())
        return true;
    bool formula = false;
    forEachText(question, [&](const QString& text) {
        formula = formula || text.contains(QStringLiteral("{="));
    });
    return formula;
}

// Order matters: values are sized before split compiles formulas that bind to them. After the
// first problem, the later texts are not split and the whole question is refused.
Outcome<std::shared_ptr<const Calculation>> Calculation::of(const Question& question) {
    auto d = std::make_unique<Private>();
    d->question = question;
    if (QString problem = d->variablesProblem(); !problem.isEmpty())
        return Problem(problem);
    for (const Variable& v : question.variables)
        d->names << v.name;
    d->values.assign(std::size_t(d->names.size()), 0.0);
    QString problem;
    forEachText(question, [&](const QString& text) {
        QList<Piece> pieces;
        if (problem.isEmpty())
            problem = d->split(text, pieces);
        d->texts << pieces;
    });
    if (!problem.isEmpty())
        return Problem(problem);
    return std::shared_ptr<const Calculation>(new Calculation(std::move(d)));
}

// Compiles a one-off formula in a scratch Private with the same names but its own values and
// parser. The calculation's parsers and values are left untouched.
Outcome<double> Calculation::evaluate(const QString& formula, const DrawnValues& values) const {
    Private scratch;
    scratch.names = d->names;
    scratch.values.assign(std::size_t(d->names.size()), 0.0);
    int index = -1;
    if (QString problem = scratch.compile(formula, &index); !problem.isEmpty())
        return Problem(problem);
    if (QString problem = scratch.setValues(values); !problem.isEmpty())
        return Problem(problem);
    return scratch.run(index, values);
}

// Writes the draw into the shared values, evaluates each formula once, then rebuilds each text
// from its pieces. Listed variables print plainly, and drawn ones print with their declared
// decimals.
Outcome<Question> Calculation::printed(const DrawnValues& drawn) const {
    if (QString problem = d->setValues(drawn); !problem.isEmpty())
        return Problem(problem);
    std::vector<double> results(d->formulas.size());
    for (std::size_t i = 0; i < d->formulas.size(); ++i) {
        Outcome<double> value = d->run(int(i), drawn);
        if (!value)
            return value.problem();
        results[i] = *value;
    }
    QHash<QString, int> decimals;
    QSet<QString> listed;
    for (const Variable& v : d->question.variables) {
        decimals.insert(v.name, v.decimals);
        if (!v.values.isEmpty())
            listed.insert(v.name);
    }
    Question q = d->question;
    int at = 0;
    forEachText(q, [&](QString& text) {
        const QList<Piece>& pieces = d->texts[at++];
        QString out;
        for (const Piece& piece : pieces) {
            switch (piece.kind) {
            case Piece::Kind::Text:
                out += piece.text;
                break;
            case Piece::Kind::Variable: {
                // The value is present, because setValues has already checked every name.
                const double value = drawn.value(piece.text);
                out += listed.contains(piece.text)
                           ? plainNumberText(value)
                           : roundedText(value, decimals.value(piece.text), false);
                break;
            }
            case Piece::Kind::Formula: {
                const double value = results[std::size_t(piece.formula)];
                out += piece.format < 0 ? plainNumberText(value)
                                        : roundedText(value, piece.format, piece.significant);
                break;
            }
            }
        }
        text = out;
    });
    // Two non-empty choices that print the same text would be indistinguishable, so the draw is
    // refused. Choices are lettered by index: A, B, C…
    if (const MultipleChoice* choice = q.as<MultipleChoice>()) {
        for (int i = 0; i < choice->choices.size(); ++i)
            for (int j = i + 1; j < choice->choices.size(); ++j)
                if (!choice->choices[i].trimmed().isEmpty() &&
                    choice->choices[i].trimmed() == choice->choices[j].trimmed())
                    return Problem(
                        QStringLiteral("Choices %1 and %2 both print \"%3\" with %4")
                            .arg(QChar(QLatin1Char('A').unicode() + i))
                            .arg(QChar(QLatin1Char('A').unicode() + j))
                            .arg(shortened(choice->choices[i].trimmed()), valuesText(drawn)));
    }
    return q;
}

Outcome<DrawnValues> Calculation::draw(QRandomGenerator& random) const {
    Problem last;
    for (int attempt = 0; attempt < kMaxDraws; ++attempt) {
        DrawnValues drawn;
        int longest = 0;
        for (const Variable& v : d->question.variables)
            longest = std::max(longest, int(v.values.size()));
        // Every list of the question at the same place, as a data set's
        // items are drawn together.
        const int item = longest > 0 ? int(random.bounded(longest)) : 0;
        for (const Variable& v : d->question.variables) {
            double value;
            if (!v.values.isEmpty()) {
                value = v.values[item % v.values.size()];
            } else {
                const double u = random.generateDouble();
                // generateDouble gives u in [0, 1). Log-uniform draws interpolate between the
                // logarithms of the bounds, so each power of ten is equally likely. The value is
                // then rounded to the variable's decimals.
                value = v.spread == Variable::Spread::LogUniform
                            ? std::exp(std::log(v.minimum) +
                                       u * (std::log(v.maximum) - std::log(v.minimum)))
                            : v.minimum + u * (v.maximum - v.minimum);
                value = roundedValue(value, v.decimals);
            }
            drawn.insert(v.name, value);
        }
        Outcome<Question> printedQuestion = printed(drawn);
        if (printedQuestion)
            return drawn;
        last = printedQuestion.problem();
    }
    // After kMaxDraws failed draws, only the last problem is reported.
    return Problem(
        QStringLiteral("No draw of %1 tried printed: %2").arg(kMaxDraws).arg(last.message));
}

QString calculationProblem(const Question& question) {
    // A question that draws no numbers is accepted without building a calculation.
    if (!drawsNumbers(question))
        return {};
    const auto calculation = Calculation::of(question);
    return calculation ? QString() : calculation.message();
}

// Keys are 1-based blank numbers. A blank answered by a number must hold a number or a braced
// text; only the first and last characters are checked, so "{=a*b}" and "3.5" both pass.
QString blankNumbersProblem(const Question& question) {
    const FillInBlank* blank = question.as<FillInBlank>();
    if (!blank)
        return {};
    for (auto it = blank->numbers.begin(); it != blank->numbers.end(); ++it) {
        if (it.key() < 1 || it.key() > blank->blankCount)
            return QStringLiteral("Blank %1 is answered by a number, but the question has %2 "
                                  "blanks")
                .arg(it.key())
                .arg(blank->blankCount);
        if (!std::isfinite(it->tolerance) || it->tolerance < 0)
            return QStringLiteral("Blank %1 has a tolerance below 0 or no finite number")
                .arg(it.key());
        if (it->unit.size() > 50)
            return QStringLiteral("Blank %1 has a unit longer than 50 characters").arg(it.key());
        const QString text = blank->blanks.value(it.key() - 1).trimmed();
        bool number = false;
        text.toDouble(&number);
        const bool formula = text.startsWith(QLatin1Char('{')) && text.endsWith(QLatin1Char('}'));
        if (!number && !formula)
            return QStringLiteral("Blank %1 is answered by a number, but holds \"%2\": a number or "
                                  "a formula {=...} is wanted")
                .arg(it.key())
                .arg(shortened(text));
    }
    return {};
}

QString questionRefusal(const Question& question, const QString& problem) {
    // Uses the type's label when its id is among kQuestionTypes, otherwise the bare number.
    const int position = questionTypePosition(question.typeId);
    const QString label = position >= 0
                              ? QString::fromLatin1(kQuestionTypes[std::size_t(position)].label)
                              : QString::number(question.typeId);
    return sentence(QStringLiteral("Question %1 of the %2 questions: %3")
                        .arg(question.number)
                        .arg(label, problem));
}

} // namespace tolvane::db
