#include "docs/PaperDocuments.h"

#include "core/AppPaths.h"
#include "db/Calculation.h"
#include "db/QuestionRules.h"
#include "db/QuestionTypes.h"
#include "db/Store.h"
#include "docs/ChoiceShuffle.h"
#include "docs/NotatedDocument.h"

#include <QRandomGenerator>
#include <QSet>

#include <algorithm>

#include <array>
#include <optional>
#include <ostream>

namespace tolvane::docs {

namespace {

const QString kConnecting = QStringLiteral("Connecting to Microsoft Office Word......");
const QString kIndent = QStringLiteral("   ");
// Where a matching question's answer column begins (from the paragraph's
// indent), about half the width of the text.
constexpr double kMatchingAnswersAt = 8.0;

const std::array<const char*, 10> kOrdinals{"1. ", "2. ", "3. ", "4. ", "5. ",
                                            "6. ", "7. ", "8. ", "9. ", "10. "};

QString repeated(const char* piece, int times) {
    return QString::fromLatin1(piece).repeated(times);
}

// One rendering from connecting to disconnecting. A failure after the
// connect shows what was written so far (a hidden document would stay in
// the office where the lecturer can neither see nor close it), drops the
// link and closes the progress before the error goes on.
class Rendering {
public:
    Rendering(WordApplication& word, Progress& progress, QString docDir)
        : m_word(word), m_progress(progress), m_docDir(std::move(docDir)) {}

    Progress& progress() { return m_progress; }
    BufferedDocument& doc() { return *m_doc; }

    // Shows the progress and connects; the problem when the word processor
    // cannot be reached. The progress stays open: the caller tells the
    // lecturer, then closes it.
    std::optional<Problem> connect(int steps) {
        m_progress.start();
        m_progress.setOperation(kConnecting);
        m_progress.setSteps(steps);
        try {
            m_word.connect();
        } catch (const std::exception&) {
            return Problem(QStringLiteral("Cannot connect, Word not installed"),
                           Problem::Kind::Unreachable);
        }
        m_connected = true;
        return std::nullopt;
    }

    void addDocument() { m_doc.emplace(m_word, m_word.addDocument(), m_docDir); }

    void switchOffChecking() {
        m_word.setCheckSpellingAsYouType(false);
        m_word.setCheckGrammarAsYouType(false);
    }

    // The quoted document `name` from the document folder, whatever the
    // letter case of its name there. A name the folder cannot hold (a path)
    // counts as missing, as question entry counts it.
    void insertQuoted(const QString& name) {
        const QString path = findInFolder(m_docDir, name);
        if (path.isEmpty())
            throw Failure(QStringLiteral("The quoted document \"%1\" is missing from the "
                                         "folder %2. The document written so far stays "
                                         "open in the word processor.")
                              .arg(name, m_docDir));
        m_doc->insertFile(path);
    }

    // The closing pause, then the document is shown and left to the
    // lecturer, unsaved. What could not print goes back to the caller, to
    // be told once the document is there to look at.
    RenderedDocument finish() {
        m_doc->flush();
        m_progress.finish();
        m_word.setVisible(true);
        m_connected = false;
        m_word.disconnect();
        return RenderedDocument{m_doc->problems()};
    }

    // On any failure: see the class comment. Errors of the clean-up itself
    // would hide the one that matters and are dropped.
    void cleanUp() noexcept {
        if (m_connected) {
            m_connected = false;
            try {
                if (m_doc) {
                    m_doc->flush();
                    m_word.setVisible(true);
                }
            } catch (...) {
            }
            try {
                m_word.disconnect();
            } catch (...) {
            }
        }
        try {
            m_progress.abort();
        } catch (...) {
        }
    }

