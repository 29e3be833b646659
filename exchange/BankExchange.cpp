#include "exchange/BankExchange.h"

#include "core/MessageText.h"
#include "core/Notation.h"

#include "core/Progress.h"
#include "db/Calculation.h"
#include "db/ChapterCodes.h"
#include "db/Database.h"
#include "db/Documents.h"
#include "db/QuestionNumbers.h"
#include "db/QuestionRules.h"
#include "db/QuestionTypes.h"
#include "db/Saving.h"
#include "db/Schema.h"
#include "db/Store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

namespace tolvane::exchange {

namespace {

QString difficultyTag(int difficulty) {
    const int d = db::difficultyOfCode(difficulty);
    return d < 0 ? QString()
                 : QStringLiteral("difficulty:") + QLatin1String(db::kDifficultyNames[size_t(d)]);
}

std::optional<int> difficultyOf(const QStringList& tags) {
    for (const QString& t : tags) {
        const QString v = t.trimmed().toLower();
        for (size_t d = 0; d < db::kDifficultyNames.size(); ++d)
            if (v == QStringLiteral("difficulty:") + QLatin1String(db::kDifficultyNames[d]))
                return db::kDifficultyCodes[d];
    }
    return std::nullopt;
}

// A formula's TeX as a name may show it: kept when it reads as plain
// characters ("x + 1", "a_1^2"), dropped when it needs TeX to read
// (commands such as \frac or \alpha).
QString plainFormula(const QString& tex) {
    static const QRegularExpression command(QStringLiteral("\\\\[A-Za-z]"));
    if (tex.contains(command))
        return {};
    QString plain = tex;
    plain.remove(QLatin1Char('{')).remove(QLatin1Char('}')).remove(QLatin1Char('\\'));
    return plain;
}

// A question's name in a file: words a person reads in the other program's
// bank, the start of its text on one line. Pictures ("[image: name]") are
// left out and formulas ("\( \)", "\[ \]") kept as plain characters
// or left out, so that a name never shows this bank's notation.
QString nameFor(const QString& text, int typeId, qint64 number) {
    static const QRegularExpression picture(QStringLiteral("\\[image: [^\\]\n]*\\]"));
    static const QRegularExpression formula(
        QStringLiteral("\\\\\\((.*?)\\\\\\)|\\\\\\[(.*?)\\\\\\]"),
        QRegularExpression::DotMatchesEverythingOption);
    QString words = text;
    words.replace(picture, QStringLiteral(" "));
    QString plain;
    qsizetype at = 0;
    for (auto it = formula.globalMatch(words); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        plain += words.mid(at, m.capturedStart() - at);
        plain += QLatin1Char(' ') +
                 plainFormula(m.captured(1).isNull() ? m.captured(2) : m.captured(1)) +
                 QLatin1Char(' ');
        at = m.capturedEnd();
    }
    plain += words.mid(at);
    QString name = plain.simplified();
    for (int i = 0; i < name.size(); ++i)
        if (gapIndex(name[i]) >= 0)
            name[i] = '_';
    // What a picture or a formula left at the end: a colon with nothing
    // after it reads as a name cut short.
    while (name.endsWith(QLatin1Char(':')))
        name = name.chopped(1).trimmed();
    if (name.size() > 60) {
        name.truncate(60);
        const qsizetype space = name.lastIndexOf(' ');
        if (space > 30)
            name.truncate(space);
        name += QStringLiteral("...");
    }
    if (name.isEmpty())
        name = QStringLiteral("%1 %2").arg(typeLabel(typeId)).arg(number);
    return name;
}

// Our own exports name each question "tolvane:<type>:<number>[:<more>]".
struct OwnId {
    int typeId = 0;
    qint64 number = 0;
    QString more;
};

std::optional<OwnId> ownId(const QString& id) {
    static const QRegularExpression re(QStringLiteral("^tolvane:([1-7]):([0-9]{1,12})(?::(.*))?$"));
    const auto m = re.match(id);
    if (!m.hasMatch())
        return std::nullopt;
    return OwnId{m.captured(1).toInt(), m.captured(2).toLongLong(), m.captured(3)};
}

QString bareName(QString name) {
    name.replace('\\', '/');
    name = name.mid(name.lastIndexOf('/') + 1);
    QString clean;
    for (QChar c : name)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            clean += c;
    clean = clean.trimmed();
    if (clean.isEmpty() || clean == QLatin1String(".") || clean == QLatin1String(".."))
        clean = QStringLiteral("file");
    if (clean.size() > 200)
        clean = clean.right(200);
    return clean;
}

bool isZeroTolerance(const QString& t) {
    bool ok = false;
    const double v = t.toDouble(&ok);
    return t.trimmed().isEmpty() || (ok && v == 0);
}

QString numericalAnswer(const Answer& a) {
    return isZeroTolerance(a.tolerance) ? a.text
                                        : QStringLiteral("%1 \u00B1 %2").arg(a.text, a.tolerance);
}

// A numerical answer as a blank answered by a number: the blank holds the
// number as the file writes it, with the absolute tolerance and the unit.
// Nothing when the answer or its tolerance is no finite number (Moodle's
// "*", which accepts anything, among them).
std::optional<std::pair<QString, db::BlankNumber>> blankNumberOf(const Answer& a,
                                                                 const QString& unit) {
    const QString text = a.text.trimmed();
    bool ok = false;
    if (!std::isfinite(text.toDouble(&ok)) || !ok)
        return std::nullopt;
    db::BlankNumber number;
    number.unit = unit;
    const QString tolerance = a.tolerance.trimmed();
    if (!tolerance.isEmpty()) {
        number.tolerance = tolerance.toDouble(&ok);
        if (!ok || !std::isfinite(number.tolerance))
            return std::nullopt;
    }
    return std::make_pair(text, number);
}

// Moodle's numerical questions take an absolute tolerance only: our own
// export writes a relative or geometric one as the absolute tolerance that
// covers it, and its kind and size in the identifier ("r0.05", "g0.05"),
// which our import reads back.
QString toleranceKindMark(const db::BlankNumber& number) {
    if (number.kind == db::BlankNumber::Tolerance::Absolute)
        return {};
    return (number.kind == db::BlankNumber::Tolerance::Relative ? QStringLiteral("r")
                                                                : QStringLiteral("g")) +
           db::plainNumberText(number.tolerance);
}

void readToleranceKindMark(const QString& mark, db::BlankNumber& number) {
    if (mark.size() < 2 || (mark[0] != 'r' && mark[0] != 'g'))
        return;
    bool ok = false;
    const double tolerance = mark.mid(1).toDouble(&ok);
    if (!ok || !std::isfinite(tolerance))
        return;
    number.tolerance = tolerance;
    number.kind = mark[0] == 'r' ? db::BlankNumber::Tolerance::Relative
                                 : db::BlankNumber::Tolerance::Geometric;
}

const Answer* firstCorrect(const QList<Answer>& answers) {
    for (const Answer& a : answers)
        if (a.fraction >= 99.999)
            return &a;
    return nullptr;
}

// The longest blank a fill-in-blank question's text is given on import.
constexpr int kLongestGap = 100;

// Where a document a question quotes is kept in it.
enum class DocumentSlot { Question, Answer, SubAnswer };

// The slot's document name in the question.
QString& documentIn(db::Question& q, DocumentSlot slot, int subAnswer = 0) {
    if (auto* d = q.as<db::DocumentedAnswer>())
        return slot == DocumentSlot::Question ? d->questionDocument : d->answerDocument;
    auto* s = q.as<db::SubQuestions>();
    if (slot == DocumentSlot::Question)
        return s->questionDocument;
    return s->subAnswers[subAnswer].document;
}

// A document an imported question quotes: where it goes and the name the
// file gave it.
struct QuotedDocument {
    DocumentSlot slot;
    int subAnswer = 0; // of DocumentSlot::SubAnswer: 0 for the first
    QString original;
};

// Every text of a question that may show a picture, to be read or changed:
// its text, then its choices, blanks, answer or sub-answers.
template <typename Visit> void forEachText(db::Question& q, Visit visit) {
    visit(q.text);
    if (auto* c = q.as<db::MultipleChoice>()) {
        for (QString& t : c->choices)
            visit(t);
    } else if (auto* f = q.as<db::FillInBlank>()) {
        for (QString& t : f->blanks)
            visit(t);
    } else if (auto* w = q.as<db::WrittenAnswer>()) {
        visit(w->answer);
    } else if (auto* d = q.as<db::DocumentedAnswer>()) {
        visit(d->answer);
    } else if (auto* s = q.as<db::SubQuestions>()) {
        for (db::SubAnswer& a : s->subAnswers)
            visit(a.answer);
    }
}

// ---- Formulas between Moodle's syntax and the bank's

// A Moodle formula as the bank writes it: "**" is the power "^"; a "^",
// which Moodle's PHP reads as exclusive or, is refused with its reason.
Outcome<QString> fromMoodleFormula(const QString& formula) {
    if (formula.contains(QLatin1Char('^')))
        return Problem(QStringLiteral("its formula \"%1\" uses ^, which Moodle reads as "
                                      "exclusive or; write ** or pow() for a power")
                           .arg(formula.left(60)));
    return QString(formula).replace(QStringLiteral("**"), QStringLiteral("^"));
}

// The bank's formula as Moodle writes it: variables in braces, "^" as "**".
QString toMoodleFormula(const QString& formula, const QList<db::Variable>& variables) {
    static const QRegularExpression braced(QStringLiteral("\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    static const QRegularExpression word(
        QStringLiteral("(?<![0-9.A-Za-z_])[A-Za-z_][A-Za-z0-9_]*"));
    QString bare = QString(formula).replace(braced, QStringLiteral("\\1"));
    QSet<QString> names;
    for (const db::Variable& v : variables)
        names.insert(v.name);
    QString out;
    qsizetype at = 0;
    for (auto it = word.globalMatch(bare); it.hasNext();) {
        const auto m = it.next();
        out += bare.mid(at, m.capturedStart() - at);
        out += names.contains(m.captured()) ? QLatin1Char('{') + m.captured() + QLatin1Char('}')
                                            : m.captured();
        at = m.capturedEnd();
    }
    out += bare.mid(at);
    return out.replace(QLatin1Char('^'), QStringLiteral("**"));
}

// Every "{=formula}" of a text with `translate` applied to its formula (a
// format "#2" after it kept as it is).
template <typename Translate>
Outcome<QString> formulasIn(const QString& text, Translate translate) {
    QString out;
    qsizetype at = 0;
    while (true) {
        const qsizetype open = text.indexOf(QStringLiteral("{="), at);
        if (open < 0)
            break;
        int depth = 0;
        qsizetype close = -1;
        for (qsizetype k = open; k < text.size(); ++k) {
            if (text[k] == QLatin1Char('{'))
                ++depth;
            else if (text[k] == QLatin1Char('}') && --depth == 0) {
                close = k;
                break;
            }
        }
        if (close < 0)
            break;
        QString inside = text.mid(open + 2, close - open - 2);
        QString format;
        if (const qsizetype hash = inside.lastIndexOf(QLatin1Char('#')); hash >= 0) {
            format = inside.mid(hash);
            inside.truncate(hash);
        }
        const Outcome<QString> translated = translate(inside);
        if (!translated)
            return translated.problem();
        out += text.mid(at, open - at) + QStringLiteral("{=") + *translated + format +
               QLatin1Char('}');
        at = close + 1;
    }
    return out + text.mid(at);
}

// The bank's blank "{=formula#3s}" as Moodle's answer: its formula and
// format; nothing for a blank that is no single formula.
std::optional<Answer> calculatedAnswer(const QString& blank, const QList<db::Variable>& variables) {
    static const QRegularExpression whole(
        QStringLiteral("^\\s*\\{=(.*?)(?:#\\s*(\\d+)\\s*(s?))?\\}\\s*$"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto m = whole.match(blank);
    if (!m.hasMatch())
        return std::nullopt;
    Answer a;
    a.text = toMoodleFormula(m.captured(1).trimmed(), variables);
    a.fraction = 100;
    if (!m.captured(2).isEmpty()) {
        a.answerLength = m.captured(2).toInt();
        a.answerFormat = m.captured(3).isEmpty() ? 1 : 2;
    }
    return a;
}

// The outcome of mapping one imported question.
struct Mapped {
    db::Question q;
    QString reason; // set when left out
    // The documents it quotes, in the order they are placed.
    QList<QuotedDocument> documents;
    QString change; // set when imported other than the file has it
};

// The sub-answers of a Type 6 question written as a numbered list in plain
// text (GIFT): a line "n. " starts item n; other lines continue an item.
QList<SubAnswer> numberedItems(const QString& text) {
    QList<SubAnswer> items;
    static const QRegularExpression re(QStringLiteral("^([0-9]+)\\. ?"));
    for (const QString& line : text.split('\n')) {
        const auto m = re.match(line);
        if (m.hasMatch() && m.captured(1).toInt() == items.size() + 1) {
            items << SubAnswer{line.mid(m.capturedLength()), {}};
        } else if (!items.isEmpty()) {
            items.last().text += '\n' + line;
        }
    }
    return items;
}

Mapped mapImported(const ExchangedQuestion& e, const ImportOptions& options) {
    Mapped m;
    db::Question& q = m.q;
    if (!e.problem.isEmpty()) {
        m.reason = e.problem;
        return m;
    }
    const std::optional<OwnId> own = ownId(e.idNumber);
    const QString& type = e.type;
    auto leaveOut = [&](const QString& reason) {
        m.reason = reason;
        return m;
    };
    if (type == QLatin1String("multichoice") || type == QLatin1String("truefalse")) {
        QList<Answer> answers = e.answers;
        if (type == QLatin1String("truefalse")) {
            // Two choices a student ticks: "True" first, whatever order
            // the file gives them in.
            bool truth = true;
            bool found = false;
            for (const Answer& a : answers)
                if (a.fraction >= 99.999) {
                    truth =
                        a.text.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
                    found = true;
                    break;
                }
            if (!found)
                return leaveOut(QStringLiteral("no answer is fully correct"));
            answers = {Answer{QStringLiteral("True"), truth ? 100.0 : 0.0, {}},
                       Answer{QStringLiteral("False"), truth ? 0.0 : 100.0, {}}};
        }
        if (answers.size() > db::kMaxChoices)
            return leaveOut(QStringLiteral("it has %1 choices; a multiple-choice question holds "
                                           "at most ten")
                                .arg(answers.size()));
        if (answers.size() < db::kMinChoices)
            return leaveOut(QStringLiteral("it has fewer than two choices"));
        QList<int> correct;
        if (e.single || type == QLatin1String("truefalse")) {
            // One answer: the choice at 100 %; partial credit has no place.
            for (int i = 0; i < answers.size(); ++i)
                if (answers[i].fraction >= 99.999)
                    correct << i;
            if (correct.isEmpty())
                return leaveOut(QStringLiteral("no choice is fully correct"));
        } else {
            // Several answers: every choice with a positive fraction, and
            // those fractions make up the whole mark.
            double total = 0;
            for (int i = 0; i < answers.size(); ++i)
                if (answers[i].fraction > 0) {
                    correct << i;
                    total += answers[i].fraction;
                }
            // None above 0 %: the right response is to mark no choice (as
            // R/exams writes such questions).
            if (correct.isEmpty()) {
                if (m.change.isEmpty())
                    m.change = QStringLiteral("no choice scores above 0 %: kept as a question "
                                              "whose right response is to mark none");
            } else if (std::abs(total - 100) > 0.1) {
                // Fractions that do not make up the mark are still clear when
                // some choices are fully correct (GIFT's "=a =b", or "=a
                // ~%50%b", which its reader cannot tell from several
                // answers): those are the answer.
                QList<int> full;
                for (int i : correct)
                    if (answers[i].fraction >= 99.999)
                        full << i;
                if (full.isEmpty())
                    return leaveOut(QStringLiteral("the fractions of its correct choices add up "
                                                   "to %1 %, not 100 %")
                                        .arg(total));
                correct = full;
            }
        }
        q = db::Question::ofType(1);
        db::MultipleChoice& choice = *q.as<db::MultipleChoice>();
        for (const Answer& a : answers)
            // A choice that reads as nothing once its HTML is made plain is
            // an empty choice.
            choice.choices << (a.text.trimmed().isEmpty() ? QString() : a.text);
        while (!choice.choices.isEmpty() && choice.choices.last().isEmpty())
            choice.choices.removeLast();
        choice.correctLetters =
            correct.isEmpty() ? db::noChoiceAnswer() : db::answerLetters(correct);
        // Every choice the file gives is one: an empty last one is a gap,
        // not a shorter question.
        db::QuestionCheck check;
        check.choiceCount = static_cast<int>(answers.size());
        check.allowNoChoice = correct.isEmpty() && !e.single;
        if (const auto problem = db::questionProblem(q, check))
            return leaveOut(*problem);
    } else if (type == QLatin1String("shortanswer") || type == QLatin1String("numerical")) {
        const Answer* a = firstCorrect(e.answers);
        if (!a)
            return leaveOut(QStringLiteral("no answer is fully correct"));
        q = db::Question::ofType(2);
        db::FillInBlank& blank = *q.as<db::FillInBlank>();
        blank = {1, {a->text}};
        if (type == QLatin1String("numerical")) {
            if (const auto number = blankNumberOf(*a, e.unit)) {
                blank.blanks = {number->first};
                blank.numbers.insert(1, number->second);
                if (own && own->typeId == 2)
                    readToleranceKindMark(own->more, blank.numbers[1]);
                if (const QString problem = db::blankNumbersProblem(q); !problem.isEmpty())
                    return leaveOut(problem);
            } else {
                // Nothing to check an answer against: the blank keeps what
                // the file says, as text.
                blank.blanks = {numericalAnswer(*a)};
                m.change = QStringLiteral("its answer \"%1\" is no number; the blank holds it "
                                          "as text")
                               .arg(numericalAnswer(*a));
            }
        }
    } else if (type == QLatin1String("cloze")) {
        if (e.gaps.isEmpty())
            return leaveOut(QStringLiteral("it has no gaps"));
        if (e.gaps.size() > db::kMaxBlanks)
            return leaveOut(QStringLiteral("it has %1 gaps; a fill-in-blank question holds at "
                                           "most ten")
                                .arg(e.gaps.size()));
        QStringList answers;
        QMap<int, db::BlankNumber> numbers;
        for (int i = 0; i < e.gaps.size(); ++i) {
            const Gap& g = e.gaps[i];
            if (g.type.startsWith(QLatin1String("MULTIRESPONSE")) ||
                g.type.startsWith(QLatin1String("MR")))
                return leaveOut(QStringLiteral("gap %1 accepts several responses").arg(i + 1));
            const Answer* a = firstCorrect(g.answers);
            if (!a)
                return leaveOut(QStringLiteral("gap %1 has no fully correct answer").arg(i + 1));
            if (g.type == QLatin1String("NUMERICAL") || g.type == QLatin1String("NM")) {
                Answer n = *a;
                const qsizetype colon = n.text.indexOf(':');
                if (colon >= 0) {
                    n.tolerance = n.text.mid(colon + 1).trimmed();
                    n.text = n.text.left(colon).trimmed();
                }
                if (const auto number = blankNumberOf(n, QString())) {
                    answers << number->first;
                    numbers.insert(i + 1, number->second);
                } else {
                    answers << numericalAnswer(n);
                    if (m.change.isEmpty())
                        m.change = QStringLiteral("the answer \"%1\" of gap %2 is no number; "
                                                  "the blank holds it as text")
                                       .arg(numericalAnswer(n))
                                       .arg(i + 1);
                }
            } else {
                answers << a->text;
            }
        }
        q = db::Question::ofType(2);
        *q.as<db::FillInBlank>() = {static_cast<int>(answers.size()), answers, numbers};
        if (const auto problem = db::questionProblem(q))
            return leaveOut(*problem);
    } else if (type == QLatin1String("essay")) {
        const int ownType = own ? own->typeId : 0;
        if (ownType == 6) {
            QList<SubAnswer> items = e.subAnswers;
            if (items.isEmpty())
                items = numberedItems(e.graderInfo);
            if (items.size() > 5)
                return leaveOut(QStringLiteral("it has %1 sub-answers; a Type 6 question holds "
                                               "at most five")
                                    .arg(items.size()));
            if (items.isEmpty())
                items << SubAnswer{e.graderInfo, {}};
            q = db::Question::ofType(6);
            db::SubQuestions& parts = *q.as<db::SubQuestions>();
            parts.subAnswerCount = static_cast<int>(items.size());
            // The question's document is placed first, then the answers'.
            if (!e.textDocuments.isEmpty())
                m.documents << QuotedDocument{DocumentSlot::Question, 0, e.textDocuments.first()};
            for (int i = 0; i < items.size(); ++i) {
                parts.subAnswers << db::SubAnswer{items[i].text, QString()};
                if (!items[i].document.isEmpty())
                    m.documents << QuotedDocument{DocumentSlot::SubAnswer, i, items[i].document};
            }
        } else if (ownType == 4 || (ownType != 3 && ownType != 5 &&
                                    !(e.textDocuments.isEmpty() && e.graderDocuments.isEmpty()))) {
            q = db::Question::ofType(4);
            q.as<db::DocumentedAnswer>()->answer = e.graderInfo;
            // The answer's document is placed first, then the question's.
            if (!e.graderDocuments.isEmpty())
                m.documents << QuotedDocument{DocumentSlot::Answer, 0, e.graderDocuments.first()};
            if (!e.textDocuments.isEmpty())
                m.documents << QuotedDocument{DocumentSlot::Question, 0, e.textDocuments.first()};
        } else {
            q = db::Question::ofType(
                ownType == 3 || ownType == 5 ? ownType : (options.essayTypeId == 5 ? 5 : 3));
            q.as<db::WrittenAnswer>()->answer = e.graderInfo;
        }
    } else if (type == QLatin1String("description")) {
        return leaveOut(QStringLiteral("a description asks no question"));
    } else if (type == QLatin1String("matching")) {
        // A subquestion without text is an answer that matches no item; one
        // without text or answer is nothing.
        q = db::Question::ofType(7);
        db::Matching& matching = *q.as<db::Matching>();
        for (const MatchItem& s : e.subquestions) {
            if (!s.text.trimmed().isEmpty())
                matching.pairs << db::MatchPair{s.text, s.answer.trimmed()};
            else if (!s.answer.trimmed().isEmpty())
                matching.extraAnswers << s.answer.trimmed();
        }
        if (const auto problem = db::questionProblem(q))
            return leaveOut(*problem);
    } else if (type.startsWith(QLatin1String("calculated"))) {
        QList<db::Variable> variables;
        for (const Dataset& d : e.datasets)
            variables << db::Variable{d.name,
                                      d.minimum,
                                      d.maximum,
                                      d.decimals,
                                      d.logUniform ? db::Variable::Spread::LogUniform
                                                   : db::Variable::Spread::Uniform,
                                      d.items};
        if (type == QLatin1String("calculatedmulti")) {
            if (e.answers.size() < db::kMinChoices || e.answers.size() > db::kMaxChoices)
                return leaveOut(QStringLiteral("it has %1 choices; a multiple-choice question "
                                               "holds two to ten")
                                    .arg(e.answers.size()));
            q = db::Question::ofType(1);
            db::MultipleChoice& choice = *q.as<db::MultipleChoice>();
            QList<int> correct;
            for (int i = 0; i < e.answers.size(); ++i) {
                const Outcome<QString> text = formulasIn(e.answers[i].text, fromMoodleFormula);
                if (!text)
                    return leaveOut(text.message());
                choice.choices << *text;
                if (e.single ? e.answers[i].fraction >= 99.999 : e.answers[i].fraction > 0)
                    correct << i;
            }
            if (correct.isEmpty())
                return leaveOut(QStringLiteral("no choice is fully correct"));
            choice.correctLetters = db::answerLetters(correct);
        } else {
            const Answer* a = firstCorrect(e.answers);
            if (!a)
                return leaveOut(QStringLiteral("no answer is fully correct"));
            const Outcome<QString> formula = fromMoodleFormula(a->text.trimmed());
            if (!formula)
                return leaveOut(formula.message());
            QString format;
            if (a->answerLength >= 0)
                format = QStringLiteral("#%1%2")
                             .arg(a->answerLength)
                             .arg(a->answerFormat == 2 ? QStringLiteral("s") : QString());
            q = db::Question::ofType(2);
            db::FillInBlank& blank = *q.as<db::FillInBlank>();
            blank.blankCount = 1;
            blank.blanks = {QStringLiteral("{=") + *formula + format + QLatin1Char('}')};
            db::BlankNumber number;
            number.tolerance = a->tolerance.toDouble();
            number.kind = a->toleranceType == 1   ? db::BlankNumber::Tolerance::Relative
                          : a->toleranceType == 3 ? db::BlankNumber::Tolerance::Geometric
                                                  : db::BlankNumber::Tolerance::Absolute;
            number.unit = e.unit;
            blank.numbers.insert(1, number);
        }
        q.variables = variables;
        // The formulas read with the variables' names.
        db::Question check = q;
        check.text = e.text;
        if (const auto problem = db::questionProblem(check))
            return leaveOut(*problem);
    } else {
        return leaveOut(QStringLiteral("the question type \"%1\" has no place in this bank")
                            .arg(type.isEmpty() ? QStringLiteral("(none)") : type));
    }

    // The question text; a cloze's gaps become runs of underscores again.
    QString text = e.text;
    if (type == QLatin1String("cloze")) {
        QList<int> runs;
        bool tail = false;
        if (own && own->typeId == 2) {
            if (own->more == QLatin1String("t"))
                tail = true;
            else if (own->more.startsWith('u'))
                for (const QString& n : own->more.mid(1).split('.')) {
                    // The lengths come from the file: one a question never
                    // has would make a text of gigabytes.
                    const int length = n.toInt();
                    if (length > kLongestGap && m.change.isEmpty())
                        m.change = QStringLiteral("its identifier asks for a blank of %1 "
                                                  "underscores; it has %2")
                                       .arg(length)
                                       .arg(kLongestGap);
                    runs << std::min(length, kLongestGap);
                }
        }
        if (tail) {
            const qsizetype first = [&] {
                for (qsizetype i = 0; i < text.size(); ++i)
                    if (gapIndex(text[i]) >= 0)
                        return i;
                return text.size();
            }();
            text.truncate(first > 0 && text[first - 1] == ' ' ? first - 1 : first);
        } else {
            QString out;
            for (QChar c : text) {
                const int g = gapIndex(c);
                if (g < 0)
                    out += c;
                else
                    out += QString(g < runs.size() && runs[g] > 0 ? runs[g] : 4, '_');
            }
            text = out;
        }
    }
    if (text.trimmed().isEmpty())
        return leaveOut(QStringLiteral("its text is empty"));
    q.text = text;
    // A character reference or an HTML entity can make a control character
    // a file's bytes do not hold.
    if (const auto problem = db::controlCharacterProblem(q))
        return leaveOut(*problem);
    q.difficulty = difficultyOf(e.tags).value_or(options.defaultDifficulty);
    if (own && own->typeId == q.typeId)
        q.number = own->number;
    return m;
}

QString sectionCodeFor(const QString& chapterCode, const QList<double>& taken) {
    // 3.1 ... 3.9, then 3.11 ...: 3.10 would be the same number as 3.1.
    for (int k = 1; k < 100000; ++k) {
        if (k % 10 == 0)
            continue;
        const QString code = chapterCode + QLocale().decimalPoint() + QString::number(k);
        const double number = db::chapterNumber(code);
        if (!taken.contains(number))
            return code;
    }
    return chapterCode + QLocale().decimalPoint() + QStringLiteral("99999");
}

// Finds the chapters and sections a category path names, making those the
// bank lacks.
class Chapters {
public:
    explicit Chapters(const QList<db::ChapterRow>& rows) {
        for (const db::ChapterRow& row : rows)
            add(row.code, row.name, false);
    }

    // The chapter text of the path's chapter or section, as a question is filed under it.
    QString resolve(const QStringList& path) {
        if (path.isEmpty())
            return QString();
        const QString chapter = find(path.first(), QString());
        if (path.size() == 1)
            return chapter;
        return find(path.last(), codeOf(chapter));
    }

    const QStringList& made() const { return m_madeTexts; }
    // The chapters and sections to be made, as they are written.
    const QList<db::ChapterRow>& madeRows() const { return m_made; }

private:
    QString codeOf(const QString& text) const { return m_codes.value(text); }

    bool numberTaken(const QString& code) const {
        try {
            return m_numbers.contains(db::chapterNumber(code));
        } catch (const std::exception&) {
            return false;
        }
    }

    QString add(const QString& code, const QString& name, bool made) {
        double number = 0;
        try {
            number = db::chapterNumber(code);
        } catch (const std::exception&) {
            return QString(); // a malformed code names no tree node
        }
        const QString shortest = db::chapterNumberText(number);
        const QString text = db::chapterItemText(shortest, name);
        m_codes.insert(text, shortest);
        m_numbers << number;
        m_rows.append({shortest, name, text, number != std::floor(number)});
        if (made) {
            m_made.append({code, name});
            m_madeTexts << text;
        }
        return text;
    }

    // A segment names an existing node by its text; otherwise it is made, with
    // its own code when it starts with one that is free, or the next free
    // code: two chapters under one code would be one node of the trees and
    // one section of a request.
    QString find(const QString& segment, const QString& parentCode) {
        if (m_codes.contains(segment))
            return segment;
        static const QRegularExpression coded(QStringLiteral("^([0-9]+(?:[.,][0-9]+)?)  (.+)$"));
        const auto m = coded.match(segment);
        // A name names the chapter of that name, or the section of that name
        // in the chapter: importing a file again reuses what the first import
        // made, also where a code it gave was taken and another was used.
        for (const QString& named : {segment, m.hasMatch() ? m.captured(2) : segment})
            for (const Row& r : m_rows)
                if (r.name == named &&
                    (parentCode.isEmpty() ? !r.section
                                          : r.section && wholeOf(r.code) == wholeOf(parentCode)))
                    return r.text;
        // A code that is taken or that does not belong under the parent gives
        // way to a free one; the name stays the name.
        const QString name = m.hasMatch() ? m.captured(2) : segment;
        if (m.hasMatch() && !numberTaken(m.captured(1))) {
            const QString code = m.captured(1);
            const bool section = code.contains('.') || code.contains(',');
            const QString whole = code.section(QRegularExpression(QStringLiteral("[.,]")), 0, 0);
            const bool fits = parentCode.isEmpty() ? true
                              : section            ? whole == wholeOf(parentCode)
                                                   : false;
            if (fits) {
                const QString text = add(code, m.captured(2), true);
                if (!text.isEmpty())
                    return text;
            }
        }
        if (parentCode.isEmpty()) {
            int next = 1;
            for (double n : m_numbers)
                if (n >= next)
                    next = static_cast<int>(std::floor(n)) + 1;
            return add(QString::number(next), name, true);
        }
        return add(sectionCodeFor(wholeOf(parentCode), m_numbers), name, true);
    }

    static QString wholeOf(const QString& code) {
        return code.section(QRegularExpression(QStringLiteral("[.,]")), 0, 0);
    }

    struct Row {
        QString code;
        QString name;
        QString text;
        bool section;
    };
    QList<Row> m_rows;
    QHash<QString, QString> m_codes; // node text -> code in shortest form
    QList<double> m_numbers;
    QList<db::ChapterRow> m_made;
    QStringList m_madeTexts;
};

// Where each embedded file goes among the bank's documents: its bare name,
// or a new name when a different document has it; the same bytes reuse the
// document.
class Documents {
public:
    explicit Documents(db::Documents& store) : m_store(store) {}

    QString place(const QString& original, const QByteArray& data) {
        const QString name = m_store.freeName(bareName(original), data, m_new);
        for (const db::NewDocument& d : m_new)
            if (d.name.compare(name, Qt::CaseInsensitive) == 0)
                return d.name;
        if (!m_store.exists(name)) {
            m_new.append({name, data});
            m_toWrite << name;
        }
        return name;
    }

    const QStringList& toWrite() const { return m_toWrite; }

    // Within the import's transaction (db::Documents::stage).
    void stage() { m_store.stage(m_new); }
    void unstage() { m_store.unstage(m_new); }
    // After the commit: a sentence for each that could not be put in place.
    QStringList commit() { return m_store.putInPlace(m_new); }

private:
    db::Documents& m_store;
    QList<db::NewDocument> m_new;
    QStringList m_toWrite;
};

// Waits for a bank another program is writing to, and takes its write lock
// (on a server, of the tables an import reads and writes): the transaction
// begun holds it until the import commits or rolls back, so no other writer
// comes in between. Tells `onWaiting` once, then throws when it stays
// locked.
void waitForWriteLock(db::Connection& connection, const ImportOptions& options) {
    // In the order a save of a lecturer's takes them (a chapter, a question,
    // then its pictures), so that neither waits for the other in a circle.
    QStringList tables{QStringLiteral("ZhangJie")};
    for (int t = 1; t <= db::kHighestTypeCode; ++t)
        // A table added since the bank was made may not be there (a bank
        // that could not be upgraded): nothing can be written into it.
        if (db::tableNames().contains(db::questionTable(t)) ||
            !db::tableColumns(connection, db::questionTable(t)).isEmpty())
            tables << db::questionTable(t);
    const QString seconds = QString::number((options.lockWaitMs + 999) / 1000);
    const bool begun = db::beginLockedWrite(connection, tables, options.lockWaitMs, [&] {
        if (options.onWaiting)
            options.onWaiting(QStringLiteral("The question bank is locked by another program; "
                                             "waiting up to %1 seconds...")
                                  .arg(seconds));
    });
    if (!begun)
        throw db::DbError(QStringLiteral("The question bank stayed locked by another program for "
                                         "%1 seconds; nothing was imported. Try again when it is "
                                         "done.")
                              .arg(seconds));
}

QString replaceImages(QString text, const QHash<QString, QString>& renamed) {
    for (auto it = renamed.begin(); it != renamed.end(); ++it)
        if (it.key() != it.value())
            text.replace(QStringLiteral("[image: %1]").arg(it.key()),
                         QStringLiteral("[image: %1]").arg(it.value()));
    return text;
}

QString countsText(const TypeCounts& counts) {
    QStringList parts;
    for (int t : typeOrder())
        parts << QStringLiteral("%1 %2").arg(typeLabel(t).toLower()).arg(counts[t]);
    return parts.join(QStringLiteral(", "));
}

int sum(const TypeCounts& counts) {
    int n = 0;
    for (int t = 1; t <= db::kHighestTypeCode; ++t)
        n += counts[t];
    return n;
}

} // namespace

QString typeLabel(int typeId) {
    const int r = db::questionTypePosition(typeId);
    return r < 0 ? QString() : QString::fromLatin1(db::kQuestionTypes[size_t(r)].exchangeLabel);
}

const std::array<int, db::kQuestionTypeCount>& typeOrder() {
    static const std::array<int, db::kQuestionTypeCount> order = [] {
        std::array<int, db::kQuestionTypeCount> o{};
        for (size_t r = 0; r < o.size(); ++r)
            o[r] = db::kQuestionTypes[r].typeId;
        return o;
    }();
    return order;
}

int difficultyCodeOf(const QString& name) {
    for (size_t d = 0; d < db::kDifficultyNames.size(); ++d)
        if (name == QLatin1String(db::kDifficultyNames[d]))
            return db::kDifficultyCodes[d];
    return db::kDifficultyCodes[1];
}

int ImportReport::total() const {
    return sum(imported);
}

QStringList ImportReport::lines() const {
    QStringList out;
    for (const LeftOut& l : leftOut)
        out << QStringLiteral("Left out (line %1): %2 \"%3\": %4")
                   .arg(l.line)
                   .arg(l.type, l.name, sentence(l.reason));
    for (const LeftOut& l : changed)
        out << QStringLiteral("Changed (line %1): %2 \"%3\": %4")
                   .arg(l.line)
                   .arg(l.type, l.name, sentence(l.reason));
    out << notes;
    out << QStringLiteral("Imported %1 (%2); left out %3.")
               .arg(counted(total(), "question", "questions"), countsText(imported))
               .arg(leftOut.size());
    return out;
}

int ExportReport::total() const {
    return sum(exported);
}

QStringList ExportReport::lines() const {
    QStringList out;
    for (const LeftOut& l : leftOut)
        out << QStringLiteral("Left out: %1 \"%2\": %3").arg(l.type, l.name, sentence(l.reason));
    for (const QString& d : missingDocuments)
        out << QStringLiteral("Not embedded: the document \"%1\" is not in the document folder.")
                   .arg(d);
    out << QStringLiteral("Exported %1 (%2); left out %3.")
               .arg(counted(total(), "question", "questions"), countsText(exported))
               .arg(leftOut.size());
    return out;
}

Outcome<ImportReport> importFile(db::Connection& connection, db::Documents& documents,
                                 const QByteArray& data, const ImportOptions& options) {
    Format format = Format::MoodleXml;
    const Outcome<QList<ExchangedQuestion>> questions = readQuestions(data, &format);
    if (!questions)
        return questions.problem();
    return importQuestions(connection, documents, *questions, options, format);
}

Outcome<ImportReport> importFile(db::Connection& connection, const QString& docDir,
                                 const QByteArray& data, const ImportOptions& options) {
    db::Documents documents(docDir);
    return importFile(connection, documents, data, options);
}

BankSnapshot readSnapshot(db::Connection& connection) {
    const std::unique_ptr<db::Store> store = db::Store::of(connection);
    BankSnapshot bank;
    for (int t = 1; t <= db::kHighestTypeCode; ++t) {
        bank.texts[t] = store->questionTexts(t);
        // Numbers of our own exports come back only above every number the
        // table has ever given: a saved paper may still name a deleted one.
        bank.sequence[t] = store->highestNumberGiven(t);
        if (const auto range = store->numberRange(t))
            bank.lowest[t] = range->first;
    }
    bank.chapters = store->chapters();
    return bank;
}

namespace {

// What an import would do with the questions, against the bank as `bank`
// has it; nothing is written.
struct Plan {
    ImportReport report;
    QList<db::Question> kept;
    std::optional<Chapters> chapters;
    std::optional<Documents> documents;
};

void plan(Plan& out, const BankSnapshot& bank, db::Documents& store,
          const QList<ExchangedQuestion>& questions, const ImportOptions& options, Format format,
          Progress& progress) {
    ImportReport& report = out.report;
    report.format = format;
    // The texts already in each table, compared exactly as question entry
    // compares them (a null reads as empty text), in a set: a scan per
    // question would cost as much as the whole import.
    std::array<QSet<QString>, db::kHighestTypeCode + 1> texts = bank.texts;
    QList<db::Question>& kept = out.kept;
    out.chapters.emplace(bank.chapters);
    out.documents.emplace(store);
    Chapters& chapters = *out.chapters;
    Documents& documents = *out.documents;
    progress.start();
    progress.setOperation(QStringLiteral("Reading the questions..."));
    progress.setSteps(static_cast<int>(questions.size()) + 1);

    QStringList category;
    bool haveCategory = false;
    int step = 0;
    for (const ExchangedQuestion& e : questions) {
        if (++step % 256 == 0)
            progress.advance(256);
        if (e.type == QLatin1String("category")) {
            category = e.category;
            haveCategory = !category.isEmpty();
            continue;
        }
        Mapped m = mapImported(e, options);
        const QString name = e.name.isEmpty() ? nameFor(e.text, 0, 0) : e.name;
        if (!m.reason.isEmpty()) {
            report.leftOut << LeftOut{e.type, name, m.reason, e.line};
            continue;
        }
        db::Question& q = m.q;
        if (texts[q.typeId].contains(q.text)) {
            report.leftOut << LeftOut{
                e.type, name,
                QStringLiteral("the question already exists (%1)").arg(typeLabel(q.typeId)),
                e.line};
            continue;
        }
        texts[q.typeId].insert(q.text);
        for (const QString& note : e.notes)
            report.notes << QStringLiteral("Note (line %1): %2 \"%3\": %4")
                                .arg(e.line)
                                .arg(e.type, name, sentence(note));

        // Embedded files: the documents it quotes, the pictures its texts show.
        QHash<QString, QByteArray> embedded;
        for (const EmbeddedFile& f : e.files)
            if (!embedded.contains(f.name))
                embedded.insert(f.name, f.data);
        QHash<QString, QString> renamed;
        auto placed = [&](const QString& original) {
            if (renamed.contains(original))
                return renamed.value(original);
            const QString name = embedded.contains(original)
                                     ? documents.place(original, embedded.value(original))
                                     : bareName(original);
            renamed.insert(original, name);
            return name;
        };
        for (const QuotedDocument& d : m.documents)
            documentIn(q, d.slot, d.subAnswer) = placed(d.original);
        static const QRegularExpression image(QStringLiteral("\\[image: ([^\\]]+)\\]"));
        forEachText(q, [&](QString& value) {
            if (!value.contains(QLatin1String("[image: ")))
                return;
            auto images = image.globalMatch(value);
            while (images.hasNext()) {
                const QString file = images.next().captured(1);
                if (embedded.contains(file))
                    placed(file);
            }
            value = replaceImages(value, renamed);
        });

        q.chapter = haveCategory ? chapters.resolve(category) : options.defaultChapter;
        report.imported[q.typeId]++;
        report.perChapter[q.chapter][q.typeId]++;
        if (!m.change.isEmpty())
            report.changed << LeftOut{e.type, name, m.change, e.line};
        kept << q;
    }
    // Numbers of our own exports are kept when no row has ever had them, the
    // file gives each once and the table's numbers stay within a range the
    // drawing can search. Those rows go in first: the database numbers the
    // others above every number in the table.
    std::array<QSet<qint64>, db::kHighestTypeCode + 1> used;
    // However many of them the bank numbers, they come after the highest.
    std::array<qint64, db::kHighestTypeCode + 1> imported{};
    for (const db::Question& q : kept)
        ++imported[q.typeId];
    std::array<std::optional<qint64>, db::kHighestTypeCode + 1> lowest = bank.lowest;
    std::array<qint64, db::kHighestTypeCode + 1> highest = bank.sequence;
    QList<db::Question*> byNumber;
    for (db::Question& q : kept)
        byNumber << &q;
    std::stable_sort(
        byNumber.begin(), byNumber.end(),
        [](const db::Question* a, const db::Question* b) { return a->number < b->number; });
    for (db::Question* q : byNumber) {
        const int t = q->typeId;
        if (q->number <= bank.sequence[t] || used[t].contains(q->number)) {
            q->number = 0;
            continue;
        }
        const qint64 low = std::min(lowest[t].value_or(q->number), q->number);
        const qint64 high = std::max(highest[t], q->number) + imported[t];
        if (high - low + 1 > db::kWidestNumberRange) {
            q->number = 0;
            continue;
        }
        used[t].insert(q->number);
        lowest[t] = low;
        highest[t] = std::max(highest[t], q->number);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const db::Question& a, const db::Question& b) {
        return (a.number != 0) > (b.number != 0);
    });
    report.newChapters = chapters.made();
    report.documents = documents.toWrite();
}

} // namespace

ImportReport previewImport(const BankSnapshot& bank, db::Documents& documents,
                           const QList<ExchangedQuestion>& questions, const ImportOptions& options,
                           Format format) {
    NullProgress silent;
    Plan p;
    plan(p, bank, documents, questions, options, format, silent);
    return p.report;
}

ImportReport previewImport(const BankSnapshot& bank, const QString& docDir,
                           const QList<ExchangedQuestion>& questions, const ImportOptions& options,
                           Format format) {
    db::Documents documents(docDir);
    return previewImport(bank, documents, questions, options, format);
}

namespace {

ImportReport writeImport(db::Connection& connection, db::Documents& store,
                         const QList<ExchangedQuestion>& questions, const ImportOptions& options,
                         Format format) {
    NullProgress silent;
    Progress& progress = options.progress ? *options.progress : silent;

    // The write lock is held from here to the commit: what is read below is
    // still what the rows are written beside.
    std::optional<db::Transaction> transaction;
    if (!options.dryRun) {
        waitForWriteLock(connection, options);
        transaction.emplace(connection, db::Transaction::Begun{});
    }
    Plan p;
    plan(p, readSnapshot(connection), store, questions, options, format, progress);
    ImportReport& report = p.report;
    if (options.dryRun || p.kept.isEmpty()) {
        progress.finish();
        return report;
    }

    progress.setOperation(QStringLiteral("Writing the questions..."));
    Documents& documents = *p.documents;
    int step = 0;
    try {
        const std::unique_ptr<db::Store> bank = db::Store::of(connection);
        bank->addChapters(p.chapters->madeRows());
        // The rows with their own numbers come first (the plan puts them
        // there): the bank numbers the others after them.
        bank->addQuestions(p.kept, [&] {
            if (++step % 256 == 0)
                progress.advance(256);
        });
        try {
            documents.stage();
            transaction->commit();
        } catch (...) {
            transaction->rollback();
            documents.unstage();
            throw;
        }
        report.problems = documents.commit();
    } catch (...) {
        progress.abort();
        throw;
    }
    progress.finish();
    return report;
}

} // namespace

Outcome<ImportReport> importQuestions(db::Connection& connection, const QString& docDir,
                                      const QList<ExchangedQuestion>& questions,
                                      const ImportOptions& options, Format format) {
    db::Documents documents(docDir);
    return importQuestions(connection, documents, questions, options, format);
}

Outcome<ImportReport> importQuestions(db::Connection& connection, db::Documents& documents,
                                      const QList<ExchangedQuestion>& questions,
                                      const ImportOptions& options, Format format) {
    // A bank error leaves nothing written (the transaction rolls back) and
    // is the outcome's Problem, with its kind.
    return outcomeOf(
        [&] { return writeImport(connection, documents, questions, options, format); });
}

ExportItem toExchanged(const db::Question& q, Format format, const QString& docDir, bool embed,
                       QStringList* missing) {
    db::Documents documents(docDir);
    return toExchanged(q, format, documents, embed, missing);
}

ExportItem toExchanged(const db::Question& q, Format format, db::Documents& documents, bool embed,
                       QStringList* missing) {
    ExportItem item;
    ExchangedQuestion& e = item.question;
    const QString& tm = q.text;
    e.name = nameFor(tm, q.typeId, q.number);
    e.text = tm;
    e.idNumber = QStringLiteral("tolvane:%1:%2").arg(q.typeId).arg(q.number);
    const QString tag = difficultyTag(q.difficulty);
    if (!tag.isEmpty())
        e.tags << tag;
    const bool gift = format == Format::Gift;

    auto attach = [&](const QString& name) {
        if (name.isEmpty() || !embed)
            return;
        for (const EmbeddedFile& f : e.files)
            if (f.name == name)
                return;
        const std::optional<QByteArray> bytes = documents.read(name);
        if (!bytes) {
            if (missing && !missing->contains(name))
                *missing << name;
            return;
        }
        e.files << EmbeddedFile{name, *bytes};
    };
    auto noDocuments = [&](const QStringList& names) {
        for (const QString& n : names)
            if (!n.isEmpty()) {
                item.reason = QStringLiteral("GIFT carries no documents");
                return false;
            }
        return true;
    };

    if (typeLabel(q.typeId).isEmpty()) {
        item.reason = QStringLiteral("unknown type");
        return item;
    }
    if (!q.variables.isEmpty()) {
        // Numbers of its own: Moodle's calculated questions carry them.
        if (gift) {
            item.reason = QStringLiteral("GIFT carries no variables");
            return item;
        }
        for (const db::Variable& v : q.variables)
            e.datasets << Dataset{v.name,     v.spread == db::Variable::Spread::LogUniform,
                                  v.minimum,  v.maximum,
                                  v.decimals, v.values};
        const auto moodle = [&](const QString& formula) -> Outcome<QString> {
            return toMoodleFormula(formula, q.variables);
        };
        if (const auto* choice = q.as<db::MultipleChoice>()) {
            const QList<int> correct =
                db::answerIndexes(choice->correctLetters).value_or(QList<int>{});
            e.type = QStringLiteral("calculatedmulti");
            e.single = correct.size() <= 1;
            const double share = correct.isEmpty() ? 0 : 100.0 / double(correct.size());
            for (int i = 0; i < choice->choices.size(); ++i)
                e.answers << Answer{formulasIn(choice->choices[i], moodle).value(),
                                    correct.contains(i) ? share : 0.0,
                                    {}};
        } else if (const auto* blanks = q.as<db::FillInBlank>();
                   blanks && blanks->blankCount == 1 && blanks->numbers.contains(1)) {
            std::optional<Answer> a = calculatedAnswer(blanks->blanks.value(0), q.variables);
            if (!a) {
                item.reason = QStringLiteral("its blank is no single formula {=...}");
                return item;
            }
            const db::BlankNumber& number = blanks->numbers.value(1);
            a->tolerance = db::plainNumberText(number.tolerance);
            a->toleranceType = number.kind == db::BlankNumber::Tolerance::Relative    ? 1
                               : number.kind == db::BlankNumber::Tolerance::Geometric ? 3
                                                                                      : 2;
            e.unit = number.unit;
            e.type = QStringLiteral("calculated");
            e.answers << *a;
        } else {
            item.reason = QStringLiteral("Moodle carries variables only in multiple-choice "
                                         "questions and in fill-in-blank questions of one blank "
                                         "answered by a number");
            return item;
        }
        item.ok = true;
        return item;
    }
    if (const auto* choice = q.as<db::MultipleChoice>()) {
        const QString problem = db::storedChoiceProblem(*choice);
        if (!problem.isEmpty()) {
            item.reason = QStringLiteral("its stored answer \"%1\" is %2")
                              .arg(choice->correctLetters, problem);
            return item;
        }
        if (gift && choice->noChoiceIsRight()) {
            item.reason = QStringLiteral("GIFT reads a question none of whose choices is right "
                                         "as one of one answer with none right");
            return item;
        }
        // None for a question whose right response is to mark no choice.
        const QList<int> correct = db::answerIndexes(choice->correctLetters).value_or(QList<int>{});
        e.type = QStringLiteral("multichoice");
        // Several correct: each carries an equal share of the mark, which
        // Moodle's list of fractions holds for one to ten correct choices;
        // none right: several answers, none with a share.
        e.single = correct.size() == 1;
        const double share = correct.isEmpty() ? 0.0 : 100.0 / double(correct.size());
        for (int i = 0; i < choice->choices.size(); ++i)
            e.answers << Answer{choice->choices[i], correct.contains(i) ? share : 0.0, {}};
    } else if (const auto* blanks = q.as<db::FillInBlank>()) {
        const int count = std::clamp(blanks->blankCount, 1, db::kMaxBlanks);
        // A blank answered by a number goes as a number with its tolerance:
        // its text must be one (a formula needs variables to go as Moodle's
        // calculated question).
        for (auto it = blanks->numbers.begin(); it != blanks->numbers.end(); ++it) {
            if (it.key() < 1 || it.key() > count)
                continue;
            const QString text = blanks->blanks.value(it.key() - 1).trimmed();
            bool ok = false;
            if (!std::isfinite(text.toDouble(&ok)) || !ok) {
                item.reason = QStringLiteral("blank %1 is answered by \"%2\", which is no number")
                                  .arg(it.key())
                                  .arg(text);
                return item;
            }
            if (count > 1 &&
                (!it->unit.isEmpty() || it->kind != db::BlankNumber::Tolerance::Absolute)) {
                item.reason =
                    QStringLiteral("blank %1 has a unit or a tolerance that is not absolute, "
                                   "which a gap of several carries in neither format")
                        .arg(it.key());
                return item;
            }
        }
        // The absolute tolerance of a blank's number; a relative or geometric
        // one as the absolute one that covers it (x t reaches as far as
        // x (1 + t) and further than x / (1 + t)).
        auto numberAnswer = [&](int blank) {
            const db::BlankNumber number = blanks->numbers.value(blank);
            const QString text = blanks->blanks.value(blank - 1).trimmed();
            const double reach = number.kind == db::BlankNumber::Tolerance::Absolute
                                     ? number.tolerance
                                     : std::abs(text.toDouble()) * number.tolerance;
            Answer a{text, 100, db::plainNumberText(reach)};
            return a;
        };
        if (count == 1 && blanks->numbers.contains(1)) {
            e.type = QStringLiteral("numerical");
            e.answers << numberAnswer(1);
            e.unit = blanks->numbers.value(1).unit;
            const QString mark = toleranceKindMark(blanks->numbers.value(1));
            if (!mark.isEmpty())
                e.idNumber += QLatin1Char(':') + mark;
        } else if (count == 1) {
            e.type = QStringLiteral("shortanswer");
            e.answers << Answer{blanks->blanks.value(0), 100, {}};
        } else {
            if (gift) {
                item.reason = QStringLiteral("GIFT carries no question with several blanks");
                return item;
            }
            e.type = QStringLiteral("cloze");
            for (int i = 0; i < count; ++i)
                e.gaps << (blanks->numbers.contains(i + 1)
                               ? Gap{QStringLiteral("NUMERICAL"), {numberAnswer(i + 1)}}
                               : Gap{QStringLiteral("SHORTANSWER"),
                                     {Answer{blanks->blanks.value(i), 100, {}}}});
            static const QRegularExpression runs(QStringLiteral("_+"));
            QList<QRegularExpressionMatch> matches;
            auto it = runs.globalMatch(tm);
            while (it.hasNext())
                matches << it.next();
            if (matches.size() == count) {
                QString text = tm;
                QStringList lengths;
                // Replace from the end, so that earlier positions stay valid.
                for (qsizetype i = matches.size() - 1; i >= 0; --i) {
                    text.replace(matches[i].capturedStart(), matches[i].capturedLength(),
                                 QString(gapMark(static_cast<int>(i))));
                    lengths.prepend(QString::number(matches[i].capturedLength()));
                }
                e.text = text;
                e.idNumber += QStringLiteral(":u") + lengths.join('.');
            } else {
                for (int i = 0; i < count; ++i) {
                    e.text += QLatin1Char(' ');
                    e.text += gapMark(i);
                }
                e.idNumber += QStringLiteral(":t");
            }
        }
    } else if (const auto* written = q.as<db::WrittenAnswer>()) {
        e.type = QStringLiteral("essay");
        e.graderInfo = written->answer;
    } else if (const auto* documented = q.as<db::DocumentedAnswer>()) {
        if (gift && !noDocuments({documented->questionDocument, documented->answerDocument}))
            return item;
        e.type = QStringLiteral("essay");
        e.graderInfo = documented->answer;
        if (!documented->questionDocument.isEmpty()) {
            e.textDocuments << documented->questionDocument;
            attach(documented->questionDocument);
        }
        if (!documented->answerDocument.isEmpty()) {
            e.graderDocuments << documented->answerDocument;
            attach(documented->answerDocument);
        }
    } else if (const auto* parts = q.as<db::SubQuestions>()) {
        const int count = std::clamp(parts->subAnswerCount, 1, db::kMaxSubAnswers);
        QStringList docs = {parts->questionDocument};
        for (int i = 0; i < count; ++i)
            docs << parts->subAnswers.value(i).document;
        if (gift && !noDocuments(docs))
            return item;
        e.type = QStringLiteral("essay");
        for (int i = 0; i < count; ++i) {
            const db::SubAnswer part = parts->subAnswers.value(i);
            e.subAnswers << SubAnswer{part.answer, part.document};
            attach(part.document);
        }
        if (!parts->questionDocument.isEmpty()) {
            e.textDocuments << parts->questionDocument;
            attach(parts->questionDocument);
        }
    } else if (const auto* matching = q.as<db::Matching>()) {
        e.type = QStringLiteral("matching");
        for (const db::MatchPair& p : matching->pairs) {
            // GIFT ends an item at its first "->", and escapes no '-'.
            if (gift && p.item.contains(QLatin1String("->"))) {
                item.reason = QStringLiteral("item \"%1\" holds \"->\", which GIFT reads as "
                                             "the end of an item")
                                  .arg(p.item);
                return item;
            }
            e.subquestions << MatchItem{p.item, p.answer};
        }
        for (const QString& extra : matching->extraAnswers)
            e.subquestions << MatchItem{QString(), extra};
    } else {
        item.reason = QStringLiteral("unknown type");
        return item;
    }
    // The pictures of every text travel with the question (Moodle XML
    // embeds them beside the text that shows them).
    QStringList pictures;
    for (const QString& text : q.printedTexts())
        pictures << pictureNames(text);
    pictures.removeDuplicates();
    if (gift && !pictures.isEmpty()) {
        item.reason = QStringLiteral("GIFT embeds no files, and the question shows the picture "
                                     "\"%1\"")
                          .arg(pictures.first());
        return item;
    }
    for (const QString& name : pictures)
        attach(name);
    item.ok = true;
    return item;
}

ExportReport exportBank(db::Connection& connection, const QString& docDir,
                        const ExportOptions& options) {
    db::Documents documents(docDir);
    return exportBank(connection, documents, options);
}

ExportReport exportBank(db::Connection& connection, db::Documents& documents,
                        const ExportOptions& options) {
    ExportReport report;
    const std::unique_ptr<db::Store> store = db::Store::of(connection);
    // The chapter tree, so that each question's category is its chapter and
    // section as the tree shows them.
    QList<db::ChapterNode> nodes;
    try {
        nodes = db::chapterNodes(store->chapters());
    } catch (const std::exception&) {
        nodes.clear(); // a malformed code: every category is the question's own text
    }
    QHash<QString, QStringList> pathOf;
    // Chapter texts in the tree's order, then the chapter texts no node has in
    // the order they are met; a group's key is its position here.
    QStringList order;
    QHash<QString, int> positionOf;
    QString chapter;
    for (const db::ChapterNode& n : nodes) {
        if (!n.section || chapter.isEmpty()) {
            if (!n.section)
                chapter = n.text;
            pathOf.insert(n.text, {n.text});
        } else {
            pathOf.insert(n.text, {chapter, n.text});
        }
        if (!positionOf.contains(n.text))
            positionOf.insert(n.text, static_cast<int>(order.size()));
        order << n.text;
    }
    const QSet<QString> wanted(options.chapters.begin(), options.chapters.end());

    QList<db::Question> all;
    for (int t = 1; t <= db::kHighestTypeCode; ++t)
        all << store->questionsOfType(t);
    QMap<int, QList<const db::Question*>> groups; // by position of the chapter
    for (const db::Question& q : all) {
        if (!options.chapters.isEmpty() && !wanted.contains(q.chapter))
            continue;
        auto found = positionOf.constFind(q.chapter);
        if (found == positionOf.constEnd()) {
            found = positionOf.insert(q.chapter, static_cast<int>(order.size()));
            order << q.chapter;
        }
        groups[found.value()] << &q;
    }

    QList<ExchangedQuestion> out;
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        const QString& chapter = order[it.key()];
        ExchangedQuestion category;
        category.type = QStringLiteral("category");
        category.category = chapter.isEmpty() ? QStringList() : pathOf.value(chapter, {chapter});
        out << category;
        for (const db::Question* q : it.value()) {
            ExportItem item = toExchanged(*q, options.format, documents, options.embedDocuments,
                                          &report.missingDocuments);
            if (!item.ok) {
                report.leftOut << LeftOut{typeLabel(q->typeId),
                                          nameFor(q->text, q->typeId, q->number), item.reason, 0};
                continue;
            }
            out << item.question;
            report.exported[q->typeId]++;
        }
    }
    report.data = options.format == Format::Gift ? writeGift(out) : writeMoodleXml(out);
    return report;
}

namespace {

// The item text of the row whose code is the same number as `code`, or
// nothing.
QString chapterTextIn(const QList<db::ChapterRow>& rows, const QString& code) {
    double number = 0;
    try {
        number = db::chapterNumber(code);
    } catch (const std::exception&) {
        return QString();
    }
    for (const db::ChapterRow& r : rows) {
        try {
            if (db::chapterNumber(r.code) == number)
                return db::chapterItemText(db::chapterNumberText(number), r.name);
        } catch (const std::exception&) {
        }
    }
    return QString();
}

} // namespace

QString chapterTextForCode(db::Connection& connection, const QString& code) {
    return chapterTextIn(db::Store::of(connection)->chapters(), code);
}

Outcome<QStringList> chapterTextsForCodes(db::Connection& connection, const QStringList& codes) {
    const QList<db::ChapterRow> rows = db::Store::of(connection)->chapters();
    const QList<db::ChapterNode> nodes = db::chapterNodes(rows);
    QStringList texts;
    for (const QString& code : codes) {
        const QString text = chapterTextIn(rows, code);
        if (text.isEmpty())
            return Problem(
                QStringLiteral("The bank holds no chapter with the code \"%1\".").arg(code),
                Problem::Kind::Usage);
        texts << text;
        // A chapter takes its sections with it.
        bool inside = false;
        for (const db::ChapterNode& n : nodes) {
            if (!n.section)
                inside = n.text == text;
            else if (inside)
                texts << n.text;
        }
    }
    texts.removeDuplicates();
    return texts;
}

} // namespace tolvane::exchange
