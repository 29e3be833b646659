// Versions of a saved paper: the choice shuffle over any number of choices,
// the versions kept in the bank, their documents and key, and the files
// written from them (into the recording word processor).
#include "db/Calculation.h"
#include "db/Store.h"
#include "docs/ChoiceShuffle.h"
#include "docs/PaperDocuments.h"
#include "docs/PaperFiles.h"
#include "docs/PaperVersions.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/RecordingWord.h"
#include "tests/support/TestBank.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tolvane;
using namespace tolvane::docs;

namespace {

QStringList texts(int n) {
    QStringList t;
    for (int i = 0; i < n; ++i)
        t << QString("choice %1").arg(i);
    return t;
}

// The list is taken by value, so sorting it leaves the caller's order alone; a permutation sorts
// back to the unshuffled order, while a repeated or missing index does not.
bool isPermutation(QList<int> order, int n) {
    std::sort(order.begin(), order.end());
    return order == identityOrder(n);
}

// The text printed at each letter, after shuffling.
QStringList printed(const QStringList& choices, const QList<int>& order) {
    // Position i of the result holds choices[order[i]], so order maps each printed letter to the
    // stored choice shown there.
    QStringList out;
    for (int i : order)
        out << choices[i];
    return out;
}

} // namespace

TEST(ChoiceShuffle, AnswersFollowTheirChoicesForAnyNumberOfChoices) {
    // A fixed seed makes every run draw the same shuffles, so a failure can be repeated.
    std::mt19937_64 random(7);
    // Each case pairs a number of choices with a stored answer, which may hold several letters, up
    // to the tenth letter J.
    const struct {
        int choices;
        QString answer;
    } cases[] = {{2, "B"}, {4, "C"}, {4, "AC"}, {6, "BDF"}, {10, "J"}, {10, "ACEGI"}};
    for (const auto& c : cases) {
        const QStringList choices = texts(c.choices);
        // Set once any of the 20 rounds differs from the unshuffled order; without it, a shuffle
        // that never moves anything would pass every other check.
        bool moved = false;
        for (int round = 0; round < 20; ++round) {
            const QList<int> order = shuffledChoiceOrder(choices, true, random);
            ASSERT_TRUE(isPermutation(order, c.choices)) << c.choices;
            moved = moved || order != identityOrder(c.choices);
            // answerAfter turns the stored letters into the letters the same texts carry after the
            // shuffle.
            const QString after = answerAfter(c.answer, order);
            // The same texts are correct, under their new letters, sorted.
            QSet<QString> correctBefore, correctAfter;
            // A letter's offset from 'A' is its index, so "C" picks choices[2]; this collects the
            // texts that are correct before shuffling.
            for (QChar l : c.answer)
                correctBefore << choices[l.unicode() - 'A'];
            // The new letters index the shuffled list, so comparing the two sets checks that the
            // answer moved with its texts.
            for (QChar l : after)
                correctAfter << printed(choices, order)[l.unicode() - 'A'];
            EXPECT_EQ(correctBefore, correctAfter) << c.choices << " " << c.answer.toStdString();
            // The new answer must already be in letter order, so "CA" would fail where "AC"
            // passes.
            QString sorted = after;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_EQ(after, sorted);
            // No letter may be lost or doubled when two correct choices move.
            EXPECT_EQ(after.size(), c.answer.size());
        }
        EXPECT_TRUE(moved) << c.choices;
    }
}

// The round loop repeats each check 30 times, so a fixed place that held only by chance would soon
// be caught.
TEST(ChoiceShuffle, ChoicesReferringToOthersKeepTheirPlaceAndShufflingOffKeepsAll) {
    std::mt19937_64 random(11);
    const QStringList choices{"red", "green", "blue", "All of the above."};
    const QStringList five{"1", "2", "3", "Both A and B", "none of these"};
    for (int round = 0; round < 30; ++round) {
        const QList<int> order = shuffledChoiceOrder(choices, true, random);
        // "All of the above." is the fourth stored choice and must print as D in every shuffled
        // order.
        EXPECT_EQ(order[3], 3);
        const QList<int> order5 = shuffledChoiceOrder(five, true, random);
        // Both trailing choices refer to others, so letters D and E stay put while the first three
        // may move.
        EXPECT_EQ(order5[3], 3);
        EXPECT_EQ(order5[4], 4);
        // With shuffling turned off the order is the unshuffled one, not an empty list.
        EXPECT_EQ(shuffledChoiceOrder(texts(6), false, random), identityOrder(6));
    }
    // Each of these texts refers to other choices, in any case and with or without a closing stop.
    for (const char* fixed :
         {"All of the above", "none of the above", "NONE OF THESE", "neither", "A and B",
          "both a and c", "Neither B nor D", "A, B and C", "all of them", "None"})
        EXPECT_TRUE(refersToOtherChoices(fixed)) << fixed;
    // Near misses: they start with or contain words such as "all", "none" or a letter, but do not
    // refer to other choices.
    for (const char* free : {"Above all", "none of your business", "A cat", "B-tree",
                             "all roads lead to Rome", "Andrew"})
        EXPECT_FALSE(refersToOtherChoices(free)) << free;
    // A damaged answer is never silently changed into another letter.
    EXPECT_EQ(answerAfter("X", {1, 0}), "X");
    // Each letter's offset from 'A' becomes an index: C, A, D, B gives 2, 0, 3, 1.
    EXPECT_EQ(orderFromText("CADB"), (QList<int>{2, 0, 3, 1}));
    // A repeated letter cannot be an order, so the result is empty rather than partly filled.
    EXPECT_TRUE(orderFromText("AAB").isEmpty());
}