    // Runs the body; see cleanUp.
    template <class F> Rendered run(F&& body) {
        try {
            return body();
        } catch (...) {
            cleanUp();
            throw;
        }
    }

private:
    WordApplication& m_word;
    Progress& m_progress;
    QString m_docDir;
    std::optional<BufferedDocument> m_doc;
    bool m_connected = false;
};

// A section of a paper: its place is its index in db::kQuestionTypes (type
// codes 1, 2, 3, 5, 4, 6, 7), which also names its type and its heading.

// A text or a count the question needs and its stored row holds no value in
// ends the rendering with a message that names it.
void requireValue(const db::Question& q, int position, db::QuestionField field, int index = 0) {
    if (db::holdsValue(q, field, index))
        return;
    throw Failure(QStringLiteral("Question %1 of the %2 questions (table %3) has no value in "
                                 "field %4.")
                      .arg(q.number)
                      .arg(QLatin1String(db::kQuestionTypes[size_t(position)].label),
                           QLatin1String(db::kQuestionTypes[size_t(position)].table),
                           db::storedFieldName(field, index)));
}

// The blanks of a fill-in-blank question joined into one answer: each
// value followed by ", ", the last by ". ", up to the first blank without
// a value. A count beyond the blanks a question can hold is said as stored,
// after the blanks there are.
QString joinedBlanks(const db::Question& q, int position) {
    requireValue(q, position, db::QuestionField::BlankCount);
    const db::FillInBlank* f = q.as<db::FillInBlank>();
    QString joined;
    const qint64 n = f->blankCount;
    for (qint64 i = 1; i <= std::min<qint64>(n, db::kMaxBlanks); ++i) {
        if (!db::holdsValue(q, db::QuestionField::Blank, int(i)))
            break;
        joined +=
            f->blanks.value(int(i - 1)) + (i < n ? QStringLiteral(", ") : QStringLiteral(". "));
    }
    if (n > db::kMaxBlanks)
        joined += QStringLiteral("[stored number of blanks: %1; a question holds at most %2]")
                      .arg(n)
                      .arg(db::kMaxBlanks);
    return joined;
}

// The answer of a question answered in writing.
QString writtenAnswer(const db::Question& q) {
    if (const auto* w = q.as<db::WrittenAnswer>())
        return w->answer;
    if (const auto* d = q.as<db::DocumentedAnswer>())
        return d->answer;
    return QString();
}

// Where a question stands, for the message about what did not print.
QString questionPlace(int position, int q, qint64 number) {
    return QStringLiteral("%1 question %2 (number %3)")
        .arg(QLatin1String(db::kQuestionTypes[size_t(position)].label))
        .arg(q)
        .arg(number);
}

// Writes question q of the section at `position` from the row `question`
// holds (none: the question has gone from its table), and adds its answer
// lines. `fileLead` is what precedes a quoted question document.
void writeQuestion(Rendering& r, int position, int q, const std::optional<db::Question>& question,
                   qint64 number, const QString& fileLead, AnswerLines& answers,
                   const QList<int>& choiceOrder = {}) {
    BufferedDocument& doc = r.doc();
    const QString ordinal = QString::number(q) + QStringLiteral(". ");
    const QString lead = position == 0 ? ordinal : kIndent + ordinal;
    // Empty paragraphs after the question line: room to answer in.
    static const std::array<int, db::kQuestionTypeCount> kRoom{0, 0, 5, 7, 5, 10, 0};

    if (!question) {
        // The paper keeps its layout and its numbering, and says what is
        // missing, in the test and in the answers alike.
        const QString missing = missingQuestionText(position, number);
        doc.append(lead + missing + QStringLiteral("\r\r") +
                   repeated("\r", kRoom[size_t(position)]));
        answers << AnswerLine::answer(missing);
        return;
    }

    const db::Question& row = *question;
    const QString where = questionPlace(position, q, number);
    doc.append(lead);
    requireValue(row, position, db::QuestionField::Text);
    doc.appendText(row.text, where);
    switch (position) {
    case 0: {
        // Every choice the question holds, A. to the last; a stored row
        // with a gap still shows each choice under its own letter.
        doc.append(QStringLiteral("\r"));
        const db::MultipleChoice* stored = row.as<db::MultipleChoice>();
        const db::ChoiceQuestion choice = db::choiceQuestionOf(*stored);
        // A version prints the choices in its own order; an order that no
        // longer fits the question (its choices were edited since), or a
        // stored row that breaks the rules, prints in the stored order.
        QStringList letters, texts;
        QString answer;
        if (choice.valid() && !choiceOrder.isEmpty() &&
            choiceOrder.size() == choice.choices.size() &&
            choiceOrder != identityOrder(int(choiceOrder.size()))) {
            for (int i = 0; i < choiceOrder.size(); ++i) {
                letters << QString(choiceLetter(i));
                texts << choice.choices[choiceOrder[i]];
            }
            answer = db::formatAnswerLetters(answerAfter(choice.answer, choiceOrder));
        } else {
            // A row an older copy wrote may leave a choice empty between
            // filled ones.
            for (int i = 0; i < stored->choices.size(); ++i) {
                if (stored->choices[i].isEmpty())
                    continue;
                letters << db::choiceLetter(i);
                texts << stored->choices[i];
            }
            answer = choice.printedAnswer();
        }
        for (int i = 0; i < texts.size(); ++i) {
            doc.append(kIndent + letters[i] + QStringLiteral(". "));
            doc.appendText(texts[i], where);
            doc.append(QStringLiteral("\r"));
        }
        doc.append(texts.isEmpty() ? QStringLiteral("\r\r") : QStringLiteral("\r"));
        answers << AnswerLine::answer(answer);
        break;
    }
    case 1:
        doc.append(QStringLiteral("\r\r"));
        answers << AnswerLine::answer(joinedBlanks(row, position));
        break;
    case 2:
    case 3:
        doc.append(QStringLiteral("\r\r") + repeated("\r", kRoom[size_t(position)]));
        requireValue(row, position, db::QuestionField::Answer);
        answers << AnswerLine::answer(writtenAnswer(row));
        break;
    case 4:
    case 5: {
        doc.append(QStringLiteral("\r\r"));
        const auto* documented = row.as<db::DocumentedAnswer>();
        const auto* parted = row.as<db::SubQuestions>();
        // A document name without a value is no document.
        const QString file = documented ? documented->questionDocument : parted->questionDocument;
        if (!isBlankText(file)) {
            doc.append(fileLead);
            r.insertQuoted(file);
        }
        doc.append(repeated("\r", kRoom[size_t(position)]));
        if (documented) {
            requireValue(row, position, db::QuestionField::Answer);
            answers << AnswerLine::answer(documented->answer);
            if (!isBlankText(documented->answerDocument))
                answers << AnswerLine::document(documented->answerDocument);
        } else {
            answers << AnswerLine::parts();
            requireValue(row, position, db::QuestionField::SubAnswerCount);
            const qint64 parts = parted->subAnswerCount;
            for (qint64 i = 1; i <= std::min<qint64>(parts, db::kMaxSubAnswers); ++i) {
                requireValue(row, position, db::QuestionField::SubAnswer, int(i));
                const db::SubAnswer sub = parted->subAnswers.value(int(i - 1));
                answers << AnswerLine::part(sub.answer);
                if (!isBlankText(sub.document))
                    answers << AnswerLine::document(sub.document);
            }
            if (parts > db::kMaxSubAnswers)
                answers << AnswerLine::part(
                    QStringLiteral("[stored number of sub-questions: %1; a question holds at "
                                   "most %2]")
                        .arg(parts)
                        .arg(db::kMaxSubAnswers));
        }
        break;
    }
    case 6: {
        // Two columns: the items numbered, the answers lettered in the
        // version's order, a tab between them to a stop of their own, so
        // that the answers line up however long each item is.
        doc.append(QStringLiteral("\r"));
        doc.setTabStop(kMatchingAnswersAt);
        const db::Matching* matching = row.as<db::Matching>();
        const QStringList column = matchingColumn(*matching, choiceOrder);
        const int lines = int(std::max(matching->pairs.size(), column.size()));
        for (int i = 0; i < lines; ++i) {
            doc.append(kIndent);
            if (i < matching->pairs.size()) {
                doc.append(QString::number(i + 1) + QStringLiteral(". "));
                doc.appendText(matching->pairs[i].item, where);
            }
            doc.append(QStringLiteral("\t"));
            if (i < column.size()) {
                doc.append(QString(choiceLetter(i)) + QStringLiteral(". "));
                doc.appendText(column[i], where);
            }
            doc.append(QStringLiteral("\r"));
        }
        doc.setTabStop(0);
        doc.append(QStringLiteral("\r"));
        answers << AnswerLine::answer(matchingKey(*matching, choiceOrder));
        break;
    }
    default:
        break;
    }
}

// Question `number` of the section at `position`; none when it has gone
// from the bank.
std::optional<db::Question> readQuestion(db::Store& store, int position, qint64 number) {
    return store.question(db::kQuestionTypes[size_t(position)].typeId, number);
}

// ---- Questions with numbers of their own

// The question as it prints with `values`; a question without numbers of
// its own as it is. When `values` do not print it (none drawn yet, or the
// question changed since), it is drawn now and `values` hold the draw. A
// question that cannot be drawn stops the document with its refusal.
std::optional<db::Question> withNumbers(std::optional<db::Question> question,
                                        QMap<QString, double>& values) {
    if (!question || !db::drawsNumbers(*question))
        return question;
    const auto calculation = db::Calculation::of(*question);
    if (!calculation)
        throw Failure(db::questionRefusal(*question, calculation.message()));
    if (!values.isEmpty())
        if (Outcome<db::Question> printed = (*calculation)->printed(values))
            return std::move(printed).value();
    QRandomGenerator random = QRandomGenerator::securelySeeded();
    const auto drawn = (*calculation)->draw(random);
    if (!drawn)
        throw Failure(db::questionRefusal(*question, drawn.message()));
    values = *drawn;
    return (*calculation)->printed(values).value();
}

// The question as a version prints it, with the numbers it drew.
std::optional<db::Question> versionQuestion(db::Store& store, int position,
                                            const VersionQuestion& q) {
    QMap<QString, double> values = q.values;
    return withNumbers(readQuestion(store, position, q.number), values);
}

// The title lines of a test paper; the body then goes on in 12-point type
// after a line of 14-point type.
void writeTestTitle(Rendering& r, int titleStep, const QString& paperLabel) {
    BufferedDocument& doc = r.doc();
    doc.setFont(true, 22);
    doc.append(QStringLiteral("English Final Test") + paperLabel + QStringLiteral("\r"));
    r.progress().advance(titleStep);
    doc.append(QStringLiteral("Course________  Name___________ Score_____ \r"));
    doc.setFont(false, 14);
}

// A heading and its answer line; every section but the first is set off
// by an empty paragraph.
void writeHeading(BufferedDocument& doc, int position, int ordinal, qint64 count, qint64 mark,
                  AnswerLines& answers) {
    if (position != 0)
        doc.append(QStringLiteral("\r"));
    const QString heading = sectionHeading(position, ordinal, count, mark);
    doc.append(heading + QStringLiteral("\r\r"));
    answers << AnswerLine::heading(heading);
}

} // namespace

bool operator==(const AnswerLine& a, const AnswerLine& b) {
    return a.kind == b.kind && a.text == b.text;
}

std::ostream& operator<<(std::ostream& out, const AnswerLine& line) {
    static const char* const kinds[] = {"heading", "answer", "parts", "part", "document"};
    return out << kinds[int(line.kind)] << " \"" << line.text.toStdString() << '"';
}

QString sectionHeading(int position, int ordinal, qint64 count, qint64 mark) {
    const QString ordinalText = ordinal >= 1 && ordinal <= int(kOrdinals.size())
                                    ? QString::fromLatin1(kOrdinals[size_t(ordinal - 1)])
                                    : QString::number(ordinal) + QStringLiteral(". ");
    return ordinalText + QLatin1String(db::kQuestionTypes[size_t(position)].heading) +
           QString::number(count) + QStringLiteral(" Questions, Each ") + QString::number(mark) +
           QStringLiteral(" Mark, Total ") + QString::number(count * mark) +
           QStringLiteral(" Marks)");
}

QString missingQuestionText(int position, qint64 number) {
    return QStringLiteral("[Missing question: %1 question number %2 is no longer in the question "
                          "bank]")
        .arg(QLatin1String(db::kQuestionTypes[size_t(position)].label))
        .arg(number);
}

bool isBlankText(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() > 0x20)
            return false;
    return true;
}

