// Questions with numbers of their own: formulas evaluated as Moodle
// evaluates them, values printed as students round, each draw of a question
// printed with its own numbers, and whatever a formula or a variable cannot
// be refused in words that name it.
#include "db/Calculation.h"
#include "db/QuestionRules.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tolvane;
using db::Calculation;
using db::DrawnValues;
using db::Question;
using db::Variable;

namespace {

// Builds a Type 3 question numbered 7, which is why a refusal for it reads "Question 7 of the Type
// 3 questions". The default text "x" has no braces, so the question prints nothing that depends on
// its variables.
Question withVariables(QList<Variable> variables, const QString& text = "x") {
    Question q = Question::ofType(3);
    q.number = 7;
    q.text = text;
    q.variables = std::move(variables);
    return q;
}

// The fields are, in order: name, minimum, maximum, decimals, spread and listed values. An empty
// list means the value is drawn from the range. With 0 decimals the draws are whole numbers, as
// the Drawing test checks with b == round(b).
Variable range(const QString& name, double minimum, double maximum, int decimals = 0) {
    return {name, minimum, maximum, decimals, Variable::Spread::Uniform, {}};
}

// A failed Calculation::of records a non-fatal failure showing its message and returns nullptr.
// Callers therefore follow this with ASSERT_TRUE, so a test stops before it uses a null
// calculation.
std::shared_ptr<const Calculation> calculationOf(const Question& q) {
    auto c = Calculation::of(q);
    EXPECT_TRUE(c) << c.message().toStdString();
    return c ? *c : nullptr;
}

} // namespace