namespace {

// The bank, the recorder of messages shown to the user and a random source seeded with 42, shared
// by one test's calls.
struct VersionBank {
    test::TestBank bank;
    test::MessageRecorder messages;
    std::mt19937_64 random{42};

    // After arg(bh) fills %1, arg(da, d) fills %2 with the answer and %3 with the text of D:
    // choice(3, "B") stores 'a3', 'b3', 'c3', 'd' with answer B.
    void choice(int bh, const QString& da, const QString& d = "d") {
        bank.exec(QString("INSERT INTO XuanZeTi (BH, TypeID, TM, A, B, C, D, DA, CZ, NY) VALUES "
                          "(%1, 1, 'Question %1', 'a%1', 'b%1', 'c%1', '%3', '%2', '1', 12)")
                      .arg(bh)
                      .arg(da, d));
    }
    // Essays go into their own table under type 3, so their numbers may repeat those of the choice
    // questions.
    void plain(int bh, const QString& da) {
        bank.exec(QString("INSERT INTO JianDaTi (BH, TypeID, TM, DA, NY, CZ) VALUES (%1, 3, "
                          "'Essay %1', '%2', 12, '1')")
                      .arg(bh)
                      .arg(da));
    }
    // The paper row is added only when missing, so one paper can be built from many calls, one SJT
    // row a question.
    void paperRow(const QString& id, int typeId, int bh, int fz) {
        bank.exec(QString("INSERT INTO SJ (SJDH, CJLS, ND) SELECT '%1', 'admin', 'Easy' WHERE NOT "
                          "EXISTS (SELECT 1 FROM SJ WHERE SJDH='%1')")
                      .arg(id));
        bank.exec(QString("INSERT INTO SJT (SJDH, TypeID, BH, FZ) VALUES ('%1', %2, %3, %4)")
                      .arg(id)
                      .arg(typeId)
                      .arg(bh)
                      .arg(fz));
    }
    // A paper of eight multiple-choice questions (one ending "All of the
    // above") and three essays.
    void paper(const QString& id = "P1") {
        // The answer letter is 'A' + i % 4: question 1 gets B, 3 gets D, 4 and 8 get A.
        for (int i = 1; i <= 8; ++i) {
            choice(i, QString(QChar('A' + (i % 4))),
                   i == 8 ? QString("All of the above") : QString("d%1").arg(i));
            // Each choice question gets the value 2 in FZ, each essay 10.
            paperRow(id, 1, i, 2);
        }
        for (int i = 1; i <= 3; ++i) {
            plain(i, QString("essay answer %1").arg(i));
            paperRow(id, 3, i, 10);
        }
    }
    // The folder under the bank where quoted documents are looked for.
    QString docDir() const { return bank.dir() + "Doc/"; }
};

// A choice question and an essay can share a number, so only type and number together pick out a
// question.
QList<QPair<int, qint64>> questionKeys(const PaperVersion& v) {
    QList<QPair<int, qint64>> keys;
    for (const VersionQuestion& q : v.questions)
        keys << qMakePair(q.typeId, q.number);
    return keys;
}

} // namespace