Rendered renderSavedPaper(WordApplication& word, Progress& progress, db::Store& store,
                          const QString& paperId, int listedQuestions, const QString& docDir,
                          AnswerLines& answers, const QString& paperLabel) {
    Rendering r(word, progress, docDir);
    if (std::optional<Problem> unreachable = r.connect(listedQuestions + 25))
        return *unreachable;
    return r.run([&]() -> Rendered {
        progress.advance(10);
        answers.clear();
        r.addDocument();
        progress.setOperation(QStringLiteral("Creating Microsoft Office Word file......"));
        progress.advance(5);
        r.doc().setCaption(QStringLiteral("Tolvane Test") + paperLabel);
        progress.advance(5);
        r.switchOffChecking();
        writeTestTitle(r, 5, paperLabel);

        BufferedDocument& doc = r.doc();
        auto keptA = store.keptValues(paperId).value(0);
        PaperVersion versionA; // the values drawn now, kept below
        int ordinal = 1;
        for (int position = 0; position < int(db::kQuestionTypeCount); ++position) {
            const db::QuestionType& section = db::kQuestionTypes[size_t(position)];
            progress.setOperation(
                QStringLiteral("Outputing %1 questions...").arg(QLatin1String(section.label)));
            const QList<db::PaperQuestion> rows = store.paperSection(paperId, section.typeId);
            if (position == 0) {
                doc.append(QStringLiteral(" \r"));
                doc.setFont(false, 12);
            } else {
                ++ordinal;
            }
            if (rows.isEmpty())
                continue;
            // The first row's mark stands for the whole section.
            writeHeading(doc, position, ordinal, rows.size(), rows.first().mark, answers);
            int q = 1;
            for (const db::PaperQuestion& row : rows) {
                // Printed with version A's numbers, drawn and kept the first
                // time.
                const QPair<int, qint64> key{section.typeId, qint64(row.number)};
                QMap<QString, double> values = keptA.value(key);
                const QMap<QString, double> before = values;
                const std::optional<db::Question> question =
                    withNumbers(readQuestion(store, position, row.number), values);
                if (values != before) {
                    VersionQuestion drawn;
                    drawn.typeId = section.typeId;
                    drawn.number = row.number;
                    drawn.values = values;
                    versionA.questions << drawn;
                    keptA.insert(key, values);
                }
                writeQuestion(r, position, q, question, row.number, QStringLiteral(" \r"), answers);
                progress.advance(1);
                ++q;
            }
        }
        if (!versionA.questions.isEmpty()) {
            // Every value of version A, those kept before with those drawn.
            versionA.questions.clear();
            for (auto it = keptA.begin(); it != keptA.end(); ++it) {
                VersionQuestion kept;
                kept.typeId = it.key().first;
                kept.number = it.key().second;
                kept.values = it.value();
                versionA.questions << kept;
            }
            // A bank that cannot be written prints them all the same.
            try {
                store.keepValues(paperId, {versionA});
            } catch (const db::DbError& e) {
                if (e.reason() == db::DbError::Reason::ConnectionLost)
                    throw;
            }
        }
        return r.finish();
    });
}

