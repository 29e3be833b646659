/*
 * Checks and writes a paper's printed answer sheets, and parses the optional class list that names
 * their students. writeAnswerSheets checks the request, reads the class list before any version is
 * made, then makes the versions. It turns each version's questions into a VersionSheet of choice
 * rows, matching items and score boxes, lays out the set and writes the PDF and optional layout
 * JSON aside. It re-checks for files that appeared meanwhile, stores the set, and only then
 * commits both files. ProgressGuard aborts the progress on any early return.
 */
#include "sheets/AnswerSheetFiles.h"

#include "core/Csv.h"

#include "core/BoundedFile.h"
#include "core/MessageText.h"
#include "core/WholeFile.h"
#include "db/Store.h"
#include "docs/PaperFiles.h"
#include "docs/PaperVersions.h"
#include "sheets/SheetDrawing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <unistd.h>

namespace tolvane::sheets {

namespace {

bool allDigits(const QString& text) {
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    // Empty text counts as not all digits.
    return !text.isEmpty();
}

} // namespace

Outcome<QList<ClassListEntry>> parseClassList(const QByteArray& bytes, const QString& fileName,
                                              int versions, int idDigits) {
    // The size is checked before decoding, so bytes handed in directly are bounded too.
    if (bytes.size() > kLargestClassList)
        return Problem(QStringLiteral("%1 is too large for a class list.").arg(fileName));
    QStringDecoder decode(QStringDecoder::Utf8);
    QString text = decode(bytes);
    // Any invalid UTF-8 fails the whole list; a leading byte order mark is dropped.
    if (decode.hasError())
        return Problem(QStringLiteral("%1 is not UTF-8 text.").arg(fileName));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Lines split on \n with a trailing \r removed, so LF and CRLF files both parse. Blank lines
    // are skipped but still counted in line numbers.
    const QStringList lines = text.split(QLatin1Char('\n'));
    QList<ClassListEntry> entries;
    QHash<QString, int> lineOfId;
    for (int i = 0; i < lines.size(); ++i) {
        const int lineNumber = i + 1;
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const auto bad = [&](const QString& why) {
            return Problem(
                QStringLiteral("%1, line %2: %3").arg(fileName).arg(lineNumber).arg(why));
        };
        const std::optional<QStringList> fields = csvFields(line);
        if (!fields || fields->size() < 2 || fields->size() > 3)
            return bad(QStringLiteral("a line is \"id,name\" or \"id,name,version\"."));
        const QStringList& f = *fields;
        // A heading is taken only before any entry or heading. It is stored under the empty key,
        // so a second "id,name" line is no longer a heading and is refused because "id" is not
        // digits.
        if (entries.isEmpty() && lineOfId.isEmpty() &&
            f[0].compare(QLatin1String("id"), Qt::CaseInsensitive) == 0 &&
            f[1].compare(QLatin1String("name"), Qt::CaseInsensitive) == 0 &&
            (f.size() == 2 || f[2].compare(QLatin1String("version"), Qt::CaseInsensitive) == 0)) {
            lineOfId.insert(QString(), lineNumber); // the heading, once
            continue;
        }
        ClassListEntry e;
        e.student.id = f[0];
        e.student.name = f[1].simplified();
        // IDs stay text: "007" and "7" are different students. With idDigits 8, "123456789" is
        // refused.
        if (!allDigits(e.student.id))
            return bad(QStringLiteral("the ID \"%1\" is not made of digits.").arg(f[0]));
        if (e.student.id.size() > idDigits)
            return bad(QStringLiteral("the ID \"%1\" has more than the %2 digits of the sheet's "
                                      "ID grid.")
                           .arg(f[0])
                           .arg(idDigits));
        if (e.student.name.isEmpty())
            return bad(QStringLiteral("the student has no name."));
        // value() gives 0 for an unseen ID, and the heading's empty key never matches, since an ID
        // has at least one digit.
        if (const int first = lineOfId.value(e.student.id); first > 0)
            return bad(QStringLiteral("the ID \"%1\" is given twice (first on line %2).")
                           .arg(e.student.id)
                           .arg(first));
        // An empty or missing third field leaves the version unset, and writeAnswerSheets then
        // deals it out in turn. The letter is uppercased with A as 0: with 3 versions, A to C are
        // accepted and "d" is refused.
        if (f.size() == 3 && !f[2].isEmpty()) {
            const QString v = f[2].toUpper();
            if (v.size() != 1 || v[0] < u'A' || v[0] > u'Z')
                return bad(QStringLiteral("the version is a letter, not \"%1\".").arg(f[2]));
            e.version = v[0].unicode() - u'A';
            if (e.version >= versions)
                return bad(QStringLiteral("version %1, but the sheets are printed for versions A "
                                          "to %2.")
                               .arg(v)
                               .arg(QChar(u'A' + versions - 1)));
        }
        lineOfId.insert(e.student.id, lineNumber);
        entries << e;
        // The check follows the append, so the first student beyond kMaxCopies fails, naming its
        // line.
        if (entries.size() > kMaxCopies)
            return bad(QStringLiteral("a class list holds at most %1 students.").arg(kMaxCopies));
    }
    if (entries.isEmpty())
        return Problem(QStringLiteral("%1 holds no student.").arg(fileName));
    return entries;
}

Outcome<QList<ClassListEntry>> readClassList(const QString& path, int versions, int idDigits) {
    // Read no further than the bound: a pipe, a device or a huge file is
    // refused without filling memory.
    const Outcome<QByteArray> bytes = readBounded(path, kLargestClassList);
    if (!bytes)
        return bytes.problem();
    return parseClassList(bytes.value(), path, versions, idDigits);
}

QString sheetsPdfPath(const SheetsRequest& request) {
    // The stem given, or else the paper name made into a file stem, followed by "-sheets.pdf".
    const QString stem = request.stem.isEmpty() ? docs::fileStem(request.paper) : request.stem;
    return QDir(request.folder).absoluteFilePath(stem + QStringLiteral("-sheets.pdf"));
}

Done writableFolder(const QString& path) {
    const QFileInfo folder(path);
    if (path.isEmpty() || !folder.isDir())
        return Problem(
            QStringLiteral("The folder %1 does not exist.").arg(folder.absoluteFilePath()));
    // W_OK and X_OK together ask for creating files and entering the folder.
    if (::access(QFile::encodeName(folder.absoluteFilePath()).constData(), W_OK | X_OK) != 0)
        return Problem(
            QStringLiteral("The folder %1 cannot be written to.").arg(folder.absoluteFilePath()));
    return Done::done();
}

Done checkSheetsRequest(const SheetsRequest& request) {
    // A versions count of 0 means the paper's own count and is not checked here.
    if (request.versions != 0)
        if (const std::optional<Problem> problem = docs::versionCountProblem(request.versions))
            return *problem;
    if (!pageSizeOf(request.size))
        return Problem(
            QStringLiteral("The paper size is a4 or letter, not \"%1\".").arg(request.size));
    if (request.idDigits < kMinIdDigits || request.idDigits > kMaxIdDigits)
        return Problem(
            QStringLiteral("The student ID has 1 to 12 digits, not %1.").arg(request.idDigits));
    // 0 copies means the default of one per version.
    if (request.copies < 0 || request.copies > kMaxCopies)
        return Problem(
            QStringLiteral("The copies are 1 to %1, not %2.").arg(kMaxCopies).arg(request.copies));
    if (request.copies > 0 && !request.students.isEmpty())
        return Problem(QStringLiteral("Give a number of copies or a class list, not both."));
    // A stem is accepted only if making it a file stem leaves it unchanged.
    if (!request.stem.isEmpty() && request.stem != docs::fileStem(request.stem))
        return Problem(QStringLiteral("The name \"%1\" cannot be a file name; try \"%2\".")
                           .arg(request.stem, docs::fileStem(request.stem)));
    if (Done writable = writableFolder(request.folder); !writable)
        return writable;
    // This early check refuses existing files before any work; writeAnswerSheets checks again just
    // before storing.
    if (!request.overwrite)
        for (const QString& path : {sheetsPdfPath(request), request.layoutFile})
            if (!path.isEmpty() && QFileInfo::exists(path))
                return Problem(QStringLiteral("The file %1 already exists; nothing was written. "
                                              "Choose another name or folder, or allow "
                                              "replacing files.")
                                   .arg(QFileInfo(path).absoluteFilePath()));
    return Done::done();
}

Outcome<WrittenSheets> writeAnswerSheets(db::Connection& bank, const SheetsRequest& request) {
    NullProgress progress;
    return writeAnswerSheets(bank, request, progress);
}

namespace {

// Closes the progress at once unless it was finished.
class ProgressGuard {
public:
    // The guard must outlive every return after progress.start(): without finish(), its destructor
    // aborts the progress.
    explicit ProgressGuard(Progress& progress) : m_progress(progress) {}
    ~ProgressGuard() {
        if (!m_finished)
            m_progress.abort();
    }
    void finish() {
        m_finished = true;
        m_progress.finish();
    }

private:
    Progress& m_progress;
    bool m_finished = false;
};

} // namespace

Outcome<WrittenSheets> writeAnswerSheets(db::Connection& bank, const SheetsRequest& request,
                                         Progress& progress) {
    if (Done checked = checkSheetsRequest(request); !checked)
        return checked.problem();
    const std::unique_ptr<db::Store> store = db::Store::of(bank);
    const std::optional<db::Paper> paper = store->paper(request.paper);
    if (!paper)
        return Problem(QStringLiteral("There is no saved paper \"%1\".").arg(request.paper));

    // The versions the paper was printed in, with the choice setting they
    // were kept with: sheets for other versions would not match the papers
    // handed out.
    const int count = request.versions > 0 ? request.versions : 1 + int(paper->versions.size());
    const bool shuffleChoices = request.shuffleChoices.value_or(
        paper->versions.isEmpty() ? true : paper->versions.first().shuffledChoices);
    // The class list is read before any version is made and kept: a
    // refused list leaves the bank as it was.
    QList<SheetCopy> copies;
    if (!request.students.isEmpty()) {
        const Outcome<QList<ClassListEntry>> list =
            readClassList(request.students, count, request.idDigits);
        if (!list)
            return list.problem();
        for (int i = 0; i < list.value().size(); ++i) {
            const ClassListEntry& e = list.value()[i];
            // A student without a version is dealt one by position: with 3 versions and no
            // letters, students 1 to 5 get A, B, C, A, B.
            copies << SheetCopy{e.version >= 0 ? e.version : i % count, e.student};
        }
    } else {
        // Without a class list or a copy count, one copy is made per version.
        const int n = request.copies > 0 ? request.copies : count;
        for (int i = 0; i < n; ++i)
            copies << SheetCopy{i % count};
    }

    const Outcome<QList<docs::PaperVersion>> made =
        docs::paperVersions(bank, request.paper, count, shuffleChoices);
    if (!made)
        return made.problem();

    QList<qint64> numbers, matchingNumbers;
    // Question numbers are taken from the first version only, then fetched once per type.
    for (const docs::VersionQuestion& q : made.value().value(0).questions)
        if (q.typeId == 1)
            numbers << q.number;
        else if (q.typeId == 7)
            matchingNumbers << q.number;
    const QHash<qint64, db::Question> questions = store->questions(1, numbers);
    const QHash<qint64, db::Question> matching = matchingNumbers.isEmpty()
                                                     ? QHash<qint64, db::Question>{}
                                                     : store->questions(7, matchingNumbers);
    QList<VersionSheet> versions;
    for (const docs::PaperVersion& v : made.value()) {
        VersionSheet sheet;
        sheet.version = v.index;
        sheet.halfMarks = request.halfMarks;
        for (const docs::VersionQuestion& q : v.questions) {
            if (q.typeId == 7) {
                // A row per item, a box per answer of its column.
                const auto found = matching.constFind(q.number);
                const db::Matching* m =
                    found == matching.constEnd() ? nullptr : found->as<db::Matching>();
                if (!m)
                    return Problem(QStringLiteral("Matching question %1 of the paper is no "
                                                  "longer in the bank.")
                                       .arg(q.number));
                // matchItems is padded with zeros so it lines up with choiceCounts. Choice,
                // choice, matching with 4, 5 and 6 answers and 3 items gives choiceCounts [4,5,6]
                // and matchItems [0,0,3]; choice questions after the last matching one leave
                // matchItems shorter.
                while (sheet.matchItems.size() < sheet.choiceCounts.size())
                    sheet.matchItems << 0;
                sheet.choiceCounts << int(m->answerColumn().size());
                sheet.matchItems << int(m->pairs.size());
                continue;
            }
            if (q.typeId != 1) {
                // Other types get a score-box row only when the request asks for one, sized by the
                // question's mark.
                if (request.scoreBoxes)
                    sheet.scoreMarks << int(q.mark);
                continue;
            }
            const auto found = questions.constFind(q.number);
            if (found == questions.constEnd())
                return Problem(QStringLiteral("Multiple-choice question %1 of the paper is no "
                                              "longer in the bank.")
                                   .arg(q.number));
            const db::MultipleChoice* choice = found->as<db::MultipleChoice>();
            // A stored question that is not multiple choice gets a row of 0 boxes.
            sheet.choiceCounts << int(choice ? choice->choices.size() : 0);
        }
        versions << sheet;
    }
    // Refused when the first version has neither choice rows nor score boxes.
    if (versions.value(0).choiceCounts.isEmpty() && versions.value(0).scoreMarks.isEmpty())
        return Problem(QStringLiteral("The paper \"%1\" has no multiple-choice question: there is "
                                      "nothing to mark on a sheet.")
                           .arg(request.paper));

    // Each set is laid out with a fresh key from db::newSheetKey.
    Outcome<db::SheetSet> laid = layoutSheets(request.paper, request.size, request.idDigits,
                                              versions, copies, db::newSheetKey());
    if (!laid)
        return laid.problem();
    WrittenSheets written;
    written.set = laid.value();
    written.pdf = sheetsPdfPath(request);

    // Both files are written aside and put in place only once the set is
    // stored: no sheet is ever printed that the bank cannot read back.
    WholeFile pdf(written.pdf);
    if (!pdf.open(QIODevice::WriteOnly))
        return Problem(
            QStringLiteral("Cannot write %1: %2").arg(written.pdf, sentence(pdf.errorString())));
    // The guard is made just before start, so only a started progress can be aborted.
    ProgressGuard shown(progress);
    progress.start();
    progress.setOperation(QStringLiteral("Drawing the answer sheets......"));
    progress.setSteps(int(written.set.pages.size()));
    if (Done d = writeSheetsPdf(written.set, pdf, written.pdf, &progress); !d)
        return d.problem();
    std::unique_ptr<WholeFile> layout;
    if (!request.layoutFile.isEmpty()) {
        written.layout = QFileInfo(request.layoutFile).absoluteFilePath();
        layout = std::make_unique<WholeFile>(written.layout);
        // A failed open or write of the layout JSON stops before storing, and the PDF is left
        // uncommitted.
        if (!layout->open(QIODevice::WriteOnly) || layout->write(layoutJson(written.set)) < 0)
            return Problem(QStringLiteral("Cannot write %1: %2")
                               .arg(written.layout, sentence(layout->errorString())));
    }
    // Refused files now: a rename of a file that appeared meanwhile would
    // replace it.
    if (!request.overwrite)
        for (const QString& path : {written.pdf, written.layout})
            if (!path.isEmpty() && QFileInfo::exists(path))
                return Problem(
                    QStringLiteral("The file %1 already exists; nothing was written.").arg(path));
    // The set is stored before either file is committed, and its stored number is copied into the
    // returned set.
    const Outcome<qint64> stored = store->saveSheetSet(written.set);
    if (!stored)
        return stored.problem();
    written.set.number = stored.value();
    if (!pdf.commit())
        return Problem(
            QStringLiteral("Cannot write %1: %2").arg(written.pdf, sentence(pdf.errorString())));
    if (layout && !layout->commit())
        return Problem(QStringLiteral("Cannot write %1: %2")
                           .arg(written.layout, sentence(layout->errorString())));
    // finish() also tells the guard not to abort the progress on return.
    shown.finish();
    return written;
}

} // namespace tolvane::sheets