TEST(PaperVersions, EachVersionPermutesItsSectionsAndIsReadBackUnchanged) {
    VersionBank f;
    f.paper();
    const QList<PaperVersion> made =
        paperVersions(f.bank.connection(), "P1", 4, true, f.random).value();
    ASSERT_EQ(made.size(), 4);
    // Version A's questions in their saved order, the reference for every later version.
    const QList<QPair<int, qint64>> saved = questionKeys(made[0]);
    // Version A is the saved order with the stored choices.
    for (const VersionQuestion& q : made[0].questions)
        EXPECT_TRUE(q.choiceOrder.isEmpty());
    for (int v = 1; v < 4; ++v) {
        // Versions take letters in turn: index 1 is B, 2 is C.
        EXPECT_EQ(made[v].letter(), QChar('A' + v));
        QList<QPair<int, qint64>> keys = questionKeys(made[v]);
        // Sections stay in their order: the first eight are still choices.
        for (int i = 0; i < keys.size(); ++i)
            EXPECT_EQ(keys[i].first, saved[i].first);
        // Each later version must reorder some questions, while the sort below checks it keeps the
        // same ones.
        EXPECT_NE(keys, saved);
        std::sort(keys.begin(), keys.end());
        QList<QPair<int, qint64>> sortedSaved = saved;
        std::sort(sortedSaved.begin(), sortedSaved.end());
        EXPECT_EQ(keys, sortedSaved);
        for (const VersionQuestion& q : made[v].questions) {
            // The choice order's fourth place must hold stored choice 3; value(3) gives 0 for a
            // short or empty order, so those fail too.
            if (q.number == 8 && q.typeId == 1) {
                EXPECT_EQ(q.choiceOrder.value(3), 3);
            }
        }
    }
    // Versions B to D each keep one row for each of the 11 questions; version A adds none.
    EXPECT_EQ(f.bank.count("SELECT COUNT(*) FROM SJBB WHERE SJDH='P1'"), 3 * 11);

    // Another random source, as after a restart or an upgrade: the kept
    // versions come back as they were; a fifth one is added.
    std::mt19937_64 other(99);
    // Asking for five with a new seed must read the four kept versions and draw only the fifth.
    const QList<PaperVersion> again =
        paperVersions(f.bank.connection(), "P1", 5, true, other).value();
    ASSERT_EQ(again.size(), 5);
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(questionKeys(again[v]), questionKeys(made[v]));
        for (int i = 0; i < made[v].questions.size(); ++i) {
            EXPECT_EQ(again[v].questions[i].choiceOrder, made[v].questions[i].choiceOrder);
            // savedNumber, the question's place in the saved paper, must be read back too, as the
            // key prints it.
            EXPECT_EQ(again[v].questions[i].savedNumber, made[v].questions[i].savedNumber);
        }
    }
    // Choice shuffling turned off: the versions are made again without it.
    const QList<PaperVersion> plain =
        paperVersions(f.bank.connection(), "P1", 3, false, other).value();
    // Version B's choice questions now come back with the unshuffled order of their four choices,
    // not with the kept shuffle.
    for (const VersionQuestion& q : plain[1].questions) {
        if (q.typeId == 1) {
            EXPECT_EQ(q.choiceOrder, identityOrder(4));
        }
    }
}

TEST(PaperVersions, RefusesBadCountsAndUnknownPapersWithoutWriting) {
    VersionBank f;
    f.paper();
    // Zero, one past Z and a negative count are each refused with a message quoting the count
    // asked for.
    for (int count : {0, 27, -1}) {
        const auto refused = paperVersions(f.bank.connection(), "P1", count, true, f.random);
        ASSERT_FALSE(refused.ok()) << count;
        EXPECT_EQ(
            refused.message(),
            QStringLiteral("A paper has 1 to 26 versions (A to Z); %1 were asked for.").arg(count));
    }
    const auto unknown = paperVersions(f.bank.connection(), "nope", 2, true, f.random);
    ASSERT_FALSE(unknown.ok());
    EXPECT_EQ(unknown.message(), "There is no saved paper \"nope\".");
    // Neither the bad counts nor the unknown paper may leave any kept version behind.
    EXPECT_EQ(f.bank.count("SELECT COUNT(*) FROM SJBB"), 0);
}

TEST(PaperVersions, EachVersionsAnswersMatchTheKey) {
    VersionBank f;
    f.paper();
    const QList<PaperVersion> versions =
        paperVersions(f.bank.connection(), "P1", 3, true, f.random).value();
    // The recording word processor keeps each document's text and tables for the checks below.
    RecordingWordApplication word;
    NullProgress progress;
    const auto store = db::Store::of(f.bank.connection());
    QList<AnswerLines> answers;
    for (const PaperVersion& v : versions) {
        AnswerLines lines;
        ASSERT_TRUE(
            renderPaperVersion(word, progress, *store, v, f.docDir(), lines, versionLabel(v)));
        const QString text = word.lastDocument().text();
        // Paragraphs end in "\r" in the recorded text, so the title is the whole first paragraph.
        EXPECT_TRUE(text.startsWith("English Final Test - Version " + QString(v.letter()) + "\r"));
        // The letter printed before the answer's text is the answer line.
        for (int i = 0; i < v.questions.size(); ++i) {
            const VersionQuestion& q = v.questions[i];
            if (q.typeId != 1)
                continue;
            const QString correct =
                f.bank.text(QString("SELECT DA FROM XuanZeTi WHERE BH=%1").arg(q.number));
            // choice() stored each choice as its lower-case letter followed by the number, so
            // answer B of question 3 is the text "b3".
            const QString correctText =
                QString(correct.toLower()) + QString::number(q.number); // "a3", "b3"...
            // One answer line comes before the question lines, so question i's line is at 1 + i.
            const QString answer = lines[1 + i].text;
            // The printed line is three spaces, the letter, a stop and the text; finding it proves
            // the answer line names the letter under which the correct text was printed.
            const QString expectedLine =
                "   " + answer + ". " +
                (q.number == 8 && correct == "D" ? "All of the above" : correctText);
            EXPECT_TRUE(text.contains(expectedLine + "\r"))
                << v.letter().toLatin1() << " " << expectedLine.toStdString();
        }
        answers << lines;
    }
    // The key covers all versions at once from the same PaperVersion list the documents were
    // printed from.
    ASSERT_TRUE(renderVersionKey(word, progress, *store, versions, f.docDir(), "P1"));
    const QString key = word.lastDocument().text();
    EXPECT_TRUE(key.startsWith("English Final Test Key\r"));
    // A table a section, a column a version. Row n of the multiple-choice
    // table: each version's answer line n and its saved number.
    const QList<QList<QStringList>>& tables = word.lastDocument().tables();
    ASSERT_EQ(tables.size(), 2);
    // A heading row and one row for each of the eight choice questions.
    ASSERT_EQ(tables[0].size(), 9);
    EXPECT_EQ(tables[0][0], (QStringList{"No.", "A", "B", "C"}));
    for (int n = 0; n < 8; ++n) {
        QStringList row{QString::number(n + 1)};
        for (int v = 0; v < 3; ++v)
            row << answers[v][1 + n].text +
                       QString(" (%1)").arg(versions[v].questions[n].savedNumber);
        EXPECT_EQ(tables[0][1 + n], row);
    }
    // The essay table has a heading and three rows; its cells hold only the saved number, as the
    // essays have no letter.
    ASSERT_EQ(tables[1].size(), 4);
    for (int n = 0; n < 3; ++n) {
        QStringList row{QString::number(n + 1)};
        for (int v = 0; v < 3; ++v)
            row << QString("(%1)").arg(versions[v].questions[8 + n].savedNumber);
        EXPECT_EQ(tables[1][1 + n], row);
    }
    // The longer answers follow their section's table.
    EXPECT_TRUE(key.contains("\r" + tables[1][3].join('\t') + "\r(1) essay answer 1\r"))
        << key.toStdString();
    // Each essay answer is preceded by its number in brackets.
    EXPECT_TRUE(key.contains("\r(2) essay answer 2\r"));
    // Rendering and the key must not have shown the user any message.
    EXPECT_EQ(f.messages.count(), 0);
}