Rendered renderGeneratedTest(WordApplication& word, Progress& progress, db::Store& store,
                             const GeneratedTestList& test, const GenerationRequest& request,
                             const QString& docDir, AnswerLines& answers,
                             const QString& paperLabel) {
    if (test.isEmpty()) {
        return Problem(QStringLiteral("Test not generated yet, please generate test first!"),
                       Problem::Kind::Usage);
    }
    // The list as it is now: the closing pause lets other handlers run.
    const GeneratedTestList entries = test;
    Rendering r(word, progress, docDir);
    if (std::optional<Problem> unreachable = r.connect(int(entries.size()) + 15))
        return *unreachable;
    return r.run([&]() -> Rendered {
        progress.advance(6);
        answers.clear();
        r.addDocument();
        progress.setOperation(QStringLiteral("Creating Microsoft Office Word file......"));
        progress.advance(3);
        r.doc().setCaption(QStringLiteral("Tolvane Test") + paperLabel);
        progress.advance(3);
        r.switchOffChecking();
        writeTestTitle(r, 3, paperLabel);

        BufferedDocument& doc = r.doc();
        progress.setOperation(QStringLiteral("Outputing Auto-generated questions..."));
        doc.append(QStringLiteral(" \r"));
        doc.setFont(false, 12);

        // A heading states what its section prints: the questions drawn of
        // the type (fewer than asked when the bank fell short) and the marks
        // they carry.
        std::array<qint64, db::kQuestionTypeCount> drawn{};
        for (const GeneratedEntry& entry : entries)
            if (const int position = db::questionTypePosition(entry.TypeID); position >= 0)
                ++drawn[size_t(position)];
        std::array<bool, db::kQuestionTypeCount> headed{};
        std::array<int, db::kQuestionTypeCount> counters;
        counters.fill(1);
        int ordinal = 1;
        for (const GeneratedEntry& entry : entries) {
            const int position = db::questionTypePosition(entry.TypeID);
            if (position < 0)
                continue; // an unfilled place
            if (!headed[size_t(position)]) {
                headed[size_t(position)] = true;
                writeHeading(doc, position, ordinal, drawn[size_t(position)],
                             request.rows[size_t(position)].mark, answers);
                ++ordinal;
            }
            // Not saved yet: its numbers are drawn for this document.
            QMap<QString, double> values;
            writeQuestion(r, position, counters[size_t(position)],
                          withNumbers(readQuestion(store, position, entry.BH), values), entry.BH,
                          QStringLiteral("           \r"), answers);
            progress.advance(1);
            ++counters[size_t(position)];
        }
        return r.finish();
    });
}