// A half is judged on the shortest decimal text of the double, not on its binary value. A value
// that rounds to zero drops its minus sign (-0.004 prints "0.00"). Significant mode counts figures
// from the first nonzero digit: 1234.5 to 3 figures gives 1230, and 99.96 to 3 figures carries
// into a fourth digit, giving "100". Large values print in full, with no exponent.
TEST(Rounding, HalvesGoAwayFromZeroOnTheValueAsWritten) {
    const struct {
        double value;
        int digits;
        bool significant;
        const char* text;
    } cases[] = {
        {2.675, 2, false, "2.68"}, // the double held is 2.67499999...
        {1.005, 2, false, "1.01"},
        {-2.5, 0, false, "-3"},
        {0.125, 2, false, "0.13"},
        {9.995, 2, false, "10.00"},
        {-0.004, 2, false, "0.00"},
        {3, 2, false, "3.00"},
        {0, 1, false, "0.0"},
        {1234.5, 3, true, "1230"},
        {0.0012345, 3, true, "0.00123"},
        {99.96, 3, true, "100"},
        {-0.00015, 1, true, "-0.0002"},
        {12.5, 2, true, "13"},
        {1e20, 0, false, "100000000000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::roundedText(c.value, c.digits, c.significant), c.text)
            << c.value << " " << c.digits << (c.significant ? "s" : "");
    // 0.1 + 0.2 is held as 0.30000000000000004 yet prints "0.3": plain text keeps 15 significant
    // digits, as the fifteen threes of -1/3 show. A very small value falls back to exponent form.
    EXPECT_EQ(db::plainNumberText(0.1 + 0.2), "0.3");
    EXPECT_EQ(db::plainNumberText(-1.0 / 3), "-0.333333333333333");
    EXPECT_EQ(db::plainNumberText(2.5e-12), "2.5e-12");
}

// The values are given directly, so b = 3 is accepted here although b's range is 1 to 2. A few
// cases fix the parsing rules. ^ groups to the right, so 2^3^2 = 2^9 = 512. Unary minus binds
// looser than ^, so -2^2 = -4. % works on whole numbers and keeps the dividend's sign (7.5 % 2 =
// 1, -7 % 3 = -1), while fmod keeps the fraction (1.5). Comparisons and logic give 1 or 0. A
// variable may be written bare or in braces.
TEST(Formulas, EvaluateWithMoodlesFunctionsAndOperators) {
    const auto c = calculationOf(withVariables({range("a", 1, 2), range("b", 1, 2)}));
    ASSERT_TRUE(c);
    const DrawnValues values{{"a", 2}, {"b", 3}};
    const struct {
        const char* formula;
        double value;
    } cases[] = {
        {"pi()", M_PI},
        {"pow(2, 10)", 1024},
        {"2^3^2", 512},
        {"-2^2", -4},
        {"7.5 % 2", 1},
        {"-7 % 3", -1},
        {"log(exp(2))", 2},
        {"log(8, 2)", 3},
        {"log10(1000)", 3},
        {"round(2.5)", 3},
        {"round(-2.5)", -3},
        {"round(1.955, 2)", 1.96},
        {"round(1250, -2)", 1300},
        {"fmod(7.5, 2)", 1.5},
        {"max(1, 5, 3)", 5},
        {"min(4, b)", 3},
        {"deg2rad(180)", M_PI},
        {"rad2deg(pi())", 180},
        {"atan2(1, 1)", M_PI / 4},
        {"{a}*{b}", 6},
        {"a*b + a/b", 6 + 2.0 / 3},
        {"abs(a - b)", 1},
        {"a < b && b <= 3", 1},
        {"a == b || a != 2", 0},
        {"sqrt(b^2 + 7)", 4},
        {"floor(-a/b)", -1},
        {"ceil(a/b)", 1},
        {"is_finite(a)", 1},
        {"expm1(0) + log1p(0)", 0},
    };
    // ASSERT stops at the first formula that fails, naming it with the refusal's text; the values
    // are compared within 1e-12.
    for (const auto& t : cases) {
        const auto v = c->evaluate(t.formula, values);
        ASSERT_TRUE(v) << t.formula << ": " << v.message().toStdString();
        EXPECT_NEAR(*v, t.value, 1e-12) << t.formula;
    }
}

// Each message names what went wrong and, where values matter, the values in use ("with a = 2").
// An unknown name is refused the same way whether it looks like a variable (z) or like a function
// (system). Length is checked before depth: the 20001-character run of parentheses is refused for
// its length, while the 801-character one, under the 1000 limit, is refused for its depth. 10^400
// overflows to infinity, which counts as no finite number.
TEST(Formulas, ThatCannotGiveANumberAreRefusedSayingWhy) {
    const auto c = calculationOf(withVariables({range("a", 1, 2)}));
    ASSERT_TRUE(c);
    const DrawnValues values{{"a", 2}};
    const struct {
        QString formula;
        const char* says;
    } cases[] = {
        {"1/(a-a)", "divides by zero with a = 2"},
        {"1 % (a-a)", "divides by zero"},
        {"fmod(a, 0)", "divides by zero"},
        {"sqrt(-a)", "gives no finite number with a = 2"},
        {"10^400", "gives no finite number"},
        {"a*z", "uses z, which is neither a variable of the question nor a function"},
        {"system(1)", "uses system, which is neither"},
        {"1 +", "cannot be read"},
        {"a = 3", "cannot be read"},
        {"round(1, 2, 3)", "calls round with other than one or two numbers"},
        {QString(10000, 'a'), "is longer than 1000 characters"},
        {QString(10000, '(') + "1" + QString(10000, ')'), "is longer than 1000 characters"},
        {QString(400, '(') + "1" + QString(400, ')'), "is nested deeper than 50 parentheses"},
    };
    for (const auto& t : cases) {
        const auto v = c->evaluate(t.formula, values);
        // Only the first 20 characters are shown, so the 10000-character formulas do not flood the
        // failure output.
        ASSERT_FALSE(v) << t.formula.left(20).toStdString();
        EXPECT_TRUE(v.message().contains(QString::fromUtf8(t.says)))
            << t.formula.left(20).toStdString() << ": " << v.message().toStdString();
    }
}

// calculationProblem checks a whole question before anything is drawn. It returns an empty string
// when there is no problem, otherwise a message that contains the phrase expected here. It covers
// each variable (order of bounds, decimals, a log-uniform minimum of 0, names that start with a
// digit or are function names, duplicates, list length) and each {=formula#format} in the text.
// The part after # is the decimals count, or a count of significant figures when it ends in s,
// which must be at least 1.
TEST(Variables, ThatCannotBeDrawnAreRefusedWhenTheQuestionIsChecked) {
    // Only the length of the list matters for this refusal; its values are all 1.
    QList<double> million(1000000, 1.0);
    const struct {
        QList<Variable> variables;
        QString text;
        const char* says;
    } cases[] = {
        {{range("a", 5, 1)}, "{a}", "The variable a has its minimum above its maximum"},
        {{range("a", 1, 5, 1000000000)}, "{a}", "is drawn with 1000000000 decimals"},
        {{{"a", 0, 5, 0, Variable::Spread::LogUniform, {}}}, "{a}", "needs a minimum above 0"},
        {{range("2x", 1, 5)}, "x", "\"2x\" is no name for a variable"},
        {{range("sin", 1, 5)}, "x", "\"sin\" is no name for a variable"},
        {{range("a", 1, 5), range("a", 1, 5)}, "x", "The variable a is declared twice"},
        {{{"a", 0, 0, 0, Variable::Spread::Uniform, million}}, "x", "lists 1000000 values"},
        {{range("a", 1, 5)}, "{=a*b}", "uses b, which is neither"},
        {{range("a", 1, 5)}, "{=a#1000000000}", "asks for 1000000000 decimals"},
        {{range("a", 1, 5)}, "{=a#0s}", "asks for 0 significant figures"},
        {{range("a", 1, 5)}, "{=a#x}", "has a format that is not"},
    };
    for (const auto& t : cases) {
        const QString problem = db::calculationProblem(withVariables(t.variables, t.text));
        EXPECT_TRUE(problem.contains(QString::fromUtf8(t.says)))
            << t.says << ": " << problem.toStdString();
    }
    // A valid pair: "#2" prints two decimals, and a bare {a} prints the variable itself.
    EXPECT_EQ(db::calculationProblem(withVariables({range("a", 1, 5)}, "{=a*2#2} {a}")), "");
    // questionRefusal puts the question's number and type name in front of the message and ends it
    // with a full stop.
    EXPECT_EQ(db::questionRefusal(withVariables({}), "The variable a is declared twice"),
              "Question 7 of the Type 3 questions: The variable a is declared twice.");
}

// {a} is replaced even inside "\frac{a}{x}", while {x} and {not a variable} name no variable and
// are left as written. The choices use "#1" (one decimal) and "#2s" (two significant figures).
TEST(Drawing, PrintsEachDrawsOwnNumbersInEveryTextAndLeavesOtherBracesAlone) {
    Question q = Question::ofType(1);
    q.text = "\\frac{a}{x}: what is {a} + {b}? {not a variable}";
    *q.as<db::MultipleChoice>() = {{"{=a+b#1}", "{=a-b#1}", "{=a*b#2s}"}, "A"};
    q.variables = {range("a", 10, 20, 1), range("b", 1, 9)};
    const auto c = calculationOf(q);
    ASSERT_TRUE(c);
    // A fixed seed makes the 20 draws repeatable.
    QRandomGenerator random(42);
    QSet<QString> texts;
    for (int draw = 0; draw < 20; ++draw) {
        const auto values = c->draw(random);
        ASSERT_TRUE(values) << values.message().toStdString();
        const double a = values->value("a"), b = values->value("b");
        EXPECT_TRUE(a >= 10 && a <= 20 && b >= 1 && b <= 9) << a << " " << b;
        EXPECT_EQ(a * 10, std::round(a * 10));
        EXPECT_EQ(b, std::round(b));
        const auto printed = c->printed(*values);
        ASSERT_TRUE(printed) << printed.message().toStdString();
        // {a} prints with a's own single decimal through roundedText, and b, which has 0 decimals,
        // prints through plainNumberText.
        const QString sa = db::roundedText(a, 1, false), sb = db::plainNumberText(b);
        EXPECT_EQ(printed->text,
                  QString("\\frac%1{x}: what is %1 + %2? {not a variable}").arg(sa, sb));
        EXPECT_EQ(printed->as<db::MultipleChoice>()->choices,
                  (QStringList{db::roundedText(a + b, 1, false), db::roundedText(a - b, 1, false),
                               db::roundedText(a * b, 2, true)}));
        texts.insert(printed->text);
    }
    EXPECT_GT(texts.size(), 10) << "the draws give their own numbers";

    // The same generator gives the same values.
    QRandomGenerator once(7), again(7);
    // A draw depends only on the generator's state, so two generators with the same seed give
    // equal DrawnValues.
    EXPECT_EQ(*c->draw(once), *c->draw(again));
}

TEST(Drawing, DrawsAgainPastABadDrawAndRefusesAQuestionThatNeverPrints) {
    // One value in five divides by zero: the draw goes past it.
    Question sometimes = withVariables({range("a", 1, 5)}, "{=1/(a-3)}");
    // Draws of a = 3 make 1/(a-3) divide by zero. draw must take another value instead of failing,
    // so 3 never comes out in 100 draws.
    const auto c = calculationOf(sometimes);
    ASSERT_TRUE(c);
    QRandomGenerator random(1);
    for (int draw = 0; draw < 100; ++draw) {
        const auto values = c->draw(random);
        ASSERT_TRUE(values) << values.message().toStdString();
        EXPECT_NE(values->value("a"), 3);
    }

    // Choices that always print alike: refused after the bounded draws.
    Question never = Question::ofType(1);
    never.variables = {range("a", 1, 5)};
    *never.as<db::MultipleChoice>() = {{"{=a*0}", "{=a-a}", "x"}, "A"};
    // "{=a*0}" and "{=a-a}" print "0" whatever a is, so every draw gives two identical choices.
    // draw gives up after 50 tries, naming the choices by letter, the text they share and the
    // values of the last try.
    const auto n = calculationOf(never);
    ASSERT_TRUE(n);
    const auto refused = n->draw(random);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.message().startsWith("No draw of 50 tried printed: Choices A and B both "
                                             "print \"0\" with a = "))
        << refused.message().toStdString();
}

TEST(Drawing, ListedValuesAreDrawnAtOnePlaceAndALogUniformRangeSpansItsMagnitudes) {
    // a and b are lists of equal length drawn at one index, so b is always 10 times a. c spreads
    // log-uniformly over six orders of magnitude, three of them below 1. About 200 of the 400
    // draws are expected there, hence the bounds of 120 and 280.
    Question q = withVariables({{"a", 0, 0, 0, Variable::Spread::Uniform, {1, 2, 3}},
                                {"b", 0, 0, 0, Variable::Spread::Uniform, {10, 20, 30}},
                                {"c", 1e-3, 1e3, 6, Variable::Spread::LogUniform, {}}},
                               "{a} {b} {c}");
    const auto c = calculationOf(q);
    ASSERT_TRUE(c);
    QRandomGenerator random(3);
    int small = 0;
    for (int draw = 0; draw < 400; ++draw) {
        const auto values = *c->draw(random);
        EXPECT_EQ(values.value("b"), 10 * values.value("a"));
        EXPECT_TRUE(values.value("c") >= 1e-3 && values.value("c") <= 1e3);
        small += values.value("c") < 1;
    }
    // Half the orders of magnitude lie below 1; a uniform range would put
    // one draw in a thousand there.
    EXPECT_GT(small, 120);
    EXPECT_LT(small, 280);
}

TEST(QuestionCheck, HoldsVariablesFormulasAndNumberedBlanksToTheirRules) {
    // The FillInBlank fields are the number of blanks (1), the blank texts, and a map from a
    // blank's number to its numeric answer settings. questionProblem gives an empty optional when
    // nothing is wrong.
    Question q = Question::ofType(2);
    q.text = "g = {g}: ___";
    *q.as<db::FillInBlank>() = {1, {"{=g*2#1}"}, {}};
    q.variables = {range("g", 9, 10, 1)};
    EXPECT_FALSE(db::questionProblem(q));
    db::QuestionCheck maintenance;
    // The check's ending is put at the end of the message: "!" here, where the message would
    // otherwise end without it.
    maintenance.ending = "!";

    Question bad = q;
    bad.variables.first().minimum = 11;
    EXPECT_EQ(db::questionProblem(bad, maintenance),
              "The variable g has its minimum above its maximum!");

    // A blank number above the count is refused. A tolerance of NaN gets the same message as a
    // negative one, "below 0 or no finite number", which is why both rows match by prefix. A
    // numbered blank's text must read as a number or a formula, so "about ten" is refused and
    // "9.81" passes (says is nullptr).
    const struct {
        int blank;
        double tolerance;
        QString text;
        const char* says;
    } blanks[] = {
        {2, 0.1, "{=g}", "Blank 2 is answered by a number, but the question has 1 blanks"},
        {1, -0.1, "{=g}", "Blank 1 has a tolerance below 0"},
        {1, NAN, "{=g}", "Blank 1 has a tolerance below 0 or no finite number"},
        {1, 0.1, "about ten", "Blank 1 is answered by a number, but holds \"about ten\""},
        {1, 0.1, "9.81", nullptr},
    };
    for (const auto& b : blanks) {
        Question numbered = q;
        // The blank texts are replaced by one text, and settings are added for the case's blank
        // number with an absolute tolerance and the unit "m/s".
        numbered.as<db::FillInBlank>()->blanks = {b.text};
        numbered.as<db::FillInBlank>()->numbers.insert(
            b.blank, {b.tolerance, db::BlankNumber::Tolerance::Absolute, "m/s"});
        const auto problem = db::questionProblem(numbered);
        if (!b.says)
            EXPECT_FALSE(problem) << problem->toStdString();
        else
            EXPECT_TRUE(problem && problem->startsWith(b.says))
                << b.says << ": " << problem.value_or("").toStdString();
    }
}