TEST(PaperFiles, NamesStemsAndPlannedFiles) {
    // Slashes and colons become dashes, so a date and time can name a file.
    EXPECT_EQ(fileStem("13/12/2026 07:24:09"), "13-12-2026 07-24-09");
    // Leading spaces and dots and the trailing ". " are dropped, and each of * ? " < > | backslash
    // and the newline becomes one dash, never merged.
    EXPECT_EQ(fileStem(" ..a*b?\"c\"<d>|e\\f\n. "), "a-b--c--d--e-f-");
    // When nothing is left the stem falls back to "paper".
    EXPECT_EQ(fileStem("..."), "paper");
    PaperFilesRequest one;
    one.paperId = "P";
    one.folder = "/out";
    one.answers = true;
    one.key = true;
    one.formats = {FileFormat::Pdf, FileFormat::Docx};
    QStringList paths;
    for (const PlannedFile& f : plannedFiles(one))
        paths << f.path;
    // With one version the files follow the paper id: the paper in each format, then the answers
    // in each, then the key.
    EXPECT_EQ(paths, (QStringList{"/out/P.pdf", "/out/P.docx", "/out/P-answers.pdf",
                                  "/out/P-answers.docx", "/out/P-key.pdf", "/out/P-key.docx"}));
    // With two versions each version's paper and answers come together, the key once at the end,
    // and the stem replaces the paper id.
    one.versions = 2;
    one.formats = {FileFormat::Odt};
    one.stem = "exam";
    paths.clear();
    for (const PlannedFile& f : plannedFiles(one))
        paths << f.path;
    EXPECT_EQ(paths, (QStringList{"/out/exam-A.odt", "/out/exam-A-answers.odt", "/out/exam-B.odt",
                                  "/out/exam-B-answers.odt", "/out/exam-key.odt"}));
    // Format names match regardless of case; "doc" is no format at all.
    EXPECT_EQ(formatOfName("PDF"), FileFormat::Pdf);
    EXPECT_FALSE(formatOfName("doc").has_value());
}

// A file that could not be written is named with why, in words: never with
// where in the office's source the error arose.
TEST(PaperFiles, AWriteThatFailsSaysWhichFileAndWhy) {
    // The folder named in the messages is the path less its file name.
    const QString path = "/home/lecturer/out/exam-key.pdf";
    // Each case gives an error number, the office's own text and a piece the message must contain.
    const struct {
        int error;
        const char* office;
        const char* says;
    } cases[] = {
        {ENOSPC, "Unknown error",
         "The disk that holds the folder /home/lecturer/out is full: "
         "exam-key.pdf could not be written. Make room there, or choose "
         "another folder."},
        {EACCES, "", "You have no right to write in the folder /home/lecturer/out: exam-key.pdf"},
        {EROFS, "", "is on a disk that can only be read"},
        {0, "could not write : at ./sfx2/source/doc/sfxbasemodel.cxx:3012",
         "The word processor could not write /home/lecturer/out/exam-key.pdf: could not write."},
        {0,
         "SfxBaseModel::impl_store <file:///x> failed: 0x11b(Error Area:Io Class:Write "
         "Code:27) at /build/libreoffice/sfx2/source/doc/sfxbasemodel.cxx:3203",
         "failed: 0x11b(Error Area:Io Class:Write Code:27)."},
        {0, " at ./sfx2/x.cxx:1 ",
         "could not write /home/lecturer/out/exam-key.pdf, and gave no "
         "reason."},
    };
    // Every message is checked as well for a ".cxx" source location, which must always be cut out.
    for (const auto& c : cases) {
        const QString text = writeFailureText(path, QString::fromUtf8(c.office), c.error);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.says))) << text.toStdString();
        EXPECT_FALSE(text.contains(".cxx")) << text.toStdString();
    }
}