Rendered renderAnswers(WordApplication& word, Progress& progress, const AnswerLines* answers,
                       const QString& docDir, const QString& paperLabel) {
    if (!answers || answers->isEmpty()) {
        return Problem(QStringLiteral("Answers not generated yet, please preview test first!"),
                       Problem::Kind::Usage);
    }
    const AnswerLines lines = *answers;
    Rendering r(word, progress, docDir);
    if (std::optional<Problem> unreachable = r.connect(int(lines.size()) + 25))
        return *unreachable;
    return r.run([&]() -> Rendered {
        progress.advance(10);
        r.addDocument();
        progress.setOperation(QStringLiteral("Creating Microsoft Office Word File......"));
        progress.advance(5);
        r.doc().setCaption(QStringLiteral("Tolvane Test Answers") + paperLabel);
        progress.advance(5);
        r.switchOffChecking();

        BufferedDocument& doc = r.doc();
        doc.setFont(true, 22);
        doc.append(QStringLiteral("English Final Test Answers") + paperLabel +
                   QStringLiteral("\r"));
        progress.advance(5);
        doc.append(QStringLiteral("               \r"));
        doc.setFont(false, 12);

        int n = 0;       // the question
        int k = 1;       // the sub-question of a type 6 question
        QString section; // "3. Type 3", for the message about what did not print
        for (const AnswerLine& line : lines) {
            progress.advance(1);
            switch (line.kind) {
            case AnswerLine::Kind::Heading:
                doc.append(QStringLiteral("\r") + line.text + QStringLiteral("\r"));
                n = 0;
                section = line.text.left(line.text.indexOf(QLatin1Char('('))).trimmed();
                break;
            case AnswerLine::Kind::Document:
                doc.append(QStringLiteral(" \r"));
                r.insertQuoted(line.text);
                doc.append(repeated("\r", 6));
                break;
            case AnswerLine::Kind::Parts:
                k = 1;
                break;
            case AnswerLine::Kind::Part:
                if (k == 1) {
                    ++n;
                    doc.append(QString::number(n) + QStringLiteral(". \r"));
                }
                doc.append(kIndent + QString::number(k) + QStringLiteral("."));
                doc.appendText(line.text,
                               QStringLiteral("%1, answer %2, part %3").arg(section).arg(n).arg(k));
                doc.append(QStringLiteral("\r\r"));
                ++k;
                break;
            case AnswerLine::Kind::Answer:
                // An empty answer keeps its number, so the numbering still
                // matches the test.
                ++n;
                doc.append(QString::number(n) + QStringLiteral(". "));
                doc.appendText(line.text, QStringLiteral("%1, answer %2").arg(section).arg(n));
                doc.append(QStringLiteral("\r"));
                break;
            }
        }
        return r.finish();
    });
}

QString versionLabel(const PaperVersion& version) {
    return QStringLiteral(" - Version ") + version.letter();
}

Rendered renderPaperVersion(WordApplication& word, Progress& progress, db::Store& store,
                            const PaperVersion& version, const QString& docDir,
                            AnswerLines& answers, const QString& paperLabel) {
    Rendering r(word, progress, docDir);
    if (std::optional<Problem> unreachable = r.connect(int(version.questions.size()) + 25))
        return *unreachable;
    return r.run([&]() -> Rendered {
        progress.advance(10);
        answers.clear();
        r.addDocument();
        progress.setOperation(QStringLiteral("Creating Microsoft Office Word file......"));
        progress.advance(5);
        r.doc().setCaption(QStringLiteral("Tolvane Test") + paperLabel);
        progress.advance(5);
        r.switchOffChecking();
        writeTestTitle(r, 5, paperLabel);

        BufferedDocument& doc = r.doc();
        doc.append(QStringLiteral(" \r"));
        doc.setFont(false, 12);
        // As the saved paper prints: every type counts in the ordinals, and
        // a heading gives the mark of the section's first saved question.
        int ordinal = 0;
        for (int position = 0; position < int(db::kQuestionTypeCount); ++position) {
            ++ordinal;
            const int typeId = db::kQuestionTypes[size_t(position)].typeId;
            QList<VersionQuestion> section;
            qint64 mark = 0;
            for (const VersionQuestion& q : version.questions)
                if (q.typeId == typeId) {
                    section << q;
                    if (section.size() == 1 || q.savedNumber == 1)
                        mark = q.mark;
                }
            if (section.isEmpty())
                continue;
            progress.setOperation(
                QStringLiteral("Outputing %1 questions...")
                    .arg(QLatin1String(db::kQuestionTypes[size_t(position)].label)));
            writeHeading(doc, position, ordinal, section.size(), mark, answers);
            int n = 1;
            for (const VersionQuestion& q : section) {
                writeQuestion(r, position, n++, versionQuestion(store, position, q), q.number,
                              QStringLiteral(" \r"), answers, q.choiceOrder);
                progress.advance(1);
            }
        }
        return r.finish();
    });
}