TEST(PaperFiles, WritesWholeFilesRefusesExistingOnesAndLeavesNothingHalfWritten) {
    VersionBank f;
    f.paper();
    QTemporaryDir out;
    RecordingWordApplication word;
    // Connecting first means the office is started before the run, and the run must still leave it
    // hidden.
    word.connect();
    NullProgress progress;
    PaperFilesRequest request;
    request.paperId = "P1";
    request.versions = 2;
    request.answers = true;
    request.key = true;
    request.folder = out.path();
    // With no formats set only PDF files are written, in the planned order.
    const QStringList written =
        writePaperFiles(word, progress, f.bank.connection(), request, f.docDir()).value().paths;
    QStringList names;
    for (const QString& path : written)
        names << QFileInfo(path).fileName();
    EXPECT_EQ(names, (QStringList{"P1-A.pdf", "P1-A-answers.pdf", "P1-B.pdf", "P1-B-answers.pdf",
                                  "P1-key.pdf"}));
    // Hidden entries are counted too, so a temporary file left over would show as a sixth.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 5);
    QFile b(out.filePath("P1-B.pdf"));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    // The recording word processor writes a document's text into the file, so version B's file
    // begins with its title.
    EXPECT_TRUE(b.readAll().startsWith("English Final Test - Version B\n"));
    // Every document was closed, none shown.
    for (int i = 0; i < word.documentCount(); ++i)
        EXPECT_TRUE(word.document(i).isClosed());
    EXPECT_FALSE(word.isVisible());

    // Again: refused before anything is written.
    const auto again = writePaperFiles(word, progress, f.bank.connection(), request, f.docDir());
    ASSERT_FALSE(again.ok());
    EXPECT_TRUE(again.message().contains("already exists")) << again.message().toStdString();
    // Allowed to replace: written again.
    request.overwrite = true;
    EXPECT_EQ(writePaperFiles(word, progress, f.bank.connection(), request, f.docDir())
                  .value()
                  .paths.size(),
              5);

    // A disk that fills on the third file: no half file, none of this run's.
    QTemporaryDir full;
    request.folder = full.path();
    request.overwrite = false;
    // Two more saves succeed and the third fails; the third planned file is P1-B.pdf.
    word.failFilesAfter(word.filesSaved() + 2);
    const auto filled = writePaperFiles(word, progress, f.bank.connection(), request, f.docDir());
    ASSERT_FALSE(filled.ok());
    // The message names the file asked for, not the hidden one written first.
    EXPECT_TRUE(filled.message().contains(full.filePath("P1-B.pdf")))
        << filled.message().toStdString();
    EXPECT_FALSE(filled.message().contains(".part-")) << filled.message().toStdString();
    // Even the two files saved before the failure are removed, and no hidden part file is left.
    EXPECT_TRUE(QDir(full.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    // A negative count stops the saves from failing again.
    word.failFilesAfter(-1);

    // A rendering that fails (a quoted document gone): no file, and no
    // hidden document left open in the office.
    f.bank.exec("INSERT INTO XiTongSheJi (BH, TypeID, TM, DA, NY, CZ, DABG, TMBG) VALUES (1, 4, "
                "'Design', 'Plan', 12, '1', '', 'gone.doc')");
    f.paperRow("P2", 4, 1, 5);
    PaperFilesRequest broken = request;
    broken.paperId = "P2";
    EXPECT_FALSE(writePaperFiles(word, progress, f.bank.connection(), broken, f.docDir()).ok());
    EXPECT_TRUE(QDir(full.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    for (int i = 0; i < word.documentCount(); ++i)
        EXPECT_TRUE(word.document(i).isClosed()) << i;

    // Bad requests, refused before the bank is written.
    const qint64 kept = f.bank.count("SELECT COUNT(*) FROM SJBB");
    PaperFilesRequest bad = request;
    bad.folder = out.filePath("missing");
    EXPECT_FALSE(writePaperFiles(word, progress, f.bank.connection(), bad, f.docDir()).ok());
    bad = request;
    bad.versions = 27;
    EXPECT_FALSE(writePaperFiles(word, progress, f.bank.connection(), bad, f.docDir()).ok());
    bad = request;
    bad.stem = "a/b";
    EXPECT_FALSE(writePaperFiles(word, progress, f.bank.connection(), bad, f.docDir()).ok());
    bad = request;
    // The folder is empty and exists, so only the unknown paper is at fault.
    bad.paperId = "unknown";
    bad.folder = full.path();
    EXPECT_FALSE(writePaperFiles(word, progress, f.bank.connection(), bad, f.docDir()).ok());
    EXPECT_EQ(f.bank.count("SELECT COUNT(*) FROM SJBB"), kept);
}

// ---- Versions of a paper whose questions have numbers of their own

namespace {

// A paper of one calculated multiple-choice question and one calculated
// fill-in-blank question.
void calculatedPaper(VersionBank& f) {
    // The same store is used to add both questions, whose new numbers become their places in the
    // paper.
    const auto store = db::Store::of(f.bank.connection());
    db::Question choice = db::Question::ofType(1);
    choice.text = "What is {a} + {b}?";
    *choice.as<db::MultipleChoice>() = {{"{=a+b+1}", "{=a+b}", "{=a+b+2}", "{=a+b+3}"}, "B"};
    choice.variables = {{"a", 1, 100000, 0, db::Variable::Spread::Uniform, {}},
                        {"b", 1, 100000, 0, db::Variable::Spread::Uniform, {}}};
    choice.chapter = "1";
    db::Question blank = db::Question::ofType(2);
    blank.text = "Twice {c} is ___.";
    *blank.as<db::FillInBlank>() = {1, {"{=2*c#1}"}, {}};
    blank.variables = {{"c", 0, 1000, 1, db::Variable::Spread::Uniform, {}}};
    blank.chapter = "1";
    // addQuestion gives the new question's number, which the paper row refers to.
    f.paperRow("P1", 1, int(store->addQuestion(choice)), 2);
    f.paperRow("P1", 2, int(store->addQuestion(blank)), 3);
}

} // namespace

TEST(PaperVersions, EachVersionDrawsItsOwnNumbersKeptForPrintingAgainAndInItsKey) {
    VersionBank f;
    calculatedPaper(f);
    const QList<PaperVersion> versions =
        paperVersions(f.bank.connection(), "P1", 4, true, f.random).value();
    ASSERT_EQ(versions.size(), 4);
    QSet<double> drawnA;
    for (const PaperVersion& v : versions) {
        ASSERT_EQ(v.questions.size(), 2);
        // Each question keeps the values of its own variables, named as in its text.
        EXPECT_EQ(v.questions[0].values.keys(), (QStringList{"a", "b"}));
        EXPECT_EQ(v.questions[1].values.keys(), QStringList{"c"});
        drawnA.insert(v.questions[0].values.value("a"));
    }
    EXPECT_EQ(drawnA.size(), 4) << "every version, A too, has numbers of its own";
    // Four versions each keep three values, a, b and c; unlike the kept orders, version A's
    // numbers are stored too.
    EXPECT_EQ(f.bank.count("SELECT COUNT(*) FROM SJBL WHERE SJDH='P1'"), 4 * 3);

    // Printed again with another random source (next year): the same
    // numbers, version A's also when printed alone.
    std::mt19937_64 other(1234);
    const QList<PaperVersion> again =
        paperVersions(f.bank.connection(), "P1", 4, true, other).value();
    // A single version, printed alone, is version A and must reuse A's kept numbers rather than
    // draw new ones.
    const QList<PaperVersion> aloneA =
        paperVersions(f.bank.connection(), "P1", 1, true, other).value();
    for (int v = 0; v < 4; ++v)
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(again[v].questions[i].values, versions[v].questions[i].values);
    EXPECT_EQ(aloneA[0].questions[1].values, versions[0].questions[1].values);

    // Each version prints its numbers and its key its computed answers.
    RecordingWordApplication word;
    NullProgress progress;
    const auto store = db::Store::of(f.bank.connection());
    QStringList keyChoices, keyBlanks;
    for (const PaperVersion& v : versions) {
        AnswerLines lines;
        ASSERT_TRUE(
            renderPaperVersion(word, progress, *store, v, f.docDir(), lines, versionLabel(v)));
        const QString text = word.lastDocument().text();
        // The values are kept as doubles; a and b have no places after the point, so they print as
        // whole numbers.
        const qint64 a = qint64(v.questions[0].values.value("a"));
        const qint64 b = qint64(v.questions[0].values.value("b"));
        const double c = v.questions[1].values.value("c");
        EXPECT_TRUE(text.contains(QString("What is %1 + %2?").arg(a).arg(b))) << text.toStdString();
        // No placeholder or formula may reach the printed text.
        EXPECT_FALSE(text.contains("{")) << text.toStdString();
        // The letter the answer line gives prints the sum.
        const QString letter = lines[1].text;
        EXPECT_TRUE(text.contains(QString("   %1. %2\r").arg(letter).arg(a + b)))
            << letter.toStdString() << " " << text.toStdString();
        // The key cell is the letter and the saved number, here 1 for each section's only
        // question.
        keyChoices << letter + QString(" (1)");
        // Blanks print as the answers print them, each with its stop.
        keyBlanks << db::roundedText(2 * c, 1, false) + ". (1)";
    }
    ASSERT_TRUE(renderVersionKey(word, progress, *store, versions, f.docDir(), "P1"));
    const QList<QList<QStringList>>& tables = word.lastDocument().tables();
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[0][1], QStringList{"1"} + keyChoices);
    EXPECT_EQ(tables[1][1], QStringList{"1"} + keyBlanks);
}

TEST(PaperVersions, AQuestionThatCannotBeDrawnRefusesThePaperNamingIt) {
    VersionBank f;
    const auto store = db::Store::of(f.bank.connection());
    db::Question q = db::Question::ofType(3);
    // a - a is zero for every draw, so the formula can never be printed.
    q.text = "{=1/(a-a)}";
    q.variables = {{"a", 1, 5, 0, db::Variable::Spread::Uniform, {}}};
    const qint64 number = store->addQuestion(q);
    f.paperRow("P1", 3, int(number), 5);
    const auto refused = paperVersions(f.bank.connection(), "P1", 3, true, f.random);
    ASSERT_FALSE(refused);
    // The message names the question by number and type, then the draws tried and the first
    // formula error with its variable.
    EXPECT_TRUE(refused.message().startsWith(
        QString("Question %1 of the Type 3 questions: No draw of 50 tried printed: The formula "
                "\"1/(a-a)\" divides by zero with a = ")
            .arg(number)))
        << refused.message().toStdString();
    // A paper that cannot be drawn leaves neither kept versions nor kept numbers.
    EXPECT_EQ(f.bank.count("SELECT COUNT(*) FROM SJBB"), 0);
    EXPECT_EQ(f.bank.count("SELECT COUNT(*) FROM SJBL"), 0);
}

TEST(PaperVersions, TheSavedPaperPrintsWithVersionAsNumbersDrawnOnceAndKept) {
    VersionBank f;
    calculatedPaper(f);
    RecordingWordApplication word;
    NullProgress progress;
    const auto store = db::Store::of(f.bank.connection());
    QStringList printed;
    // Printed twice, the saved paper must show the same numbers both times, so they are drawn once
    // and then read back.
    for (int round = 0; round < 2; ++round) {
        AnswerLines lines;
        ASSERT_TRUE(renderSavedPaper(word, progress, *store, "P1", 2, f.docDir(), lines));
        printed << word.lastDocument().text();
    }
    EXPECT_EQ(printed[0], printed[1]);
    EXPECT_FALSE(printed[0].contains("{"));
    // Asking for one version gives version A, whose kept numbers are those the saved paper
    // printed.
    const PaperVersion a = paperVersions(f.bank.connection(), "P1", 1, true, f.random)->first();
    EXPECT_TRUE(printed[0].contains(
        QString("Twice %1 is").arg(db::roundedText(a.questions[1].values.value("c"), 1, false))))
        << printed[0].toStdString();
}

namespace {

// Three items with their answers, and Berlin, an extra answer that matches no item.
db::Matching capitals() {
    return {{{"France", "Paris"}, {"Italy", "Rome"}, {"Spain", "Madrid"}}, {"Berlin"}};
}

} // namespace

TEST(MatchingOrder, TheKeyFollowsTheVersionsOrderElseTheAlphabeticalOne) {
    const db::Matching m = capitals();
    // Without an order of its own the column prints alphabetically, never
    // item by item ("1 A, 2 B, 3 C" would give the answers away).
    EXPECT_EQ(matchingColumn(m, {}), (QStringList{"Berlin", "Madrid", "Paris", "Rome"}));
    // In the alphabetical column France's Paris is C, Italy's Rome D and Spain's Madrid B.
    EXPECT_EQ(matchingKey(m, {}), "1 C, 2 D, 3 B");
    // The order a version keeps: place -> stored answer.
    EXPECT_EQ(matchingColumn(m, {1, 3, 0, 2}), (QStringList{"Rome", "Berlin", "Paris", "Madrid"}));
    EXPECT_EQ(matchingKey(m, {1, 3, 0, 2}), "1 C, 2 A, 3 D");
    // An order that no longer fits the question (edited since), or is none.
    for (const QList<int>& stale : {QList<int>{1, 0, 2}, QList<int>{0, 0, 1, 2}})
        EXPECT_EQ(matchingKey(m, stale), "1 C, 2 D, 3 B");
    // Items may share an answer: the column holds it once, and the key
    // gives its letter to each of them.
    const db::Matching sorts{{{"apple", "fruit"}, {"carrot", "vegetable"}, {"pear", "Fruit "}}, {}};
    // "Fruit " is the same answer as "fruit" once case and the trailing space are set aside, so
    // the column keeps the first spelling only.
    EXPECT_EQ(sorts.answerColumn(), (QStringList{"fruit", "vegetable"}));
    EXPECT_EQ(matchingKey(sorts, {}), "1 A, 2 B, 3 A");
    // With {1, 0} vegetable prints at A and fruit at B, so both fruits get B.
    EXPECT_EQ(matchingKey(sorts, {1, 0}), "1 B, 2 A, 3 B");
    std::mt19937_64 random(3);
    // With shuffling off there is no order, so the column prints alphabetically; choices instead
    // get the unshuffled order.
    EXPECT_TRUE(shuffledAnswerOrder(4, false, random).isEmpty());
    EXPECT_TRUE(isPermutation(shuffledAnswerOrder(20, true, random), 20));
}

TEST(PaperVersions, AMatchingQuestionPrintsTwoColumnsAndItsKeyInEachVersionsLetters) {
    VersionBank f;
    const auto store = db::Store::of(f.bank.connection());
    db::Question q = db::Question::ofType(7);
    q.text = "Match the capitals";
    *q.as<db::Matching>() = capitals();
    q.chapter = "1";
    q.number = store->addQuestion(q);
    // A choice question puts the matching question in a second section of its own.
    f.choice(1, "B");
    f.paperRow("P1", 1, 1, 2);
    f.paperRow("P1", 7, int(q.number), 6);
    const QList<PaperVersion> versions =
        paperVersions(f.bank.connection(), "P1", 4, true, f.random).value();
    RecordingWordApplication word;
    NullProgress progress;
    QStringList keys;
    for (const PaperVersion& v : versions) {
        AnswerLines lines;
        ASSERT_TRUE(
            renderPaperVersion(word, progress, *store, v, f.docDir(), lines, versionLabel(v)));
        const QString text = word.lastDocument().text();
        // The matching question comes last, after the choice section.
        const VersionQuestion& mq = v.questions.last();
        ASSERT_EQ(mq.typeId, 7);
        // The last answer line is the matching key, e.g. "1 C, 2 D, 3 B".
        const QString key = lines.last().text;
        EXPECT_EQ(key, matchingKey(capitals(), mq.choiceOrder));
        keys << key;
        // Each item on its line, numbered; the letter its key gives is
        // printed before its answer.
        const QStringList column = matchingColumn(capitals(), mq.choiceOrder);
        // Four lines: three items, then a line with no item for the extra answer.
        for (int i = 0; i < 4; ++i) {
            const QString answer = QString(QChar('A' + i)) + ". " + column[i] + "\r";
            const QString item =
                i < 3 ? QString("%1. %2").arg(i + 1).arg(capitals().pairs[i].item) : QString();
            // An item and its answer share one line, the answer after a tab; the fourth line
            // starts with the indent and the tab alone.
            EXPECT_TRUE(text.contains("   " + item + "\t" + answer))
                << v.letter().toLatin1() << " " << text.toStdString();
        }
        // The answers line up at a stop of their own, set on the first
        // line and given back after the last.
        const auto& stops = word.lastDocument().tabStops();
        ASSERT_EQ(stops.size(), 2);
        EXPECT_GT(stops[0].first, 0);
        EXPECT_EQ(stops[1].first, 0);
        EXPECT_EQ(
            word.lastDocument().paragraphs()[stops[0].second].text.trimmed(),
            QString("1. %1\t%2. %3").arg(capitals().pairs[0].item).arg(QChar('A')).arg(column[0]));
        EXPECT_EQ(stops[1].second - stops[0].second, 4); // four lines, then the stop given back
        // Each "item letter" pair of the key must point at the answer that item is matched with.
        for (const QString& pair : key.split(", ")) {
            const int item = pair.section(' ', 0, 0).toInt();
            const QString letter = pair.section(' ', 1, 1);
            EXPECT_TRUE(text.contains(letter + ". " + capitals().pairs[item - 1].answer + "\r"));
        }
    }
    // Version A uses the alphabetical order, so its key is that of an empty order.
    EXPECT_EQ(keys[0], "1 C, 2 D, 3 B");
    // Printed again, each version gives the same letters.
    std::mt19937_64 other(5);
    const QList<PaperVersion> again =
        paperVersions(f.bank.connection(), "P1", 4, true, other).value();
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(matchingKey(capitals(), again[v].questions.last().choiceOrder), keys[v]);
    // The key: the matching section's table gives each version's line.
    ASSERT_TRUE(renderVersionKey(word, progress, *store, versions, f.docDir(), "P1"));
    const QList<QList<QStringList>>& tables = word.lastDocument().tables();
    ASSERT_EQ(tables.size(), 2);
    QStringList row{"1"};
    for (int v = 0; v < 4; ++v)
        row << keys[v] + " (1)";
    // value(1) gives an empty list when the row is missing, so a missing row fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(tables[1].value(1), row);
    EXPECT_EQ(f.messages.count(), 0);
}

TEST(PaperVersions, AQuestionWithNoRightChoicePrintsNoneInTheAnswersAndTheKey) {
    VersionBank f;
    // An answer of "-" marks a choice question with no right choice.
    f.choice(1, "-");
    f.paperRow("P1", 1, 1, 2);
    const QList<PaperVersion> versions =
        paperVersions(f.bank.connection(), "P1", 2, true, f.random).value();
    RecordingWordApplication word;
    NullProgress progress;
    const auto store = db::Store::of(f.bank.connection());
    for (const PaperVersion& v : versions) {
        AnswerLines lines;
        ASSERT_TRUE(
            renderPaperVersion(word, progress, *store, v, f.docDir(), lines, versionLabel(v)));
        // The answer line says "none" in every version instead of a letter.
        EXPECT_EQ(lines.last().text, "none");
    }
    ASSERT_TRUE(renderVersionKey(word, progress, *store, versions, f.docDir(), "P1"));
    // Each version's key cell is "none" with the saved number, in the first section's first row.
    EXPECT_EQ(word.lastDocument().tables().value(0).value(1),
              (QStringList{"1", "none (1)", "none (1)"}));
    EXPECT_EQ(f.messages.count(), 0);
}