namespace {

// A question's answer as the key prints it: multiple choice by its letters
// in the version ("A, C"), matching by each item's letter in the version
// ("1 C, 2 A"), the others by their text.
QString keyAnswer(const std::optional<db::Question>& question, int position,
                  const QList<int>& choiceOrder) {
    if (!question)
        return QStringLiteral("(missing)");
    if (const auto* stored = question->as<db::MultipleChoice>()) {
        const db::ChoiceQuestion choice = db::choiceQuestionOf(*stored);
        if (!choice.valid() || choiceOrder.size() != choice.choices.size())
            return choice.printedAnswer();
        return db::formatAnswerLetters(answerAfter(choice.answer, choiceOrder));
    }
    if (const auto* matching = question->as<db::Matching>())
        return matchingKey(*matching, choiceOrder);
    if (question->as<db::FillInBlank>())
        return joinedBlanks(*question, position).trimmed();
    if (const auto* parted = question->as<db::SubQuestions>()) {
        QStringList parts;
        const qint64 n = std::min<qint64>(parted->subAnswerCount, db::kMaxSubAnswers);
        for (qint64 i = 1; i <= n; ++i)
            parts << QStringLiteral("%1. %2").arg(i).arg(
                parted->subAnswers.value(int(i - 1)).answer);
        return parts.join(QStringLiteral("; "));
    }
    return writtenAnswer(*question);
}

} // namespace

Rendered renderVersionKey(WordApplication& word, Progress& progress, db::Store& store,
                          const QList<PaperVersion>& versions, const QString& docDir,
                          const QString& paperId) {
    if (versions.isEmpty())
        return Problem(QStringLiteral("There is no version to write the key of."),
                       Problem::Kind::Usage);
    Rendering r(word, progress, docDir);
    if (std::optional<Problem> unreachable = r.connect(int(versions.first().questions.size()) + 25))
        return *unreachable;
    return r.run([&]() -> Rendered {
        progress.advance(10);
        r.addDocument();
        progress.setOperation(QStringLiteral("Creating Microsoft Office Word File......"));
        progress.advance(5);
        r.doc().setCaption(QStringLiteral("Tolvane Test Key"));
        progress.advance(5);
        r.switchOffChecking();

        BufferedDocument& doc = r.doc();
        doc.setFont(true, 22);
        doc.append(QStringLiteral("English Final Test Key\r"));
        doc.setFont(false, 12);
        const QChar last = versions.last().letter();
        doc.append(QStringLiteral("Paper %1, versions A to %2. Each column is a version; each "
                                  "row the question of that number in it: its answer and, in "
                                  "brackets, its number in version A (the saved paper).\r")
                       .arg(paperId)
                       .arg(last));
        int ordinal = 0;
        for (int position = 0; position < int(db::kQuestionTypeCount); ++position) {
            ++ordinal;
            const int typeId = db::kQuestionTypes[size_t(position)].typeId;
            QList<QList<const VersionQuestion*>> columns;
            for (const PaperVersion& v : versions) {
                QList<const VersionQuestion*> section;
                for (const VersionQuestion& q : v.questions)
                    if (q.typeId == typeId)
                        section << &q;
                columns << section;
            }
            const int count = int(columns.first().size());
            if (count == 0)
                continue;
            // Answers by letter differ from version to version: each cell
            // gives its own.
            const bool lettered = typeId == 1 || typeId == 7;
            doc.setFont(true, 12);
            doc.append(QStringLiteral("\r%1%2\r")
                           .arg(QString::number(ordinal) + QStringLiteral(". "),
                                QString::fromLatin1(db::kQuestionTypes[size_t(position)].heading)
                                    .remove(QLatin1Char('('))
                                    .trimmed()));
            doc.setFont(false, 12);
            // A real table: the cells are wider than the tab stops, so
            // tab-separated columns would not line up.
            QList<QStringList> grid;
            QStringList header{QStringLiteral("No.")};
            for (const PaperVersion& v : versions)
                header << QString(v.letter());
            grid << header;
            // The answers of the saved questions, read once.
            QHash<qint64, QString> texts;
            // A question with numbers of its own has an answer per version,
            // in its column.
            QSet<qint64> ownNumbers;
            for (const VersionQuestion* q : columns.first()) {
                const std::optional<db::Question> question =
                    readQuestion(store, position, q->number);
                if (question && db::drawsNumbers(*question))
                    ownNumbers.insert(q->number);
                texts.insert(q->number, question ? keyAnswer(question, position, {}) : QString());
            }
            for (int n = 0; n < count; ++n) {
                QStringList row{QString::number(n + 1)};
                for (const QList<const VersionQuestion*>& column : columns) {
                    const VersionQuestion* q = column.value(n);
                    if (!q) {
                        row << QStringLiteral("-");
                        continue;
                    }
                    QString cell;
                    if (lettered)
                        cell = keyAnswer(versionQuestion(store, position, *q), position,
                                         q->choiceOrder) +
                               QLatin1Char(' ');
                    else if (ownNumbers.contains(q->number))
                        cell = keyAnswer(versionQuestion(store, position, *q), position, {}) +
                               QLatin1Char(' ');
                    row << cell + QStringLiteral("(%1)").arg(q->savedNumber);
                }
                grid << row;
                progress.advance(1);
            }
            doc.table(grid);
            if (!lettered) {
                // Longer answers once, by the saved number the table gives.
                for (const VersionQuestion* q : columns.first()) {
                    if (ownNumbers.contains(q->number))
                        continue;
                    doc.append(QStringLiteral("(%1) ").arg(q->savedNumber));
                    doc.appendText(
                        texts.value(q->number),
                        QStringLiteral("The key, %1, question %2")
                            .arg(QString::fromLatin1(db::kQuestionTypes[size_t(position)].label))
                            .arg(q->savedNumber));
                    doc.append(QStringLiteral("\r"));
                }
            }
        }
        return r.finish();
    });
}

} // namespace tolvane::docs
